<?php

// ---------------------------------------------------------------------------------------------
// Advice: what to do about a limit of the server or the host, in words a person can act on

// The max_allowed_packet to ask for, for statements of up to `$bytes` bytes: the next whole
// mebibyte above them and a margin.
function zel_packet_to_ask($bytes)
{
    return (int)ceil(((int)$bytes + 1024) / 1048576) * 1048576;
}

// What to do when the largest statement of the load (the manifest's largest_statement, of the
// table largest_statement_table, with largest_statement_rows rows) exceeds the server's
// max_allowed_packet of `$packet` bytes: the setting to ask the host for, and a smaller
// --batch-bytes where the statement holds several rows (it cannot split one row).
function zel_packet_advice($m, $packet)
{
    $largest = (int)$m['largest_statement'];
    $table = isset($m['largest_statement_table']) && is_string($m['largest_statement_table'])
        ? $m['largest_statement_table'] : null;
    $rows = isset($m['largest_statement_rows']) ? (int)$m['largest_statement_rows'] : 0;
    $text = "The server's max_allowed_packet is $packet bytes; the largest statement of this load has $largest"
        . ' bytes';
    if ($table !== null && $rows === 1) {
        return $text . ": one row of the table $table. A smaller --batch-bytes cannot split a row: "
            . zel_packet_request($largest) . '.';
    }
    $text .= $table !== null && $rows > 1 ? " ($rows rows of the table $table)" : '';
    return $text . ': ' . zel_packet_request($largest) . ', or convert again with --batch-bytes '
        . max(1, (int)$packet - 1024) . ' (a row larger than that still needs the setting).';
}

// The request to the host for a max_allowed_packet that takes statements of `$bytes` bytes.
function zel_packet_request($bytes)
{
    $need = zel_packet_to_ask($bytes);
    return "ask your host (or the server's administrator) to set the server setting max_allowed_packet to at"
        . " least $need bytes (max_allowed_packet=" . ($need / 1048576) . 'M in the [mysqld] part of my.cnf)';
}

// What to do when the database `$db` is missing and the account `$grantee` may not create it.
function zel_missing_database_advice($db, $grantee)
{
    return "The database $db does not exist and the account $grantee may not create it: create it in your"
        . ' hosting control panel (most hosts create databases only there) and give the account its'
        . ' privileges on it, or convert again with --database and the name of a database that exists.';
}

// Advice for a statement of the load that the server refused with `$errno`, where one is known:
// a statement larger than max_allowed_packet (the server refuses it, or drops the connection);
// empty otherwise. `$bytes`: the statement's size; `$table` and `$rows`: its table and rows.
function zel_failure_advice($errno, $bytes, $table, $rows)
{
    if ((int)$errno === 1153) {
        $what = $rows === 1 ? "one row of the table $table, which a smaller --batch-bytes cannot split"
            : ($rows > 1 ? "$rows rows of the table $table" : 'one statement');
        return "The statement has $bytes bytes ($what), more than the server's max_allowed_packet: "
            . zel_packet_request($bytes) . ($rows > 1 ? ', or convert again with a smaller --batch-bytes.' : '.');
    }
    if ((int)$errno === 2006 || (int)$errno === 2013) {
        return "The server closed the connection during a statement of $bytes bytes. Where its"
            . ' max_allowed_packet is smaller than that, ' . zel_packet_request($bytes) . '. Otherwise the'
            . ' server stopped or ended the connection: press Retry and continue once it runs again.';
    }
    return '';
}
