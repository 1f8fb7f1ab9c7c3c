<?php
// Test-only stand-in for PHP's old mysql_* functions (removed in PHP 7), built on mysqli, so
// that generated scripts run unchanged on a current PHP. Load it before a script with
//   php -d auto_prepend_file=mysql_shim.php script.php
// It defines nothing where the real functions exist.
//
// Differences from the old extension that the scripts do not depend on: no persistent links,
// no reuse of an open link by a second mysql_connect with the same arguments, no automatic
// connect with default settings, and no PHP warnings on failure (the scripts echo
// mysql_error() themselves). Links talk utf8mb4, the encoding of the scripts.

if (!function_exists('mysql_connect')) {
    // mysqli throws on errors by default since PHP 8.1; the scripts test each result instead.
    mysqli_report(MYSQLI_REPORT_OFF);

    final class ZelMysqlShim
    {
        /** @var mysqli|null the last link opened, used by calls without a link */
        public static $lastLink = null;
        /** @var string|null the error of a failed connect, until the next successful one */
        public static $connectError = null;

        /** The link a call works on: the one given, else the last one opened. */
        public static function link($link)
        {
            return $link !== null ? $link : self::$lastLink;
        }

        /**
         * Splits "host", "host:port", "host:/socket", ":/socket" and "[v6]:port" into host,
         * port and socket as the old mysql_connect read its server argument.
         */
        public static function splitServer($server)
        {
            $host = $server;
            $port = null;
            $socket = null;
            if (preg_match('/^\[([^\]]*)\](?::(\d+))?$/', $server, $m)) {
                $host = $m[1];
                $port = isset($m[2]) ? (int) $m[2] : null;
            } elseif (preg_match('/^([^:]*):(\d+)$/', $server, $m)) {
                $host = $m[1];
                $port = (int) $m[2];
            } elseif (preg_match('/^([^:]*):(\/.*)$/', $server, $m)) {
                $host = $m[1];
                $socket = $m[2];
            }
            if ($host === '') {
                $host = 'localhost';
            }
            return array($host, $port, $socket);
        }
    }

    function mysql_connect($server = null, $username = null, $password = null)
    {
        if ($server === null || $server === '') {
            $server = (string) ini_get('mysqli.default_host');
        }
        list($host, $port, $socket) = ZelMysqlShim::splitServer($server);
        $link = mysqli_init();
        if ($link === false || !@mysqli_real_connect($link, $host, $username, $password, null, $port, $socket)) {
            $error = mysqli_connect_error();
            ZelMysqlShim::$connectError = ($error === null || $error === '') ? 'Cannot connect to ' . $server : $error;
            return false;
        }
        mysqli_set_charset($link, 'utf8mb4');
        ZelMysqlShim::$connectError = null;
        ZelMysqlShim::$lastLink = $link;
        return $link;
    }

    function mysql_select_db($database, $link = null)
    {
        $link = ZelMysqlShim::link($link);
        if (!($link instanceof mysqli)) {
            return false;
        }
        try {
            return mysqli_select_db($link, $database);
        } catch (Error $e) {
            return false; // a closed link
        }
    }

    function mysql_query($query, $link = null)
    {
        $link = ZelMysqlShim::link($link);
        if (!($link instanceof mysqli)) {
            return false;
        }
        try {
            return mysqli_query($link, $query);
        } catch (Error $e) {
            return false;
        }
    }

    function mysql_error($link = null)
    {
        if ($link === null && ZelMysqlShim::$connectError !== null) {
            return ZelMysqlShim::$connectError;
        }
        $link = ZelMysqlShim::link($link);
        if (!($link instanceof mysqli)) {
            return '';
        }
        try {
            return mysqli_error($link);
        } catch (Error $e) {
            return '';
        }
    }

    function mysql_fetch_row($result)
    {
        if (!($result instanceof mysqli_result)) {
            return false;
        }
        try {
            $row = mysqli_fetch_row($result);
        } catch (Error $e) {
            return false; // a freed result
        }
        return is_array($row) ? $row : false;
    }

    function mysql_free_result($result)
    {
        if (!($result instanceof mysqli_result)) {
            return false;
        }
        try {
            mysqli_free_result($result);
        } catch (Error $e) {
            return false;
        }
        return true;
    }

    function mysql_close($link = null)
    {
        $target = ZelMysqlShim::link($link);
        if (!($target instanceof mysqli)) {
            return false;
        }
        if ($target === ZelMysqlShim::$lastLink) {
            ZelMysqlShim::$lastLink = null;
        }
        try {
            return mysqli_close($target);
        } catch (Error $e) {
            return false; // closed before
        }
    }
}
