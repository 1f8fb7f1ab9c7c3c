<?php

// PHP_CodeSniffer run on files with the standard ZelRunner (standard/ZelRunner/ruleset.xml) or
// another, its report read as JSON.

namespace ZelRunner\Tests\Support;

final class CodeSniffer
{
    // The messages of phpcs on `files`, each "FILE:LINE:COLUMN SOURCE MESSAGE", in phpcs's
    // order; `options` go before the files (--sniffs=..., --standard=... to replace ours).
    public static function messages(array $files, array $options = []): array
    {
        $report = self::report($files, $options);
        $lines = [];
        foreach ($report['files'] as $file => $result) {
            foreach ($result['messages'] as $m) {
                $lines[] = "$file:{$m['line']}:{$m['column']} {$m['source']} {$m['message']}";
            }
        }
        return $lines;
    }

    // The report of phpcs as decoded JSON; fails when phpcs itself failed (status 3 or more,
    // or no report).
    public static function report(array $files, array $options = []): array
    {
        $standard = ['--standard=' . Environment::get('ZEL_PHP_STANDARD')];
        foreach ($options as $option) {
            if (strncmp($option, '--standard=', 11) === 0) {
                $standard = [];
            }
        }
        $argv = array_merge([Environment::program('ZEL_PHPCS_COMMAND', 'php-codesniffer'), '--report=json',
            '--no-cache', '-q'], $standard, $options, $files);
        $result = Process::run($argv);
        $report = json_decode($result->out, true);
        if ($result->status > 2 || !is_array($report) || !isset($report['files'])) {
            throw new \RuntimeException('phpcs failed: ' . $result->describe());
        }
        return $report;
    }
}
