<?php

// What a request meets besides its own load, on the suite's private MariaDB server: another
// request holding the load (the busy page, which goes on by itself, never a failure), the
// database created by another request while this one waited for the lock, and a table of the
// name of one this conversion makes that this conversion did not make, which the runner never
// drops or changes, whether it meets it before its CREATE TABLE or when it redoes a begun one.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Runner;

final class LoadSafetyTest extends TestCase
{
    private const DATABASE = 'zel_safety';

    private static $conversion;
    private $saved;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$conversion = new HostConversion("CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);\n"
            . "INSERT INTO t (v) VALUES ('a'), ('b'), ('c');\n", [], self::DATABASE);
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversion = null;
        MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE);
    }

    protected function setUp(): void
    {
        $this->saved = [$_SERVER, $_GET, $_POST];
        MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE);
    }

    protected function tearDown(): void
    {
        list($_SERVER, $_GET, $_POST) = $this->saved;
    }

    // A request of its own over HTTP (its page, not yet sent), or on the command line.
    private static function request(bool $http): \ZelContext
    {
        $ctx = Runner::connectedContext(self::$conversion->manifest, self::DATABASE);
        $ctx->folder = self::$conversion->dataFolder;
        $ctx->deadline = microtime(true) + 600;
        if ($http) {
            $ctx->cli = false;
            $ctx->script = 'load.php';
            $ctx->out = new \ZelOut(true, 'load');
        }
        return $ctx;
    }

    // Runs one request of the load, as the command line does, taking at most `statements`
    // statements; its output kept from the test's.
    private static function runOnce(\ZelContext $ctx, int $statements): string
    {
        $ctx->stepStatements = $statements;
        ob_start();
        try {
            \zel_run($ctx, 'run', false, false);
        } finally {
            $text = ob_get_clean();
        }
        return $text;
    }

    // A POST of the page while another connection holds the lock of the conversion: the busy
    // page under 409 with the Continue form, and for the page's own request JSON that tells its
    // script to ask again in a moment; nothing written.
    public function testALoadHeldByAnotherRequestIsBusy(): void
    {
        $holder = MariaDb::shared()->connect();
        $lock = "SELECT GET_LOCK('zelmysqlphp-" . self::$conversion->manifest['conversion'] . "', 0)";
        $this->assertSame('1', mysqli_fetch_row(mysqli_query($holder, $lock))[0]);
        foreach ([false, true] as $json) {
            $_SERVER = ['REQUEST_METHOD' => 'POST'];
            $_GET = [];
            $_POST = ['key' => self::$conversion->key, 'action' => 'run'] + ($json ? ['reply' => 'json'] : []);
            $ctx = self::request(true);
            try {
                \zel_http($ctx);
                $this->fail('The request went through.');
            } catch (\ZelStop $stop) {
                \zel_show_stop($ctx, $stop);
            }
            $response = $ctx->out->response();
            $this->assertSame(409, $response['status']);
            if ($json) {
                $answer = json_decode($response['body'], true);
                $this->assertSame(['busy', 'wait'], [$answer['state'], $answer['next']]);
                $this->assertStringContainsString('is running this load right now', $answer['main']);
            } else {
                $this->assertSame(1, preg_match(
                    '/<div id="zel-page" data-state="busy" data-next="wait"/',
                    $response['body']
                ));
                $this->assertSame(1, substr_count($response['body'], '<form id="zel-next" method="post"'));
            }
        }
        mysqli_close($holder);
        $this->assertSame('0', mysqli_fetch_row(mysqli_query(
            MariaDb::shared()->connect(),
            "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" . self::DATABASE . "'"
        ))[0]);
    }

    // A request that connected before the database existed and got the lock after another request
    // had created it and recorded its start (a second press of Start): it goes on with the load
    // in that database.
    public function testTheDatabaseCreatedMeanwhileIsUsed(): void
    {
        $late = self::request(false);
        $first = self::request(false);
        ob_start();
        \zel_prepare_database($first, false);
        ob_end_clean();
        \zel_record_start($first, self::$conversion->manifest['conversion'], 1);
        self::runOnce($late, 1);
        $this->assertSame('running', \zel_progress_read(
            MariaDb::shared()->connect(self::DATABASE),
            self::DATABASE,
            self::$conversion->manifest['conversion']
        )['state']);
        $tables = mysqli_query(MariaDb::shared()->connect(self::DATABASE), 'SHOW TABLES LIKE "t"');
        $this->assertSame(1, mysqli_num_rows($tables));
    }

    // Brings the load to the place right before the CREATE TABLE of the table t; with `begun`,
    // records that step as begun (a request stopped after the record), the server's time of the
    // record `since` seconds from now. Returns the record.
    private static function beforeTheCreate(bool $begun, int $since): array
    {
        $ctx = self::request(false);
        ob_start();
        \zel_prepare_database($ctx, false);
        ob_end_clean();
        $key = self::$conversion->manifest['conversion'];
        $run = \zel_record_start($ctx, $key, 1);
        $data = new \ZelData(self::$conversion->manifest, self::$conversion->dataFolder);
        $data->open(1, 0);
        while (($meta = $data->peekMeta()) !== null && $meta['kind'] !== \ZEL_KIND_TABLE) {
            $statement = $data->next();
            $run['step'] = $statement['meta']['step'];
            $run['part'] = $statement['part'];
            $run['offset'] = $statement['offset'];
        }
        $data->close();
        $run = \zel_record_rows($ctx, $key, $run);
        if ($begun) {
            $run['detail']['creating'] = ['step' => $meta['step'], 'since' => \zel_server_time($ctx->link) + $since];
            $run = \zel_record_structure_begun($ctx, $key, $run, $meta['step']);
        }
        return $run;
    }

    // What stands under the name t when the load comes to its CREATE TABLE (as a fresh step, or
    // as the redo of a begun one), and whether the runner takes it for its own.
    public function tables(): array
    {
        $rows = ['CREATE TABLE t (other INT)', 'INSERT INTO t VALUES (7), (8)'];
        return [
            'a fresh step: a table of another with rows' => [false, 0, $rows, false],
            'a fresh step: an empty table of another' => [false, 0, ['CREATE TABLE t (other INT)'], false],
            'a redo: a table of another with rows' => [true, 0, $rows, false],
            'a redo: an empty table older than the record' => [true, 5, ['CREATE TABLE t (other INT)'], false],
            'a redo: a view of the name' => [true, 0, ['CREATE VIEW t AS SELECT 1 AS other'], false],
            'a redo: the empty table that the begun step made' => [true, -1, ['CREATE TABLE t (other INT)'], true],
            'a redo: no table yet' => [true, 0, [], true],
        ];
    }

    /** @dataProvider tables */
    public function testATableThisConversionDidNotMakeIsLeftAlone(
        bool $begun,
        int $since,
        array $made,
        bool $ours
    ): void {
        self::beforeTheCreate($begun, $since);
        $other = MariaDb::shared()->connect(self::DATABASE);
        foreach ($made as $sql) {
            $this->assertTrue(mysqli_query($other, $sql), mysqli_error($other));
        }
        $before = $made ? mysqli_fetch_all(mysqli_query($other, 'SELECT * FROM t')) : [];
        $ctx = self::request(false);
        self::runOnce($ctx, 1);
        $run = \zel_run_load(self::request(false), self::$conversion->manifest['conversion']);
        $columns = mysqli_fetch_all(mysqli_query($other, 'SELECT COLUMN_NAME FROM information_schema.COLUMNS'
            . " WHERE TABLE_SCHEMA = '" . self::DATABASE . "' AND TABLE_NAME = 't' ORDER BY ORDINAL_POSITION"));
        if ($ours) {
            $this->assertSame('loading', \zel_run_state($run));
            $this->assertSame([['id'], ['v']], $columns, 'The table made anew from the data.');
            $this->assertArrayNotHasKey('creating', $run['detail']);
            return;
        }
        $this->assertSame('failed', \zel_run_state($run));
        $failure = $run['detail']['failure'];
        $this->assertSame([0, 'The table t exists in the database ' . self::DATABASE . ' and was not made by this'
            . ' conversion; the runner leaves it as it is.'], [$failure['errno'], $failure['error']]);
        $this->assertStringStartsWith('Drop or rename that table', $failure['advice']);
        $this->assertSame([['other']], $columns, 'The other table stays as it was.');
        $this->assertSame($before, mysqli_fetch_all(mysqli_query($other, 'SELECT * FROM t')));
        $this->assertArrayNotHasKey('creating', $run['detail']);
    }

    // The check of the data parts' SHA-256 that the time budget cuts: each request of the status
    // page (and of the Start) hashes what it has time for, here one chunk (its deadline has
    // passed), and names the place to go on from in its continuation, the page's script
    // sends by itself: a request per chunk, then the Start form. A Start carries its
    // confirmation along. Nothing is written meanwhile.
    public function testTheCheckOfThePartsGoesOnRequestByRequest(): void
    {
        $conversion = new HostConversion(
            "CREATE TABLE b (id INTEGER PRIMARY KEY, x BLOB);\n"
            . 'WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 30)'
            . " INSERT INTO b (x) SELECT randomblob(100000) FROM n;\n",
            ['--no-compress', '--drop-database'],
            self::DATABASE
        );
        $chunks = 0;
        foreach ($conversion->manifest['parts'] as $part) {
            $chunks += count($part['chunk_sha256']);
        }
        $this->assertGreaterThanOrEqual(3, $chunks);
        // Without the page's script: the continuation is a form that a person presses.
        $ctx = Runner::connectedContext($conversion->manifest, self::DATABASE);
        $ctx->folder = $conversion->dataFolder;
        $ctx->cli = false;
        $ctx->script = 'load.php';
        $ctx->key = $conversion->key;
        $ctx->out = new \ZelOut(true, 'load');
        $ctx->deadline = microtime(true) - 1;
        \zel_http_status($ctx);
        $this->assertSame(1, preg_match('/<form id="zel-next" method="post" action="load\.php" data-auto="1">\n'
            . '<input type="hidden" name="key" value="' . $conversion->key . '">\n'
            . '<input type="hidden" name="action" value="status">\n'
            . '<input type="hidden" name="checked" value="1\.1">\n'
            . '<p><button type="submit">Continue the check<\/button><\/p>/', $ctx->out->page()));
        foreach (['status' => [], 'run' => ['confirm_drop' => '1']] as $action => $confirm) {
            $checked = null;
            $requests = 0;
            do {
                $ctx = Runner::connectedContext($conversion->manifest, self::DATABASE);
                $ctx->folder = $conversion->dataFolder;
                $ctx->cli = false;
                $ctx->script = 'load.php';
                $ctx->key = $conversion->key;
                $ctx->checked = $checked;
                $ctx->out = new \ZelOut(true, 'load');
                $ctx->out->json = true;
                // The time the request had is up: it hashes one chunk.
                $ctx->deadline = microtime(true) - 1;
                if ($action === 'status') {
                    \zel_http_status($ctx);
                } else {
                    \zel_run($ctx, 'run', true, false);
                }
                $answer = json_decode($ctx->out->answer(), true);
                $requests++;
                if ($answer['state'] !== 'checking') {
                    break;
                }
                $this->assertSame('step', $answer['next']);
                $this->assertSame(
                    ['action' => $action] + $confirm + ['checked' => $answer['fields']['checked']],
                    $answer['fields']
                );
                $this->assertStringContainsString('Checking the data parts against their SHA-256', $answer['main']);
                $checked = $answer['fields']['checked'];
                $this->assertSame('0', mysqli_fetch_row(mysqli_query(
                    MariaDb::shared()->connect(),
                    "SELECT COUNT(*) FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '" . self::DATABASE
                    . "'"
                ))[0], 'Nothing written while the parts are checked.');
            } while ($requests < 100);
            $this->assertSame($chunks, $requests, $action);
            if ($action === 'status') {
                $this->assertSame('none', $answer['state']);
                $this->assertStringContainsString('Every check passed', $answer['main']);
                $this->assertStringContainsString(
                    '<form id="zel-next" method="post" action="load.php">',
                    $answer['main']
                );
            } else {
                $this->assertNotSame('checking', $answer['state']);
                $this->assertStringContainsString('Dropped the database', $answer['log']);
            }
        }
    }
}
