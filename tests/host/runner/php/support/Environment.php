<?php

// What CTest tells the suite (tests/host/runner/php/CMakeLists.txt): the runner's pieces and
// joined files, the host and the programs the tests run.

namespace ZelRunner\Tests\Support;

final class Environment
{
    // The value of an environment variable that CTest sets; fails the test when it is missing
    // or empty (the suite is run by CTest, or with the same variables by hand).
    public static function get(string $name): string
    {
        $value = getenv($name);
        if (!is_string($value) || $value === '') {
            throw new \RuntimeException("The environment variable $name is not set: run the suite through CTest"
                . ' (ctest -L php), which sets it from the build.');
        }
        return $value;
    }

    // A program the tests run, by its variable; fails when the build found none.
    public static function program(string $name, string $package): string
    {
        $value = getenv($name);
        if (!is_string($value) || $value === '' || substr($value, -9) === '-NOTFOUND' || !is_executable($value)) {
            throw new \RuntimeException("The program of $name is missing (package $package): install it with"
                . ' scripts/install-deps php-test and configure the build again.');
        }
        return $value;
    }

    // The pieces of the runner in the order of the joined file (generated pieces included).
    public static function pieces(): array
    {
        return explode('|', self::get('ZEL_RUNNER_PIECES'));
    }

    // The pieces that only declare: all but the first (the header with the manifest) and the
    // last (the entry point, which runs the program).
    public static function declaringPieces(): array
    {
        return array_slice(self::pieces(), 1, -1);
    }

    // Every PHP file of the runner's source folder.
    public static function sourceFiles(): array
    {
        $files = glob(self::get('ZEL_RUNNER_SOURCE_DIR') . '/*.php');
        sort($files);
        return $files;
    }

    public static function php(): string
    {
        return self::program('ZEL_PHP_COMMAND', 'php-cli');
    }
}
