<?php

// The data part reader (ZelData, data_part_reader.php) checks each chunk of a part's file against
// the manifest's chunk_sha256 before it gives a statement of it: the statements are the same
// whatever the chunks' size; a same-size change of a REAL value (plain) or of a compressed byte
// (gzip) stops the read before any statement that holds a byte of the changed chunk; a read that
// resumes inside a plain part checks its first chunk and the chunks from the one that holds the
// place on, a gzip part from its start; a part cut at a chunk's end or longer by a chunk is
// refused. The conversions are cut into parts of about 4 kB; the tests give their manifests
// chunks of a few hundred bytes, hashed here from the files.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Runner;
use ZelRunner\Tests\Support\TempFolder;

final class DataPartChunkTest extends TestCase
{
    // The chunks' size of the tests: several per part, none at a statement's end by design.
    private const CHUNK = 500;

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

    // A table with a REAL column, in many INSERTs of a few rows.
    private static function sourceSql(): string
    {
        return "CREATE TABLE m (id INTEGER PRIMARY KEY, r REAL, note TEXT);\n"
            . "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400)\n"
            . "  INSERT INTO m SELECT i, i + 0.5, 'measure ' || i FROM n;\n";
    }

    // The conversion in one framing: 'gzip', 'plain' (--no-compress) or 'crlf' (plain, --crlf).
    private static function conversion(string $framing): HostConversion
    {
        if (!isset(self::$conversions[$framing])) {
            $options = ['--part-bytes', '4000', '--batch-rows', '5'];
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

    // `$manifest` with chunks of `$size` bytes, each part's SHA-256 per chunk taken from the
    // files in `$folder`.
    private static function chunked(array $manifest, string $folder, int $size): array
    {
        $manifest['chunk_bytes'] = $size;
        foreach ($manifest['parts'] as $i => $part) {
            $bytes = file_get_contents($folder . '/' . $part['file']);
            $hashes = [];
            for ($at = 0; $at < strlen($bytes); $at += $size) {
                $hashes[] = hash('sha256', substr($bytes, $at, $size));
            }
            $manifest['parts'][$i]['chunk_sha256'] = $hashes;
        }
        return $manifest;
    }

    // A copy of the conversion's data folder.
    private static function copyOf(HostConversion $c): TempFolder
    {
        $copy = new TempFolder('zel-php-chunks-');
        foreach (glob($c->dataFolder . '/part-*.php') as $file) {
            copy($file, $copy->path . '/' . basename($file));
        }
        return $copy;
    }

    // The statements from a place to the end, and the sentence of the stop that ended the read
    // early ('' for none).
    private static function readFrom(array $manifest, string $folder, int $part = 1, int $offset = 0): array
    {
        $reader = new \ZelData($manifest, $folder);
        $statements = [];
        try {
            $reader->open($part, $offset);
            while (($statement = $reader->next()) !== null) {
                $statements[] = $statement;
            }
        } catch (\ZelStop $stop) {
            return [$statements, $stop->getMessage()];
        } finally {
            $reader->close();
        }
        return [$statements, ''];
    }

    // Changes one byte of part 2 of `$folder`, its size kept: in plain text the digit before the
    // point of a REAL value past the part's first 1500 bytes (so that the change lies after a few
    // statements), in a gzip part a compressed byte in its middle. Returns the byte's place.
    private static function changeOneByte(string $folder, bool $gzip): int
    {
        $path = $folder . '/part-0002.php';
        $bytes = file_get_contents($path);
        if ($gzip) {
            $at = intdiv(strlen($bytes), 2);
            $bytes[$at] = chr(ord($bytes[$at]) ^ 1);
        } else {
            $at = strpos($bytes, '.5,', 1500) - 1;
            $bytes[$at] = (string)(((int)$bytes[$at] + 1) % 10);
        }
        file_put_contents($path, $bytes);
        return $at;
    }

    // The stop of a chunk that differs, with the first byte of the chunk.
    private static function refusal(int $first, int $size, int $last = -1): string
    {
        return 'The data part part-0002.php is not the one written for this conversion (its SHA-256 differs)'
            . " in its bytes $first to " . ($last >= 0 ? $last : $first + $size - 1)
            . ': upload it again, in binary mode.';
    }

    public function framings(): array
    {
        return ['gzip' => ['gzip'], 'plain' => ['plain'], 'crlf' => ['crlf']];
    }

    /** @dataProvider framings */
    public function testChunksOfAnySizeGiveTheSameStatements(string $framing): void
    {
        $c = self::conversion($framing);
        $this->assertGreaterThan(2, count($c->manifest['parts']));
        list($all, $stop) = self::readFrom($c->manifest, $c->dataFolder);
        $this->assertSame('', $stop);
        $this->assertCount($c->manifest['steps'], $all);
        foreach ([1, 37, 38, self::CHUNK, 1 << 20] as $size) {
            $manifest = self::chunked($c->manifest, $c->dataFolder, $size);
            $this->assertSame([$all, ''], self::readFrom($manifest, $c->dataFolder), "Chunks of $size bytes.");
        }
        // The host's chunks are the ones hashed here.
        $this->assertSame($c->manifest, self::chunked($c->manifest, $c->dataFolder, $c->manifest['chunk_bytes']));
        $manifest = self::chunked($c->manifest, $c->dataFolder, self::CHUNK);
        foreach ($all as $i => $s) {
            $this->assertSame(
                [array_slice($all, $i + 1), ''],
                self::readFrom($manifest, $c->dataFolder, $s['part'], $s['offset']),
                "Resumed after step {$s['meta']['step']} at part {$s['part']}, offset {$s['offset']}."
            );
        }
    }

    // Read from the start, the load gets the statements before the changed chunk, unchanged,
    // and none that holds a byte of it.
    /** @dataProvider framings */
    public function testAChangedChunkIsRefusedBeforeAStatementOfIt(string $framing): void
    {
        $c = self::conversion($framing);
        $copy = self::copyOf($c);
        $manifest = self::chunked($c->manifest, $copy->path, self::CHUNK);
        list($all) = self::readFrom($manifest, $copy->path);
        $at = self::changeOneByte($copy->path, $framing === 'gzip');
        $chunk = intdiv($at, self::CHUNK);
        $this->assertGreaterThan(0, $chunk);

        list($read, $stop) = self::readFrom($manifest, $copy->path);
        $this->assertSame(self::refusal($chunk * self::CHUNK, self::CHUNK), $stop);
        $this->assertSame(array_slice($all, 0, count($read)), $read, 'The statements given are as written.');
        $inPart = array_values(array_filter($read, function ($s) {
            return $s['part'] === 2;
        }));
        $this->assertNotEmpty($inPart, 'Statements of part 2 before the changed chunk are given.');
        $this->assertLessThan(
            count(array_filter($all, function ($s) {
                return $s['part'] === 2;
            })),
            count($inPart)
        );
        if ($framing !== 'gzip') {
            foreach ($inPart as $s) {
                $this->assertLessThanOrEqual(
                    $chunk * self::CHUNK,
                    strlen(ZEL_PART_EXIT_LINE) + $s['offset'],
                    "Step {$s['meta']['step']} ends in the changed chunk or after it."
                );
            }
        }
    }

    // A read that resumes inside a plain part reads its first chunk (for the first line) and the
    // chunks from the one that holds the place on: a changed chunk before the place goes unread,
    // and the load resumes past it with the statements as written; one at or after the place
    // stops it before its statements, the first chunk at once.
    public function plainChanges(): array
    {
        return [
            'a REAL value in a later chunk, plain' => ['plain', false],
            'a REAL value in a later chunk, CR LF' => ['crlf', false],
            'a byte of the first chunk after the first line' => ['plain', true],
        ];
    }

    /** @dataProvider plainChanges */
    public function testAReadThatResumesChecksTheChunksItReads(string $framing, bool $firstChunk): void
    {
        $c = self::conversion($framing);
        $copy = self::copyOf($c);
        $manifest = self::chunked($c->manifest, $copy->path, self::CHUNK);
        list($all) = self::readFrom($manifest, $copy->path);
        if ($firstChunk) {
            $path = $copy->path . '/part-0002.php';
            $bytes = file_get_contents($path);
            $at = strpos($bytes, "\n-- zel ") + 4;
            $bytes[$at] = 'Z';
            file_put_contents($path, $bytes);
        } else {
            $at = self::changeOneByte($copy->path, false);
        }
        $chunk = intdiv($at, self::CHUNK);
        $this->assertSame($firstChunk, $chunk === 0);
        $resumed = 0;
        $stopped = 0;
        foreach ($all as $i => $s) {
            if ($s['part'] !== 2) {
                continue;
            }
            $first = intdiv(strlen(ZEL_PART_EXIT_LINE) + $s['offset'], self::CHUNK);
            list($read, $stop) = self::readFrom($manifest, $copy->path, 2, $s['offset']);
            $where = "Resumed after step {$s['meta']['step']}, in chunk $first of part 2.";
            if ($chunk === 0 || $first <= $chunk) {
                $this->assertSame(self::refusal($chunk * self::CHUNK, self::CHUNK), $stop, $where);
                // The statements before the changed chunk, and none of it.
                $this->assertSame(array_slice($all, $i + 1, count($read)), $read, $where);
                foreach ($read as $r) {
                    $end = strlen(ZEL_PART_EXIT_LINE) + $r['offset'];
                    $this->assertLessThanOrEqual($chunk * self::CHUNK, $end, $where);
                }
                $stopped++;
            } else {
                $this->assertSame([array_slice($all, $i + 1), ''], [$read, $stop], $where);
                $resumed++;
            }
        }
        $this->assertGreaterThan(0, $stopped);
        $this->assertSame($firstChunk, $resumed === 0);
    }

    // A gzip part is decompressed from its start wherever the load resumes in it: a changed
    // chunk before the place stops the read at once; from a place before the change, the
    // statements before it are given as written.
    public function testAReadThatResumesInAGzipPartChecksItFromItsStart(): void
    {
        $c = self::conversion('gzip');
        $copy = self::copyOf($c);
        $manifest = self::chunked($c->manifest, $copy->path, self::CHUNK);
        list($all) = self::readFrom($manifest, $copy->path);
        $chunk = intdiv(self::changeOneByte($copy->path, true), self::CHUNK);
        $atOnce = 0;
        foreach ($all as $i => $s) {
            if ($s['part'] === 2) {
                list($read, $stop) = self::readFrom($manifest, $copy->path, 2, $s['offset']);
                $this->assertSame(self::refusal($chunk * self::CHUNK, self::CHUNK), $stop);
                $this->assertSame(array_slice($all, $i + 1, count($read)), $read);
                $atOnce += $read === [] ? 1 : 0;
            }
        }
        $this->assertGreaterThan(1, $atOnce, 'Places past the change stop the read at once.');
    }

    // A part whose file ends at a chunk's end before its last chunk, or goes on past its last
    // chunk; and a last chunk cut short.
    public function cuts(): array
    {
        return [
            'cut at the end of a chunk' => [function (string $path, array &$manifest) {
                file_put_contents($path, substr(file_get_contents($path), 0, 2 * self::CHUNK));
            }, 'after its byte ' . (2 * self::CHUNK - 1) . ', where the file ends'],
            'a chunk more than the manifest lists' => [function (string $path, array &$manifest) {
                array_pop($manifest['parts'][1]['chunk_sha256']);
            }, 'past its byte LAST, where it should end'],
            'the last chunk shorter' => [function (string $path, array &$manifest) {
                file_put_contents($path, substr(file_get_contents($path), 0, -1));
            }, 'in its bytes FIRST to CUT'],
        ];
    }

    /** @dataProvider cuts */
    public function testAPartCutOrLongerIsRefused(callable $cut, string $where): void
    {
        $c = self::conversion('plain');
        $copy = self::copyOf($c);
        $manifest = self::chunked($c->manifest, $copy->path, self::CHUNK);
        $path = $copy->path . '/part-0002.php';
        $size = filesize($path);
        $cut($path, $manifest);
        $lastChunk = intdiv($size - 1, self::CHUNK);
        $where = strtr($where, [
            'LAST' => (string)($lastChunk * self::CHUNK - 1),
            'FIRST' => (string)($lastChunk * self::CHUNK),
            'CUT' => (string)($size - 2),
        ]);
        list(, $stop) = self::readFrom($manifest, $copy->path);
        $this->assertSame('The data part part-0002.php is not the one written for this conversion (its SHA-256'
            . " differs) $where: upload it again, in binary mode.", $stop);
    }
}
