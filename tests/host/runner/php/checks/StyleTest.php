<?php

// The runner's pieces against the standard ZelRunner (PSR-12 with the exclusions its ruleset
// gives reasons for, and nothing newer than PHP 7.0); this suite's own PHP against PSR-12.

namespace ZelRunner\Tests\Checks;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\CodeSniffer;
use ZelRunner\Tests\Support\Environment;

final class StyleTest extends TestCase
{
    public function testRunnerFollowsItsStandard(): void
    {
        $files = array_values(array_unique(array_merge(Environment::sourceFiles(), Environment::pieces())));
        $this->assertSame('', implode("\n", CodeSniffer::messages($files)));
    }

    // The suite's code, the standard's sniff included; the fixtures are made to break rules.
    public function testSuiteFollowsPsr12(): void
    {
        $root = dirname(__DIR__);
        $files = array_merge(
            [$root . '/bootstrap.php'],
            glob($root . '/{checks,support,unit}/*.php', GLOB_BRACE),
            glob($root . '/standard/ZelRunner/Sniffs/*/*.php')
        );
        $this->assertSame('', implode("\n", CodeSniffer::messages($files, ['--standard=PSR12'])));
    }
}
