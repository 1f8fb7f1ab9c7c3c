<?php

// ---------------------------------------------------------------------------------------------
// The load: structure steps, row batches, failures

// The name of a table of the manifest by its index, or the step's own name.
function zel_step_table($m, $meta)
{
    if (isset($meta['table']) && isset($m['tables'][(int)$meta['table']])) {
        return $m['tables'][(int)$meta['table']]['name'];
    }
    return isset($meta['name']) ? $meta['name'] : '';
}

// Records a failed step (state failed, its report) and raises it. `$errno` and `$error`: the
// server's error (errno 0: `$error` is the runner's own sentence); `$advice`: what to do about it,
// where the runner knows more than the server says.
function zel_fail($ctx, $meta, $errno, $error, $before, $advice = '')
{
    $m = $ctx->m;
    $report = array(
        'step' => $meta['step'], 'kind' => $meta['kind'], 'table' => zel_utf8(zel_step_table($m, $meta)),
        'name' => zel_utf8(isset($meta['name']) ? $meta['name'] : ''),
        'errno' => (int)$errno, 'error' => zel_utf8($error),
    );
    if ($advice !== '') {
        $report['advice'] = zel_utf8($advice);
    }
    if ($meta['kind'] === ZEL_KIND_ROWS && isset($meta['done'], $meta['rows'])) {
        $report['first_row'] = (int)$meta['done'] + 1;
        $report['last_row'] = (int)$meta['done'] + (int)$meta['rows'];
    }
    try {
        $ctx->run = zel_record_failure($ctx, $m['conversion'], $before, $report);
    } catch (ZelStop $e) {
        $ctx->run = $before;
        $report['error'] .= ' (and the failure could not be recorded: ' . $e->getMessage() . ')';
    }
    throw new ZelFailure($report);
}

// Whether the object of a structure step exists already (looked up in information_schema);
// null when the runner cannot tell.
function zel_object_exists($ctx, $meta)
{
    if (!isset($meta['name']) || $meta['name'] === '') {
        return null;
    }
    $link = $ctx->link;
    $db = zel_literal($link, $ctx->m['connection']['database']);
    $name = zel_literal($link, $meta['name']);
    $table = zel_literal($link, zel_step_table($ctx->m, array('table' => isset($meta['table']) ? $meta['table'] : -1)));
    switch ($meta['kind']) {
        case ZEL_KIND_VIEW:
            $sql = "SELECT 1 FROM information_schema.VIEWS WHERE TABLE_SCHEMA = $db AND TABLE_NAME = $name";
            break;
        case ZEL_KIND_TRIGGER:
            $sql = "SELECT 1 FROM information_schema.TRIGGERS WHERE TRIGGER_SCHEMA = $db AND TRIGGER_NAME = $name";
            break;
        case ZEL_KIND_INDEX:
            $sql = "SELECT 1 FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = $db AND TABLE_NAME = $table"
                . " AND INDEX_NAME = $name";
            break;
        case ZEL_KIND_KEY:
        case ZEL_KIND_CHECK:
            $type = $meta['kind'] === ZEL_KIND_KEY ? 'FOREIGN KEY' : 'CHECK';
            $sql = "SELECT 1 FROM information_schema.TABLE_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = $db"
                . " AND TABLE_NAME = $table AND CONSTRAINT_NAME = $name AND CONSTRAINT_TYPE = '$type'";
            break;
        default:
            return null;
    }
    $result = mysqli_query($link, $sql);
    if (!$result) {
        return null;
    }
    $found = mysqli_num_rows($result) > 0;
    mysqli_free_result($result);
    return $found;
}

// Server errors that say the object of a redone step is there already.
function zel_is_duplicate_error($errno)
{
    return in_array((int)$errno, array(1050, 1061, 1022, 1826, 1359, 3822, 4031), true);
}

// Where a table of the name `$name` stands: 'absent', 'empty' (a base table without rows, and
// `$since` given, created no earlier than `$since`, the server's UNIX_TIMESTAMP()) or 'other'
// (anything else: rows in it, older, a view, or the server cannot tell).
function zel_table_standing($ctx, $name, $since)
{
    $link = $ctx->link;
    $result = mysqli_query($link, 'SELECT 1 FROM ' . zel_quote_name($name) . ' LIMIT 1');
    if (!$result) {
        return mysqli_errno($link) === 1146 ? 'absent' : 'other';
    }
    $rows = mysqli_num_rows($result);
    mysqli_free_result($result);
    if ($rows > 0) {
        return 'other';
    }
    $info = zel_rows($link, 'SELECT TABLE_TYPE, UNIX_TIMESTAMP(CREATE_TIME) FROM information_schema.TABLES'
        . ' WHERE TABLE_SCHEMA = ' . zel_literal($link, $ctx->m['connection']['database'])
        . ' AND TABLE_NAME = ' . zel_literal($link, $name), 'the look-up of the table ' . $name);
    if (count($info) !== 1 || $info[0][0] !== 'BASE TABLE') {
        return 'other';
    }
    // The creation time has whole seconds; a table made in the second of the record is taken.
    if ($since !== null && $info[0][1] !== null && (int)$info[0][1] < (int)$since) {
        return 'other';
    }
    return 'empty';
}

// The server's clock, UNIX_TIMESTAMP(), as the runner records it before a CREATE TABLE.
function zel_server_time($link)
{
    $rows = zel_rows($link, 'SELECT UNIX_TIMESTAMP()', 'the look-up of the time');
    return (int)$rows[0][0];
}

// Refuses the CREATE TABLE of `$meta` where a table of its name stands that this conversion did
// not make: the runner never drops or changes such a table.
function zel_refuse_foreign_table($ctx, $meta, $before)
{
    unset($before['detail']['creating']);
    zel_fail($ctx, $meta, 0, 'The table ' . $meta['name'] . ' exists in the database '
        . $ctx->m['connection']['database'] . ' and was not made by this conversion; the runner leaves it as'
        . ' it is.', $before, 'Drop or rename that table (or convert again with another --database), then'
        . ($ctx->cli ? ' run the script again.' : ' press Retry and continue.'));
}

// One structure step (DDL, which commits on its own): recorded as begun, run, recorded as
// done. The record of a CREATE TABLE holds the server's time before it (detail 'creating'),
// and it runs only where no table of its name stands. A redo (after an interruption between
// the two records) drops and makes again a table that this conversion made (empty, and made
// since that record), refuses one that it did not make, and runs anything else only when its
// object is absent.
function zel_structure_step($ctx, $statement, $redo)
{
    $meta = $statement['meta'];
    $key = $ctx->m['conversion'];
    $before = $ctx->run;
    $table = $meta['kind'] === ZEL_KIND_TABLE && isset($meta['name']) && $meta['name'] !== '';
    if (!$redo) {
        if ($table && zel_table_standing($ctx, $meta['name'], null) !== 'absent') {
            zel_refuse_foreign_table($ctx, $meta, $before);
        }
        $begun = $ctx->run;
        if ($table) {
            $begun['detail']['creating'] = array('step' => (int)$meta['step'], 'since' => zel_server_time($ctx->link));
        }
        $ctx->run = zel_record_structure_begun($ctx, $key, $begun, $meta['step']);
        zel_crash_point(); // crash-point
    }
    $run = true;
    if ($redo && $table) {
        $creating = isset($ctx->run['detail']['creating']) ? $ctx->run['detail']['creating'] : null;
        $since = is_array($creating) && isset($creating['step'], $creating['since'])
            && (int)$creating['step'] === (int)$meta['step'] ? (int)$creating['since'] : null;
        $standing = zel_table_standing($ctx, $meta['name'], $since);
        if ($standing === 'other') {
            zel_refuse_foreign_table($ctx, $meta, $before);
        }
        if ($standing === 'empty') {
            $what = 'to drop the half-made table ' . $meta['name'];
            zel_exec($ctx->link, 'DROP TABLE ' . zel_quote_name($meta['name']), $what);
        }
    } elseif ($redo && $meta['kind'] !== ZEL_KIND_COUNTER && zel_object_exists($ctx, $meta) === true) {
        $run = false;
    }
    if ($run && !@mysqli_query($ctx->link, $statement['sql'])) {
        $errno = mysqli_errno($ctx->link);
        if (!($redo && !$table && zel_is_duplicate_error($errno))) {
            $advice = zel_failure_advice($errno, strlen($statement['sql']), zel_step_table($ctx->m, $meta), 0);
            zel_fail($ctx, $meta, $errno, mysqli_error($ctx->link), $before, $advice);
        }
    }
    $ctx->statements++;
    zel_crash_point(); // crash-point
    $done = $ctx->run;
    unset($done['detail']['creating']);
    $done['step'] = $meta['step'];
    $done['part'] = $statement['part'];
    $done['offset'] = $statement['offset'];
    $table = isset($meta['table']) ? (int)$meta['table'] : -1;
    if ($meta['kind'] === ZEL_KIND_TABLE && isset($done['detail']['rows_done'][$table])) {
        $done['detail']['rows_done'][$table] = 0;
    }
    $ctx->run = zel_record_structure_done($ctx, $key, $done);
    zel_crash_point(); // crash-point
    $ctx->out->say(zel_structure_words($meta, zel_step_table($ctx->m, $meta)));
}

// The progress line of a structure step done.
function zel_structure_words($meta, $table)
{
    $name = isset($meta['name']) ? $meta['name'] : '';
    switch ($meta['kind']) {
        case ZEL_KIND_TABLE:
            return "Created table $name.";
        case ZEL_KIND_INDEX:
            return "Added index $name to table $table.";
        case ZEL_KIND_KEY:
            return "Added foreign key $name to table $table.";
        case ZEL_KIND_VIEW:
            return "Created view $name.";
        case ZEL_KIND_TRIGGER:
            return "Created trigger $name.";
        case ZEL_KIND_CHECK:
            return "Added check $name to table $table.";
        case ZEL_KIND_COUNTER:
            return "Set the counter of table $table.";
    }
    return 'Ran statement ' . $meta['step'] . ($name !== '' ? " ($name)" : '') . '.';
}

// A batch of consecutive INSERT steps in one transaction, with the progress row updated in it
// before COMMIT: up to ZEL_BATCH_BYTES of SQL or ZEL_BATCH_SECONDS, and no further than the
// request's share of statements.
function zel_rows_batch($ctx, $data)
{
    $link = $ctx->link;
    $before = $ctx->run;
    $run = $ctx->run;
    $started = microtime(true);
    $bytes = 0;
    $touched = array();
    zel_exec($link, 'START TRANSACTION', 'to start a transaction');
    do {
        $statement = $data->next();
        $meta = $statement['meta'];
        if (!@mysqli_query($link, $statement['sql'])) {
            $errno = mysqli_errno($link);
            $error = mysqli_error($link);
            @mysqli_query($link, 'ROLLBACK');
            $rows = isset($meta['rows']) ? (int)$meta['rows'] : 0;
            $advice = zel_failure_advice($errno, strlen($statement['sql']), zel_step_table($ctx->m, $meta), $rows);
            zel_fail($ctx, $meta, $errno, $error, $before, $advice);
        }
        $ctx->statements++;
        zel_crash_point(); // crash-point
        $bytes += strlen($statement['sql']);
        $run['step'] = $meta['step'];
        $run['part'] = $statement['part'];
        $run['offset'] = $statement['offset'];
        $table = isset($meta['table']) ? (int)$meta['table'] : -1;
        if (isset($run['detail']['rows_done'][$table]) && isset($meta['done'], $meta['rows'])) {
            $run['detail']['rows_done'][$table] = (int)$meta['done'] + (int)$meta['rows'];
            $touched[$table] = true;
        }
        unset($statement);
        $next = $data->peekMeta();
        $now = microtime(true);
    } while (
        $next !== null && $next['kind'] === ZEL_KIND_ROWS && $next['step'] === $run['step'] + 1
        && $bytes < ZEL_BATCH_BYTES && $now - $started < ZEL_BATCH_SECONDS && $now < $ctx->deadline
        && !zel_statements_spent($ctx)
    );
    try {
        $ctx->run = zel_record_rows($ctx, $ctx->m['conversion'], $run);
    } catch (ZelStop $e) {
        mysqli_query($link, 'ROLLBACK');
        throw $e;
    }
    zel_exec($link, 'COMMIT', 'to commit the rows');
    zel_crash_point(); // crash-point
    foreach (array_keys($touched) as $table) {
        $ctx->out->say($ctx->m['tables'][$table]['name'] . ': '
            . zel_rows_text($ctx->run['detail']['rows_done'][$table], (int)$ctx->m['tables'][$table]['rows']) . '.');
    }
}

// Takes steps from the recorded place until the data ends, the time is up or the request has run
// its share of statements; true when every step is done.
function zel_load($ctx)
{
    $m = $ctx->m;
    if ($ctx->run['step'] >= $m['steps']) {
        return true;
    }
    $data = new ZelData($m, $ctx->folder);
    $data->open($ctx->run['part'], $ctx->run['offset']);
    if ($ctx->run['started'] !== null) {
        $statement = $data->next();
        if ($statement === null || $statement['meta']['step'] !== $ctx->run['started']) {
            throw new ZelStop('The data does not match the recorded progress of this conversion (step '
                . $ctx->run['started'] . ' was begun): upload the data folder made with this script.');
        }
        zel_structure_step($ctx, $statement, true);
        zel_release_retry($ctx);
    }
    $took = false;
    while ($ctx->run['step'] < $m['steps']) {
        if (($took && microtime(true) >= $ctx->deadline) || zel_statements_spent($ctx)) {
            return false;
        }
        $took = true;
        zel_crash_point(); // crash-point
        $meta = $data->peekMeta();
        if ($meta === null || $meta['step'] !== $ctx->run['step'] + 1) {
            throw new ZelStop('The data does not match this script: step ' . ($ctx->run['step'] + 1)
                . ' of ' . $m['steps'] . ' was expected' . ($meta === null ? ' after the last part.' : ', the'
                . ' data holds step ' . $meta['step'] . '.') . ' Upload the data folder made with this script.');
        }
        if ($meta['kind'] === ZEL_KIND_SESSION) {
            $statement = $data->next();
            $ctx->run['step'] = $meta['step'];
            $ctx->run['part'] = $statement['part'];
            $ctx->run['offset'] = $statement['offset'];
        } elseif ($meta['kind'] === ZEL_KIND_ROWS) {
            zel_rows_batch($ctx, $data);
        } else {
            zel_structure_step($ctx, $data->next(), false);
        }
        zel_release_retry($ctx);
    }
    $data->close();
    return true;
}

// Whether this request has run its share of statements: the manifest's step_statements over
// HTTP (ZelContext::$stepStatements), no share on the command line. The load stops taking steps
// then, and a batch of INSERTs ends.
function zel_statements_spent($ctx)
{
    return $ctx->stepStatements > 0 && $ctx->statements >= $ctx->stepStatements;
}

// Sends the held output once the retried step has passed (the failure is then cleared).
function zel_release_retry($ctx)
{
    if ($ctx->retryStep > 0 && $ctx->run['step'] >= $ctx->retryStep) {
        $ctx->retryStep = 0;
        unset($ctx->run['detail']['failure']);
        $ctx->out->release();
        $ctx->out->say('The step that had failed went through this time.', 'ok');
    }
}
