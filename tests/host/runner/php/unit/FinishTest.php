<?php

// The end of a complete load (finish.php, the report of pages.php), on the suite's private
// MariaDB server: the report counts only what is there and names what the conversion left out;
// the key holder's removal deletes the runner and its data folder and the progress record (the
// table, or only this conversion's row beside other conversions'), and nothing without its
// confirmation or before the load is complete; the password goes from a runner that stays, with
// the runner still whole; --delete-after happens on a later request where the completing one
// stopped after its completion mark.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\Environment;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Process;
use ZelRunner\Tests\Support\Runner;

final class FinishTest extends TestCase
{
    private const DATABASE = 'zel_finish';

    // A view that reads a table left out of the conversion (--tables), and one that it writes.
    private const SOURCE = "CREATE TABLE kept (id INTEGER PRIMARY KEY, v TEXT);\n"
        . "CREATE TABLE gone (id INTEGER PRIMARY KEY);\n"
        . "INSERT INTO kept (v) VALUES ('a'), ('b');\n"
        . "CREATE VIEW kept_view AS SELECT v FROM kept;\n"
        . "CREATE VIEW gone_view AS SELECT id FROM gone;\n";

    public static function setUpBeforeClass(): void
    {
        Runner::load();
    }

    protected function setUp(): void
    {
        MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE);
    }

    public static function tearDownAfterClass(): void
    {
        MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE);
    }

    // A request of the page for `conversion` (its answer not yet sent).
    private static function request(HostConversion $conversion, array $manifest = null): \ZelContext
    {
        $ctx = Runner::connectedContext($manifest === null ? $conversion->manifest : $manifest, self::DATABASE);
        $ctx->file = $conversion->runner;
        $ctx->folder = $conversion->dataFolder;
        $ctx->cli = false;
        $ctx->script = 'load.php';
        $ctx->key = $conversion->key;
        $ctx->out = new \ZelOut(true, 'load');
        $ctx->deadline = microtime(true) + 600;
        return $ctx;
    }

    // Loads `conversion` to Complete on the command line of the test's process; its output kept
    // from the test's.
    private static function loadToComplete(HostConversion $conversion, array $manifest = null): void
    {
        $ctx = Runner::connectedContext($manifest === null ? $conversion->manifest : $manifest, self::DATABASE);
        $ctx->file = $conversion->runner;
        $ctx->folder = $conversion->dataFolder;
        $ctx->deadline = INF;
        ob_start();
        try {
            do {
                $result = \zel_run($ctx, 'run', false, false);
            } while ($result === 'continue');
        } finally {
            ob_end_clean();
        }
        if ($result !== 'complete') {
            throw new \RuntimeException("The load ended $result.");
        }
    }

    // The text of the main part of a page.
    private static function mainText(\ZelContext $ctx): string
    {
        $dom = new \DOMDocument();
        @$dom->loadHTML('<?xml encoding="utf-8"?>' . $ctx->out->page());
        return preg_replace('/\s+/', ' ', $dom->getElementById('zel-main')->textContent);
    }

    private static function progressRows(): array
    {
        $link = MariaDb::shared()->connect();
        $result = mysqli_query($link, "SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '"
            . self::DATABASE . "' AND TABLE_NAME = 'zelmysqlphp_progress'");
        if (mysqli_num_rows($result) === 0) {
            return [];
        }
        $rows = [];
        $sql = 'SELECT conversion FROM ' . self::DATABASE . '.zelmysqlphp_progress ORDER BY conversion';
        foreach (mysqli_fetch_all(mysqli_query($link, $sql)) as $row) {
            $rows[] = $row[0];
        }
        return $rows;
    }

    // The Complete page of a conversion that left a view out: first of all, that the script and
    // its data must go; the verified sentence counts the one view there is and says that
    // something was left out; the host's sentences follow; the removal form with its
    // confirmation. Without warnings in the manifest (an older host): no
    // such part, and still only what is there.
    public function testTheCompletePageNamesWhatWasLeftOut(): void
    {
        $conversion = new HostConversion(self::SOURCE, ['--tables', 'kept'], self::DATABASE, 'secret');
        $warnings = $conversion->manifest['warnings'];
        $this->assertNotEmpty(preg_grep('/gone_view.*is not written/', $warnings), implode("\n", $warnings));
        $this->assertSame(['kept_view'], $conversion->manifest['views']);
        self::loadToComplete($conversion);
        foreach (['with the host\'s warnings' => $warnings, 'an older manifest without them' => null] as $case => $w) {
            $m = $conversion->manifest;
            if ($w === null) {
                unset($m['warnings']);
            }
            $ctx = self::request($conversion, $m);
            $ctx->m['connection']['password'] = 'secret';
            \zel_http_status($ctx);
            $text = self::mainText($ctx);
            $this->assertStringNotContainsString('every view', $text, $case);
            $this->assertStringContainsString(' as root. Complete This script (load.php) holds the MySQL password of'
                . ' root in the clear, and its data folder load.data holds every row of the load', $text, $case);
            $this->assertStringContainsString('is complete and verified: 1 table with the rows expected, every'
                . ' checksum that could be checked matches, and the 1 view, 0 triggers and 0 checks of this'
                . ' conversion are there', $text, $case);
            $this->assertStringContainsString('Views created: 1 of the 1 of this conversion (kept_view).', $text);
            if ($w === null) {
                $this->assertStringNotContainsString('left out', $text, $case);
            } else {
                $this->assertStringContainsString('; the conversion left out or changed ' . count($w), $text);
                $this->assertStringContainsString('Left out or changed by the conversion', $text);
                foreach ($w as $sentence) {
                    $this->assertStringContainsString($sentence, $text);
                }
            }
            $page = $ctx->out->page();
            $this->assertSame(1, preg_match('/<form id="zel-remove" method="post" action="load\.php">\n'
                . '<input type="hidden" name="key" value="' . $conversion->key . '">\n'
                . '<input type="hidden" name="action" value="remove">\n'
                . '<p><label><input type="checkbox" name="confirm_remove" value="1">/', $page), $case);
            $this->assertStringContainsString('name="drop_progress"', $page);
        }
    }

    // The removal, by whether it is confirmed, whether the progress record is to go and whether
    // another conversion has a row in the progress table: what is left of the files and of the
    // progress table, and the status of the answer.
    public function removals(): array
    {
        return [
            'not confirmed: nothing is done' => [false, true, false, true, 'mine', 400],
            'confirmed, the record kept' => [true, false, false, false, 'mine', 200],
            'confirmed, the record dropped with its table' => [true, true, false, false, 'no table', 200],
            'confirmed, beside another conversion: only its row' => [true, true, true, false, 'other', 200],
        ];
    }

    /** @dataProvider removals */
    public function testRemoval(
        bool $confirm,
        bool $dropProgress,
        bool $other,
        bool $filesStay,
        string $progress,
        int $status
    ): void {
        $conversion = new HostConversion(self::SOURCE, ['--tables', 'kept'], self::DATABASE);
        self::loadToComplete($conversion);
        $otherKey = str_repeat('f', 32);
        if ($other) {
            MariaDb::shared()->exec('INSERT INTO ' . self::DATABASE . ".zelmysqlphp_progress (conversion, state, step,"
                . " part, `offset`, started, detail) VALUES ('$otherKey', 'running', 1, 1, 0, NULL, '{}')");
        }
        $ctx = self::request($conversion);
        \zel_http_remove($ctx, $confirm, $dropProgress);
        $this->assertSame($status, $ctx->out->response()['status']);
        $this->assertSame($filesStay, file_exists($conversion->runner));
        $this->assertSame($filesStay, is_dir($conversion->dataFolder));
        $rows = self::progressRows();
        $expected = ['mine' => [$conversion->manifest['conversion']], 'no table' => [], 'other' => [$otherKey]];
        $this->assertSame($expected[$progress], $rows);
        if (!$filesStay) {
            $this->assertStringContainsString('nothing of this load is left on the web server', self::mainText($ctx));
            $this->assertSame(0, count(glob(dirname($conversion->runner) . '/.load.php.*')));
        }
    }

    // What PHP may not delete is named, to be deleted by hand: the data folder that holds a file
    // of someone else's besides the load's (which go), and a runner that PHP cannot unlink (here
    // a folder in its place, which even the superuser cannot unlink).
    public function testWhatCannotBeDeletedIsNamed(): void
    {
        $conversion = new HostConversion(self::SOURCE, ['--tables', 'kept'], self::DATABASE);
        self::loadToComplete($conversion);
        file_put_contents($conversion->dataFolder . '/notes.txt', 'mine');
        $ctx = self::request($conversion);
        $ctx->file = dirname($conversion->runner) . '/stays.php';
        mkdir($ctx->file);
        touch($ctx->file . '/inside');
        \zel_http_remove($ctx, true, false);
        $said = 'PHP may not delete load.data, stays.php: delete them by hand';
        $this->assertStringContainsString($said, self::mainText($ctx));
        $this->assertSame(['.', '..', 'notes.txt'], scandir($conversion->dataFolder));
        $this->assertDirectoryExists($ctx->file);
    }

    // Before the load is complete the removal is refused and nothing goes.
    public function testNoRemovalBeforeComplete(): void
    {
        $conversion = new HostConversion(self::SOURCE, ['--tables', 'kept'], self::DATABASE);
        try {
            \zel_http_remove(self::request($conversion), true, true);
            $this->fail('The removal went on.');
        } catch (\ZelStop $stop) {
            $this->assertSame(409, $stop->status);
        }
        $this->assertFileExists($conversion->runner);
        $this->assertFileExists($conversion->partPath(1));
    }

    // Passwords with the characters JSON escapes, and a table named like the key: the runner's
    // text with "" for the password, and the rest of the manifest as it was.
    public function passwords(): array
    {
        return [
            'plain' => ['secret', 'kept'],
            'quotes, backslashes, a newline' => ["p\"w\\'d\n", 'kept'],
            'not ASCII' => ["pässwörd\u{1F511}", 'kept'],
            'a table named password' => ['secret', 'password'],
        ];
    }

    /** @dataProvider passwords */
    public function testThePasswordGoesFromTheRunner(string $password, string $table): void
    {
        $conversion = new HostConversion("CREATE TABLE \"$table\" (id INTEGER PRIMARY KEY, password TEXT);\n"
            . "INSERT INTO \"$table\" (password) VALUES ('x');\n", [], self::DATABASE, $password);
        $this->assertSame($password, $conversion->manifest['connection']['password']);
        chmod($conversion->runner, 0644);
        $before = file_get_contents($conversion->runner);
        $this->assertTrue(\zel_forget_password($conversion->runner));
        $after = file_get_contents($conversion->runner);
        $expected = $conversion->manifest;
        $expected['connection']['password'] = '';
        $this->assertSame($expected, HostConversion::manifestOf($after));
        // Nothing else changed, byte for byte.
        $cut = function ($text) {
            $at = strpos($text, '"password":');
            return [substr($text, 0, $at), substr($text, strpos($text, ',"database":', $at))];
        };
        $this->assertSame($cut($before), $cut($after));
        $this->assertStringContainsString('"password":"",', $after);
        $this->assertSame(0644, fileperms($conversion->runner) & 0777);
        $this->assertSame(0, count(glob(dirname($conversion->runner) . '/.load.php.*')));
        // Still a runner: it answers its --help, and there is nothing more to remove.
        $help = Process::check([Environment::php(), $conversion->runner, '--help']);
        $this->assertStringContainsString('Usage: php load.php', $help->out);
        $this->assertFalse(\zel_forget_password($conversion->runner));
        $this->assertNull(\zel_text_without_password($after));
    }

    // The conversion asked for --delete-after and the request that completed the load stopped
    // after its completion mark, before the deletion: the next request that finds it complete,
    // the status page or a run, deletes the runner and its data.
    public function testDeleteAfterHappensOnALaterRequest(): void
    {
        foreach (['status', 'run'] as $request) {
            MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE);
            $conversion = new HostConversion(self::SOURCE, ['--tables', 'kept', '--delete-after'], self::DATABASE);
            $this->assertTrue($conversion->manifest['delete_after']);
            $stopped = $conversion->manifest;
            $stopped['delete_after'] = false;  // as far as the completing request got
            self::loadToComplete($conversion, $stopped);
            $this->assertFileExists($conversion->runner);
            $ctx = self::request($conversion);
            if ($request === 'status') {
                \zel_http_status($ctx);
            } else {
                $this->assertSame('complete', \zel_run($ctx, 'run', false, false));
            }
            $this->assertFileDoesNotExist($conversion->runner, $request);
            $this->assertDirectoryDoesNotExist($conversion->dataFolder, $request);
            $deleted = 'Deleted this script and its data folder load.data, as asked.';
            $this->assertStringContainsString($deleted, self::mainText($ctx));
        }
    }
}
