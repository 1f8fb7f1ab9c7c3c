<?php

// The runner's numbers as text (text.php): the exact sums of the verification at any size, the
// sizes of php.ini, the rows done as every page shows them.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\Runner;

final class NumbersTest extends TestCase
{
    public static function setUpBeforeClass(): void
    {
        Runner::load();
    }

    public function sums(): array
    {
        return [
            'zeros' => ['0', '0', '0'],
            'the empty sum of a table without rows' => ['', '17', '17'],
            'a carry through every digit' => ['999999999999', '1', '1000000000000'],
            'past 64 bits' => ['18446744073709551615', '18446744073709551615', '36893488147419103230'],
            'past PHP\'s integers' => ['9223372036854775807', '1', '9223372036854775808'],
            'leading zeros' => ['000120', '0080', '200'],
            'numbers of the server' => [4294967295, '4294967295', '8589934590'],
        ];
    }

    /** @dataProvider sums */
    public function testDecimalSum($a, $b, string $sum): void
    {
        $this->assertSame($sum, \zel_decimal_add($a, $b));
        $this->assertSame($sum, \zel_decimal_add($b, $a));
    }

    public function testDecimalNorm(): void
    {
        $this->assertSame(['0', '0', '10', '123'], array_map('zel_decimal_norm', ['', '000', '010', '123']));
    }

    public function iniSizes(): array
    {
        return [
            'no limit' => ['-1', -1], 'empty' => ['', -1], 'bytes' => ['1048576', 1048576],
            'kibibytes' => ['512K', 524288], 'mebibytes' => ['128M', 134217728], 'lower case' => ['128m', 134217728],
            'gibibytes' => ['2G', 2147483648], 'spaces' => [' 64M ', 67108864],
        ];
    }

    /** @dataProvider iniSizes */
    public function testIniBytes(string $value, int $bytes): void
    {
        $this->assertSame($bytes, \zel_ini_bytes($value));
    }

    public function testRowsText(): void
    {
        $this->assertSame('0 of 0 rows (100.0 %)', \zel_rows_text(0, 0));
        $this->assertSame('1 of 3 rows (33.3 %)', \zel_rows_text(1, 3));
        $this->assertSame('2 of 3 rows (66.7 %)', \zel_rows_text(2, 3));
        $this->assertSame('1 table', \zel_count(1, 'table'));
        $this->assertSame('0 tables', \zel_count(0, 'table'));
    }
}
