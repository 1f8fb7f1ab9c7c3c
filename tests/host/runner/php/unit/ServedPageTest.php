<?php

// The runner's answers through a web server (PHP's built-in one) under the buffers and settings
// that hosts have: output_buffering, zlib.output_compression forced on with ini_set disabled,
// ob_gzhandler, display_errors on with error_reporting and set_error_handler disabled. Each
// answer has its status and headers (no cache, no framing, no referrer) and one whole body, a
// gzip member of the whole page where it came compressed; the page without a key names nothing.
// A load driven by the page's own requests (reply=json) goes to Complete in steps of a count
// of statements, each answer JSON that holds no markup outside its escaped texts.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Runner;
use ZelRunner\Tests\Support\WebServer;

final class ServedPageTest extends TestCase
{
    private const SHARED_HOST_FUNCTIONS = 'ini_set,ini_alter,set_time_limit,ignore_user_abort,'
        . 'error_reporting,set_error_handler,apache_setenv';

    private static $conversion;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$conversion = new HostConversion("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);\n"
            . "INSERT INTO t (v) VALUES ('a'), ('b');\n");
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversion = null;
    }

    // The settings of a server, and whether its answers come compressed.
    public function servers(): array
    {
        return [
            'no buffer' => [['output_buffering' => '0', 'zlib.output_compression' => '0'], false],
            'output_buffering=4096' => [['output_buffering' => '4096'], false],
            'zlib.output_compression forced, ini_set disabled' => [['zlib.output_compression' => '1',
                'disable_functions' => 'ini_set'], true],
            'a shared host: compression, buffering, errors shown, the error functions disabled' => [[
                'output_buffering' => '4096', 'zlib.output_compression' => '1', 'display_errors' => '1',
                'disable_functions' => self::SHARED_HOST_FUNCTIONS], true],
            'ob_gzhandler as the output handler' => [['output_handler' => 'ob_gzhandler'], true],
        ];
    }

    // Requests that need no database server (the one of the manifest cannot be reached): the
    // request, the status, what the body is (key page, stop page, JSON), a text it shows.
    private function requests(): array
    {
        $key = self::$conversion->key;
        return [
            'GET without a key' => ['/load.php', null, 200, 'key', 'This page opens with its key.'],
            'GET with a wrong key' => ['/load.php?key=' . str_repeat('0', 32), null, 403, 'key',
                'This key does not open this page.'],
            'POST of the key page, a wrong key' => ['/load.php', ['key' => 'x', 'action' => 'status'], 403, 'key',
                'This key does not open this page.'],
            'GET with the key, the server out of reach' => ['/load.php?key=' . $key, null, 500, 'page',
                'Cannot connect to the MySQL server'],
            'POST status with the key, the server out of reach' => ['/load.php',
                ['key' => $key, 'action' => 'status'], 500, 'page', 'Cannot connect to the MySQL server'],
            'a step of the page, the server out of reach' => ['/load.php',
                ['key' => $key, 'action' => 'run', 'reply' => 'json'], 500, 'json',
                'Cannot connect to the MySQL server'],
        ];
    }

    /** @dataProvider servers */
    public function testEveryAnswerIsWholeWithItsStatusAndHeaders(array $ini, bool $compressed): void
    {
        $unreachable = ['mysqli.default_socket' => '/nonexistent/zel.sock'];
        $server = new WebServer(self::$conversion->folder->path, $ini + $unreachable);
        foreach ($this->requests() as $name => list($target, $fields, $status, $kind, $text)) {
            $answer = $server->request($target, $fields);
            $this->assertSame($status, $answer['status'], $name);
            $headers = $answer['headers'];
            $this->assertSame($compressed, isset($headers['content-encoding']), "$name: compressed");
            $this->assertNotNull($answer['body'], "$name: one gzip member and nothing after it");
            foreach (
                ['cache-control' => 'no-store', 'x-accel-buffering' => 'no', 'x-frame-options' => 'DENY',
                'referrer-policy' => 'no-referrer', 'x-content-type-options' => 'nosniff'] as $header => $value
            ) {
                $this->assertSame([$value], isset($headers[$header]) ? $headers[$header] : [], "$name: $header");
            }
            $policy = isset($headers['content-security-policy']) ? $headers['content-security-policy'][0] : '';
            $this->assertStringContainsString("frame-ancestors 'none'", $policy, $name);
            $body = $answer['body'];
            if ($kind === 'json') {
                $this->assertSame(['application/json; charset=UTF-8'], $headers['content-type'], $name);
                $json = json_decode($body, true);
                $this->assertIsArray($json, "$name: $body");
                $told = [$json['state'], $json['next'], $json['status']];
                $this->assertSame(['stopped', 'none', $status], $told, $name);
                $this->assertStringContainsString($text, $json['main'], $name);
                continue;
            }
            $this->assertSame(['text/html; charset=UTF-8'], $headers['content-type'], $name);
            $this->assertStringStartsWith("<!DOCTYPE html>\n", $body, $name);
            $this->assertStringEndsWith("</html>\n", $body, $name);
            $this->assertSame(1, substr_count($body, '<html'), "$name: one page");
            $this->assertStringContainsString(htmlspecialchars($text), $body, $name);
            $this->assertPolicyAllowsOnlyThePagesOwn($policy, $body, $name);
            if ($kind === 'key') {
                $this->assertSame(false, stripos($body, 'zel'), "$name: the key page names nothing:\n$body");
                $this->assertSame(1, preg_match('/<form id="key" method="post" action="load\.php">/', $body), $name);
            }
        }
        $this->assertSame([], $server->messages());
    }

    // The policy's script and style sources are the hashes of the page's one script and style.
    private function assertPolicyAllowsOnlyThePagesOwn(string $policy, string $body, string $name): void
    {
        foreach (['script', 'style'] as $tag) {
            $this->assertSame(1, preg_match("/<$tag>(.*?)<\/$tag>/s", $body, $m), "$name: one $tag");
            $hash = "'sha256-" . base64_encode(hash('sha256', $m[1], true)) . "'";
            $this->assertStringContainsString("$tag-src $hash;", $policy, $name);
        }
        $this->assertStringContainsString("default-src 'none'", $policy, $name);
    }

    // The page's own requests drive a load to Complete under forced compression: every answer
    // JSON with status 200 (no '<' in it: the markup of its parts is escaped as \u003C), one
    // request per step of --step-statements statements, the progress growing to 100 through
    // values of its own; names holding markup show as text in the parts.
    public function testThePagesRequestsLoadToComplete(): void
    {
        $server = MariaDb::shared();
        $table = "t&'x";
        $conversion = new HostConversion(
            'CREATE TABLE "' . str_replace('"', '""', $table) . '" (id INTEGER PRIMARY KEY,'
            . " v TEXT);\nWITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 60)"
            . " INSERT INTO \"$table\" (v) SELECT 'row ' || i FROM n;\n",
            ['--step-statements', '3', '--batch-rows', '4'],
            'zelserved'
        );
        $server->exec('DROP DATABASE IF EXISTS zelserved');
        $web = new WebServer($conversion->folder->path, ['zlib.output_compression' => '1',
            'disable_functions' => self::SHARED_HOST_FUNCTIONS, 'mysqli.default_socket' => $server->socket]);
        $fields = ['key' => $conversion->key, 'action' => 'run', 'reply' => 'json'];
        $answers = [];
        do {
            $answer = $web->request('/load.php', $fields);
            $this->assertSame(200, $answer['status'], $answer['body']);
            $this->assertStringNotContainsString('<', $answer['body']);
            $json = json_decode($answer['body'], true);
            $this->assertIsArray($json, $answer['body']);
            $answers[] = $json;
        } while ($json['next'] === 'step' && count($answers) < 200);

        $last = end($answers);
        $this->assertSame(['complete', 'none', 100.0], [$last['state'], $last['next'], (float)$last['percent']]);
        $this->assertStringContainsString('<h2>Complete</h2>', $last['main']);
        $name = $conversion->manifest['tables'][0]['name'];
        $this->assertStringContainsString('&amp;', htmlspecialchars($name, ENT_QUOTES), 'A name with markup.');
        $this->assertStringContainsString('<tr><td>' . htmlspecialchars($name, ENT_QUOTES) . '</td><td>created</td>'
            . '<td>60 of 60 rows (100.0 %)</td></tr>', $last['progress']);
        $percents = array_map(function ($a) {
            return (float)$a['percent'];
        }, $answers);
        $sorted = $percents;
        sort($sorted);
        $this->assertSame($sorted, $percents, 'The progress never goes back.');
        $this->assertGreaterThanOrEqual(3, count(array_unique($percents)));
        foreach ($answers as $i => $a) {
            $this->assertSame($i + 1 < count($answers) ? 'step' : 'none', $a['next']);
            $percent = number_format((float)$a['percent'], 1, '.', '');
            $this->assertStringStartsWith('<div class="zel-step" data-percent="' . $percent
                . '" data-step="' . $a['step'] . '">', $a['log']);
        }
        $statements = $this->dataStatements($conversion);
        $this->assertGreaterThan(6, $statements);
        $this->assertSame(intdiv($statements, 3) + 1, count($answers), "$statements statements, 3 a request");
        $this->assertSame([], $web->messages());
        $server->exec('DROP DATABASE zelserved');
    }

    // The statements of the data that count for --step-statements: all but the session's.
    private function dataStatements(HostConversion $conversion): int
    {
        $count = 0;
        foreach ($conversion->manifest['parts'] as $i => $part) {
            $text = file_get_contents($conversion->partPath($i + 1));
            $sql = substr($text, strlen(\ZEL_PART_EXIT_LINE));
            if ($part['gzip']) {
                $sql = gzdecode($sql);
            }
            $count += preg_match_all('/^-- zel step=\d+ kind=(?!session\b)/m', $sql);
        }
        return $count;
    }
}
