<?php

// ---------------------------------------------------------------------------------------------
// Output: the HTML page over HTTP, plain text on the command line

// Writes the page or the terminal text as the run goes, flushed at once; can hold its output
// back (while a failed step is retried) and then send it or drop it.
class ZelOut
{
    public $html;
    public $begun = false;
    public $holding = false;
    private $held = array();
    private $title;

    public function __construct($html, $title)
    {
        $this->html = $html;
        $this->title = $title;
    }

    // Names the page (before it begins).
    public function setTitle($title)
    {
        $this->title = $title;
    }

    // Sends the status, the headers and the head of the page, once.
    public function begin($status = 200)
    {
        if ($this->begun) {
            return;
        }
        $this->begun = true;
        if (!$this->html) {
            return;
        }
        if (!headers_sent()) {
            http_response_code($status);
            header('Content-Type: text/html; charset=UTF-8');
            header('Cache-Control: no-store');
            header('X-Accel-Buffering: no');
            header('X-Robots-Tag: noindex, nofollow');
            header('Referrer-Policy: no-referrer');
            header('X-Content-Type-Options: nosniff');
        }
        echo "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n",
            "<meta name=\"robots\" content=\"noindex, nofollow\">\n",
            "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n",
            '<title>', zel_h($this->title), "</title>\n",
            "<style>body{font-family:sans-serif;margin:1em 2em}table{border-collapse:collapse}",
            "td,th{border:1px solid #999;padding:.2em .6em;text-align:left}",
            ".error{color:#a00;font-weight:bold}.ok{color:#060}</style>\n",
            "</head>\n<body>\n<h1>", zel_h($this->title), "</h1>\n";
        flush();
    }

    // Holds everything back from now on (nothing sent, no status chosen yet).
    public function hold()
    {
        if (!$this->begun) {
            $this->holding = true;
        }
    }

    // Sends what was held, under status 200.
    public function release()
    {
        if (!$this->holding) {
            return;
        }
        $this->holding = false;
        $held = $this->held;
        $this->held = array();
        foreach ($held as $item) {
            call_user_func_array(array($this, $item[0]), $item[1]);
        }
    }

    // Drops what was held (a retry failed: its report goes first).
    public function drop()
    {
        $this->holding = false;
        $this->held = array();
    }

    // Keeps a call for later while holding; true when it was kept.
    private function keep($method, $args)
    {
        if ($this->holding) {
            $this->held[] = array($method, $args);
            return true;
        }
        $this->begin();
        return false;
    }

    // One line of progress or a sentence; class "error" or "ok" marks it.
    public function say($text, $class = '')
    {
        if ($this->keep('say', func_get_args())) {
            return;
        }
        if ($this->html) {
            echo $class === '' ? '<p>' : '<p class="' . zel_h($class) . '">', zel_h($text), "</p>\n";
            flush();
        } elseif ($class === 'error') {
            fwrite(STDERR, zel_visible($text) . "\n");
        } else {
            echo zel_visible($text), "\n";
        }
    }

    // A heading of a part of the page.
    public function heading($text)
    {
        if ($this->keep('heading', func_get_args())) {
            return;
        }
        if ($this->html) {
            echo '<h2>', zel_h($text), "</h2>\n";
            flush();
        } else {
            echo "\n", zel_visible($text), "\n";
        }
    }

    // A table: its header cells and rows of cells (texts).
    public function table($head, $rows)
    {
        if ($this->keep('table', func_get_args())) {
            return;
        }
        if ($this->html) {
            echo "<table>\n<thead><tr>";
            foreach ($head as $cell) {
                echo '<th>', zel_h($cell), '</th>';
            }
            echo "</tr></thead>\n<tbody>\n";
            foreach ($rows as $row) {
                echo '<tr>';
                foreach ($row as $cell) {
                    echo '<td>', zel_h($cell), '</td>';
                }
                echo "</tr>\n";
            }
            echo "</tbody>\n</table>\n";
            flush();
            return;
        }
        $width = array();
        foreach (array_merge(array($head), $rows) as $row) {
            foreach (array_values($row) as $i => $cell) {
                $width[$i] = max(isset($width[$i]) ? $width[$i] : 0, strlen(zel_visible($cell)));
            }
        }
        foreach (array_merge(array($head), $rows) as $row) {
            $line = '';
            foreach (array_values($row) as $i => $cell) {
                $line .= str_pad(zel_visible($cell), $width[$i] + 2);
            }
            echo rtrim($line), "\n";
        }
    }

    // Markup made by this program (forms); nothing on the command line.
    public function markup($html)
    {
        if ($this->keep('markup', func_get_args())) {
            return;
        }
        if ($this->html) {
            echo $html;
            flush();
        }
    }

    // Ends the page.
    public function end()
    {
        $this->release();
        $this->begin();
        if ($this->html) {
            echo "</body>\n</html>\n";
            flush();
        }
    }
}

// Calls a function that hosts may disable (set_time_limit, ini_set, ...) where it exists, quietly;
// false where it is missing or refuses.
function zel_optional($name, $args)
{
    if (!function_exists($name)) {
        return false;
    }
    return @call_user_func_array($name, $args);
}

// Turns off every output buffer and compression, so that each line reaches the browser at once.
function zel_unbuffer_output()
{
    zel_optional('ini_set', array('zlib.output_compression', '0'));
    zel_optional('ini_set', array('implicit_flush', '1'));
    if (function_exists('apache_setenv')) {
        @apache_setenv('no-gzip', '1');
    }
    while (ob_get_level() > 0 && @ob_end_flush()) {
    }
    zel_optional('ob_implicit_flush', array(true));
}
