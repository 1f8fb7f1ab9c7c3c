<?php

// ---------------------------------------------------------------------------------------------
// Verification: rows counted and the checksum (the sum of CRC32 of the row text) per table

// Verifies the tables in chunks until done, the time is up or the request has verified its share
// of chunks (the position and the sums stay in the progress row's detail); true when the final
// report is made. At its start it asks the server for the text of the manifest's number values:
// a type of number column whose text differs from the conversion's is not checked.
function zel_verify($ctx)
{
    $m = $ctx->m;
    $link = $ctx->link;
    $key = $m['conversion'];
    if (!isset($ctx->run['detail']['verify'])) {
        $ctx->run['detail']['verify'] = array('table' => 0, 'range' => null, 'count' => '0', 'sum' => '0',
            'numbers' => array(), 'unchecked' => zel_number_text_differences($link, $m), 'results' => array());
        $ctx->out->heading('Verification');
        $columns = zel_number_columns($m);
        foreach ($ctx->run['detail']['verify']['unchecked'] as $type => $why) {
            if (isset($columns[$type])) {
                $ctx->out->say(zel_number_note($type, $why, $columns[$type]));
            }
        }
    }
    $v = $ctx->run['detail']['verify'] + array('numbers' => array(), 'unchecked' => array());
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
        foreach ($chunk['numbers'] as $i => $sum) {
            $v['numbers'][$i] = zel_decimal_add(isset($v['numbers'][$i]) ? $v['numbers'][$i] : '0', $sum);
        }
        $v['range'] = $chunk['range'];
        if ($chunk['done']) {
            $v['results'][] = zel_verify_result($table, $v['count'], $v['sum'], $v['numbers'], $v['unchecked']);
            $ctx->out->say('Verified table ' . $table['name'] . ': ' . $v['count'] . ' of '
                . $table['rows'] . ' rows.');
            $v['table']++;
            $v['range'] = null;
            $v['count'] = '0';
            $v['sum'] = '0';
            $v['numbers'] = array();
        }
        $ctx->run['detail']['verify'] = $v;
        $ctx->run = zel_record_verification($ctx, $key, $ctx->run);
        zel_crash_point(); // crash-point
    }
    $ctx->run = zel_record_complete($ctx, $key, $ctx->run, zel_final_report($ctx, $v['results'], $v['unchecked']));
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

// The number sums of a table in the manifest (DOUBLE and DECIMAL columns), none for a table
// without number columns.
function zel_number_sums($table)
{
    return isset($table['number_sums']) && is_array($table['number_sums']) ? $table['number_sums'] : array();
}

// Counts and sums one chunk of a table: a range of its integer order key of a fixed width, or
// the whole table in one query when it has no such key or few rows. `$range` is the place:
// null at the start of a table, else array('next' => first key of the next chunk, 'max' => the
// largest key, 'width' => keys per chunk). The start reads the key's smallest and largest value
// once; the width gives about ZEL_VERIFY_CHUNK rows a chunk where the keys are spread evenly
// (dense keys: ZEL_VERIFY_CHUNK keys), and a chunk without rows jumps to the next key there is.
// The sums: 'sum' of the exact columns' row text, 'numbers' of each number sum's, in order.
function zel_verify_chunk($link, $table, $range)
{
    $t = zel_quote_name($table['name']);
    $r = $table['row_text'] === null ? 'NULL' : $table['row_text'];
    $sums = "COUNT(*), SUM(CRC32($r))";
    foreach (zel_number_sums($table) as $sum) {
        $sums .= ', SUM(CRC32(' . $sum['row_text'] . '))';
    }
    $what = 'to verify table ' . $table['name'];
    $k = $table['order_key'];
    $chunkOf = function ($row) {
        $numbers = array();
        for ($i = 2; $i < count($row); $i++) {
            $numbers[] = (string)$row[$i];
        }
        return array('count' => (string)$row[0], 'sum' => (string)$row[1], 'numbers' => $numbers,
            'range' => null, 'done' => true);
    };
    $whole = function () use ($link, $t, $sums, $what, $chunkOf) {
        $rows = zel_rows($link, "SELECT $sums FROM $t", $what);
        return $chunkOf($rows[0]);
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
    $rows = zel_rows($link, "SELECT $sums FROM $t WHERE $k >= $from AND $k <= $to", $what);
    $chunk = $chunkOf($rows[0]);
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

// The verification result of one table: its rows, and its checksum over the sums that are
// checked: the exact columns' and each number sum's (in `$numbers`, in order) but those of the
// types in `$unchecked` (type => why), which are listed as not checked. "differs" where a sum
// checked differs, "matches" where every one matches, "not checked" where none is checked.
function zel_verify_result($table, $count, $sum, $numbers = array(), $unchecked = array())
{
    $verdicts = array();
    if ($table['checksum'] !== null && $table['row_text'] !== null) {
        $verdicts[] = zel_decimal_norm($sum) === zel_decimal_norm($table['checksum']);
    }
    $left = array();
    foreach (zel_number_sums($table) as $i => $s) {
        if (isset($unchecked[$s['type']]) || !isset($numbers[$i])) {
            $left[] = array('type' => $s['type'], 'columns' => array_map('zel_utf8', $s['columns']));
            continue;
        }
        $verdicts[] = zel_decimal_norm($numbers[$i]) === zel_decimal_norm($s['checksum']);
    }
    if (!$verdicts) {
        $checksum = 'not checked';
    } else {
        $checksum = in_array(false, $verdicts, true) ? 'differs' : 'matches';
    }
    return array('name' => zel_utf8($table['name']), 'expected' => (int)$table['rows'], 'counted' => $count,
        'checksum' => $checksum, 'not_checked' => $left);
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

// The final report: per table rows expected, counted, checksum; the objects created; the
// sentences on the number columns left out of the checksums (`$unchecked`: type => why).
function zel_final_report($ctx, $results, $unchecked = array())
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
    $notes = array();
    $columns = zel_number_columns($ctx->m);
    foreach ($unchecked as $type => $why) {
        if (isset($columns[$type])) {
            $notes[] = zel_utf8(zel_number_note($type, $why, $columns[$type]));
        }
    }
    return array('tables' => $results, 'objects' => $objects, 'verified' => $verified, 'notes' => $notes,
        'finished' => gmdate('Y-m-d\TH:i:s\Z'));
}
