<?php
// ZelCoreMySQLPHP runner: loads one conversion's data (the parts in the data folder beside this
// file) into MySQL in steps, resumes after any interruption with nothing lost or doubled, and
// verifies the result. Open it in a browser with its key, or run `php thisfile.php --help`.
// The manifest below describes the conversion; zelmysqlphp writes it.

$manifest = json_decode(<<<'ZELMANIFEST'
@@ZEL_MANIFEST_JSON@@
ZELMANIFEST
, true);

define('ZEL_PART_HEAD', "-- <?php exit; __halt_compiler(); ?>\n");
define('ZEL_PROGRESS_TABLE', 'zelmysqlphp_progress');
define('ZEL_BATCH_BYTES', 8388608);     // SQL of the INSERTs committed together
define('ZEL_BATCH_SECONDS', 2.0);       // time of the INSERTs committed together
define('ZEL_VERIFY_CHUNK', 100000);     // rows verified by one query, about
define('ZEL_MEMORY_BASE', 16777216);    // memory besides three times the largest statement
define('ZEL_PLAIN_CHUNK', 65536);       // bytes read at once from a plain part
define('ZEL_GZIP_CHUNK', 16384);        // bytes read at once from a gzip part (bounds its output)
define('ZEL_LOCK_WAIT', 5);             // seconds to wait for the lock of the conversion

// A stop with sentences for the person running the load, and the HTTP status of its page.
class ZelStop extends Exception
{
    public $sentences;
    public $status;

    public function __construct($sentences, $status = 500)
    {
        parent::__construct(implode(' ', (array)$sentences));
        $this->sentences = (array)$sentences;
        $this->status = $status;
    }
}

// A step that failed on the server; the report is recorded and shown.
class ZelFailure extends Exception
{
    public $report;

    public function __construct($report)
    {
        parent::__construct($report['error']);
        $this->report = $report;
    }
}

// ---------------------------------------------------------------------------------------------
// Text: escaping, quoting, numbers

// HTML text of any string (names, server text); invalid UTF-8 shows as U+FFFD.
function zel_h($text)
{
    return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

// Terminal text: control characters shown escaped, so a name cannot act on the terminal.
function zel_visible($text)
{
    return preg_replace_callback('/[\x00-\x08\x0b-\x1f\x7f]/', function ($m) {
        return sprintf('\\x%02x', ord($m[0]));
    }, (string)$text);
}

// The text with bytes that are not UTF-8 replaced by '?', so that JSON can hold it.
function zel_utf8($text)
{
    $text = (string)$text;
    return preg_match('//u', $text) ? $text : preg_replace('/[\x80-\xff]/', '?', $text);
}

// A MySQL name in backquotes.
function zel_quote_name($name)
{
    return '`' . str_replace('`', '``', $name) . '`';
}

// Sum of two non-negative decimal integer texts, exact at any size.
function zel_decimal_add($a, $b)
{
    $a = ltrim((string)$a, '0');
    $b = ltrim((string)$b, '0');
    $sum = '';
    $carry = 0;
    for ($i = strlen($a) - 1, $j = strlen($b) - 1; $i >= 0 || $j >= 0 || $carry; $i--, $j--) {
        $d = $carry + ($i >= 0 ? ord($a[$i]) - 48 : 0) + ($j >= 0 ? ord($b[$j]) - 48 : 0);
        $sum = chr(48 + $d % 10) . $sum;
        $carry = $d >= 10 ? 1 : 0;
    }
    return $sum === '' ? '0' : $sum;
}

// A decimal integer text without leading zeros ("0" for none).
function zel_decimal_norm($text)
{
    $text = ltrim((string)$text, '0');
    return $text === '' ? '0' : $text;
}

// Rows done of total with the percent, as every progress line and table shows them.
function zel_rows_text($done, $total)
{
    $percent = $total > 0 ? 100.0 * $done / $total : 100.0;
    return $done . ' of ' . $total . ' rows (' . number_format($percent, 1, '.', '') . ' %)';
}

// A count with its noun, plural unless it is one ("1 table", "3 tables").
function zel_count($n, $noun)
{
    return $n . ' ' . $noun . ((int)$n === 1 ? '' : 's');
}

// Bytes of a php.ini size ("128M", "1G", "-1"); -1 for no limit.
function zel_ini_bytes($value)
{
    $value = trim((string)$value);
    if ($value === '' || $value === '-1') {
        return -1;
    }
    $number = (float)$value;
    switch (strtolower(substr($value, -1))) {
        case 'g': $number *= 1024;
        // no break
        case 'm': $number *= 1024;
        // no break
        case 'k': $number *= 1024;
    }
    return (int)$number;
}

// Mebibytes of a byte count, for sentences.
function zel_mib($bytes)
{
    return number_format($bytes / 1048576, 1, '.', '') . ' MiB';
}

// ---------------------------------------------------------------------------------------------
// Fault injection for the tests

// Ends this process at the n-th crash point of this request when the server process's
// environment holds ZELMYSQLPHP_CRASH_AT=n; nothing of a request can set it. The points: before
// each step, after each INSERT (before the COMMIT of its batch), after a DDL before its record, after
// each record, after each chunk of the verification.
function zel_crash_point()
{
    static $at = null;
    static $count = 0;
    if ($at === null) {
        $value = version_compare(PHP_VERSION, '7.0.9', '>=')
            ? getenv('ZELMYSQLPHP_CRASH_AT', true) : getenv('ZELMYSQLPHP_CRASH_AT');
        $at = (is_string($value) && preg_match('/^[0-9]{1,9}$/', $value)) ? (int)$value : 0;
    }
    if ($at > 0 && ++$count === $at) {
        if (function_exists('posix_kill') && function_exists('posix_getpid')) {
            posix_kill(posix_getpid(), 9);
        }
        exit(137);
    }
}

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

// ---------------------------------------------------------------------------------------------
// Data reader: the statements of the parts, in order, by the framing of the data

// Reads the parts' SQL text line by line (plain or one gzip member each) from a part and an
// offset in its SQL text, and cuts it into statements: a statement ends at a line that ends with
// the current delimiter (";" unless a "DELIMITER x" line changed it); a "-- zel " line before it
// holds its metadata; other "-- " lines between statements are comments. Lines may end with LF or
// CR LF; inside a statement they are passed on with LF, as the mariadb client does.
class ZelData
{
    public $part = 0;      // number of the open part, from 1
    public $offset = 0;    // bytes of its SQL text consumed
    private $manifest;
    private $folder;
    private $file = null;
    private $inflate = null;
    private $rawEnd = false;
    private $buffer = '';
    private $position = 0;
    private $delimiter = ';';
    private $meta = null;

    public function __construct($manifest, $folder)
    {
        $this->manifest = $manifest;
        $this->folder = $folder;
    }

    // Path of part number n.
    public function partPath($n)
    {
        return $this->folder . '/' . $this->manifest['parts'][$n - 1]['file'];
    }

    // Opens part n at an offset of its SQL text (a gzip part is decompressed from its start up
    // to there); the delimiter there is ";" as the data is written. A part entered at its start
    // by the load is first checked against its SHA-256 (a few milliseconds for a part).
    public function open($n, $offset, $checkHash = true)
    {
        $this->close();
        $this->part = $n;
        $this->offset = 0;
        $this->delimiter = ';';
        $this->meta = null;
        if ($n > count($this->manifest['parts'])) {
            return;
        }
        $path = $this->partPath($n);
        $name = $this->manifest['parts'][$n - 1]['file'];
        $file = @fopen($path, 'rb');
        if ($file === false) {
            throw new ZelStop("The data part $name cannot be read: upload the data folder "
                . $this->manifest['data_folder'] . ' again beside this script.');
        }
        $this->file = $file;
        $sha256 = isset($this->manifest['parts'][$n - 1]['sha256']) ? $this->manifest['parts'][$n - 1]['sha256'] : '';
        if ($checkHash && $offset === 0 && $sha256 !== '' && hash_file('sha256', $path) !== strtolower($sha256)) {
            throw new ZelStop("The data part $name is not the one written for this conversion (its SHA-256"
                . ' differs): upload it again, in binary mode.');
        }
        $head = fread($file, strlen(ZEL_PART_HEAD));
        $magic = fread($file, 2);
        if ($head !== ZEL_PART_HEAD) {
            throw new ZelStop("The data part $name does not start with the line of a data part: "
                . 'upload it again (in binary mode).');
        }
        if ($magic === "\x1f\x8b") {
            if (!function_exists('inflate_init')) {
                throw new ZelStop("The data part $name is compressed: enable PHP's zlib extension.");
            }
            $this->inflate = inflate_init(ZLIB_ENCODING_GZIP);
        }
        fseek($file, strlen(ZEL_PART_HEAD));
        if ($this->inflate === null && $offset > 0) {
            fseek($file, strlen(ZEL_PART_HEAD) + $offset);
            $this->offset = $offset;
        }
        while ($this->offset < $offset) {
            if ($this->position >= strlen($this->buffer) && !$this->fill()) {
                throw new ZelStop("The data part $name ends before the place where the load "
                    . 'stopped: upload the data folder of this conversion again.');
            }
            $take = min($offset - $this->offset, strlen($this->buffer) - $this->position);
            $this->consume($take);
        }
    }

    // Closes the open part.
    public function close()
    {
        if ($this->file !== null) {
            fclose($this->file);
        }
        $this->file = null;
        $this->inflate = null;
        $this->rawEnd = false;
        $this->buffer = '';
        $this->position = 0;
    }

    // Adds the next chunk of SQL text to the buffer; false at the end of the part.
    private function fill()
    {
        while (!$this->rawEnd) {
            $chunk = fread($this->file, $this->inflate === null ? ZEL_PLAIN_CHUNK : ZEL_GZIP_CHUNK);
            $end = $chunk === false || $chunk === '';
            if ($end) {
                $this->rawEnd = true;
            }
            if ($this->inflate === null) {
                if ($end) {
                    return false;
                }
                $this->buffer .= $chunk;
                return true;
            }
            try {
                $text = inflate_add($this->inflate, $end ? '' : $chunk, $end ? ZLIB_FINISH : ZLIB_SYNC_FLUSH);
            } catch (Exception $e) {
                $text = false;
            }
            if ($text === false) {
                throw new ZelStop('The data part ' . $this->manifest['parts'][$this->part - 1]['file']
                    . ' is damaged (its compressed text does not decompress): upload it again in binary mode.');
            }
            if ($text !== '') {
                $this->buffer .= $text;
                return true;
            }
        }
        return false;
    }

    // Moves past n bytes of the buffer.
    private function consume($n)
    {
        $this->position += $n;
        $this->offset += $n;
        if ($this->position >= strlen($this->buffer)) {
            $this->buffer = '';
            $this->position = 0;
        }
    }

    // The next line with its line feed; null at the end of the part.
    private function readLine()
    {
        $scan = $this->position;
        while (true) {
            $feed = strpos($this->buffer, "\n", $scan);
            if ($feed !== false) {
                $line = substr($this->buffer, $this->position, $feed + 1 - $this->position);
                $this->consume(strlen($line));
                if ($this->position > ZEL_PLAIN_CHUNK) {
                    // Let go of what was read, so that a long line is held once, not twice.
                    $this->buffer = substr($this->buffer, $this->position);
                    $this->position = 0;
                }
                return $line;
            }
            $scan = strlen($this->buffer);
            if (!$this->fill()) {
                if ($this->position >= strlen($this->buffer)) {
                    return null;
                }
                $line = substr($this->buffer, $this->position);
                $this->consume(strlen($line));
                return $line;
            }
        }
    }

    // The first line of the SQL text of a part just opened at offset 0 (the conversion's id).
    public function firstLine()
    {
        return $this->readLine();
    }

    // The next bytes of the part (up to n) without consuming them.
    private function ahead($n)
    {
        while (strlen($this->buffer) - $this->position < $n && $this->fill()) {
        }
        return (string)substr($this->buffer, $this->position, $n);
    }

    // The bytes of a line's ending: 2 for CR LF, 1 for LF, 0 for none (the last line).
    private static function feedBytes($line)
    {
        $n = strlen($line);
        if ($n === 0 || $line[$n - 1] !== "\n") {
            return 0;
        }
        return $n > 1 && $line[$n - 2] === "\r" ? 2 : 1;
    }

    // A line without its LF or CR LF.
    private static function bare($line)
    {
        $feed = self::feedBytes($line);
        return $feed === 0 ? $line : substr($line, 0, strlen($line) - $feed);
    }

    // The delimiter set by a "DELIMITER x" line, or null for another line.
    private static function delimiterOf($text)
    {
        return preg_match('/^delimiter[ \t]+(\S+)[ \t]*$/i', $text, $m) ? $m[1] : null;
    }

    // The pairs of a "-- zel " line, values decoded.
    private static function parseMeta($text)
    {
        $meta = array();
        foreach (explode(' ', substr($text, 7)) as $pair) {
            $eq = strpos($pair, '=');
            if ($eq !== false) {
                $meta[substr($pair, 0, $eq)] = rawurldecode(substr($pair, $eq + 1));
            }
        }
        return $meta;
    }

    // A sentence that the data is not as written, naming the part and the place.
    private function damaged($what)
    {
        $name = isset($this->manifest['parts'][$this->part - 1])
            ? $this->manifest['parts'][$this->part - 1]['file'] : 'part ' . $this->part;
        return new ZelStop("The data part $name is damaged at byte " . $this->offset
            . " of its SQL text ($what): upload the data folder of this conversion again.");
    }

    // Moves on to the next part when the open one is at its end; false after the last part.
    private function nextPart()
    {
        $parts = $this->manifest['parts'];
        if ($this->part > count($parts)) {
            return false;
        }
        $expected = (int)$parts[$this->part - 1]['sql_bytes'];
        if ($this->offset !== $expected) {
            throw $this->damaged("its SQL text has {$this->offset} bytes, the manifest says $expected");
        }
        $this->open($this->part + 1, 0);
        return $this->part <= count($parts);
    }

    // The metadata of the next statement (read ahead, not consumed); null after the last part.
    public function peekMeta()
    {
        while ($this->meta === null) {
            if ($this->part > count($this->manifest['parts'])) {
                return null;
            }
            $line = $this->readLine();
            if ($line === null) {
                if (!$this->nextPart()) {
                    return null;
                }
                continue;
            }
            $text = self::bare($line);
            if (strncmp($text, '-- zel ', 7) === 0) {
                $meta = self::parseMeta($text);
                if (!isset($meta['step'], $meta['kind']) || !preg_match('/^[0-9]{1,18}$/', $meta['step'])) {
                    throw $this->damaged('a metadata line without step and kind');
                }
                $meta['step'] = (int)$meta['step'];
                $this->meta = $meta;
            } elseif (self::delimiterOf($text) !== null) {
                $this->delimiter = self::delimiterOf($text);
            } elseif (trim($text) !== '' && strncmp($text, '-- ', 3) !== 0 && $text !== '--') {
                throw $this->damaged('a statement without its metadata line');
            }
        }
        return $this->meta;
    }

    // The next statement: array(meta, sql) and the place after it (part, offset); null after the
    // last part. The statement text has its delimiter removed.
    public function next()
    {
        $meta = $this->peekMeta();
        if ($meta === null) {
            return null;
        }
        $this->meta = null;
        $sql = '';
        while (true) {
            $line = $this->readLine();
            if ($line === null) {
                throw $this->damaged('the part ends inside the statement of step ' . $meta['step']);
            }
            $end = strlen($line) - self::feedBytes($line);
            if ($sql === '' && $end < 64 && self::delimiterOf(self::bare($line)) !== null) {
                $this->delimiter = self::delimiterOf(self::bare($line));
                continue;
            }
            $size = strlen($this->delimiter);
            if ($end >= $size && substr_compare($line, $this->delimiter, $end - $size, $size) === 0) {
                $sql .= substr($line, 0, $end - $size);
                break;
            }
            // Lines inside a statement end with LF, as the mariadb client passes them on.
            $sql .= $end + 1 === strlen($line) ? $line : substr($line, 0, $end) . "\n";
        }
        unset($line);
        // The DELIMITER lines that follow a statement belong to it: the place after it is where
        // the delimiter is ";" again.
        while (strcasecmp($this->ahead(10), 'DELIMITER ') === 0) {
            $text = self::bare($this->readLine());
            if (self::delimiterOf($text) !== null) {
                $this->delimiter = self::delimiterOf($text);
            }
        }
        return array('meta' => $meta, 'sql' => $sql, 'part' => $this->part, 'offset' => $this->offset);
    }
}

// Copies every part's SQL text, decompressed, to standard output (php runner.php --sql).
function zel_print_sql($m, $folder)
{
    $out = fopen('php://stdout', 'wb');
    foreach ($m['parts'] as $part) {
        $file = @fopen($folder . '/' . $part['file'], 'rb');
        if ($file === false || fread($file, strlen(ZEL_PART_HEAD)) !== ZEL_PART_HEAD) {
            throw new ZelStop('The data part ' . $part['file'] . ' is missing or not a data part.');
        }
        $gzip = fread($file, 2) === "\x1f\x8b";
        fseek($file, strlen(ZEL_PART_HEAD));
        if ($gzip && !function_exists('inflate_init')) {
            throw new ZelStop('The data part ' . $part['file'] . " is compressed: enable PHP's zlib extension.");
        }
        if (!$gzip) {
            stream_copy_to_stream($file, $out);
            fclose($file);
            continue;
        }
        $inflate = inflate_init(ZLIB_ENCODING_GZIP);
        while (!feof($file)) {
            $chunk = fread($file, ZEL_GZIP_CHUNK);
            if ($chunk === false || $chunk === '') {
                break;
            }
            fwrite($out, inflate_add($inflate, $chunk, ZLIB_SYNC_FLUSH));
        }
        fwrite($out, inflate_add($inflate, '', ZLIB_FINISH));
        fclose($file);
    }
    fclose($out);
}

// ---------------------------------------------------------------------------------------------
// The run's context and the server

// What one request (or command-line run) works with.
class ZelContext
{
    public $m;             // the manifest
    public $out;           // ZelOut
    public $cli;           // run from the command line
    public $folder;        // the data folder's path
    public $script;        // this script's file name, as the form's action
    public $key = '';      // the key of this request (HTTP)
    public $link = null;   // mysqli
    public $deadline;      // microtime(true) at which this request stops taking steps
    public $run = null;    // the progress row (array) of this conversion, null before a run
    public $retryStep = 0; // the failed step retried with output held back
}

// A SQL error of the runner's own statements, as a stop.
function zel_sql_stop($link, $what)
{
    return new ZelStop("The MySQL server refused $what: (" . mysqli_errno($link) . ') '
        . mysqli_error($link));
}

// Runs one of the runner's own statements.
function zel_exec($link, $sql, $what)
{
    if (!mysqli_query($link, $sql)) {
        throw zel_sql_stop($link, $what);
    }
}

// The rows (arrays of texts) of one of the runner's own queries.
function zel_rows($link, $sql, $what)
{
    $result = mysqli_query($link, $sql);
    if (!$result) {
        throw zel_sql_stop($link, $what);
    }
    $rows = array();
    while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
        $rows[] = $row;
    }
    mysqli_free_result($result);
    return $rows;
}

// A SQL string literal of a text.
function zel_literal($link, $text)
{
    return "'" . mysqli_real_escape_string($link, (string)$text) . "'";
}

// Connects to the server of the manifest and sets the session up (the manifest's session
// statements); selects the database when it exists.
function zel_connect($ctx)
{
    if ($ctx->link !== null) {
        return $ctx->link;
    }
    $c = $ctx->m['connection'];
    mysqli_report(MYSQLI_REPORT_OFF);
    $link = mysqli_init();
    @mysqli_options($link, MYSQLI_OPT_CONNECT_TIMEOUT, 15);
    if (!@mysqli_real_connect($link, $c['host'], $c['user'], $c['password'], null, (int)$c['port'])) {
        throw new ZelStop('Cannot connect to the MySQL server ' . $c['host'] . ':' . $c['port']
            . ' as ' . $c['user'] . ': (' . mysqli_connect_errno() . ') ' . mysqli_connect_error()
            . '. Check that the server runs and that the account and its password are right, or'
            . ' convert again with the right --host, --port, --user and password.');
    }
    if (!@mysqli_set_charset($link, 'utf8mb4')) {
        @mysqli_set_charset($link, 'utf8');
    }
    foreach ($ctx->m['session'] as $statement) {
        zel_exec($link, $statement, 'the session setting ' . $statement);
    }
    $ctx->link = $link;
    if (zel_database_exists($ctx)) {
        zel_select_database($ctx);
    }
    return $link;
}

// Whether the target database exists (as the account sees it).
function zel_database_exists($ctx)
{
    $rows = zel_rows($ctx->link, 'SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '
        . zel_literal($ctx->link, $ctx->m['connection']['database']), 'the look-up of the database');
    return count($rows) > 0;
}

// Makes the target database the default one.
function zel_select_database($ctx)
{
    if (!mysqli_select_db($ctx->link, $ctx->m['connection']['database'])) {
        throw zel_sql_stop($ctx->link, 'to select the database ' . $ctx->m['connection']['database']);
    }
}

// Closes the connection (and so frees the lock) before the page ends, so that the next request,
// sent as soon as the page has loaded, finds the lock free.
function zel_disconnect($ctx)
{
    if ($ctx->link !== null) {
        mysqli_close($ctx->link);
        $ctx->link = null;
    }
}

// Takes the lock of this conversion (one request at a time); a stop when another one holds it.
// It waits a few seconds: the server frees the lock of a request that was killed only once it
// has seen its connection close.
function zel_lock($ctx)
{
    $rows = zel_rows($ctx->link, "SELECT GET_LOCK('zelmysqlphp-" . $ctx->m['conversion'] . "', "
        . ZEL_LOCK_WAIT . ')',
        'the lock of this conversion');
    if ((string)$rows[0][0] !== '1') {
        throw new ZelStop('Another request (or a run from the command line) is running this load'
            . ' right now: wait until it ends, then reload this page.', 409);
    }
}

// ---------------------------------------------------------------------------------------------
// Progress store: one row per conversion in `zelmysqlphp_progress` on the target database

// Creates the progress table when it is missing.
function zel_progress_create($ctx)
{
    zel_exec($ctx->link, 'CREATE TABLE IF NOT EXISTS `' . ZEL_PROGRESS_TABLE . '` ('
        . ' `conversion` CHAR(32) NOT NULL PRIMARY KEY,'
        . ' `state` VARCHAR(16) NOT NULL,'
        . ' `step` BIGINT NOT NULL,'
        . ' `part` INT NOT NULL, `offset` BIGINT NOT NULL,'
        . ' `started` BIGINT NULL,'
        . ' `detail` MEDIUMTEXT NULL,'
        . ' `updated` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP'
        . ') ENGINE=InnoDB DEFAULT CHARSET=utf8mb4', 'to create the progress table ' . ZEL_PROGRESS_TABLE);
}

// The progress row of this conversion, or null when there is none (or no table, no database).
function zel_progress_load($ctx)
{
    if (!zel_database_exists($ctx)) {
        return null;
    }
    $present = zel_rows($ctx->link, 'SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '
        . zel_literal($ctx->link, $ctx->m['connection']['database']) . " AND TABLE_NAME = '"
        . ZEL_PROGRESS_TABLE . "'", 'the look-up of the progress table');
    if (count($present) === 0) {
        return null;
    }
    $rows = zel_rows($ctx->link, 'SELECT `state`, `step`, `part`, `offset`, `started`, `detail` FROM `'
        . ZEL_PROGRESS_TABLE . "` WHERE `conversion` = '" . $ctx->m['conversion'] . "'",
        'to read the progress of this conversion');
    if (count($rows) === 0) {
        return null;
    }
    $detail = json_decode((string)$rows[0][5], true);
    return array(
        'state' => $rows[0][0], 'step' => (int)$rows[0][1], 'part' => (int)$rows[0][2],
        'offset' => (int)$rows[0][3], 'started' => $rows[0][4] === null ? null : (int)$rows[0][4],
        'detail' => is_array($detail) ? $detail : array(),
    );
}

// Writes the whole progress row of the run (inside the caller's transaction, if any).
function zel_progress_save($ctx)
{
    $r = $ctx->run;
    $detail = json_encode($r['detail']);
    if ($detail === false) {
        $detail = '{}';
    }
    zel_exec($ctx->link, 'UPDATE `' . ZEL_PROGRESS_TABLE . '` SET `state` = '
        . zel_literal($ctx->link, $r['state']) . ', `step` = ' . (int)$r['step'] . ', `part` = '
        . (int)$r['part'] . ', `offset` = ' . (int)$r['offset'] . ', `started` = '
        . ($r['started'] === null ? 'NULL' : (int)$r['started']) . ', `detail` = '
        . zel_literal($ctx->link, $detail) . " WHERE `conversion` = '" . $ctx->m['conversion'] . "'",
        'to record the progress');
}

// The first write of a run: the database (dropped first when confirmed, created when missing),
// the progress table and this conversion's row at step 0.
function zel_progress_begin($ctx, $drop)
{
    $db = zel_quote_name($ctx->m['connection']['database']);
    if ($drop) {
        zel_exec($ctx->link, "DROP DATABASE IF EXISTS $db", 'to drop the database');
        $ctx->out->say('Dropped the database ' . $ctx->m['connection']['database'] . '.');
    }
    if (!zel_database_exists($ctx)) {
        zel_exec($ctx->link, "CREATE DATABASE $db", 'to create the database');
        $ctx->out->say('Created the database ' . $ctx->m['connection']['database'] . '.');
    }
    zel_select_database($ctx);
    zel_progress_create($ctx);
    $ctx->run = array('state' => 'running', 'step' => 0, 'part' => 1, 'offset' => 0,
        'started' => null, 'detail' => array('rows_done' => array_fill(0, count($ctx->m['tables']), -1)));
    $detail = json_encode($ctx->run['detail']);
    zel_exec($ctx->link, 'DELETE FROM `' . ZEL_PROGRESS_TABLE . "` WHERE `conversion` = '"
        . $ctx->m['conversion'] . "'", 'to clear the progress of this conversion');
    zel_exec($ctx->link, 'INSERT INTO `' . ZEL_PROGRESS_TABLE . '` (`conversion`, `state`, `step`,'
        . " `part`, `offset`, `started`, `detail`) VALUES ('" . $ctx->m['conversion']
        . "', 'running', 0, 1, 0, NULL, " . zel_literal($ctx->link, $detail) . ')',
        'to record the start of this conversion');
}

// ---------------------------------------------------------------------------------------------
// Checks before the first write

// Sentences on PHP itself: version, extensions, memory for the largest statement.
function zel_check_php($m)
{
    $fails = array();
    if (version_compare(PHP_VERSION, '7.0.0', '<')) {
        $fails[] = 'This runner needs PHP 7.0 or later, the web server runs PHP ' . PHP_VERSION
            . ': choose a newer PHP version in the hosting settings.';
    }
    if (!function_exists('mysqli_init')) {
        $fails[] = "PHP's mysqli extension is missing: enable it (extension=mysqli in php.ini, or"
            . ' in the hosting settings).';
    }
    $gzip = false;
    foreach ($m['parts'] as $part) {
        $gzip = $gzip || !empty($part['gzip']);
    }
    if ($gzip && !function_exists('inflate_init')) {
        $fails[] = "The data parts are compressed and PHP's zlib extension is missing: enable it,"
            . ' or convert again with --no-compress.';
    }
    $need = 3 * (int)$m['largest_statement'] + ZEL_MEMORY_BASE;
    $limit = zel_ini_bytes(ini_get('memory_limit'));
    if ($limit !== -1 && $limit < $need) {
        zel_optional('ini_set', array('memory_limit', (string)$need));
        $limit = zel_ini_bytes(ini_get('memory_limit'));
    }
    if ($limit !== -1 && $limit < $need) {
        $fails[] = "PHP's memory_limit is " . zel_mib($limit) . '; this load needs at least '
            . zel_mib($need) . ' (three times its largest statement of ' . $m['largest_statement']
            . ' bytes, plus ' . zel_mib(ZEL_MEMORY_BASE) . '): raise memory_limit, or convert again'
            . ' with a smaller --batch-bytes.';
    }
    return $fails;
}

// Sentences on the data folder: every part there, of its size, of this conversion.
function zel_check_parts($m, $folder)
{
    $fails = array();
    $count = count($m['parts']);
    foreach ($m['parts'] as $i => $part) {
        $path = $folder . '/' . $part['file'];
        $where = $m['data_folder'] . '/' . $part['file'];
        if (!is_file($path) || !is_readable($path)) {
            $fails[] = "The data part $where is missing or not readable by the web server: upload"
                . ' the whole folder ' . $m['data_folder'] . ' beside this script.';
            continue;
        }
        $size = filesize($path);
        if ($size !== (int)$part['bytes']) {
            $fails[] = "The data part $where has $size bytes instead of " . $part['bytes']
                . ': upload it again, in binary mode.';
            continue;
        }
        $reader = new ZelData($m, $folder);
        try {
            $reader->open($i + 1, 0, false);
            $first = (string)$reader->firstLine();
        } catch (ZelStop $e) {
            $fails[] = $e->getMessage();
            continue;
        }
        $reader->close();
        $expected = '-- ZelCoreMySQLPHP data, conversion ' . $m['conversion'] . ', part ' . ($i + 1)
            . ' of ' . $count;
        if (rtrim($first, "\r\n") !== $expected) {
            $fails[] = "The data part $where belongs to another conversion (or is not part "
                . ($i + 1) . " of $count): upload the data folder made with this script.";
        }
    }
    return $fails;
}

// The account's privileges on the target database, as upper-case words; 'roles' tells that
// some come from roles the runner cannot see through.
function zel_account_privileges($ctx)
{
    $link = $ctx->link;
    $db = $ctx->m['connection']['database'];
    $user = zel_rows($link, 'SELECT CURRENT_USER()', 'the look-up of the account');
    $at = strrpos($user[0][0], '@');
    $grantee = "'" . substr($user[0][0], 0, $at) . "'@'" . substr($user[0][0], $at + 1) . "'";
    $privileges = array();
    $queries = array(
        'SELECT PRIVILEGE_TYPE FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = '
            . zel_literal($link, $grantee),
        'SELECT PRIVILEGE_TYPE FROM information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = '
            . zel_literal($link, $grantee) . ' AND ' . zel_literal($link, $db) . ' LIKE TABLE_SCHEMA',
    );
    foreach ($queries as $sql) {
        $result = mysqli_query($link, $sql);
        if ($result) {
            while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
                $privileges[strtoupper($row[0])] = true;
            }
            mysqli_free_result($result);
        }
    }
    $roles = false;
    $result = mysqli_query($link, 'SHOW GRANTS');
    if ($result) {
        while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
            $roles = zel_read_grant($row[0], $db, $privileges) || $roles;
        }
        mysqli_free_result($result);
    }
    return array('grantee' => $grantee, 'privileges' => $privileges, 'roles' => $roles);
}

// Adds the privileges of one SHOW GRANTS line that apply to the database; true for a line that
// grants a role.
function zel_read_grant($line, $db, &$privileges)
{
    if (!preg_match('/^GRANT (.+?) ON (\S+) TO /', $line, $m)) {
        return (bool)preg_match('/^GRANT [^ ]+ TO /', $line);
    }
    $target = $m[2];
    if ($target !== '*.*') {
        if (!preg_match('/^`((?:[^`]|``)*)`\.\*$/', $target, $t)) {
            return false;
        }
        if (!preg_match(zel_grant_regex(str_replace('``', '`', $t[1])), $db)) {
            return false;
        }
    }
    $all = array('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'INDEX',
        'REFERENCES', 'CREATE VIEW', 'SHOW VIEW', 'TRIGGER', 'EVENT', 'CREATE ROUTINE');
    foreach (explode(',', $m[1]) as $word) {
        $word = strtoupper(trim(preg_replace('/\(.*\)/', '', $word)));
        if ($word === 'ALL' || $word === 'ALL PRIVILEGES') {
            foreach ($all as $p) {
                $privileges[$p] = true;
            }
        } else {
            $privileges[$word] = true;
        }
    }
    return false;
}

// The regular expression of a grant's database pattern: % and _ are wildcards, a backslash
// takes the next character as it is.
function zel_grant_regex($pattern)
{
    $regex = '';
    for ($i = 0; $i < strlen($pattern); $i++) {
        $c = $pattern[$i];
        if ($c === '\\' && $i + 1 < strlen($pattern)) {
            $regex .= preg_quote($pattern[++$i], '/');
        } elseif ($c === '%') {
            $regex .= '.*';
        } elseif ($c === '_') {
            $regex .= '.';
        } else {
            $regex .= preg_quote($c, '/');
        }
    }
    return '/^' . $regex . '$/s';
}

// Sentences on the server: version, max_allowed_packet, privileges (with the binary-log rule
// for triggers), the database; notes on what the run will do.
function zel_check_server($ctx, $needDrop, &$notes)
{
    $m = $ctx->m;
    $link = $ctx->link;
    $fails = array();
    $version = zel_rows($link, 'SELECT VERSION(), @@max_allowed_packet', 'the look-up of the version');
    $text = $version[0][0];
    $mariadb = stripos($text, 'mariadb') !== false;
    if (!preg_match('/^(?:5\.5\.5-)?([0-9]+\.[0-9]+\.[0-9]+)/', $text, $v)) {
        $v = array('', '0.0.0');
    }
    $least = $mariadb ? $m['min_server']['mariadb'] : $m['min_server']['mysql'];
    $planned = array();
    foreach (array('mysql' => 'MySQL', 'mariadb' => 'MariaDB') as $vendor => $label) {
        if ($m['min_server'][$vendor] !== null) {
            $planned[] = $label . ' ' . $m['min_server'][$vendor] . ' or later';
        }
    }
    if ($least === null || version_compare($v[1], $least, '<')) {
        $fails[] = 'The server runs ' . ($mariadb ? 'MariaDB ' : 'MySQL ') . $v[1] . '; this load was'
            . ' converted for ' . implode(' or ', $planned) . ': use such a server, or convert again'
            . ' with a --min-server that includes this one.';
    }
    $packet = (int)$version[0][1];
    if ($packet < (int)$m['largest_statement'] + 1) {
        $fails[] = "The server's max_allowed_packet is $packet bytes; the largest statement of this"
            . ' load has ' . $m['largest_statement'] . ' bytes: raise max_allowed_packet on the server'
            . ' (max_allowed_packet=' . ((int)$m['largest_statement'] + 1024) . ' or more), or convert'
            . ' again with a smaller --batch-bytes.';
    }
    $account = zel_account_privileges($ctx);
    $need = $m['privileges'];
    if ($needDrop && !in_array('DROP', $need, true)) {
        $need[] = 'DROP';
    }
    $missing = array();
    foreach ($need as $p) {
        if (empty($account['privileges'][strtoupper($p)])) {
            $missing[] = $p;
        }
    }
    $db = $m['connection']['database'];
    if ($missing && $account['roles']) {
        $notes[] = 'The account ' . $account['grantee'] . ' shows no grant of ' . implode(', ', $missing)
            . ' on the database ' . $db . '; it has roles, which may grant them.';
    } elseif ($missing) {
        $fails[] = 'The account ' . $account['grantee'] . ' lacks the privileges ' . implode(', ', $missing)
            . ' on the database ' . $db . ': grant them (GRANT ' . implode(', ', $missing) . ' ON '
            . zel_quote_name($db) . '.* TO ' . $account['grantee'] . ') or use another account.';
    }
    if (count($m['triggers']) > 0 && empty($account['privileges']['SUPER'])) {
        $log = mysqli_query($link, 'SELECT @@log_bin, @@log_bin_trust_function_creators');
        $row = $log ? mysqli_fetch_row($log) : null;
        if ($row && (string)$row[0] === '1' && (string)$row[1] === '0') {
            $fails[] = 'The server writes a binary log and this load creates triggers, which then need'
                . ' the SUPER privilege: set log_bin_trust_function_creators=1 on the server, or grant'
                . ' SUPER to ' . $account['grantee'] . '.';
        }
    }
    if (!zel_database_exists($ctx)) {
        if (empty($account['privileges']['CREATE']) && !$account['roles']) {
            $fails[] = "The database $db does not exist and the account may not create it: create it"
                . ' (CREATE DATABASE ' . zel_quote_name($db) . ') or grant CREATE.';
        } else {
            $notes[] = "The database $db does not exist yet: the run creates it.";
        }
    }
    return $fails;
}

// Sentences on tables and views of this conversion that exist already and were not made by this
// run; notes instead when the database is dropped first.
function zel_check_existing($ctx, $dropping, &$notes)
{
    if (!zel_database_exists($ctx)) {
        return array();
    }
    $m = $ctx->m;
    $db = $m['connection']['database'];
    $rows = zel_rows($ctx->link, 'SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES'
        . ' WHERE TABLE_SCHEMA = ' . zel_literal($ctx->link, $db), 'the look-up of the tables');
    $fold = zel_rows($ctx->link, 'SELECT @@lower_case_table_names', 'the look-up of name case');
    $fold = (string)$fold[0][0] !== '0';
    $present = array();
    foreach ($rows as $row) {
        $present[$fold ? strtolower($row[0]) : $row[0]] = $row[1] === 'VIEW' ? 'view' : 'table';
    }
    $names = array();
    foreach ($m['tables'] as $table) {
        $names[] = $table['name'];
    }
    $names = array_merge($names, $m['views']);
    $fails = array();
    if ($dropping && count($rows) > 0) {
        $notes[] = "The database $db holds " . count($rows) . ' tables and views now: all of them go'
            . ' with the drop of the database.';
    }
    foreach ($names as $name) {
        $folded = $fold ? strtolower($name) : $name;
        if (!isset($present[$folded])) {
            continue;
        }
        $what = $present[$folded];
        if ($dropping) {
            $notes[] = "The $what $name exists in the database $db; it goes with the drop of the database.";
        } else {
            $fails[] = "The $what $name exists already in the database $db and was not made by this"
                . ' run, which never writes into it: drop or rename it, or convert again with'
                . ' --drop-database and confirm the drop.';
        }
    }
    return $fails;
}

// Every check before the first write; a stop with all failed sentences, else the notes.
function zel_checks($ctx, $dropping, $rerun)
{
    $notes = array();
    $fails = array_merge(zel_check_php($ctx->m), zel_check_parts($ctx->m, $ctx->folder));
    if (function_exists('mysqli_init')) {
        zel_connect($ctx);
        $fails = array_merge($fails, zel_check_server($ctx, $dropping || $rerun, $notes));
        if (!$rerun) {
            $fails = array_merge($fails, zel_check_existing($ctx, $dropping, $notes));
        }
    }
    if ($fails) {
        array_unshift($fails, 'Nothing was written. Change this, then '
            . ($ctx->cli ? 'run the script again:' : 'reload this page:'));
        throw new ZelStop($fails, 500);
    }
    return $notes;
}

// ---------------------------------------------------------------------------------------------
// The load: structure steps, row batches, failures

// The name of a table of the manifest by its index, or the step's own name.
function zel_step_table($m, $meta)
{
    if (isset($meta['table']) && isset($m['tables'][(int)$meta['table']])) {
        return $m['tables'][(int)$meta['table']]['name'];
    }
    return isset($meta['name']) ? $meta['name'] : '';
}

// Records a failed step (state failed, its report) and raises it.
function zel_fail($ctx, $meta, $errno, $error, $before)
{
    $m = $ctx->m;
    $report = array(
        'step' => $meta['step'], 'kind' => $meta['kind'], 'table' => zel_utf8(zel_step_table($m, $meta)),
        'name' => zel_utf8(isset($meta['name']) ? $meta['name'] : ''),
        'errno' => (int)$errno, 'error' => zel_utf8($error),
    );
    if ($meta['kind'] === 'rows' && isset($meta['done'], $meta['rows'])) {
        $report['first_row'] = (int)$meta['done'] + 1;
        $report['last_row'] = (int)$meta['done'] + (int)$meta['rows'];
    }
    $ctx->run = $before;
    $ctx->run['state'] = 'failed';
    $ctx->run['started'] = null;
    $ctx->run['detail']['failure'] = $report;
    try {
        zel_progress_save($ctx);
    } catch (ZelStop $e) {
        $report['error'] .= ' (and the failure could not be recorded: ' . $e->getMessage() . ')';
    }
    throw new ZelFailure($report);
}

// Shows the report of a failed step and what to do next.
function zel_show_failure($ctx, $report)
{
    $out = $ctx->out;
    $out->heading('Failed at step ' . $report['step'] . ' of ' . $ctx->m['steps']);
    $what = zel_step_words($report['kind']);
    $row = array($report['table'], $what, $report['name']);
    $row[] = isset($report['first_row'])
        ? 'rows ' . $report['first_row'] . ' to ' . $report['last_row'] : '';
    $out->table(array('Table', 'Statement', 'Object', 'Rows'), array($row));
    $out->say('The server said: (' . $report['errno'] . ') ' . $report['error'], 'error');
    $out->say('Nothing of the failed ' . ($report['kind'] === 'rows' ? 'batch' : 'step')
        . ' was kept; the load stays at step ' . $ctx->run['step']
        . '. What to do: fix the cause (on the server or in the data), then '
        . ($ctx->cli ? 'run the script again' : 'reload this page')
        . ' to resume: the run retries this step and goes on from there.');
}

// What a kind of statement does, in words.
function zel_step_words($kind)
{
    $words = array('table' => 'create table', 'rows' => 'insert rows', 'index' => 'add index',
        'key' => 'add foreign key', 'view' => 'create view', 'trigger' => 'create trigger',
        'check' => 'add check', 'counter' => 'set counter', 'sql' => 'statement',
        'session' => 'session setting', 'verify' => 'verification');
    return isset($words[$kind]) ? $words[$kind] : $kind;
}

// Whether the object of a structure step exists already (looked up in information_schema);
// null when the runner cannot tell.
function zel_object_exists($ctx, $meta)
{
    if (!isset($meta['name']) || $meta['name'] === '') {
        return null;
    }
    $link = $ctx->link;
    $db = zel_literal($link, $ctx->m['connection']['database']);
    $name = zel_literal($link, $meta['name']);
    $table = zel_literal($link, zel_step_table($ctx->m, array('table' => isset($meta['table']) ? $meta['table'] : -1)));
    switch ($meta['kind']) {
        case 'view':
            $sql = "SELECT 1 FROM information_schema.VIEWS WHERE TABLE_SCHEMA = $db AND TABLE_NAME = $name";
            break;
        case 'trigger':
            $sql = "SELECT 1 FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $db AND TRIGGER_NAME = $name";
            break;
        case 'index':
            $sql = "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = $db AND TABLE_NAME = $table"
                . " AND INDEX_NAME = $name";
            break;
        case 'key':
        case 'check':
            $type = $meta['kind'] === 'key' ? 'FOREIGN KEY' : 'CHECK';
            $sql = "SELECT 1 FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = $db"
                . " AND TABLE_NAME = $table AND CONSTRAINT_NAME = $name AND CONSTRAINT_TYPE = '$type'";
            break;
        default:
            return null;
    }
    $result = mysqli_query($link, $sql);
    if (!$result) {
        return null;
    }
    $found = mysqli_num_rows($result) > 0;
    mysqli_free_result($result);
    return $found;
}

// Server errors that say the object of a redone step is there already.
function zel_is_duplicate_error($errno)
{
    return in_array((int)$errno, array(1050, 1061, 1022, 1826, 1359, 3822, 4031), true);
}

// One structure step (DDL, which commits on its own): recorded as started, run, recorded as
// done. A redo (after an interruption between the two records) drops a half-made table first
// and runs anything else only when its object is absent.
function zel_structure_step($ctx, $statement, $redo)
{
    $meta = $statement['meta'];
    $before = $ctx->run;
    if (!$redo) {
        $ctx->run['started'] = $meta['step'];
        zel_progress_save($ctx);
        zel_crash_point();
    }
    $run = true;
    if ($redo && $meta['kind'] === 'table' && isset($meta['name'])) {
        zel_exec($ctx->link, 'DROP TABLE IF EXISTS ' . zel_quote_name($meta['name']),
            'to drop the half-made table ' . $meta['name']);
    } elseif ($redo && $meta['kind'] !== 'counter' && zel_object_exists($ctx, $meta) === true) {
        $run = false;
    }
    if ($run && !mysqli_query($ctx->link, $statement['sql'])) {
        $errno = mysqli_errno($ctx->link);
        if (!($redo && zel_is_duplicate_error($errno))) {
            zel_fail($ctx, $meta, $errno, mysqli_error($ctx->link), $before);
        }
    }
    zel_crash_point();
    $ctx->run['step'] = $meta['step'];
    $ctx->run['started'] = null;
    $ctx->run['part'] = $statement['part'];
    $ctx->run['offset'] = $statement['offset'];
    if ($meta['kind'] === 'table' && isset($meta['table']) && isset($ctx->run['detail']['rows_done'][(int)$meta['table']])) {
        $ctx->run['detail']['rows_done'][(int)$meta['table']] = 0;
    }
    zel_progress_save($ctx);
    zel_crash_point();
    $ctx->out->say(zel_structure_words($meta, zel_step_table($ctx->m, $meta)));
}

// The progress line of a structure step done.
function zel_structure_words($meta, $table)
{
    $name = isset($meta['name']) ? $meta['name'] : '';
    switch ($meta['kind']) {
        case 'table': return "Created table $name.";
        case 'index': return "Added index $name to table $table.";
        case 'key': return "Added foreign key $name to table $table.";
        case 'view': return "Created view $name.";
        case 'trigger': return "Created trigger $name.";
        case 'check': return "Added check $name to table $table.";
        case 'counter': return "Set the counter of table $table.";
    }
    return 'Ran statement ' . $meta['step'] . ($name !== '' ? " ($name)" : '') . '.';
}

// A batch of consecutive INSERT steps in one transaction, with the progress row updated in it
// before COMMIT: up to ZEL_BATCH_BYTES of SQL or ZEL_BATCH_SECONDS.
function zel_rows_batch($ctx, $data)
{
    $link = $ctx->link;
    $before = $ctx->run;
    $started = microtime(true);
    $bytes = 0;
    $touched = array();
    zel_exec($link, 'START TRANSACTION', 'to start a transaction');
    do {
        $statement = $data->next();
        $meta = $statement['meta'];
        if (!mysqli_query($link, $statement['sql'])) {
            $errno = mysqli_errno($link);
            $error = mysqli_error($link);
            mysqli_query($link, 'ROLLBACK');
            zel_fail($ctx, $meta, $errno, $error, $before);
        }
        zel_crash_point();
        $bytes += strlen($statement['sql']);
        $ctx->run['step'] = $meta['step'];
        $ctx->run['part'] = $statement['part'];
        $ctx->run['offset'] = $statement['offset'];
        $table = isset($meta['table']) ? (int)$meta['table'] : -1;
        if (isset($ctx->run['detail']['rows_done'][$table]) && isset($meta['done'], $meta['rows'])) {
            $ctx->run['detail']['rows_done'][$table] = (int)$meta['done'] + (int)$meta['rows'];
            $touched[$table] = true;
        }
        unset($statement);
        $next = $data->peekMeta();
        $now = microtime(true);
    } while ($next !== null && $next['kind'] === 'rows' && $next['step'] === $ctx->run['step'] + 1
        && $bytes < ZEL_BATCH_BYTES && $now - $started < ZEL_BATCH_SECONDS && $now < $ctx->deadline);
    zel_progress_save($ctx);
    zel_exec($link, 'COMMIT', 'to commit the rows');
    zel_crash_point();
    foreach (array_keys($touched) as $table) {
        $ctx->out->say($ctx->m['tables'][$table]['name'] . ': '
            . zel_rows_text($ctx->run['detail']['rows_done'][$table], (int)$ctx->m['tables'][$table]['rows']) . '.');
    }
}

// Takes steps from the recorded place until the data ends or the time is up; true when every
// step is done.
function zel_load($ctx)
{
    $m = $ctx->m;
    if ($ctx->run['step'] >= $m['steps']) {
        return true;
    }
    $data = new ZelData($m, $ctx->folder);
    $data->open($ctx->run['part'], $ctx->run['offset']);
    if ($ctx->run['started'] !== null) {
        $statement = $data->next();
        if ($statement === null || $statement['meta']['step'] !== $ctx->run['started']) {
            throw new ZelStop('The data does not match the recorded progress of this conversion (step '
                . $ctx->run['started'] . ' was begun): upload the data folder made with this script.');
        }
        zel_structure_step($ctx, $statement, true);
        zel_release_retry($ctx);
    }
    $took = false;
    while ($ctx->run['step'] < $m['steps']) {
        if ($took && microtime(true) >= $ctx->deadline) {
            return false;
        }
        $took = true;
        zel_crash_point();
        $meta = $data->peekMeta();
        if ($meta === null || $meta['step'] !== $ctx->run['step'] + 1) {
            throw new ZelStop('The data does not match this script: step ' . ($ctx->run['step'] + 1)
                . ' of ' . $m['steps'] . ' was expected' . ($meta === null ? ' after the last part.' : ', the'
                . ' data holds step ' . $meta['step'] . '.') . ' Upload the data folder made with this script.');
        }
        if ($meta['kind'] === 'session') {
            $statement = $data->next();
            $ctx->run['step'] = $meta['step'];
            $ctx->run['part'] = $statement['part'];
            $ctx->run['offset'] = $statement['offset'];
        } elseif ($meta['kind'] === 'rows') {
            zel_rows_batch($ctx, $data);
        } else {
            zel_structure_step($ctx, $data->next(), false);
        }
        zel_release_retry($ctx);
    }
    $data->close();
    return true;
}

// Sends the held output once the retried step has passed (the failure is then cleared).
function zel_release_retry($ctx)
{
    if ($ctx->retryStep > 0 && $ctx->run['step'] >= $ctx->retryStep) {
        $ctx->retryStep = 0;
        unset($ctx->run['detail']['failure']);
        $ctx->out->release();
        $ctx->out->say('The step that had failed went through this time.', 'ok');
    }
}

// ---------------------------------------------------------------------------------------------
// Verification: rows counted and the checksum (the sum of CRC32 of the row text) per table

// Verifies the tables in chunks until done or the time is up (the position and the sums stay in
// the progress row's detail); true when the final report is made.
function zel_verify($ctx)
{
    $m = $ctx->m;
    $link = $ctx->link;
    if (!isset($ctx->run['detail']['verify'])) {
        $ctx->run['detail']['verify'] = array('table' => 0, 'range' => null, 'count' => '0', 'sum' => '0',
            'results' => array());
        $ctx->out->heading('Verification');
    }
    $v = &$ctx->run['detail']['verify'];
    $took = false;
    while ($v['table'] < count($m['tables'])) {
        if ($took && microtime(true) >= $ctx->deadline) {
            return false;
        }
        $took = true;
        $table = $m['tables'][$v['table']];
        $chunk = zel_verify_chunk($link, $table, $v['range']);
        $v['count'] = zel_decimal_add($v['count'], $chunk['count']);
        $v['sum'] = zel_decimal_add($v['sum'], $chunk['sum']);
        $v['range'] = $chunk['range'];
        if ($chunk['done']) {
            $v['results'][] = zel_verify_result($table, $v['count'], $v['sum']);
            $ctx->out->say('Verified table ' . $table['name'] . ': ' . $v['count'] . ' of '
                . $table['rows'] . ' rows.');
            $v['table']++;
            $v['range'] = null;
            $v['count'] = '0';
            $v['sum'] = '0';
        }
        zel_progress_save($ctx);
        zel_crash_point();
    }
    $results = $v['results'];
    unset($v);
    $ctx->run['state'] = 'complete';
    $ctx->run['detail'] = array('report' => zel_final_report($ctx, $results));
    zel_progress_save($ctx);
    zel_crash_point();
    return true;
}

// Counts and sums one chunk of a table: a range of its integer order key of a fixed width, or
// the whole table in one query when it has no such key or few rows. `$range` is the place:
// null at the start of a table, else array('next' => first key of the next chunk, 'max' => the
// largest key, 'width' => keys per chunk). The start reads the key's smallest and largest value
// once; the width gives about ZEL_VERIFY_CHUNK rows a chunk where the keys are spread evenly
// (dense keys: ZEL_VERIFY_CHUNK keys), and a chunk without rows jumps to the next key there is.
function zel_verify_chunk($link, $table, $range)
{
    $t = zel_quote_name($table['name']);
    $r = $table['row_text'] === null ? 'NULL' : $table['row_text'];
    $what = 'to verify table ' . $table['name'];
    $k = $table['order_key'];
    $whole = function () use ($link, $t, $r, $what) {
        $rows = zel_rows($link, "SELECT COUNT(*), SUM(CRC32($r)) FROM $t", $what);
        return array('count' => $rows[0][0], 'sum' => (string)$rows[0][1], 'range' => null, 'done' => true);
    };
    $expected = (int)$table['rows'];
    if ($k === null || $expected <= ZEL_VERIFY_CHUNK || PHP_INT_SIZE < 8) {
        return $whole();
    }
    if ($range === null) {
        $rows = zel_rows($link, "SELECT MIN($k), MAX($k) FROM $t", $what);
        $min = $rows[0][0];
        $max = $rows[0][1];
        // Keys past PHP's integers (never from SQLite) are verified in one query.
        if ($min === null || (string)(int)$min !== (string)$min || (string)(int)$max !== (string)$max) {
            return $whole();
        }
        $spread = ((float)$max - (float)$min + 1.0) / $expected * ZEL_VERIFY_CHUNK;
        $width = $spread >= (float)(PHP_INT_MAX >> 1) ? PHP_INT_MAX >> 1 : max(ZEL_VERIFY_CHUNK, (int)ceil($spread));
        $range = array('next' => (int)$min, 'max' => (int)$max, 'width' => $width);
    }
    foreach (array('next', 'max', 'width') as $name) {
        if (!isset($range[$name]) || !is_int($range[$name])) {
            throw new ZelStop('The recorded place of the verification of ' . $table['name'] . ' is not a number.');
        }
    }
    $from = $range['next'];
    $to = $from > $range['max'] - ($range['width'] - 1) ? $range['max'] : $from + ($range['width'] - 1);
    $rows = zel_rows($link, "SELECT COUNT(*), SUM(CRC32($r)) FROM $t WHERE $k >= $from AND $k <= $to", $what);
    $chunk = array('count' => (string)$rows[0][0], 'sum' => (string)$rows[0][1], 'range' => null, 'done' => true);
    if ($to < $range['max']) {
        $next = $to + 1;
        if ((int)$rows[0][0] === 0) {
            $found = zel_rows($link, "SELECT MIN($k) FROM $t WHERE $k > $to", $what);
            $next = $found[0][0] === null ? null : (int)$found[0][0];
        }
        if ($next !== null && $next <= $range['max']) {
            $range['next'] = $next;
            $chunk['range'] = $range;
            $chunk['done'] = false;
        }
    }
    return $chunk;
}

// The verification result of one table.
function zel_verify_result($table, $count, $sum)
{
    if ($table['checksum'] === null || $table['row_text'] === null) {
        $checksum = 'not checked';
    } else {
        $checksum = zel_decimal_norm($sum) === zel_decimal_norm($table['checksum']) ? 'matches' : 'differs';
    }
    return array('name' => zel_utf8($table['name']), 'expected' => (int)$table['rows'], 'counted' => $count,
        'checksum' => $checksum);
}

// The names of one kind of object found in the database (views, triggers, checks).
function zel_objects_present($ctx, $kind)
{
    $db = zel_literal($ctx->link, $ctx->m['connection']['database']);
    $queries = array(
        'views' => array("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = $db"),
        'triggers' => array("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $db"),
        'checks' => array("SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS"
            . " WHERE CONSTRAINT_SCHEMA = $db AND CONSTRAINT_TYPE = 'CHECK'",
            "SELECT CONSTRAINT_NAME FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = $db"),
    );
    $names = array();
    foreach ($queries[$kind] as $sql) {
        $result = mysqli_query($ctx->link, $sql);
        if ($result) {
            while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
                $names[$row[0]] = true;
            }
            mysqli_free_result($result);
        }
    }
    return $names;
}

// The final report: per table rows expected, counted, checksum; the objects created.
function zel_final_report($ctx, $results)
{
    $verified = true;
    foreach ($results as $r) {
        $verified = $verified && (string)$r['expected'] === (string)$r['counted'] && $r['checksum'] !== 'differs';
    }
    $objects = array();
    foreach (array('views', 'triggers', 'checks') as $kind) {
        $present = zel_objects_present($ctx, $kind);
        $made = array();
        $missing = array();
        foreach ($ctx->m[$kind] as $name) {
            if (isset($present[$name])) {
                $made[] = zel_utf8($name);
            } else {
                $missing[] = zel_utf8($name);
            }
        }
        $verified = $verified && !$missing;
        $objects[$kind] = array('made' => $made, 'missing' => $missing);
    }
    return array('tables' => $results, 'objects' => $objects, 'verified' => $verified,
        'finished' => gmdate('Y-m-d\TH:i:s\Z'));
}

// Shows the final report: "Complete", the table of counts and checksums, the objects.
function zel_show_report($ctx, $report)
{
    $out = $ctx->out;
    $out->heading('Complete');
    $db = $ctx->m['connection']['database'];
    if ($report['verified']) {
        $out->say("The database $db is complete and verified: every table has the rows expected, "
            . 'every checksum that could be checked matches, and every view, trigger and check is there.', 'ok');
    } else {
        $out->say("The database $db is loaded, but the verification found differences (below): compare"
            . ' them with the source, or run the load again.', 'error');
    }
    $rows = array();
    foreach ($report['tables'] as $r) {
        $rows[] = array($r['name'], (string)$r['expected'], (string)$r['counted'], $r['checksum']);
    }
    $out->table(array('Table', 'Rows expected', 'Rows on the server', 'Checksum'), $rows);
    $words = array('views' => 'Views', 'triggers' => 'Triggers', 'checks' => 'Checks');
    foreach ($words as $kind => $word) {
        $o = $report['objects'][$kind];
        $total = count($o['made']) + count($o['missing']);
        $line = "$word created: " . count($o['made']) . " of $total";
        $line .= $o['made'] ? ' (' . implode(', ', $o['made']) . ').' : '.';
        if ($o['missing']) {
            $line .= ' Missing: ' . implode(', ', $o['missing']) . '.';
        }
        $out->say($line, $o['missing'] ? 'error' : '');
    }
    $out->say('Checksum: the sum over the rows of CRC32 of the row text (the exact columns, each as'
        . ' its length, a colon and its text, NULL as N); "not checked" for tables without exact columns.');
    $out->say('Finished ' . $report['finished'] . '.');
}

// ---------------------------------------------------------------------------------------------
// Pages: status, forms, progress

// The per-table progress: rows done of total (percent).
function zel_show_progress($ctx)
{
    $rows = array();
    $done = isset($ctx->run['detail']['rows_done']) ? $ctx->run['detail']['rows_done'] : array();
    foreach ($ctx->m['tables'] as $i => $table) {
        $n = isset($done[$i]) ? (int)$done[$i] : -1;
        $rows[] = array($table['name'], $n < 0 ? 'not created yet' : 'created',
            zel_rows_text(max($n, 0), (int)$table['rows']));
    }
    $ctx->out->heading('Progress');
    $ctx->out->table(array('Table', 'State', 'Rows done'), $rows);
    $ctx->out->say('Step ' . $ctx->run['step'] . ' of ' . $ctx->m['steps'] . ' done.');
    if (isset($ctx->run['detail']['verify'])) {
        $v = $ctx->run['detail']['verify'];
        $table = isset($ctx->m['tables'][$v['table']]) ? $ctx->m['tables'][$v['table']] : null;
        $ctx->out->say('Verifying: ' . $v['table'] . ' of ' . count($ctx->m['tables']) . ' tables done'
            . ($table === null ? '.' : '; table ' . $table['name'] . ': ' . zel_rows_text((int)$v['count'], (int)$table['rows']) . ' checked.'));
    }
}

// A form that posts the key and an action, with extra confirmation boxes and its button.
function zel_form($ctx, $id, $action, $checks, $button)
{
    $html = '<form id="' . zel_h($id) . '" method="post" action="' . zel_h($ctx->script) . "\">\n"
        . '<input type="hidden" name="key" value="' . zel_h($ctx->key) . "\">\n"
        . '<input type="hidden" name="action" value="' . zel_h($action) . "\">\n";
    foreach ($checks as $name => $label) {
        $html .= '<p><label><input type="checkbox" name="' . zel_h($name) . '" value="1"> '
            . zel_h($label) . "</label></p>\n";
    }
    return $html . '<p><button type="submit">' . zel_h($button) . "</button></p>\n</form>\n";
}

// The confirmation boxes a start needs (the drop of the database, when the conversion asks it).
function zel_start_checks($ctx)
{
    if (empty($ctx->m['drop_database'])) {
        return array();
    }
    return array('confirm_drop' => 'Drop the database ' . $ctx->m['connection']['database']
        . ' first: every table and row in it is lost.');
}

// The continuation: a form that submits itself once the page has loaded, with a button for
// browsers without script.
function zel_show_continuation($ctx)
{
    $ctx->out->say('This request has used its time; the next one continues by itself in a moment.'
        . ' If nothing happens, press Continue.');
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue')
        . "<script>window.addEventListener('load', function () {"
        . " document.getElementById('zel-next').submit(); });</script>\n");
}

// The re-run form of a complete conversion.
function zel_show_rerun_form($ctx)
{
    $checks = array('confirm_rerun' => 'Run the load again: the tables and views of this conversion'
        . ' are dropped first and loaded anew.') + zel_start_checks($ctx);
    $ctx->out->markup(zel_form($ctx, 'zel-rerun', 'rerun', $checks, 'Run again'));
}

// What the conversion holds, in one sentence.
function zel_show_summary($ctx)
{
    $m = $ctx->m;
    $rows = 0;
    foreach ($m['tables'] as $t) {
        $rows += (int)$t['rows'];
    }
    $c = $m['connection'];
    $ctx->out->say('Conversion ' . $m['conversion'] . ' by ' . $m['tool'] . ', made ' . $m['created'] . ': '
        . zel_count(count($m['tables']), 'table') . ' with ' . zel_count($rows, 'row') . ', '
        . zel_count(count($m['views']), 'view') . ', ' . zel_count($m['steps'], 'step') . ' in '
        . zel_count(count($m['parts']), 'data part') . ', into the database ' . $c['database']
        . ' on ' . $c['host'] . ':' . $c['port'] . ' as ' . $c['user'] . '.');
}

// The page of a GET with the key: changes nothing; shows the checks and the Start form, the
// progress and a Continue form, or the final report and the re-run form.
function zel_http_status($ctx)
{
    $run = null;
    if (function_exists('mysqli_init')) {
        zel_connect($ctx);
        $run = zel_progress_load($ctx);
    }
    $ctx->run = $run;
    if ($run === null) {
        $notes = zel_checks($ctx, !empty($ctx->m['drop_database']), false);
        zel_show_summary($ctx);
        $ctx->out->say('Every check passed: PHP, the server, the account, the database and the data parts.', 'ok');
        foreach ($notes as $note) {
            $ctx->out->say($note);
        }
        $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', zel_start_checks($ctx), 'Start'));
        return;
    }
    zel_show_summary($ctx);
    if ($run['state'] === 'complete') {
        zel_show_report($ctx, $run['detail']['report']);
        zel_show_rerun_form($ctx);
        return;
    }
    if ($run['state'] === 'failed' && isset($run['detail']['failure'])) {
        zel_show_failure($ctx, $run['detail']['failure']);
        zel_show_progress($ctx);
        $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Retry and continue'));
        return;
    }
    zel_show_progress($ctx);
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue'));
}

// ---------------------------------------------------------------------------------------------
// A run: one request over HTTP, or the whole load on the command line

// Drops what a complete conversion made (or the database, when it is dropped) for a re-run.
function zel_drop_made($ctx)
{
    $m = $ctx->m;
    foreach (array_reverse($m['views']) as $view) {
        zel_exec($ctx->link, 'DROP VIEW IF EXISTS ' . zel_quote_name($view), "to drop the view $view");
    }
    foreach (array_reverse($m['tables']) as $table) {
        zel_exec($ctx->link, 'DROP TABLE IF EXISTS ' . zel_quote_name($table['name']),
            'to drop the table ' . $table['name']);
    }
    $ctx->out->say('Dropped the tables and views of this conversion for the re-run.');
}

// Runs the load as far as this request goes: the first write after the checks, a retry of a
// failed step with its output held back, steps until the time is up, then verification.
// Returns 'complete', 'verified-not', 'continue' or 'stopped'.
function zel_run($ctx, $action, $confirmDrop, $confirmRerun)
{
    $m = $ctx->m;
    if (!function_exists('mysqli_init')) {
        zel_checks($ctx, false, false);
    }
    zel_connect($ctx);
    zel_lock($ctx);
    $ctx->run = zel_progress_load($ctx);
    $drop = !empty($m['drop_database']);
    if ($ctx->run !== null && $ctx->run['state'] === 'complete') {
        if ($action !== 'rerun') {
            zel_show_summary($ctx);
            $ctx->out->say('This conversion is complete already; nothing was done. '
                . ($ctx->cli ? 'Run with --rerun to load it again.' : 'Use "Run again" below to load it again.'));
            zel_show_report($ctx, $ctx->run['detail']['report']);
            zel_show_rerun_form($ctx);
            return $ctx->run['detail']['report']['verified'] ? 'complete' : 'verified-not';
        }
        if (!$confirmRerun || ($drop && !$confirmDrop)) {
            zel_ask_confirmation($ctx, true);
            return 'stopped';
        }
        zel_checks($ctx, $drop, true);
        zel_show_summary($ctx);
        if ($drop) {
            zel_progress_begin($ctx, true);
        } else {
            zel_drop_made($ctx);
            zel_progress_begin($ctx, false);
        }
    } elseif ($ctx->run === null) {
        if ($action === 'rerun') {
            throw new ZelStop('This conversion has not been run yet: start it (without --rerun).', 400);
        }
        if ($drop && !$confirmDrop) {
            zel_ask_confirmation($ctx, false);
            return 'stopped';
        }
        $notes = zel_checks($ctx, $drop, false);
        zel_show_summary($ctx);
        foreach ($notes as $note) {
            $ctx->out->say($note);
        }
        zel_progress_begin($ctx, $drop);
    } else {
        if ($ctx->run['state'] === 'failed' && isset($ctx->run['detail']['failure'])) {
            $ctx->retryStep = (int)$ctx->run['detail']['failure']['step'];
            $ctx->out->hold();
        }
        $ctx->run['state'] = 'running';
        zel_show_summary($ctx);
    }
    return zel_take_steps($ctx);
}

// Asks for the confirmation a start or a re-run needs.
function zel_ask_confirmation($ctx, $rerun)
{
    $db = $ctx->m['connection']['database'];
    if ($ctx->cli) {
        throw new ZelStop($rerun
            ? 'This conversion is complete. To load it again (dropping its tables first), run with --rerun'
                . (empty($ctx->m['drop_database']) ? '.' : ' --drop-database.')
            : "This conversion drops the database $db first: run with --drop-database to confirm.", 2);
    }
    zel_show_summary($ctx);
    $ctx->out->say($rerun ? 'Tick the confirmation to run the load again; nothing was done.'
        : "This conversion drops the database $db first: tick the box to confirm; nothing was done.", 'error');
    $ctx->out->markup($rerun ? '' : zel_form($ctx, 'zel-next', 'run', zel_start_checks($ctx), 'Start'));
    if ($rerun) {
        zel_show_rerun_form($ctx);
    }
}

// Takes the steps and the verification this request has time for, and ends the page with the
// report or the continuation.
function zel_take_steps($ctx)
{
    try {
        $loaded = zel_load($ctx);
    } catch (ZelFailure $f) {
        if ($ctx->out->holding) {
            $ctx->out->drop();
            $ctx->out->begin(500);
        }
        zel_show_failure($ctx, $f->report);
        zel_show_progress($ctx);
        return 'stopped';
    }
    $ctx->out->release();
    if ($loaded && zel_verify($ctx)) {
        $report = $ctx->run['detail']['report'];
        zel_show_report($ctx, $report);
        if ($report['verified'] && !empty($ctx->m['delete_after'])) {
            zel_delete_after($ctx);
        }
        return $report['verified'] ? 'complete' : 'verified-not';
    }
    zel_show_progress($ctx);
    if (!$ctx->cli) {
        zel_disconnect($ctx);
        zel_show_continuation($ctx);
    }
    return 'continue';
}

// Deletes the data folder and this script after a complete, verified run, and says so.
function zel_delete_after($ctx)
{
    $left = array();
    $files = array();
    foreach ($ctx->m['parts'] as $part) {
        $files[] = $part['file'];
    }
    $files[] = '.htaccess';
    $files[] = 'index.html';
    foreach ($files as $file) {
        $path = $ctx->folder . '/' . $file;
        if (file_exists($path) && !@unlink($path)) {
            $left[] = $ctx->m['data_folder'] . '/' . $file;
        }
    }
    if (is_dir($ctx->folder) && !@rmdir($ctx->folder)) {
        $left[] = $ctx->m['data_folder'];
    }
    if (!@unlink(__FILE__)) {
        $left[] = basename(__FILE__);
    }
    if ($left) {
        $ctx->out->say('Could not delete ' . implode(', ', $left) . ': delete them by hand.', 'error');
    } else {
        $ctx->out->say('Deleted this script and its data folder ' . $ctx->m['data_folder'] . ', as asked.', 'ok');
    }
}

// ---------------------------------------------------------------------------------------------
// Entry points

// The time budget of one HTTP request: step_seconds, at most a third of max_execution_time.
function zel_budget($m)
{
    $budget = max(1, (int)$m['step_seconds']);
    $limit = (int)ini_get('max_execution_time');
    if ($limit > 0) {
        $budget = min($budget, max(1, (int)floor($limit / 3)));
    }
    return $budget;
}

// Serves one HTTP request: the key first (403 without it), then the status page (GET) or the
// run (POST action=run / rerun).
function zel_http($ctx)
{
    $method = isset($_SERVER['REQUEST_METHOD']) ? $_SERVER['REQUEST_METHOD'] : 'GET';
    $given = $method === 'POST' ? (isset($_POST['key']) ? $_POST['key'] : '')
        : (isset($_GET['key']) ? $_GET['key'] : '');
    if (!is_string($given) || !hash_equals(strtolower((string)$ctx->m['key_sha256']), hash('sha256', $given))) {
        throw new ZelStop('This page needs its key: open the address that zelmysqlphp printed when it'
            . ' made this script.', 403);
    }
    $ctx->key = $given;
    $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $ctx->m['connection']['database']);
    if ($method === 'GET' || $method === 'HEAD') {
        zel_http_status($ctx);
        return;
    }
    if ($method !== 'POST') {
        throw new ZelStop('Open this page with GET or POST.', 405);
    }
    $action = isset($_POST['action']) ? $_POST['action'] : '';
    if ($action !== 'run' && $action !== 'rerun') {
        throw new ZelStop('Unknown action: use the buttons of the page.', 400);
    }
    $budget = zel_budget($ctx->m);
    zel_optional('set_time_limit', array(max(30, 3 * $budget + 10)));
    zel_optional('ignore_user_abort', array(true));
    $ctx->deadline = microtime(true) + $budget;
    zel_run($ctx, $action, !empty($_POST['confirm_drop']), !empty($_POST['confirm_rerun']));
}

// The command line's help.
function zel_help()
{
    $me = basename(__FILE__);
    return "Usage: php $me [--drop-database] [--rerun]\n"
        . "       php $me --sql | mariadb -u USER -p DATABASE\n\n"
        . "Loads this conversion's data folder into the MySQL database of the manifest, to the end, with\n"
        . "the checks before the first write, resume after any interruption and verification.\n"
        . "Exit status 0 only when the load is complete and verified.\n\n"
        . "  --drop-database  confirm the drop of the database (when the conversion asks it)\n"
        . "  --rerun          load a complete conversion again (its tables are dropped first)\n"
        . "  --sql            print the data's SQL text, for the mariadb client; no server needed\n"
        . "  --help           this text\n";
}

// Runs from the command line; returns the exit status.
function zel_cli($ctx, $args)
{
    $flags = array('--drop-database' => false, '--rerun' => false, '--sql' => false, '--help' => false);
    foreach ($args as $arg) {
        if (!array_key_exists($arg, $flags)) {
            fwrite(STDERR, 'Unknown argument ' . zel_visible($arg) . "; see --help.\n");
            return 2;
        }
        $flags[$arg] = true;
    }
    if ($flags['--help']) {
        echo zel_help();
        return 0;
    }
    if ($flags['--sql']) {
        if ($flags['--drop-database'] || $flags['--rerun']) {
            fwrite(STDERR, "--sql takes no other argument.\n");
            return 2;
        }
        zel_print_sql($ctx->m, $ctx->folder);
        return 0;
    }
    if ($flags['--drop-database'] && empty($ctx->m['drop_database'])) {
        fwrite(STDERR, "This conversion was made without --drop-database: the runner never drops the database then.\n");
        return 2;
    }
    $ctx->deadline = INF;
    $action = $flags['--rerun'] ? 'rerun' : 'run';
    do {
        $result = zel_run($ctx, $action, $flags['--drop-database'], $flags['--rerun']);
        $action = 'run';
    } while ($result === 'continue');
    return $result === 'complete' ? 0 : 1;
}

// Shows a stop: its sentences under its status (before the page began) or in the page.
function zel_show_stop($ctx, $stop)
{
    if ($ctx->out->holding) {
        $ctx->out->drop();
    }
    $ctx->out->begin($stop->status);
    foreach ($stop->sentences as $sentence) {
        $ctx->out->say($sentence, 'error');
    }
}

// Turns PHP's warnings and notices into exceptions, so that none passes unseen.
function zel_error_handler($number, $text, $file, $line)
{
    if (!(error_reporting() & $number)) {
        return false;
    }
    throw new ErrorException($text, 0, $number, $file, $line);
}

// The program: the command line or one HTTP request; the exit status on the command line.
function zel_main($manifest)
{
    error_reporting(E_ALL);
    set_error_handler('zel_error_handler');
    $cli = PHP_SAPI === 'cli';
    if (!$cli) {
        zel_optional('ini_set', array('display_errors', '0'));
        zel_unbuffer_output();
    }
    $ctx = new ZelContext();
    $ctx->m = $manifest;
    $ctx->cli = $cli;
    $ctx->out = new ZelOut(!$cli, 'ZelCoreMySQLPHP runner');
    $ctx->script = basename(isset($_SERVER['SCRIPT_NAME']) && !$cli ? $_SERVER['SCRIPT_NAME'] : __FILE__);
    $status = 1;
    try {
        if (!is_array($manifest) || !isset($manifest['format']) || (int)$manifest['format'] !== 1) {
            throw new ZelStop('This runner holds no manifest it can read: convert again with zelmysqlphp.');
        }
        $ctx->folder = __DIR__ . '/' . basename($manifest['data_folder']);
        if ($cli) {
            $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $manifest['connection']['database']);
            $status = zel_cli($ctx, array_slice(isset($GLOBALS['argv']) ? $GLOBALS['argv'] : array(), 1));
        } else {
            zel_http($ctx);
        }
    } catch (ZelStop $stop) {
        zel_show_stop($ctx, $stop);
        $status = $stop->status === 2 ? 2 : 1;
    } catch (Exception $e) {
        zel_show_stop($ctx, new ZelStop('The runner stopped: ' . $e->getMessage()));
    } catch (Error $e) {
        zel_show_stop($ctx, new ZelStop('The runner stopped: ' . $e->getMessage()));
    }
    $ctx->out->end();
    return $status;
}

$zelStatus = zel_main($manifest);
if (PHP_SAPI === 'cli') {
    exit($zelStatus);
}
