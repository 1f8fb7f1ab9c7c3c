<?php

// The standard's own sniffs, through its ruleset (so that the standard is shown to include
// them): on each fixture of what the runner may not use, the sniff reports every construct on
// its line, as the fixture's "// expect:" comments name them, and nothing else; on the fixture
// of what PHP 7.0 with only mysqli and zlib runs, no sniff of the standard reports anything.

namespace ZelRunner\Tests\Checks;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\CodeSniffer;

final class SniffTest extends TestCase
{
    public function refusals(): array
    {
        return [
            'newer than PHP 7.0' => ['newer_than_php70.php', 'ZelRunner.Compatibility.NewerThanPhp70', 40],
            'outside mysqli and zlib' => ['outside_mysqli_and_zlib.php', 'ZelRunner.Compatibility.OnlyMysqliAndZlib',
                15],
        ];
    }

    /** @dataProvider refusals */
    public function testReportsEveryConstruct(string $fixture, string $sniff, int $least): void
    {
        $path = dirname(__DIR__) . '/fixtures/' . $fixture;
        $expected = [];
        foreach (file($path) as $i => $line) {
            if (preg_match('#// expect: ([A-Za-z ]+)$#', rtrim($line), $m)) {
                foreach (explode(' ', trim($m[1])) as $code) {
                    $expected[] = ($i + 1) . ' ' . $sniff . '.' . $code;
                }
            }
        }
        $this->assertGreaterThan($least, count($expected), 'The fixture names what it expects.');
        sort($expected, SORT_NATURAL);
        $found = $this->codes($path, $sniff);
        sort($found, SORT_NATURAL);
        $this->assertSame(implode("\n", $expected), implode("\n", $found));
    }

    public function testAllowsWhatPhp70WithMysqliAndZlibRuns(): void
    {
        $this->assertSame([], $this->codes(dirname(__DIR__) . '/fixtures/allowed_in_php70.php', 'ZelRunner'));
    }

    // "LINE SOURCE" of every message on `file` whose source starts with `prefix` (the
    // standard's other rules left out).
    private function codes(string $file, string $prefix): array
    {
        $codes = [];
        foreach (CodeSniffer::report([$file])['files'] as $result) {
            foreach ($result['messages'] as $m) {
                if (strpos($m['source'], $prefix . '.') === 0) {
                    $codes[] = $m['line'] . ' ' . $m['source'];
                }
            }
        }
        return $codes;
    }
}
