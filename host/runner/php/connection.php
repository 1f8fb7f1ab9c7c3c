<?php

// ---------------------------------------------------------------------------------------------
// The server: the connection, the runner's own statements, the lock

// A SQL error of the runner's own statements, as a stop.
function zel_sql_stop($link, $what)
{
    return new ZelStop("The MySQL server refused $what: (" . mysqli_errno($link) . ') '
        . mysqli_error($link));
}

// Runs one of the runner's own statements.
function zel_exec($link, $sql, $what)
{
    if (!mysqli_query($link, $sql)) {
        throw zel_sql_stop($link, $what);
    }
}

// The rows (arrays of texts) of one of the runner's own queries.
function zel_rows($link, $sql, $what)
{
    $result = mysqli_query($link, $sql);
    if (!$result) {
        throw zel_sql_stop($link, $what);
    }
    $rows = array();
    while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
        $rows[] = $row;
    }
    mysqli_free_result($result);
    return $rows;
}

// A SQL string literal of a text.
function zel_literal($link, $text)
{
    return "'" . mysqli_real_escape_string($link, (string)$text) . "'";
}

// Connects to the server of the manifest and sets the session up (the manifest's session
// statements); selects the database when it exists. The connection's affected rows of an UPDATE
// count the rows it matched, changed or not: the progress store's compare-and-set reads them.
function zel_connect($ctx)
{
    if ($ctx->link !== null) {
        return $ctx->link;
    }
    $c = $ctx->m['connection'];
    mysqli_report(MYSQLI_REPORT_OFF);
    $link = mysqli_init();
    @mysqli_options($link, MYSQLI_OPT_CONNECT_TIMEOUT, 15);
    $flags = MYSQLI_CLIENT_FOUND_ROWS;
    if (!@mysqli_real_connect($link, $c['host'], $c['user'], $c['password'], null, (int)$c['port'], null, $flags)) {
        throw new ZelStop('Cannot connect to the MySQL server ' . $c['host'] . ':' . $c['port']
            . ' as ' . $c['user'] . ': (' . mysqli_connect_errno() . ') ' . mysqli_connect_error()
            . '. Check that the server runs and that the account and its password are right, or'
            . ' convert again with the right --host, --port, --user and password.');
    }
    if (!@mysqli_set_charset($link, 'utf8mb4')) {
        @mysqli_set_charset($link, 'utf8');
    }
    foreach ($ctx->m['session'] as $statement) {
        zel_exec($link, $statement, 'the session setting ' . $statement);
    }
    $ctx->link = $link;
    zel_select_if_exists($ctx);
    return $link;
}

// Makes the target database the default one where it exists (another request may create it at
// any time before the first record of a run).
function zel_select_if_exists($ctx)
{
    if (zel_database_exists($ctx->link, $ctx->m['connection']['database'])) {
        zel_select_database($ctx);
    }
}

// Whether the database `$database` exists (as the account sees it).
function zel_database_exists($link, $database)
{
    $rows = zel_rows($link, 'SELECT 1 FROM information_schema.SCHEMATA WHERE SCHEMA_NAME = '
        . zel_literal($link, $database), 'the look-up of the database');
    return count($rows) > 0;
}

// Makes the target database the default one.
function zel_select_database($ctx)
{
    if (!mysqli_select_db($ctx->link, $ctx->m['connection']['database'])) {
        throw zel_sql_stop($ctx->link, 'to select the database ' . $ctx->m['connection']['database']);
    }
}

// Closes the connection (and so frees the lock) before the page ends, so that the next request,
// sent as soon as the page has loaded, finds the lock free.
function zel_disconnect($ctx)
{
    if ($ctx->link !== null) {
        mysqli_close($ctx->link);
        $ctx->link = null;
    }
}

// Takes the lock of this conversion (one request at a time); a stop when another one holds it.
// It waits a few seconds: the server frees the lock of a request that was killed only once it
// has seen its connection close.
function zel_lock($ctx)
{
    $sql = "SELECT GET_LOCK('zelmysqlphp-" . $ctx->m['conversion'] . "', " . ZEL_LOCK_WAIT . ')';
    $rows = zel_rows($ctx->link, $sql, 'the lock of this conversion');
    if ((string)$rows[0][0] !== '1') {
        throw new ZelStop('Another request (or a run from the command line) is running this load'
            . ' right now' . ($ctx->cli ? ': wait until it ends, then run the script again.'
                : '. This page goes on by itself once it is done (or press Continue).'), 409);
    }
}

// Whether another connection holds the lock of this conversion now (a request or a run from the
// command line is taking steps).
function zel_lock_taken($ctx)
{
    $result = mysqli_query($ctx->link, "SELECT IS_USED_LOCK('zelmysqlphp-" . $ctx->m['conversion'] . "')");
    if (!$result) {
        return false;
    }
    $row = mysqli_fetch_row($result);
    mysqli_free_result($result);
    return is_array($row) && $row[0] !== null;
}
