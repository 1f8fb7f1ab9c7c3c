<?php

// The data part reader (ZelData, data_part_reader.php) on parts that the host wrote: plain, gzip
// and with CR LF line ends, cut into many parts; a statement longer than the reader's chunks; a
// trigger in DELIMITER framing whose body holds ";;"; every place the reader records to resume
// at; and parts truncated, damaged or not of the conversion, which must stop the load with a
// sentence naming the part.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Runner;
use ZelRunner\Tests\Support\TempFolder;

final class DataPartReaderTest extends TestCase
{
    // A value longer than every chunk the reader takes at once (ZEL_PLAIN_CHUNK, ZEL_GZIP_CHUNK).
    private const LONG_VALUE_BYTES = 300000;

    /** @var array<string, HostConversion> the conversions of the source, by framing */
    private static $conversions = [];

    public static function setUpBeforeClass(): void
    {
        Runner::load();
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversions = [];
    }

    // The source: two tables with a foreign key, an index, a trigger whose body holds the
    // delimiter ";;" of the usual DELIMITER framing, a view, rows in many INSERTs and one row
    // whose value is longer than the reader's chunks.
    public static function sourceSql(): string
    {
        return "CREATE TABLE items (id INTEGER PRIMARY KEY, name TEXT NOT NULL, body BLOB);\n"
            . "CREATE TABLE log (id INTEGER PRIMARY KEY, item INTEGER REFERENCES items(id), note TEXT);\n"
            . "CREATE INDEX items_name ON items(name);\n"
            . "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 120)\n"
            . "  INSERT INTO items SELECT i, 'item ' || i || ';', CAST(printf('%0' || (i % 50) || 'd', i) AS BLOB)"
            . " FROM n;\n"
            . 'INSERT INTO items VALUES (1000, replace(hex(zeroblob(' . (self::LONG_VALUE_BYTES / 4) . ")), '00',"
            . " 'long'), NULL);\n"
            . "INSERT INTO log (item, note) VALUES (1, 'first;' || char(10) || '-- zel step=1 kind=rows');\n"
            . "CREATE TRIGGER items_log AFTER INSERT ON items BEGIN\n"
            . "  INSERT INTO log (item, note) VALUES (NEW.id, 'added;; ' || NEW.name);\n"
            . "END;\n"
            . "CREATE VIEW named AS SELECT id, name FROM items WHERE name <> ';';\n";
    }

    // The conversion of the source in one framing: 'gzip' (the default), 'plain' (--no-compress)
    // or 'crlf' (--crlf, plain); all cut into parts of about 4 kB, INSERTs of 10 rows.
    private static function conversion(string $framing): HostConversion
    {
        if (!isset(self::$conversions[$framing])) {
            $options = ['--part-bytes', '4000', '--batch-rows', '10'];
            if ($framing !== 'gzip') {
                $options[] = '--no-compress';
            }
            if ($framing === 'crlf') {
                $options[] = '--crlf';
            }
            self::$conversions[$framing] = new HostConversion(self::sourceSql(), $options);
        }
        return self::$conversions[$framing];
    }

    // Every statement from part 1, offset 0 to the end, as next() gives them.
    private static function readAll(array $manifest, string $folder, int $part = 1, int $offset = 0): array
    {
        $reader = new \ZelData($manifest, $folder);
        $reader->open($part, $offset);
        $statements = [];
        while (($statement = $reader->next()) !== null) {
            $statements[] = $statement;
        }
        $reader->close();
        return $statements;
    }

    public function framings(): array
    {
        return ['gzip' => ['gzip'], 'plain' => ['plain'], 'crlf' => ['crlf']];
    }

    /** @dataProvider framings */
    public function testReadsEveryStepInOrderWithinItsPart(string $framing): void
    {
        $c = self::conversion($framing);
        if ($framing === 'gzip') {
            $this->assertTrue($c->manifest['parts'][0]['gzip'], 'The first part is compressed.');
        }
        $this->assertGreaterThan(3, count($c->manifest['parts']), 'The data is cut into several parts.');
        $statements = self::readAll($c->manifest, $c->dataFolder);
        $this->assertSame(range(1, $c->manifest['steps']), array_column(array_column($statements, 'meta'), 'step'));
        foreach ($statements as $s) {
            $part = $c->manifest['parts'][$s['part'] - 1];
            $step = $s['meta']['step'];
            $this->assertTrue(
                $step >= $part['first_step'] && $step <= $part['last_step'] || $s['offset'] === 0,
                "Step $step is recorded in part {$s['part']}, which holds {$part['first_step']} to"
                    . " {$part['last_step']}."
            );
        }
    }

    // The same statements (metadata and text) whatever the compression and the line ends.
    public function testFramingsGiveTheSameStatements(): void
    {
        $texts = [];
        foreach (['gzip', 'plain', 'crlf'] as $framing) {
            $c = self::conversion($framing);
            $texts[$framing] = array_map(function ($s) {
                return array('meta' => $s['meta'], 'sql' => $s['sql']);
            }, self::readAll($c->manifest, $c->dataFolder));
        }
        $this->assertSame($texts['plain'], $texts['gzip']);
        $this->assertSame($texts['plain'], $texts['crlf']);
    }

    // Each place after a statement, as the progress store records it, is where that statement's
    // text ends in the part's SQL text (decompressed here with gzdecode, not by the reader).
    /** @dataProvider framings */
    public function testPlacesAreByteOffsetsOfTheSqlText(string $framing): void
    {
        $c = self::conversion($framing);
        $texts = [];
        foreach ($c->manifest['parts'] as $i => $part) {
            $bytes = substr(file_get_contents($c->partPath($i + 1)), strlen(ZEL_PART_EXIT_LINE));
            $texts[$i + 1] = $part['gzip'] ? gzdecode($bytes) : $bytes;
            $this->assertSame($part['sql_bytes'], strlen($texts[$i + 1]));
        }
        $before = array('part' => 1, 'offset' => 0);
        foreach (self::readAll($c->manifest, $c->dataFolder) as $s) {
            $this->assertSame($before['part'], $s['part'], 'A statement does not cross parts.');
            $slice = substr($texts[$s['part']], $before['offset'], $s['offset'] - $before['offset']);
            $step = $s['meta']['step'];
            $this->assertMatchesRegularExpression("/(^|\n)-- zel step=$step kind=/", $slice);
            $this->assertStringContainsString($s['sql'], str_replace("\r\n", "\n", $slice));
            $before = $s['offset'] === $c->manifest['parts'][$s['part'] - 1]['sql_bytes']
                ? array('part' => $s['part'] + 1, 'offset' => 0) : $s;
        }
    }

    // A reader opened at any recorded place reads exactly the statements after it.
    /** @dataProvider framings */
    public function testResumesAtEveryRecordedPlace(string $framing): void
    {
        $c = self::conversion($framing);
        $all = self::readAll($c->manifest, $c->dataFolder);
        foreach ($all as $i => $s) {
            $rest = self::readAll($c->manifest, $c->dataFolder, $s['part'], $s['offset']);
            $this->assertSame(
                array_slice($all, $i + 1),
                $rest,
                "Resumed after step {$s['meta']['step']} at part {$s['part']}, offset {$s['offset']}."
            );
        }
    }

    /** @dataProvider framings */
    public function testKeepsAStatementLongerThanTheChunksWhole(string $framing): void
    {
        $c = self::conversion($framing);
        $long = str_repeat('long', self::LONG_VALUE_BYTES / 4);
        $found = 0;
        foreach (self::readAll($c->manifest, $c->dataFolder) as $s) {
            if (strpos($s['sql'], $long) !== false) {
                $found++;
                $this->assertSame('rows', $s['meta']['kind']);
                $this->assertStringContainsString("(1000,'$long',NULL)", $s['sql']);
            }
        }
        $this->assertSame(1, $found, 'The long value is in one INSERT.');
    }

    // The trigger's statement comes without its DELIMITER lines and delimiter, its body whole;
    // the statements after it are read with ";" again.
    /** @dataProvider framings */
    public function testTriggerInDelimiterFraming(string $framing): void
    {
        $c = self::conversion($framing);
        $statements = self::readAll($c->manifest, $c->dataFolder);
        $triggers = array_values(array_filter($statements, function ($s) {
            return $s['meta']['kind'] === 'trigger';
        }));
        $this->assertCount(1, $triggers);
        $sql = $triggers[0]['sql'];
        $this->assertSame('items_log', $triggers[0]['meta']['name']);
        $this->assertStringStartsWith('CREATE TRIGGER `items_log` AFTER INSERT ON `items`', $sql);
        $this->assertStringContainsString("'added;; '", $sql);
        $this->assertMatchesRegularExpression('/END$/', $sql);
        $this->assertStringNotContainsStringIgnoringCase('DELIMITER', $sql);
        foreach ($statements as $s) {
            if ($s['meta']['kind'] !== 'trigger') {
                $step = $s['meta']['step'];
                $this->assertDoesNotMatchRegularExpression('/(;|DELIMITER)\s*$/i', $s['sql'], "Step $step");
            }
        }
    }

    // The first line of each part's SQL text names the conversion and the part.
    public function testFirstLineNamesTheConversionAndThePart(): void
    {
        $c = self::conversion('gzip');
        $count = count($c->manifest['parts']);
        $reader = new \ZelData($c->manifest, $c->dataFolder);
        for ($n = 1; $n <= $count; $n++) {
            $reader->open($n, 0);
            $this->assertSame(
                strtr(ZEL_PART_HEAD_LINE, array('{format}' => ZEL_FORMAT, '{conversion}' => $c->manifest['conversion'],
                    '{part}' => $n, '{parts}' => $count)) . "\n",
                $reader->firstLine()
            );
        }
        $reader->close();
    }

    // What is done to a copy of the plain or gzip conversion's data folder and manifest, and the
    // sentence that must stop the read; '' for the part's file name in the sentence.
    public function damages(): array
    {
        $noHash = function (array &$m, int $n) {
            $m['parts'][$n - 1]['sha256'] = '';
            unset($m['parts'][$n - 1]['chunk_sha256']);
        };
        $cutAt = function (float $share) use ($noHash) {
            return function (string $path, array &$m, int $n) use ($share, $noHash) {
                $bytes = file_get_contents($path);
                file_put_contents($path, substr($bytes, 0, (int)(strlen($bytes) * $share)));
                $noHash($m, $n);
            };
        };
        $plainEdit = function (callable $edit) use ($noHash) {
            return function (string $path, array &$m, int $n) use ($edit, $noHash) {
                $text = $edit(file_get_contents($path));
                $m['parts'][$n - 1]['sql_bytes'] = strlen($text) - strlen(ZEL_PART_EXIT_LINE);
                file_put_contents($path, $text);
                $noHash($m, $n);
            };
        };
        return [
            'a byte changed, the hash kept' => ['gzip', function (string $path) {
                $bytes = file_get_contents($path);
                $bytes[strlen($bytes) - 10] = chr(ord($bytes[strlen($bytes) - 10]) ^ 1);
                file_put_contents($path, $bytes);
            }, '/^The data part part-0002\.php is not the one written for this conversion \(its SHA-256 differs\)/'],
            'plain, cut inside a statement' => ['plain', $cutAt(0.6),
                '/^The data part part-0002\.php is damaged at byte [0-9]+ of its SQL text \((the part ends inside'
                . ' the statement of step [0-9]+|a statement without its metadata line)\)/'],
            'gzip, cut inside its compressed text' => ['gzip', $cutAt(0.6),
                '/^The data part part-0002\.php is damaged/'],
            'gzip, compressed bytes changed' => ['gzip', function (string $path, array &$m, int $n) use ($noHash) {
                $bytes = file_get_contents($path);
                $middle = (int)(strlen($bytes) / 2);
                $bytes = substr($bytes, 0, $middle) . str_repeat("\xff", 16) . substr($bytes, $middle + 16);
                file_put_contents($path, $bytes);
                $noHash($m, $n);
            }, '/^The data part part-0002\.php is damaged/'],
            'plain, shorter than the manifest says' => ['plain', function ($path, array &$m, int $n) use ($noHash) {
                $m['parts'][$n - 1]['sql_bytes'] += 1;
                $noHash($m, $n);
            }, '/^The data part part-0002\.php is damaged at byte [0-9]+ of its SQL text \(its SQL text has'
                . ' [0-9]+ bytes, the manifest says [0-9]+\)/'],
            'the exit line changed' => ['gzip', function (string $path, array &$m, int $n) use ($noHash) {
                file_put_contents($path, '-- <?php exit; ?>' . substr(file_get_contents($path), 17));
                $noHash($m, $n);
            }, '/^The data part part-0002\.php does not start with the line of a data part/'],
            'a statement without its metadata line' => ['plain', $plainEdit(function ($text) {
                return preg_replace("/\n-- zel /", "\nSELECT 1;\n-- zel ", $text, 1);
            }), '/^The data part part-0002\.php is damaged at byte [0-9]+ of its SQL text \(a statement without'
                . ' its metadata line\)/'],
            'a metadata line without its step' => ['plain', $plainEdit(function ($text) {
                return preg_replace("/\n-- zel step=[0-9]+ /", "\n-- zel ", $text, 1);
            }), '/^The data part part-0002\.php is damaged at byte [0-9]+ of its SQL text \(a metadata line'
                . ' without step and kind\)/'],
            'a step number that is not a number' => ['plain', $plainEdit(function ($text) {
                return preg_replace("/\n-- zel step=([0-9]+) /", "\n-- zel step=\$1x ", $text, 1);
            }), '/^The data part part-0002\.php is damaged at byte [0-9]+ of its SQL text \(a metadata line'
                . ' without step and kind\)/'],
            'the part is missing' => ['gzip', function (string $path) {
                unlink($path);
            }, '/^The data part part-0002\.php cannot be read: upload the data folder/'],
        ];
    }

    // Part 2 of a copy of the conversion is damaged; reading from the start stops with the
    // sentence, as a ZelStop, and never gives a statement of the damaged text past the damage.
    /** @dataProvider damages */
    public function testStopsAtDamage(string $framing, callable $damage, string $sentence): void
    {
        $c = self::conversion($framing);
        $copy = new TempFolder('zel-php-damaged-');
        foreach (glob($c->dataFolder . '/part-*.php') as $file) {
            copy($file, $copy->path . '/' . basename($file));
        }
        $manifest = $c->manifest;
        $damage($copy->path . '/part-0002.php', $manifest, 2);
        try {
            self::readAll($manifest, $copy->path);
            $this->fail('The damaged part was read to the end.');
        } catch (\ZelStop $stop) {
            $this->assertMatchesRegularExpression($sentence, $stop->getMessage());
        }
    }

    // A place past the end of its part (a progress row of another data folder).
    /** @dataProvider framings */
    public function testStopsAtAPlacePastTheEndOfThePart(string $framing): void
    {
        $c = self::conversion($framing);
        $reader = new \ZelData($c->manifest, $c->dataFolder);
        $this->expectException(\ZelStop::class);
        $this->expectExceptionMessageMatches(
            '/^The data part part-0001\.php ends before the place where the load stopped/'
        );
        $reader->open(1, $c->manifest['parts'][0]['sql_bytes'] + 1);
        $reader->next();
    }
}
