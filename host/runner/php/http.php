<?php

// ---------------------------------------------------------------------------------------------
// One HTTP request: the key, the status page, a run in the time budget

// The time budget of one HTTP request: the manifest's step_seconds (3 unless the conversion set
// it), at most a third of max_execution_time (php.ini's value; 0 or false for none).
function zel_budget($m, $maxExecutionTime)
{
    $budget = max(1, (int)$m['step_seconds']);
    $limit = (int)$maxExecutionTime;
    if ($limit > 0) {
        $budget = min($budget, max(1, (int)floor($limit / 3)));
    }
    return $budget;
}

// The status page of a key holder: changes nothing; shows the checks and the Start form, the
// progress and a Continue form, or the final report and the re-run form.
function zel_http_status($ctx)
{
    $ctx->out->into('main');
    $run = null;
    if (function_exists('mysqli_init')) {
        zel_connect($ctx);
        $run = zel_run_load($ctx, $ctx->m['conversion']);
    }
    $ctx->run = $run;
    $ctx->out->state = zel_run_state($run);
    if ($run === null) {
        try {
            $notes = zel_checks($ctx, !empty($ctx->m['drop_database']), false, $ctx->checked);
        } catch (ZelChecking $checking) {
            zel_show_summary($ctx);
            zel_show_checking($ctx, $checking, array('action' => 'status'));
            return;
        }
        zel_show_summary($ctx);
        $ctx->out->say('Every check passed: PHP, the server, the account, the database and the data parts.', 'ok');
        foreach ($notes as $note) {
            $ctx->out->say($note);
        }
        $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', zel_start_checks($ctx), 'Start'));
        return;
    }
    zel_show_summary($ctx);
    $state = zel_run_state($run);
    if ($state === 'complete') {
        zel_show_progress($ctx);
        zel_show_end($ctx, $run['detail']['report'], true);
        return;
    }
    zel_show_progress($ctx);
    if ($state === 'failed' && isset($run['detail']['failure'])) {
        zel_show_failure($ctx, $run['detail']['failure']);
        $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Retry and continue'));
        return;
    }
    if (zel_lock_taken($ctx)) {
        $ctx->out->say('A request (or a run from the command line) is running this load right now;'
            . ' Continue goes on once it is done.');
    } else {
        $ctx->out->say('The load is at step ' . $run['step'] . ' of ' . $ctx->m['steps']
            . ': press Continue to go on from there.');
    }
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue'));
}

// The statements (and chunks of verification) that one HTTP request takes at most: the
// manifest's step_statements; 0 for no limit.
function zel_step_statements($m)
{
    return isset($m['step_statements']) ? max(0, (int)$m['step_statements']) : 0;
}

// The key a request gives: the form's field in a POST, the query's in a GET (the address the
// host prints holds it after '#', which the page's script posts); null when it gives none.
function zel_given_key($method)
{
    $fields = $method === 'POST' ? $_POST : $_GET;
    return isset($fields['key']) ? $fields['key'] : null;
}

// Serves one HTTP request: the key first (without one, the key page; a wrong one, 403), then the
// status page (GET, or POST action=status) or the run (POST action=run, retry or rerun). The
// answer is JSON where the page's script asks for it (reply=json).
function zel_http($ctx)
{
    $method = isset($_SERVER['REQUEST_METHOD']) ? $_SERVER['REQUEST_METHOD'] : 'GET';
    $ctx->out->json = $method === 'POST' && isset($_POST['reply']) && $_POST['reply'] === 'json';
    $given = zel_given_key($method);
    if ($given === null && ($method === 'GET' || $method === 'HEAD')) {
        zel_show_key_page($ctx, false);
        return;
    }
    if (!is_array($ctx->m) || !isset($ctx->m['key_sha256']) || !is_string($ctx->m['key_sha256'])) {
        throw new ZelStop('This page cannot run: its file is damaged. Upload it again.');
    }
    if (!is_string($given) || !hash_equals(strtolower($ctx->m['key_sha256']), hash('sha256', $given))) {
        throw new ZelStop('This key does not open this page.', 403);
    }
    $ctx->key = $given;
    zel_check_manifest($ctx->m);
    $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $ctx->m['connection']['database']);
    $action = isset($_POST['action']) ? $_POST['action'] : '';
    $ctx->checked = isset($_POST['checked']) && is_string($_POST['checked']) ? $_POST['checked'] : null;
    $budget = zel_budget($ctx->m, zel_optional('ini_get', array('max_execution_time')));
    $ctx->deadline = microtime(true) + $budget;
    if ($method === 'GET' || $method === 'HEAD' || ($method === 'POST' && $action === 'status')) {
        zel_http_status($ctx);
        return;
    }
    if ($method !== 'POST') {
        throw new ZelStop('Open this page with GET or POST.', 405);
    }
    if ($action === 'remove') {
        zel_http_remove($ctx, !empty($_POST['confirm_remove']), !empty($_POST['drop_progress']));
        return;
    }
    if ($action !== 'run' && $action !== 'retry' && $action !== 'rerun') {
        throw new ZelStop('Unknown action: use the buttons of the page.', 400);
    }
    zel_optional('set_time_limit', array(max(30, 3 * $budget + 10)));
    zel_optional('ignore_user_abort', array(true));
    $ctx->stepStatements = zel_step_statements($ctx->m);
    $run = $action === 'rerun' ? 'rerun' : 'run';
    $result = zel_run($ctx, $run, !empty($_POST['confirm_drop']), !empty($_POST['confirm_rerun']));
    if ($result !== 'continue' && $ctx->out->next === 'step') {
        $ctx->out->next = 'none';
    }
}
