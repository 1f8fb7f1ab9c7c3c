<?php

// The verification's checksum (verification.php): what the server computes from the manifest's
// row text over the rows loaded equals the checksum that the host computed from SQLite's values
// while it wrote them, for every kind of exact column and value (integers at their limits, UTF-8
// text, bytes, dates, NULL, empty values) and for a table in another character set (the host
// takes only ASCII text into one); tables of more rows than a
// chunk are verified in several chunks whose sums add up to the same checksum, over dense keys
// and over keys spread to the limits of 64 bits; a value or a row changed on the server is
// found. The data is loaded into the suite's private server statement by statement, as the
// data part reader gives them.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Runner;

final class VerificationTest extends TestCase
{
    // Rows of the tables verified in chunks: more than one chunk's.
    private const CHUNKED_ROWS = 100500;

    /** @var array<string, array{0: \ZelContext, 1: HostConversion}> by database */
    private static $loaded = [];

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$loaded['zel_exact'] = self::load('zel_exact', self::exactSql(), []);
        self::$loaded['zel_latin1'] = self::load(
            'zel_latin1',
            "CREATE TABLE names (id INTEGER PRIMARY KEY, name TEXT);\n"
                . "INSERT INTO names VALUES (1, 'cafe'), (2, 'it''s \\ \"q\"'), (3, ''), (4, NULL);\n",
            ['--charset', 'latin1']
        );
        self::$loaded['zel_chunked'] = self::load('zel_chunked', self::chunkedSql(), ['--batch-rows', '5000']);
    }

    public static function tearDownAfterClass(): void
    {
        foreach (self::$loaded as $loaded) {
            \zel_disconnect($loaded[0]);
        }
        self::$loaded = [];
    }

    private static function exactSql(): string
    {
        return "CREATE TABLE exact (id INTEGER PRIMARY KEY, n INTEGER, t TEXT, b BLOB, d DATE, dt DATETIME, tm TIME,"
            . " r REAL);\n"
            . "INSERT INTO exact VALUES\n"
            . "  (1, 0, '', x'', '2024-01-31', '2024-01-31 12:34:56', '12:34:56', 1.5),\n"
            . "  (2, -9223372036854775808, 'ünï 😀', x'00ff0a27', '1999-12-31', '1999-12-31 23:59:59', '00:00:00',"
            . " -0.0),\n"
            . "  (3, 9223372036854775807, 'it''s \"q\" \\ ; -- x', x'5c27', NULL, NULL, NULL, NULL),\n"
            . "  (4, NULL, NULL, NULL, '2024-02-29', '2024-02-29 00:00:00', '23:59:59', 1e300),\n"
            . "  (5, 42, 'line' || char(10) || 'two' || char(13) || char(9) || 'x', zeroblob(3), '2000-01-01',"
            . " '9999-12-31 23:59:59', '01:02:03', 3);\n"
            . "CREATE TABLE reals (x REAL, y REAL);\n"
            . "INSERT INTO reals VALUES (1.25, 2.5), (NULL, 0.1);\n"
            . "CREATE TABLE empty (id INTEGER PRIMARY KEY, t TEXT);\n";
    }

    // Two tables of more rows than a chunk: keys 1 to n, and keys spread over all of 64 bits
    // with their limits and wide gaps.
    private static function chunkedSql(): string
    {
        $rows = self::CHUNKED_ROWS;
        return "CREATE TABLE dense (id INTEGER PRIMARY KEY, v TEXT);\n"
            . "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)\n"
            . "  INSERT INTO dense SELECT i, 'v' || i FROM n;\n"
            . "CREATE TABLE spread (id INTEGER PRIMARY KEY, v TEXT);\n"
            . "INSERT INTO spread VALUES (-9223372036854775808, 'min'), (9223372036854775807, 'max'),"
            . " (4611686018427387904, 'high');\n"
            . "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < $rows)\n"
            . "  INSERT INTO spread SELECT i * 7919 - 400000000, 'w' || i FROM n;\n";
    }

    // The conversion of `sql` loaded into `database`: every statement of the data, as the
    // reader gives them, but the settings of the connection (which zel_connect made).
    private static function load(string $database, string $sql, array $options): array
    {
        $conversion = new HostConversion($sql, $options, $database);
        MariaDb::shared()->exec("DROP DATABASE IF EXISTS `$database`", "CREATE DATABASE `$database`");
        $ctx = Runner::connectedContext($conversion->manifest, $database);
        $reader = new \ZelData($conversion->manifest, $conversion->dataFolder);
        $reader->open(1, 0);
        while (($statement = $reader->next()) !== null) {
            if ($statement['meta']['kind'] !== 'session' && !mysqli_query($ctx->link, $statement['sql'])) {
                throw new \RuntimeException("Step {$statement['meta']['step']} failed: " . mysqli_error($ctx->link));
            }
        }
        $reader->close();
        return [$ctx, $conversion];
    }

    // The table of the manifest by name.
    private static function table(string $database, string $name): array
    {
        foreach (self::$loaded[$database][1]->manifest['tables'] as $table) {
            if ($table['name'] === $name) {
                return $table;
            }
        }
        throw new \RuntimeException("No table $name in the manifest of $database.");
    }

    // The table verified chunk by chunk as the runner does: count, sum, chunks taken.
    private static function verify(\mysqli $link, array $table): array
    {
        $count = '0';
        $sum = '0';
        $range = null;
        for ($chunks = 1; $chunks <= 1000; $chunks++) {
            $chunk = \zel_verify_chunk($link, $table, $range);
            $count = \zel_decimal_add($count, $chunk['count']);
            $sum = \zel_decimal_add($sum, $chunk['sum']);
            $range = $chunk['range'];
            if ($chunk['done']) {
                return [$count, $sum, $chunks];
            }
            // The place is kept in the progress row's JSON between requests.
            $range = json_decode(json_encode($range), true);
        }
        throw new \RuntimeException('The verification of ' . $table['name'] . ' does not end.');
    }

    public function tables(): array
    {
        return [
            'every exact kind of column' => ['zel_exact', 'exact', 1],
            'no exact column' => ['zel_exact', 'reals', 1],
            'no rows' => ['zel_exact', 'empty', 1],
            'Latin-1 text' => ['zel_latin1', 'names', 1],
            'more rows than a chunk, dense keys' => ['zel_chunked', 'dense', 2],
            'more rows than a chunk, keys over 64 bits' => ['zel_chunked', 'spread', 2],
        ];
    }

    /** @dataProvider tables */
    public function testServerSumIsTheHostsChecksum(string $database, string $name, int $leastChunks): void
    {
        $table = self::table($database, $name);
        list($count, $sum, $chunks) = self::verify(self::$loaded[$database][0]->link, $table);
        $this->assertSame((string)$table['rows'], $count);
        $this->assertGreaterThanOrEqual($leastChunks, $chunks);
        $this->assertLessThanOrEqual(10, $chunks);
        $result = \zel_verify_result($table, $count, $sum);
        $this->assertSame($name === 'reals' ? 'not checked' : 'matches', $result['checksum'], "Sum $sum, the host's "
            . var_export($table['checksum'], true) . ', row text ' . var_export($table['row_text'], true));
        $this->assertSame((int)$table['rows'], $result['expected']);
        $this->assertSame($count, $result['counted']);
    }

    // The row text covers exactly the columns whose text the server gives back as written.
    public function testRowTextCoversTheExactColumns(): void
    {
        $text = self::table('zel_exact', 'exact')['row_text'];
        foreach (['`id`', 'CONVERT(`t` USING utf8mb4)', '`n`', '`b`', '`d`', '`dt`', '`tm`'] as $column) {
            $this->assertStringContainsString("LENGTH($column)", $text);
        }
        $this->assertStringNotContainsString('`r`', $text);
        $latin1 = self::table('zel_latin1', 'names')['row_text'];
        $this->assertStringContainsString('CONVERT(`name` USING utf8mb4)', $latin1);
    }

    // A change on the server, inside a transaction rolled back after the verification.
    public function changes(): array
    {
        return [
            'a text one byte longer' => ['zel_exact', 'exact', "UPDATE `exact` SET `t` = 'ünï 😀!' WHERE `id` = 2",
                'differs', 5],
            'a byte of a blob' => ['zel_exact', 'exact', "UPDATE `exact` SET `b` = x'00ff0a28' WHERE `id` = 2",
                'differs', 5],
            'NULL for an empty text' => ['zel_exact', 'exact', 'UPDATE `exact` SET `t` = NULL WHERE `id` = 1',
                'differs', 5],
            'a date a day later' => ['zel_exact', 'exact', "UPDATE `exact` SET `d` = '2024-02-01' WHERE `id` = 1",
                'differs', 5],
            'two values swapped between rows' => ['zel_exact', 'exact',
                'UPDATE `exact` SET `n` = CASE `id` WHEN 1 THEN 42 ELSE 0 END WHERE `id` IN (1, 5)', 'differs', 5],
            'a row missing' => ['zel_exact', 'exact', 'DELETE FROM `exact` WHERE `id` = 4', 'differs', 4],
            'a real changed' => ['zel_exact', 'reals', 'UPDATE `reals` SET `x` = 9', 'not checked', 2],
            'a row of a chunk in the middle' => ['zel_chunked', 'spread',
                "UPDATE `spread` SET `v` = 'changed' WHERE `id` = 4611686018427387904", 'differs',
                self::CHUNKED_ROWS + 3],
            'the last row of the dense keys' => ['zel_chunked', 'dense',
                'DELETE FROM `dense` WHERE `id` = ' . self::CHUNKED_ROWS, 'differs', self::CHUNKED_ROWS - 1],
        ];
    }

    /** @dataProvider changes */
    public function testChangeOnTheServerIsFound(
        string $database,
        string $name,
        string $change,
        string $checksum,
        int $rows
    ): void {
        $link = self::$loaded[$database][0]->link;
        $table = self::table($database, $name);
        mysqli_query($link, 'START TRANSACTION');
        try {
            $this->assertTrue(mysqli_query($link, $change), mysqli_error($link));
            list($count, $sum) = self::verify($link, $table);
        } finally {
            mysqli_query($link, 'ROLLBACK');
        }
        $result = \zel_verify_result($table, $count, $sum);
        $this->assertSame((string)$rows, $result['counted']);
        $this->assertSame($checksum, $result['checksum']);
    }
}
