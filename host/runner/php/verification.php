<?php

// ---------------------------------------------------------------------------------------------
// Verification: rows counted and the checksum (the sum of CRC32 of the row text) per table

// Verifies the tables in chunks until done, the time is up or the request has verified its share
// of chunks (the position and the sums stay in the progress row's detail); true when the final
// report is made.
function zel_verify($ctx)
{
    $m = $ctx->m;
    $link = $ctx->link;
    $key = $m['conversion'];
    if (!isset($ctx->run['detail']['verify'])) {
        $ctx->run['detail']['verify'] = array('table' => 0, 'range' => null, 'count' => '0', 'sum' => '0',
            'results' => array());
        $ctx->out->heading('Verification');
    }
    $v = $ctx->run['detail']['verify'];
    $took = false;
    while ($v['table'] < count($m['tables'])) {
        if (($took && microtime(true) >= $ctx->deadline) || zel_chunks_spent($ctx)) {
            return false;
        }
        $took = true;
        $table = $m['tables'][$v['table']];
        $chunk = zel_verify_chunk($link, $table, $v['range']);
        $ctx->chunks++;
        $v['count'] = zel_decimal_add($v['count'], $chunk['count']);
        $v['sum'] = zel_decimal_add($v['sum'], $chunk['sum']);
        $v['range'] = $chunk['range'];
        if ($chunk['done']) {
            $v['results'][] = zel_verify_result($table, $v['count'], $v['sum']);
            $ctx->out->say('Verified table ' . $table['name'] . ': ' . $v['count'] . ' of '
                . $table['rows'] . ' rows.');
            $v['table']++;
            $v['range'] = null;
            $v['count'] = '0';
            $v['sum'] = '0';
        }
        $ctx->run['detail']['verify'] = $v;
        $ctx->run = zel_record_verification($ctx, $key, $ctx->run);
        zel_crash_point(); // crash-point
    }
    $ctx->run = zel_record_complete($ctx, $key, $ctx->run, zel_final_report($ctx, $v['results']));
    zel_crash_point(); // crash-point
    return true;
}

// Whether this request has verified its share of chunks: as many as its share of statements
// (the manifest's step_statements over HTTP, ZelContext::$stepStatements; none on the command
// line).
function zel_chunks_spent($ctx)
{
    return $ctx->stepStatements > 0 && $ctx->chunks >= $ctx->stepStatements;
}

// Counts and sums one chunk of a table: a range of its integer order key of a fixed width, or
// the whole table in one query when it has no such key or few rows. `$range` is the place:
// null at the start of a table, else array('next' => first key of the next chunk, 'max' => the
// largest key, 'width' => keys per chunk). The start reads the key's smallest and largest value
// once; the width gives about ZEL_VERIFY_CHUNK rows a chunk where the keys are spread evenly
// (dense keys: ZEL_VERIFY_CHUNK keys), and a chunk without rows jumps to the next key there is.
function zel_verify_chunk($link, $table, $range)
{
    $t = zel_quote_name($table['name']);
    $r = $table['row_text'] === null ? 'NULL' : $table['row_text'];
    $what = 'to verify table ' . $table['name'];
    $k = $table['order_key'];
    $whole = function () use ($link, $t, $r, $what) {
        $rows = zel_rows($link, "SELECT COUNT(*), SUM(CRC32($r)) FROM $t", $what);
        return array('count' => $rows[0][0], 'sum' => (string)$rows[0][1], 'range' => null, 'done' => true);
    };
    $expected = (int)$table['rows'];
    if ($k === null || $expected <= ZEL_VERIFY_CHUNK || PHP_INT_SIZE < 8) {
        return $whole();
    }
    if ($range === null) {
        $rows = zel_rows($link, "SELECT MIN($k), MAX($k) FROM $t", $what);
        $min = $rows[0][0];
        $max = $rows[0][1];
        // Keys past PHP's integers (never from SQLite) are verified in one query.
        if ($min === null || (string)(int)$min !== (string)$min || (string)(int)$max !== (string)$max) {
            return $whole();
        }
        $spread = ((float)$max - (float)$min + 1.0) / $expected * ZEL_VERIFY_CHUNK;
        $width = $spread >= (float)(PHP_INT_MAX >> 1) ? PHP_INT_MAX >> 1 : max(ZEL_VERIFY_CHUNK, (int)ceil($spread));
        $range = array('next' => (int)$min, 'max' => (int)$max, 'width' => $width);
    }
    foreach (array('next', 'max', 'width') as $name) {
        if (!isset($range[$name]) || !is_int($range[$name])) {
            throw new ZelStop('The recorded place of the verification of ' . $table['name'] . ' is not a number.');
        }
    }
    $from = $range['next'];
    $to = $from > $range['max'] - ($range['width'] - 1) ? $range['max'] : $from + ($range['width'] - 1);
    $rows = zel_rows($link, "SELECT COUNT(*), SUM(CRC32($r)) FROM $t WHERE $k >= $from AND $k <= $to", $what);
    $chunk = array('count' => (string)$rows[0][0], 'sum' => (string)$rows[0][1], 'range' => null, 'done' => true);
    if ($to < $range['max']) {
        $next = $to + 1;
        if ((int)$rows[0][0] === 0) {
            $found = zel_rows($link, "SELECT MIN($k) FROM $t WHERE $k > $to", $what);
            $next = $found[0][0] === null ? null : (int)$found[0][0];
        }
        if ($next !== null && $next <= $range['max']) {
            $range['next'] = $next;
            $chunk['range'] = $range;
            $chunk['done'] = false;
        }
    }
    return $chunk;
}

// The verification result of one table.
function zel_verify_result($table, $count, $sum)
{
    if ($table['checksum'] === null || $table['row_text'] === null) {
        $checksum = 'not checked';
    } else {
        $checksum = zel_decimal_norm($sum) === zel_decimal_norm($table['checksum']) ? 'matches' : 'differs';
    }
    return array('name' => zel_utf8($table['name']), 'expected' => (int)$table['rows'], 'counted' => $count,
        'checksum' => $checksum);
}

// The names of one kind of object found in the database (views, triggers, checks).
function zel_objects_present($ctx, $kind)
{
    $db = zel_literal($ctx->link, $ctx->m['connection']['database']);
    $queries = array(
        'views' => array("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = $db"),
        'triggers' => array("SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $db"),
        'checks' => array("SELECT CONSTRAINT_NAME FROM information_schema.TABLE_CONSTRAINTS"
            . " WHERE CONSTRAINT_SCHEMA = $db AND CONSTRAINT_TYPE = 'CHECK'",
            "SELECT CONSTRAINT_NAME FROM information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = $db"),
    );
    $names = array();
    foreach ($queries[$kind] as $sql) {
        $result = mysqli_query($ctx->link, $sql);
        if ($result) {
            while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
                $names[$row[0]] = true;
            }
            mysqli_free_result($result);
        }
    }
    return $names;
}

// The final report: per table rows expected, counted, checksum; the objects created.
function zel_final_report($ctx, $results)
{
    $verified = true;
    foreach ($results as $r) {
        $verified = $verified && (string)$r['expected'] === (string)$r['counted'] && $r['checksum'] !== 'differs';
    }
    $objects = array();
    foreach (array('views', 'triggers', 'checks') as $kind) {
        $present = zel_objects_present($ctx, $kind);
        $made = array();
        $missing = array();
        foreach ($ctx->m[$kind] as $name) {
            if (isset($present[$name])) {
                $made[] = zel_utf8($name);
            } else {
                $missing[] = zel_utf8($name);
            }
        }
        $verified = $verified && !$missing;
        $objects[$kind] = array('made' => $made, 'missing' => $missing);
    }
    return array('tables' => $results, 'objects' => $objects, 'verified' => $verified,
        'finished' => gmdate('Y-m-d\TH:i:s\Z'));
}
