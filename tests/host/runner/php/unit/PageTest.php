<?php

// The page of a key holder and the answers of its own requests (output.php, pages.php): the
// time budget of a request, the progress in percent, the parts of the page by their ids, the
// JSON answer with every text escaped, the answer sent whole past the buffers that were open
// before it, the page of a request that PHP stopped, and the advice on the server's limits.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Runner;

final class PageTest extends TestCase
{
    private static $conversion;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$conversion = new HostConversion("CREATE TABLE a (id INTEGER PRIMARY KEY);\nCREATE TABLE b (x TEXT);\n");
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversion = null;
    }

    // step_seconds of the manifest, max_execution_time (false: ini_get is disabled), the budget.
    public function budgets(): array
    {
        return [
            'the default' => [3, '30', 3],
            'step_seconds set higher' => [20, '90', 20],
            'a third of max_execution_time below it' => [10, '6', 2],
            'max_execution_time of 2 s: still 1 s' => [10, '2', 1],
            'no max_execution_time' => [300, '0', 300],
            'ini_get disabled' => [300, false, 300],
            'step_seconds 0 in the manifest' => [0, '30', 1],
        ];
    }

    /** @dataProvider budgets */
    public function testBudget(int $stepSeconds, $maxExecutionTime, int $budget): void
    {
        $this->assertSame($budget, \zel_budget(['step_seconds' => $stepSeconds], $maxExecutionTime));
    }

    // Parts of 100 and 300 bytes of SQL text, 10 steps, tables of 30 and 10 rows: the run (null,
    // or its state, step, part, offset and detail) and its progress in percent.
    public function percents(): array
    {
        $run = function ($state, $step, $part, $offset, $detail = []) {
            return ['state' => $state, 'step' => $step, 'part' => $part, 'offset' => $offset, 'started' => null,
                'detail' => $detail];
        };
        return [
            'no run' => [null, 0.0],
            'just started' => [$run('running', 0, 1, 0), 0.0],
            'half of the first part' => [$run('running', 2, 1, 50), 11.2],
            'the second part begun' => [$run('running', 4, 2, 0), 22.5],
            'failed half-way' => [$run('failed', 5, 2, 100, ['failure' => ['step' => 6]]), 45.0],
            'every step done' => [$run('running', 10, 2, 300), 90.0],
            'verification: the first table done' => [$run(
                'running',
                10,
                2,
                300,
                ['verify' => ['table' => 1, 'count' => '0']]
            ), 97.5],
            'verification: in the first table' => [$run(
                'running',
                10,
                2,
                300,
                ['verify' => ['table' => 0, 'count' => '20']]
            ), 95.0],
            'verification: every table, not yet complete' => [$run(
                'running',
                10,
                2,
                300,
                ['verify' => ['table' => 2, 'count' => '0']]
            ), 99.9],
            'complete' => [$run('complete', 10, 2, 300, ['report' => []]), 100.0],
        ];
    }

    /** @dataProvider percents */
    public function testProgressPercent(?array $run, float $percent): void
    {
        $m = ['steps' => 10, 'parts' => [['sql_bytes' => 100], ['sql_bytes' => 300]],
            'tables' => [['rows' => 30], ['rows' => 10]]];
        $this->assertSame($percent, \zel_progress_percent($m, $run));
    }

    // A context of a page over HTTP for the host's manifest, its names replaced by `names`, in
    // the middle of its load.
    private function pageContext(array $names, bool $json): \ZelContext
    {
        $ctx = new \ZelContext();
        $ctx->m = self::$conversion->manifest;
        foreach ($names as $i => $name) {
            $ctx->m['tables'][$i]['name'] = $name;
        }
        $ctx->cli = false;
        $ctx->script = 'load.php';
        $ctx->key = self::$conversion->key;
        $ctx->out = new \ZelOut(true, 'Load of <i>db</i>');
        $ctx->out->json = $json;
        $ctx->run = ['state' => 'running', 'step' => 1, 'part' => 1, 'offset' => 10, 'started' => null,
            'detail' => ['rows_done' => [0, -1]]];
        return $ctx;
    }

    // What a request of the load leaves in its answer: the lines of its steps, the progress,
    // the continuation.
    private function stepAnswer(\ZelContext $ctx): array
    {
        $ctx->out->into('log');
        $ctx->out->say('Created table ' . $ctx->m['tables'][0]['name'] . '.');
        $ctx->out->state = 'loading';
        \zel_show_progress($ctx);
        \zel_show_continuation($ctx);
        return $ctx->out->response();
    }

    // The page: the progress part (its bar and its value, the tables), the main part (the
    // continuation, which the page's script sends by itself), the log of the request with the
    // progress it left; the script and the style allowed by the policy's hashes alone.
    public function testPageHasItsPartsByTheirIds(): void
    {
        $ctx = $this->pageContext([], false);
        $response = $this->stepAnswer($ctx);
        $this->assertSame(200, $response['status']);
        $dom = new \DOMDocument();
        $this->assertTrue(@$dom->loadHTML('<?xml encoding="utf-8"?>' . $response['body']));
        $page = $dom->getElementById('zel-page');
        $this->assertSame(['loading', 'step'], [$page->getAttribute('data-state'), $page->getAttribute('data-next')]);
        $percent = \zel_progress_percent($ctx->m, $ctx->run);
        $bar = $dom->getElementById('zel-bar');
        $this->assertSame(['progress', number_format($percent, 1, '.', ''), '100'], [$bar->nodeName,
            $bar->getAttribute('value'), $bar->getAttribute('max')]);
        $rows = $dom->getElementById('zel-tables')->getElementsByTagName('tr');
        $this->assertSame(3, $rows->length);
        $this->assertSame('Step 1 of ' . $ctx->m['steps'] . ' done.', $dom->getElementById('zel-steps')->textContent);
        $form = $dom->getElementById('zel-main')->getElementsByTagName('form')->item(0);
        $this->assertSame(['zel-next', '1'], [$form->getAttribute('id'), $form->getAttribute('data-auto')]);
        $step = $dom->getElementById('zel-log')->getElementsByTagName('div')->item(0);
        $this->assertSame(['zel-step', number_format($percent, 1, '.', ''), '1'], [$step->getAttribute('class'),
            $step->getAttribute('data-percent'), $step->getAttribute('data-step')]);
        $this->assertSame('Created table a.', trim($step->textContent));
        $policy = '';
        foreach ($response['headers'] as $header) {
            if (strpos($header, 'Content-Security-Policy: ') === 0) {
                $policy = $header;
            }
        }
        $script = $dom->getElementsByTagName('script')->item(0)->textContent;
        $style = $dom->getElementsByTagName('style')->item(0)->textContent;
        foreach (['script' => $script, 'style' => $style] as $tag => $text) {
            $hash = base64_encode(hash('sha256', $text, true));
            $this->assertStringContainsString("$tag-src 'sha256-$hash'", $policy);
        }
    }

    // The answer to the page's own request, with names of markup, quotes and bytes that are not
    // UTF-8: JSON without any of < > & ' " outside escapes, whose parts are the HTML of the page's
    // parts, the names in them as text.
    public function testJsonAnswerEscapesEverything(): void
    {
        $hostile = ['<img src=x onerror=alert(1)>', "\"'></td><b>caf\xe9</b>"];
        $ctx = $this->pageContext($hostile, true);
        $response = $this->stepAnswer($ctx);
        $this->assertContains('Content-Type: application/json; charset=UTF-8', $response['headers']);
        $json = $response['body'];
        $this->assertSame(0, preg_match('/[<>&\']/', $json), $json);
        $this->assertFalse(strpos($json, '\\"'), 'Quotes in texts as \\u0022.');
        $answer = json_decode($json, true);
        $this->assertIsArray($answer);
        $this->assertSame(['loading', 'step', 200, 1], [$answer['state'], $answer['next'], $answer['status'],
            $answer['step']]);
        $html = '<?xml encoding="utf-8"?><div>' . $answer['progress'] . $answer['main'] . $answer['log'] . '</div>';
        $dom = new \DOMDocument();
        $this->assertTrue(@$dom->loadHTML($html));
        $cells = [];
        foreach ($dom->getElementsByTagName('td') as $cell) {
            $cells[] = $cell->textContent;
        }
        $this->assertSame([$hostile[0], "\"'></td><b>caf\u{FFFD}</b>"], [$cells[0], $cells[3]]);
        $this->assertSame(0, $dom->getElementsByTagName('img')->length + $dom->getElementsByTagName('b')->length);
        $this->assertSame(0, $dom->getElementsByTagName('form')->length, 'The script goes on by itself.');
    }

    // zel_send past buffers that were open before the runner's own (output_buffering, a
    // compression): what reached the runner's buffer besides the answer (PHP's messages, and a
    // buffer opened above it) is dropped, the answer goes whole into the buffer below, and that
    // buffer stays open for PHP to send.
    public function buffers(): array
    {
        return [
            'one buffer before' => [0],
            'two buffers before' => [1],
            'three buffers before' => [2],
        ];
    }

    /** @dataProvider buffers */
    public function testSendDropsStrayOutputAndLeavesTheBuffersBefore(int $before): void
    {
        $base = ob_get_level();
        ob_start();
        for ($i = 0; $i < $before; $i++) {
            ob_start();
        }
        echo 'output before the runner, ';
        $this->assertTrue(ob_start());
        $level = ob_get_level();
        echo "Warning: a message of PHP in /path/to/load.php on line 1\n";
        ob_start();
        echo 'a buffer of its own';
        \zel_send(200, [], "<!DOCTYPE html>\n...</html>\n", $level);
        $this->assertSame($level - 1, ob_get_level());
        $sent = '';
        while (ob_get_level() > $base) {
            $sent = ob_get_clean() . $sent;
        }
        $this->assertSame("output before the runner, <!DOCTYPE html>\n...</html>\n", $sent);
    }

    // A request that PHP stopped (a fatal error, the time limit) answers at its end with what it
    // did, the reason without the file's path, and the form that goes on; status 500, and the
    // page's script tries again. Before the key, the page has no form.
    public function testShutdownAnswersWithTheReasonAndTheWayOn(): void
    {
        foreach ([true, false] as $keyed) {
            $ctx = $this->pageContext([], false);
            $ctx->key = $keyed ? self::$conversion->key : '';
            $ctx->out->say('Created table a.');
            $ctx->out->hold();
            $ctx->out->say('held back');
            $said = 'Maximum execution time of 30 seconds exceeded in /srv/www/load.php on line 12';
            @trigger_error($said, E_USER_WARNING);
            ob_start();
            \zel_http_shutdown($ctx);
            $body = ob_get_clean();
            $response = $ctx->out->response();
            $this->assertSame([500, 'retry'], [$response['status'], $ctx->out->next]);
            $this->assertStringContainsString('<p class="error">This request stopped before its end: Maximum execution'
                . ' time of 30 seconds exceeded.</p>', $body);
            $this->assertStringNotContainsString('/srv/www', $body);
            $this->assertStringNotContainsString('held back', $body);
            $this->assertStringContainsString('Created table a.', $body);
            $this->assertSame($keyed ? 1 : 0, substr_count($body, '<form id="zel-next"'));
            ob_start();
            \zel_http_shutdown($ctx);
            $this->assertSame('', ob_get_clean(), 'Sent once.');
        }
    }

    // The manifest's largest statement (its table and rows where the host names them), the
    // server's max_allowed_packet, and the advice: one row names its table and the setting to ask
    // for, since a smaller --batch-bytes cannot split a row; several rows also name the
    // --batch-bytes that fits.
    public function packets(): array
    {
        $m = function ($table, $rows) {
            return ['largest_statement' => 5000000, 'largest_statement_table' => $table,
                'largest_statement_rows' => $rows];
        };
        $ask = 'ask your host (or the server\'s administrator) to set the server setting max_allowed_packet to at'
            . ' least 5242880 bytes (max_allowed_packet=5M in the [mysqld] part of my.cnf)';
        $head = "The server's max_allowed_packet is 4194304 bytes; the largest statement of this load has"
            . ' 5000000 bytes';
        return [
            'one row' => [$m('photos', 1), "$head: one row of the table photos. A smaller --batch-bytes cannot split"
                . " a row: $ask."],
            'several rows' => [$m('orders', 250), "$head (250 rows of the table orders): $ask, or convert again with"
                . ' --batch-bytes 4193280 (a row larger than that still needs the setting).'],
            'a manifest without the table' => [['largest_statement' => 5000000], "$head: $ask, or convert again with"
                . ' --batch-bytes 4193280 (a row larger than that still needs the setting).'],
        ];
    }

    /** @dataProvider packets */
    public function testPacketAdvice(array $manifest, string $advice): void
    {
        $this->assertSame($advice, \zel_packet_advice($manifest, 4194304));
    }

    // The advice on a statement that the server refused: too large for max_allowed_packet (1153),
    // or the connection gone during it (2006, 2013); none for other errors.
    public function failures(): array
    {
        return [
            'one row too large' => [1153, 1, 'The statement has 3000000 bytes (one row of the table photos, which a'
                . " smaller --batch-bytes cannot split), more than the server's max_allowed_packet: ask your host"],
            'rows too large' => [1153, 40, 'The statement has 3000000 bytes (40 rows of the table photos), more than'],
            'the connection gone' => [2006, 40, 'The server closed the connection during a statement of 3000000'],
            'the connection lost' => [2013, 1, 'The server closed the connection during a statement of 3000000'],
            'a duplicate key' => [1062, 40, ''],
        ];
    }

    /** @dataProvider failures */
    public function testFailureAdvice(int $errno, int $rows, string $start): void
    {
        $advice = \zel_failure_advice($errno, 3000000, 'photos', $rows);
        $this->assertSame($start, substr($advice, 0, strlen($start)), $advice);
        $this->assertSame($start === '', $advice === '');
    }
}
