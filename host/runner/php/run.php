<?php

// ---------------------------------------------------------------------------------------------
// A run: one request over HTTP, or the whole load on the command line

// Drops what a complete conversion made (or the database, when it is dropped) for a re-run.
function zel_drop_made($ctx)
{
    $m = $ctx->m;
    foreach (array_reverse($m['views']) as $view) {
        zel_exec($ctx->link, 'DROP VIEW IF EXISTS ' . zel_quote_name($view), "to drop the view $view");
    }
    foreach (array_reverse($m['tables']) as $table) {
        $what = 'to drop the table ' . $table['name'];
        zel_exec($ctx->link, 'DROP TABLE IF EXISTS ' . zel_quote_name($table['name']), $what);
    }
    $ctx->out->say('Dropped the tables and views of this conversion for the re-run.');
}

// Makes the database ready for the first record of a run: dropped first when confirmed, created
// when missing, selected, with the progress table.
function zel_prepare_database($ctx, $drop)
{
    $name = $ctx->m['connection']['database'];
    $db = zel_quote_name($name);
    if ($drop) {
        zel_exec($ctx->link, "DROP DATABASE IF EXISTS $db", 'to drop the database');
        $ctx->out->say('Dropped the database ' . $name . '.');
    }
    if (!zel_database_exists($ctx->link, $name)) {
        zel_exec($ctx->link, "CREATE DATABASE $db", 'to create the database');
        $ctx->out->say('Created the database ' . $name . '.');
    }
    zel_select_database($ctx);
    zel_progress_create($ctx->link, $name);
}

// Runs the load as far as this request goes: the first write after the checks, a retry of a
// failed step with its output held back, steps until the time is up, then verification.
// Returns 'complete', 'verified-not', 'continue' or 'stopped'.
function zel_run($ctx, $action, $confirmDrop, $confirmRerun)
{
    $m = $ctx->m;
    if (!function_exists('mysqli_init')) {
        zel_checks($ctx, false, false);
    }
    zel_connect($ctx);
    zel_lock($ctx);
    // Another request may have created the database while this one waited for the lock.
    zel_select_if_exists($ctx);
    $key = $m['conversion'];
    $ctx->run = zel_run_load($ctx, $key);
    $state = zel_run_state($ctx->run);
    $drop = !empty($m['drop_database']);
    if ($state === 'complete') {
        if ($action !== 'rerun') {
            $ctx->out->into('main');
            $ctx->out->state = 'complete';
            if ($ctx->out->html) {
                zel_show_progress($ctx);
            }
            zel_show_summary($ctx);
            $ctx->out->say('This conversion is complete already; nothing was done. '
                . ($ctx->cli ? 'Run with --rerun to load it again.' : 'Use "Run again" below to load it again.'));
            zel_show_end($ctx, $ctx->run['detail']['report'], true);
            return $ctx->run['detail']['report']['verified'] ? 'complete' : 'verified-not';
        }
        if (!$confirmRerun || ($drop && !$confirmDrop)) {
            zel_ask_confirmation($ctx, true);
            return 'stopped';
        }
        try {
            zel_checks($ctx, $drop, true, $ctx->checked);
        } catch (ZelChecking $checking) {
            zel_show_checking($ctx, $checking, array('action' => 'rerun', 'confirm_rerun' => '1')
                + ($confirmDrop ? array('confirm_drop' => '1') : array()));
            return 'continue';
        }
        zel_show_summary($ctx);
        $ctx->run = zel_record_clear($ctx, $key);
        if (!$drop) {
            zel_drop_made($ctx);
        }
        zel_prepare_database($ctx, $drop);
        $ctx->run = zel_record_start($ctx, $key, count($m['tables']));
    } elseif ($state === 'none') {
        if ($action === 'rerun') {
            throw new ZelStop('This conversion has not been run yet: start it (without --rerun).', 400);
        }
        if ($drop && !$confirmDrop) {
            zel_ask_confirmation($ctx, false);
            return 'stopped';
        }
        try {
            $notes = zel_checks($ctx, $drop, false, $ctx->checked);
        } catch (ZelChecking $checking) {
            zel_show_checking($ctx, $checking, array('action' => 'run')
                + ($confirmDrop ? array('confirm_drop' => '1') : array()));
            return 'continue';
        }
        zel_show_summary($ctx);
        foreach ($notes as $note) {
            $ctx->out->say($note);
        }
        zel_prepare_database($ctx, $drop);
        $ctx->run = zel_record_start($ctx, $key, count($m['tables']));
    } else {
        if ($state === 'failed' && isset($ctx->run['detail']['failure'])) {
            $ctx->retryStep = (int)$ctx->run['detail']['failure']['step'];
            $ctx->out->hold();
        }
        // The page's own requests go on with a page that shows it already.
        if (!$ctx->out->json) {
            zel_show_summary($ctx);
        }
    }
    return zel_take_steps($ctx);
}

// Takes the steps and the verification this request has time for, and ends the page with the
// report or the continuation.
function zel_take_steps($ctx)
{
    $ctx->out->into('log');
    try {
        $loaded = zel_load($ctx);
    } catch (ZelFailure $f) {
        if ($ctx->out->holding) {
            $ctx->out->drop();
        }
        $ctx->out->setStatus(500);
        $ctx->out->state = 'failed';
        zel_show_failure($ctx, $f->report);
        zel_show_progress($ctx);
        if (!$ctx->cli) {
            $ctx->out->markup(zel_form($ctx, 'zel-retry', 'retry', array(), 'Retry and continue'));
        }
        return 'stopped';
    }
    $ctx->out->release();
    if ($loaded && zel_verify($ctx)) {
        $report = $ctx->run['detail']['report'];
        $ctx->out->state = 'complete';
        if ($ctx->out->html) {
            zel_show_progress($ctx);
        }
        zel_show_end($ctx, $report, false);
        return $report['verified'] ? 'complete' : 'verified-not';
    }
    $ctx->out->state = zel_run_state($ctx->run);
    zel_show_progress($ctx);
    if (!$ctx->cli) {
        zel_disconnect($ctx);
        zel_show_continuation($ctx);
    }
    return 'continue';
}

// Deletes the data folder and this script after a complete, verified run, and says so.
function zel_delete_after($ctx)
{
    zel_say_removal($ctx, zel_remove_files($ctx), 'Deleted this script and its data folder '
        . $ctx->m['data_folder'] . ', as asked.');
}
