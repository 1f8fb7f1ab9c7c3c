<?php

// The verification's checksum (verification.php): what the server computes from the manifest's
// row texts over the rows loaded equals the checksum that the host computed from SQLite's values
// while it wrote them, for every kind of exact column and value (integers at their limits, UTF-8
// text, bytes, dates, NULL, empty values), for DOUBLE and DECIMAL columns (by the server's text of
// each number, at the edges of its rules) and for a table in another character set (the host
// takes only ASCII text into one); a type of number whose text the server gives otherwise is
// left out ("not checked"), never "differs"; tables of more rows than a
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
            . "CREATE TABLE edges (id INTEGER PRIMARY KEY, d REAL, m DECIMAL(12,4), t TEXT);\n"
            . "INSERT INTO edges VALUES\n"
            . "  (1, 0.0, 0, 'zero'), (2, -0.0, -0.5, 'minus zero'), (3, 0.1 + 0.2, 12.25, 'sum'),\n"
            . "  (4, 1e15, 99999999.9999, 'power'), (5, 1e16, -0.0001, 'power'), (6, 1e-5, 3, 'small'),\n"
            . "  (7, 1e-15, NULL, 'positional'), (8, 1e-16, 1, 'exponent'), (9, 1.7976931348623157e308, 2, 'max'),\n"
            . "  (10, -1.7976931348623157e308, 0.1, 'min'), (11, 4.9406564584124654e-324, 7, 'subnormal'),\n"
            . "  (12, 2.2250738585072014e-308, 8, 'normal'), (13, 9007199254740992, 9, 'integer'),\n"
            . "  (14, 1234567890123456.8, 10, 'digits'), (15, 123456789012345678901, 11, 'beyond bigint'),\n"
            . "  (16, 42, 42, 'integer'), (17, NULL, 1.5, NULL);\n"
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

    // The table verified chunk by chunk as the runner does: count, sum, chunks taken, the sums of
    // its number columns.
    private static function verify(\mysqli $link, array $table): array
    {
        $count = '0';
        $sum = '0';
        $numbers = [];
        $range = null;
        for ($chunks = 1; $chunks <= 1000; $chunks++) {
            $chunk = \zel_verify_chunk($link, $table, $range);
            $count = \zel_decimal_add($count, $chunk['count']);
            $sum = \zel_decimal_add($sum, $chunk['sum']);
            foreach ($chunk['numbers'] as $i => $number) {
                $numbers[$i] = \zel_decimal_add($numbers[$i] ?? '0', $number);
            }
            $range = $chunk['range'];
            if ($chunk['done']) {
                return [$count, $sum, $chunks, $numbers];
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
            'reals alone' => ['zel_exact', 'reals', 1],
            'doubles and decimals at the edges of their text' => ['zel_exact', 'edges', 1],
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
        list($count, $sum, $chunks, $numbers) = self::verify(self::$loaded[$database][0]->link, $table);
        $this->assertSame((string)$table['rows'], $count);
        $this->assertGreaterThanOrEqual($leastChunks, $chunks);
        $this->assertLessThanOrEqual(10, $chunks);
        $result = \zel_verify_result($table, $count, $sum, $numbers);
        $this->assertSame('matches', $result['checksum'], "Sum $sum, the host's "
            . var_export($table['checksum'], true) . ', row text ' . var_export($table['row_text'], true)
            . '; number sums ' . json_encode($numbers) . ', the host\'s ' . json_encode($table['number_sums']));
        $this->assertSame([], $result['not_checked']);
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
        $real = "CONCAT(IFNULL(CONCAT(LENGTH(`r`), ':', `r`), 'N'))";
        $this->assertSame(
            [['type' => 'DOUBLE', 'columns' => ['r'], 'row_text' => $real]],
            array_map(function ($sum) {
                unset($sum['checksum']);
                return $sum;
            }, self::table('zel_exact', 'exact')['number_sums'])
        );
        $edges = self::table('zel_exact', 'edges')['number_sums'];
        $this->assertSame(['DOUBLE', 'DECIMAL'], array_column($edges, 'type'));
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
            'a real changed' => ['zel_exact', 'reals', 'UPDATE `reals` SET `x` = 9', 'differs', 2],
            'a real changed in its last digit' => ['zel_exact', 'edges',
                'UPDATE `edges` SET `d` = 0.3000000000000001 WHERE `id` = 3', 'differs', 17],
            'a real beside exact columns' => ['zel_exact', 'exact', 'UPDATE `exact` SET `r` = -1.5 WHERE `id` = 1',
                'differs', 5],
            'a decimal changed' => ['zel_exact', 'edges', 'UPDATE `edges` SET `m` = 12.2501 WHERE `id` = 3', 'differs',
                17],
            'a NULL for a decimal' => ['zel_exact', 'edges', 'UPDATE `edges` SET `m` = NULL WHERE `id` = 1', 'differs',
                17],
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
            list($count, $sum, , $numbers) = self::verify($link, $table);
        } finally {
            mysqli_query($link, 'ROLLBACK');
        }
        $result = \zel_verify_result($table, $count, $sum, $numbers);
        $this->assertSame((string)$rows, $result['counted']);
        $this->assertSame($checksum, $result['checksum']);
    }

    // Where the server gives a type of number otherwise than the conversion computed it, that
    // type's sum is not checked, and a change in it never says "differs"; the other sums still
    // count.
    public function testNumbersOfATypeTheServerWritesOtherwiseAreNotChecked(): void
    {
        $link = self::$loaded['zel_exact'][0]->link;
        $edges = self::table('zel_exact', 'edges');
        $reals = self::table('zel_exact', 'reals');
        $unchecked = ['DOUBLE' => 'the server writes the DOUBLE value 1e+15 as 1e+15, this conversion expects 1e15'];
        mysqli_query($link, 'START TRANSACTION');
        try {
            $this->assertTrue(mysqli_query($link, 'UPDATE `edges` SET `d` = 2 WHERE `id` = 1'), mysqli_error($link));
            $this->assertTrue(mysqli_query($link, 'UPDATE `reals` SET `y` = 2'), mysqli_error($link));
            list($count, $sum, , $numbers) = self::verify($link, $edges);
            $edgesResult = \zel_verify_result($edges, $count, $sum, $numbers, $unchecked);
            list($count, $sum, , $numbers) = self::verify($link, $reals);
            $realsResult = \zel_verify_result($reals, $count, $sum, $numbers, $unchecked);
            $this->assertTrue(mysqli_query($link, "UPDATE `edges` SET `t` = 'changed' WHERE `id` = 1"));
            list($count, $sum, , $numbers) = self::verify($link, $edges);
            $changedResult = \zel_verify_result($edges, $count, $sum, $numbers, $unchecked);
        } finally {
            mysqli_query($link, 'ROLLBACK');
        }
        $this->assertSame('matches', $edgesResult['checksum']);
        $this->assertSame([['type' => 'DOUBLE', 'columns' => ['d']]], $edgesResult['not_checked']);
        $this->assertSame('not checked', $realsResult['checksum']);
        $this->assertSame([['type' => 'DOUBLE', 'columns' => ['x', 'y']]], $realsResult['not_checked']);
        $this->assertSame('differs', $changedResult['checksum']);
    }
}
