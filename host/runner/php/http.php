<?php

// ---------------------------------------------------------------------------------------------
// One HTTP request: the key, the status page, a run in the time budget

// The time budget of one HTTP request: step_seconds, at most a third of max_execution_time
// (php.ini's value; 0 for none).
function zel_budget($m, $maxExecutionTime)
{
    $budget = max(1, (int)$m['step_seconds']);
    $limit = (int)$maxExecutionTime;
    if ($limit > 0) {
        $budget = min($budget, max(1, (int)floor($limit / 3)));
    }
    return $budget;
}

// The page of a GET with the key: changes nothing; shows the checks and the Start form, the
// progress and a Continue form, or the final report and the re-run form.
function zel_http_status($ctx)
{
    $run = null;
    if (function_exists('mysqli_init')) {
        zel_connect($ctx);
        $run = zel_run_load($ctx, $ctx->m['conversion']);
    }
    $ctx->run = $run;
    if ($run === null) {
        $notes = zel_checks($ctx, !empty($ctx->m['drop_database']), false);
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
        zel_show_report($ctx, $run['detail']['report']);
        zel_show_rerun_form($ctx);
        return;
    }
    if ($state === 'failed' && isset($run['detail']['failure'])) {
        zel_show_failure($ctx, $run['detail']['failure']);
        zel_show_progress($ctx);
        $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Retry and continue'));
        return;
    }
    zel_show_progress($ctx);
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue'));
}

// The statements (and chunks of verification) that one HTTP request takes at most: the
// manifest's step_statements; 0 for no limit.
function zel_step_statements($m)
{
    return isset($m['step_statements']) ? max(0, (int)$m['step_statements']) : 0;
}

// Serves one HTTP request: the key first (403 without it), then the status page (GET) or the
// run (POST action=run / rerun).
function zel_http($ctx)
{
    $method = isset($_SERVER['REQUEST_METHOD']) ? $_SERVER['REQUEST_METHOD'] : 'GET';
    $given = $method === 'POST' ? (isset($_POST['key']) ? $_POST['key'] : '')
        : (isset($_GET['key']) ? $_GET['key'] : '');
    if (!is_string($given) || !hash_equals(strtolower((string)$ctx->m['key_sha256']), hash('sha256', $given))) {
        throw new ZelStop('This page needs its key: open the address that zelmysqlphp printed when it'
            . ' made this script.', 403);
    }
    $ctx->key = $given;
    $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $ctx->m['connection']['database']);
    if ($method === 'GET' || $method === 'HEAD') {
        zel_http_status($ctx);
        return;
    }
    if ($method !== 'POST') {
        throw new ZelStop('Open this page with GET or POST.', 405);
    }
    $action = isset($_POST['action']) ? $_POST['action'] : '';
    if ($action !== 'run' && $action !== 'rerun') {
        throw new ZelStop('Unknown action: use the buttons of the page.', 400);
    }
    $budget = zel_budget($ctx->m, ini_get('max_execution_time'));
    zel_optional('set_time_limit', array(max(30, 3 * $budget + 10)));
    zel_optional('ignore_user_abort', array(true));
    $ctx->deadline = microtime(true) + $budget;
    $ctx->stepStatements = zel_step_statements($ctx->m);
    zel_run($ctx, $action, !empty($_POST['confirm_drop']), !empty($_POST['confirm_rerun']));
}
