<?php

// PHP's built-in web server (php -S) on a folder, on a free loopback port, with php.ini settings
// of a test's choosing (output_buffering, zlib.output_compression, disable_functions, ...), and a
// client that sends a request as a browser does (gzip accepted) and reads the answer as it
// arrives: the status, the headers and the body, decoded from gzip where it came so.

namespace ZelRunner\Tests\Support;

final class WebServer
{
    public $port;
    private $process;
    private $log;

    // Serves `folder` with the settings `ini` (name => value, over php.ini's) and the php options
    // `options`.
    public function __construct(string $folder, array $ini = [], array $options = [])
    {
        $this->port = self::freePort();
        $argv = array_merge([Environment::php()], $options);
        foreach ($ini as $name => $value) {
            $argv[] = '-d';
            $argv[] = "$name=$value";
        }
        $argv = array_merge($argv, ['-S', '127.0.0.1:' . $this->port, '-t', $folder]);
        $this->log = tempnam(sys_get_temp_dir(), 'zel-php-server-');
        $this->process = proc_open($argv, [0 => ['file', '/dev/null', 'r'], 1 => ['file', $this->log, 'a'],
            2 => ['file', $this->log, 'a']], $pipes);
        if (!is_resource($this->process)) {
            throw new \RuntimeException('Cannot start ' . implode(' ', $argv));
        }
        // Up to 400 attempts 25 ms apart: a server that does not answer by then is broken.
        for ($attempt = 0; $attempt < 400; $attempt++) {
            $socket = @stream_socket_client('tcp://127.0.0.1:' . $this->port, $errno, $error, 1);
            if ($socket) {
                fclose($socket);
                return;
            }
            if (!proc_get_status($this->process)['running']) {
                break;
            }
            usleep(25000);
        }
        throw new \RuntimeException("php -S did not start:\n" . file_get_contents($this->log));
    }

    public function __destruct()
    {
        if (is_resource($this->process)) {
            $status = proc_get_status($this->process);
            if ($status['running']) {
                posix_kill($status['pid'], SIGTERM);
            }
            proc_close($this->process);
        }
        if ($this->log !== null && is_file($this->log)) {
            unlink($this->log);
        }
    }

    // What the server wrote besides its access lines (PHP's messages), as lines.
    public function messages(): array
    {
        $lines = [];
        foreach (explode("\n", (string)file_get_contents($this->log)) as $line) {
            $access = '/(Accepted|Closing|Closed without sending a request|\[\d{3}\]: [A-Z]+ |Development Server)/';
            if (trim($line) !== '' && !preg_match($access, $line)) {
                $lines[] = $line;
            }
        }
        return $lines;
    }

    // Sends a GET of `target`, or a POST of `fields` when given; the answer as array('status',
    // 'headers' (lower-case name => value), 'raw' (the body as it came), 'body' (decoded)).
    public function request(string $target, ?array $fields = null): array
    {
        $socket = stream_socket_client('tcp://127.0.0.1:' . $this->port, $errno, $error, 10);
        if (!$socket) {
            throw new \RuntimeException("Cannot connect to php -S: $error");
        }
        stream_set_timeout($socket, 120);
        $body = $fields === null ? '' : http_build_query($fields);
        $request = ($fields === null ? 'GET' : 'POST') . " $target HTTP/1.1\r\nHost: 127.0.0.1:{$this->port}\r\n"
            . "Accept-Encoding: gzip\r\nConnection: close\r\n";
        if ($fields !== null) {
            $request .= "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " . strlen($body) . "\r\n";
        }
        fwrite($socket, $request . "\r\n" . $body);
        $answer = stream_get_contents($socket);
        fclose($socket);
        $end = strpos($answer, "\r\n\r\n");
        if ($end === false || !preg_match('/^HTTP\/1\.[01] (\d{3})/', $answer, $m)) {
            throw new \RuntimeException("No HTTP answer:\n" . substr($answer, 0, 500));
        }
        $headers = [];
        foreach (array_slice(explode("\r\n", substr($answer, 0, $end)), 1) as $line) {
            $colon = strpos($line, ':');
            if ($colon !== false) {
                $headers[strtolower(substr($line, 0, $colon))][] = trim(substr($line, $colon + 1));
            }
        }
        $raw = substr($answer, $end + 4);
        if (isset($headers['transfer-encoding']) && strtolower($headers['transfer-encoding'][0]) === 'chunked') {
            $raw = self::unchunked($raw);
        }
        $decoded = $raw;
        if (isset($headers['content-encoding']) && $headers['content-encoding'][0] === 'gzip') {
            $decoded = self::gunzipWhole($raw);
        }
        return ['status' => (int)$m[1], 'headers' => $headers, 'raw' => $raw, 'body' => $decoded];
    }

    // The content of a body of one gzip member and nothing after it; null for anything else
    // (a member followed by more bytes, as a page whose compression was ended half-way has).
    private static function gunzipWhole(string $raw): ?string
    {
        $inflate = inflate_init(ZLIB_ENCODING_GZIP);
        $text = @inflate_add($inflate, $raw, ZLIB_FINISH);
        if ($text === false || inflate_get_status($inflate) !== ZLIB_STREAM_END) {
            return null;
        }
        return inflate_get_read_len($inflate) === strlen($raw) ? $text : null;
    }

    private static function unchunked(string $raw): string
    {
        $out = '';
        while (preg_match('/^([0-9a-fA-F]+)[^\r\n]*\r\n/', $raw, $m)) {
            $size = hexdec($m[1]);
            if ($size === 0) {
                break;
            }
            $out .= substr($raw, strlen($m[0]), $size);
            $raw = substr($raw, strlen($m[0]) + $size + 2);
        }
        return $out;
    }

    private static function freePort(): int
    {
        $server = stream_socket_server('tcp://127.0.0.1:0', $errno, $error);
        if (!$server) {
            throw new \RuntimeException("No free port: $error");
        }
        $name = stream_socket_get_name($server, false);
        fclose($server);
        return (int)substr($name, strrpos($name, ':') + 1);
    }
}
