<?php

// ---------------------------------------------------------------------------------------------
// Output: the page over HTTP (HTML, or JSON for the page's own requests), plain text on the
// command line
//
// Over HTTP nothing goes out while the request works: the answer is made in memory and sent
// once, at the end, its status and headers before any byte of it (zel_send). So it is the same
// whether or not a buffer on the way (output_buffering, zlib.output_compression, the web
// server's compression or FastCGI buffering) lets anything through early, and a failure found
// late still gets its status. PHP's own buffers and compression are left as they are. On the
// command line every line goes out at once.

// The page of one request, or the terminal text of a run. The page has three parts: the
// progress of the load (its bar and each table's rows), the main part (what ends the page: the
// report, a failure, the forms) and the log (what this request did, line by line). Can hold
// its output back (while a failed step is retried) and then keep it or drop it.
class ZelOut
{
    public $html;          // a page over HTTP, else terminal text
    public $json = false;  // the answer to the page's own request (reply=json): JSON, not HTML
    public $holding = false;
    public $status = 200;  // the HTTP status of the answer
    public $sent = false;  // the answer went out (end)
    // What the page's script does after this answer: 'step' (send the next step at once),
    // 'wait' (the load is busy: ask again in a moment), 'retry' (the request stopped early: try
    // again), 'none' (stop: complete, failed, or a person must act).
    public $next = 'none';
    public $state = '';    // the run's state as the answer tells it (zel_run_state, 'busy', ...)
    // The fields (name => value) of the next request that the page's script sends, besides the
    // key: the action, and what the checks that go on need.
    public $nextFields = array('action' => 'run');
    public $neutral = false; // a page for anyone (no key yet): no name of the product or the data
    public $level = null;  // ob_get_level() of the runner's own output buffer (zel_http_start)
    private $held = array();
    private $title;
    private $section = 'log';
    private $parts = array('log' => '', 'main' => '');
    private $progress = '';
    private $percent = null;
    private $step = null;

    public function __construct($html, $title)
    {
        $this->html = $html;
        $this->title = $title;
    }

    // Names the page.
    public function setTitle($title)
    {
        $this->title = $title;
    }

    // The HTTP status of the answer (the last one set counts).
    public function setStatus($status)
    {
        $this->status = (int)$status;
    }

    // Where the lines go from now on: 'log' (what the request does) or 'main' (what ends the
    // page). The terminal shows both as they come.
    public function into($section)
    {
        $this->section = $section === 'main' ? 'main' : 'log';
    }

    // The progress part of the page (HTML made by zel_progress_html), the load's progress in
    // percent and the steps done.
    public function setProgress($html, $percent, $step)
    {
        $this->progress = $html;
        $this->percent = $percent;
        $this->step = $step;
    }

    // Holds everything back from now on.
    public function hold()
    {
        $this->holding = true;
    }

    // Keeps what was held.
    public function release()
    {
        if (!$this->holding) {
            return;
        }
        $this->holding = false;
        $held = $this->held;
        $this->held = array();
        $section = $this->section;
        foreach ($held as $item) {
            $this->section = $item[0];
            call_user_func_array(array($this, $item[1]), $item[2]);
        }
        $this->section = $section;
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
            $this->held[] = array($this->section, $method, $args);
            return true;
        }
        return false;
    }

    // Adds HTML to the current section.
    private function add($html)
    {
        $this->parts[$this->section] .= $html;
    }

    // One line of progress or a sentence; class "error" or "ok" marks it.
    public function say($text, $class = '')
    {
        if ($this->keep('say', func_get_args())) {
            return;
        }
        if ($this->html) {
            $this->add(($class === '' ? '<p>' : '<p class="' . zel_h($class) . '">') . zel_h($text) . "</p>\n");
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
            $this->add('<h2>' . zel_h($text) . "</h2>\n");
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
            $this->add(zel_table_html($head, $rows, ''));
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
            $this->add($html);
        }
    }

    // The whole HTML page.
    public function page()
    {
        $style = zel_page_style($this->neutral);
        $script = $this->neutral ? zel_key_page_script() : zel_page_script();
        $html = "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
            . "<meta name=\"robots\" content=\"noindex, nofollow\">\n"
            . "<meta name=\"referrer\" content=\"no-referrer\">\n"
            . "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
            . '<title>' . zel_h($this->title) . "</title>\n"
            . '<style>' . $style . "</style>\n"
            . "</head>\n<body>\n<h1>" . zel_h($this->title) . "</h1>\n";
        if ($this->neutral) {
            return $html . $this->parts['main'] . $this->parts['log'] . '<script>' . $script
                . "</script>\n</body>\n</html>\n";
        }
        $html .= '<div id="zel-page" data-state="' . zel_h($this->state) . '" data-next="' . zel_h($this->next)
            . '" data-wait="' . ZEL_BUSY_WAIT . '" data-retries="' . ZEL_PAGE_RETRIES . "\">\n";
        if ($this->progress !== '') {
            $html .= "<div id=\"zel-progress\">\n" . $this->progress . "</div>\n";
        }
        $html .= "<p id=\"zel-time\" hidden></p>\n"
            . "<div id=\"zel-main\">\n" . $this->parts['main'] . "</div>\n"
            . "<div id=\"zel-log\">\n";
        if ($this->parts['log'] !== '') {
            $html .= zel_log_step_html($this->parts['log'], $this->percent, $this->step);
        }
        return $html . "</div>\n</div>\n<script>" . $script . "</script>\n</body>\n</html>\n";
    }

    // The answer to the page's own request: one JSON object (see zel_page_script).
    public function answer()
    {
        $answer = array(
            'state' => $this->state, 'next' => $this->next, 'status' => $this->status,
            'title' => zel_utf8($this->title), 'percent' => $this->percent, 'step' => $this->step,
            'fields' => (object)$this->nextFields, 'progress' => $this->progress, 'main' => $this->parts['main'],
            'log' => $this->parts['log'] === '' ? ''
                : zel_log_step_html($this->parts['log'], $this->percent, $this->step),
        );
        return zel_json($answer);
    }

    // The status, the headers and the body of the answer: the page, the JSON answer, or nothing
    // on the command line.
    public function response()
    {
        if (!$this->html) {
            return array('status' => 0, 'headers' => array(), 'body' => '');
        }
        $body = $this->json ? $this->answer() : $this->page();
        return array('status' => $this->status, 'headers' => zel_answer_headers($this->json, $this->neutral),
            'body' => $body);
    }

    // Ends the answer and sends it, once.
    public function end()
    {
        if ($this->sent) {
            return;
        }
        $this->release();
        $this->sent = true;
        if ($this->html) {
            $response = $this->response();
            zel_send($response['status'], $response['headers'], $response['body'], $this->level);
        }
    }
}

// An HTML table of texts; `$id` names it (none when empty).
function zel_table_html($head, $rows, $id)
{
    $html = ($id === '' ? '<table>' : '<table id="' . zel_h($id) . '">') . "\n<thead><tr>";
    foreach ($head as $cell) {
        $html .= '<th>' . zel_h($cell) . '</th>';
    }
    $html .= "</tr></thead>\n<tbody>\n";
    foreach ($rows as $row) {
        $html .= '<tr>';
        foreach ($row as $cell) {
            $html .= '<td>' . zel_h($cell) . '</td>';
        }
        $html .= "</tr>\n";
    }
    return $html . "</tbody>\n</table>\n";
}

// The lines of one request in the log, with the progress that the request left.
function zel_log_step_html($lines, $percent, $step)
{
    return '<div class="zel-step"' . ($percent === null ? '' : ' data-percent="' . zel_percent_text($percent) . '"')
        . ($step === null ? '' : ' data-step="' . (int)$step . '"') . ">\n" . $lines . "</div>\n";
}

// A percentage as the page writes it: one decimal, a point.
function zel_percent_text($percent)
{
    return number_format((float)$percent, 1, '.', '');
}

// JSON that is safe anywhere in a page: <, >, &, ' and " escaped, every text valid UTF-8 (texts
// that are not are made so first).
function zel_json($value)
{
    $flags = JSON_HEX_TAG | JSON_HEX_AMP | JSON_HEX_APOS | JSON_HEX_QUOT | JSON_UNESCAPED_SLASHES;
    $json = json_encode($value, $flags);
    if ($json === false) {
        array_walk_recursive($value, function (&$item) {
            if (is_string($item)) {
                $item = zel_utf8($item);
            }
        });
        $json = json_encode($value, $flags | JSON_PARTIAL_OUTPUT_ON_ERROR);
    }
    return $json;
}

// The headers of every answer: no cache, no index, no referrer, no framing, no sniffing, and a
// content security policy that lets the page run its own script and style alone, ask its own
// address and post its forms there only.
function zel_answer_headers($json, $neutral)
{
    $headers = array(
        'Content-Type: ' . ($json ? 'application/json' : 'text/html') . '; charset=UTF-8',
        'Cache-Control: no-store',
        'X-Accel-Buffering: no',
        'X-Robots-Tag: noindex, nofollow',
        'Referrer-Policy: no-referrer',
        'X-Content-Type-Options: nosniff',
        'X-Frame-Options: DENY',
    );
    if ($json) {
        $headers[] = "Content-Security-Policy: default-src 'none'; frame-ancestors 'none'";
        return $headers;
    }
    $script = $neutral ? zel_key_page_script() : zel_page_script();
    $headers[] = "Content-Security-Policy: default-src 'none'; script-src " . zel_csp_hash($script)
        . '; style-src ' . zel_csp_hash(zel_page_style($neutral)) . "; connect-src 'self'; form-action 'self';"
        . " base-uri 'none'; frame-ancestors 'none'";
    return $headers;
}

// The source of a content security policy for an inline script or style: its SHA-256.
function zel_csp_hash($text)
{
    return "'sha256-" . base64_encode(hash('sha256', $text, true)) . "'";
}

// Sends an answer: the status and the headers first (where PHP has sent none yet), then the
// body. What else reached the runner's own output buffer (opened by zel_http_start at
// `$level`; null for none) is dropped: PHP's messages where display_errors is on. The buffers
// opened before it (output_buffering, zlib.output_compression, ob_gzhandler) are left alone:
// they take the whole body and send it when the request ends.
function zel_send($status, $headers, $body, $level)
{
    if ($level !== null) {
        while (ob_get_level() >= $level && @ob_end_clean()) {
        }
    }
    if (!headers_sent()) {
        http_response_code($status);
        foreach ($headers as $header) {
            header($header);
        }
    }
    echo $body;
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
