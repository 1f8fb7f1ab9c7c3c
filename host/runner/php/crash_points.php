<?php

// crash-points: begin
// ---------------------------------------------------------------------------------------------
// Fault injection for the kill tests, in the runner's test build only: the shipped runner is
// joined without this block and without the lines that end with "// crash-point"
// (host/runner/join_runner.cmake).

// Ends this process at the n-th crash point of this request when the server process's
// environment holds ZELMYSQLPHP_CRASH_AT=n; nothing of a request can set it. The points: before
// each step, after each INSERT (before the COMMIT of its batch), after a DDL before its record, after
// each record, after each chunk of the verification.
function zel_crash_point()
{
    static $at = null;
    static $count = 0;
    if ($at === null) {
        $value = version_compare(PHP_VERSION, '7.0.9', '>=')
            ? getenv('ZELMYSQLPHP_CRASH_AT', true) : getenv('ZELMYSQLPHP_CRASH_AT');
        $at = (is_string($value) && preg_match('/^[0-9]{1,9}$/', $value)) ? (int)$value : 0;
    }
    if ($at > 0 && ++$count === $at) {
        if (function_exists('posix_kill') && function_exists('posix_getpid')) {
            posix_kill(posix_getpid(), 9);
        }
        exit(137);
    }
}
// crash-points: end
