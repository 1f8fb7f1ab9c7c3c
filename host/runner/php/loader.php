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

// Records a failed step (state failed, its report) and raises it.
function zel_fail($ctx, $meta, $errno, $error, $before)
{
    $m = $ctx->m;
    $report = array(
        'step' => $meta['step'], 'kind' => $meta['kind'], 'table' => zel_utf8(zel_step_table($m, $meta)),
        'name' => zel_utf8(isset($meta['name']) ? $meta['name'] : ''),
        'errno' => (int)$errno, 'error' => zel_utf8($error),
    );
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

// One structure step (DDL, which commits on its own): recorded as begun, run, recorded as
// done. A redo (after an interruption between the two records) drops a half-made table first
// and runs anything else only when its object is absent.
function zel_structure_step($ctx, $statement, $redo)
{
    $meta = $statement['meta'];
    $key = $ctx->m['conversion'];
    $before = $ctx->run;
    if (!$redo) {
        $ctx->run = zel_record_structure_begun($ctx, $key, $ctx->run, $meta['step']);
        zel_crash_point(); // crash-point
    }
    $run = true;
    if ($redo && $meta['kind'] === ZEL_KIND_TABLE && isset($meta['name'])) {
        $what = 'to drop the half-made table ' . $meta['name'];
        zel_exec($ctx->link, 'DROP TABLE IF EXISTS ' . zel_quote_name($meta['name']), $what);
    } elseif ($redo && $meta['kind'] !== ZEL_KIND_COUNTER && zel_object_exists($ctx, $meta) === true) {
        $run = false;
    }
    if ($run && !mysqli_query($ctx->link, $statement['sql'])) {
        $errno = mysqli_errno($ctx->link);
        if (!($redo && zel_is_duplicate_error($errno))) {
            zel_fail($ctx, $meta, $errno, mysqli_error($ctx->link), $before);
        }
    }
    $ctx->statements++;
    zel_crash_point(); // crash-point
    $done = $ctx->run;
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
        if (!mysqli_query($link, $statement['sql'])) {
            $errno = mysqli_errno($link);
            $error = mysqli_error($link);
            mysqli_query($link, 'ROLLBACK');
            zel_fail($ctx, $meta, $errno, $error, $before);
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
