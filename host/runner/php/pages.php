<?php

// ---------------------------------------------------------------------------------------------
// Pages: status, forms, progress, the report and the failure

// Shows the report of a failed step and what to do next.
function zel_show_failure($ctx, $report)
{
    $out = $ctx->out;
    $out->heading('Failed at step ' . $report['step'] . ' of ' . $ctx->m['steps']);
    $what = zel_step_words($report['kind']);
    $row = array($report['table'], $what, $report['name']);
    $row[] = isset($report['first_row'])
        ? 'rows ' . $report['first_row'] . ' to ' . $report['last_row'] : '';
    $out->table(array('Table', 'Statement', 'Object', 'Rows'), array($row));
    $out->say('The server said: (' . $report['errno'] . ') ' . $report['error'], 'error');
    $out->say('Nothing of the failed ' . ($report['kind'] === ZEL_KIND_ROWS ? 'batch' : 'step')
        . ' was kept; the load stays at step ' . $ctx->run['step']
        . '. What to do: fix the cause (on the server or in the data), then '
        . ($ctx->cli ? 'run the script again' : 'reload this page')
        . ' to resume: the run retries this step and goes on from there.');
}

// What a kind of statement does, in words.
function zel_step_words($kind)
{
    $words = array(ZEL_KIND_TABLE => 'create table', ZEL_KIND_ROWS => 'insert rows',
        ZEL_KIND_INDEX => 'add index', ZEL_KIND_KEY => 'add foreign key', ZEL_KIND_VIEW => 'create view',
        ZEL_KIND_TRIGGER => 'create trigger', ZEL_KIND_CHECK => 'add check', ZEL_KIND_COUNTER => 'set counter',
        ZEL_KIND_SQL => 'statement', ZEL_KIND_SESSION => 'session setting', 'verify' => 'verification');
    return isset($words[$kind]) ? $words[$kind] : $kind;
}

// Shows the final report: "Complete", the table of counts and checksums, the objects.
function zel_show_report($ctx, $report)
{
    $out = $ctx->out;
    $out->heading('Complete');
    $db = $ctx->m['connection']['database'];
    if ($report['verified']) {
        $out->say("The database $db is complete and verified: every table has the rows expected, "
            . 'every checksum that could be checked matches, and every view, trigger and check is there.', 'ok');
    } else {
        $out->say("The database $db is loaded, but the verification found differences (below): compare"
            . ' them with the source, or run the load again.', 'error');
    }
    $rows = array();
    foreach ($report['tables'] as $r) {
        $rows[] = array($r['name'], (string)$r['expected'], (string)$r['counted'], $r['checksum']);
    }
    $out->table(array('Table', 'Rows expected', 'Rows on the server', 'Checksum'), $rows);
    $words = array('views' => 'Views', 'triggers' => 'Triggers', 'checks' => 'Checks');
    foreach ($words as $kind => $word) {
        $o = $report['objects'][$kind];
        $total = count($o['made']) + count($o['missing']);
        $line = "$word created: " . count($o['made']) . " of $total";
        $line .= $o['made'] ? ' (' . implode(', ', $o['made']) . ').' : '.';
        if ($o['missing']) {
            $line .= ' Missing: ' . implode(', ', $o['missing']) . '.';
        }
        $out->say($line, $o['missing'] ? 'error' : '');
    }
    $out->say('Checksum: the sum over the rows of CRC32 of the row text (the exact columns, each as'
        . ' its length, a colon and its text, NULL as N); "not checked" for tables without exact columns.');
    $out->say('Finished ' . $report['finished'] . '.');
}

// The per-table progress: rows done of total (percent).
function zel_show_progress($ctx)
{
    $rows = array();
    $done = isset($ctx->run['detail']['rows_done']) ? $ctx->run['detail']['rows_done'] : array();
    foreach ($ctx->m['tables'] as $i => $table) {
        $n = isset($done[$i]) ? (int)$done[$i] : -1;
        $rows[] = array($table['name'], $n < 0 ? 'not created yet' : 'created',
            zel_rows_text(max($n, 0), (int)$table['rows']));
    }
    $ctx->out->heading('Progress');
    $ctx->out->table(array('Table', 'State', 'Rows done'), $rows);
    $ctx->out->say('Step ' . $ctx->run['step'] . ' of ' . $ctx->m['steps'] . ' done.');
    if (isset($ctx->run['detail']['verify'])) {
        $v = $ctx->run['detail']['verify'];
        $table = isset($ctx->m['tables'][$v['table']]) ? $ctx->m['tables'][$v['table']] : null;
        $ctx->out->say('Verifying: ' . $v['table'] . ' of ' . count($ctx->m['tables']) . ' tables done'
            . ($table === null ? '.' : '; table ' . $table['name'] . ': '
                . zel_rows_text((int)$v['count'], (int)$table['rows']) . ' checked.'));
    }
}

// A form that posts the key and an action, with extra confirmation boxes and its button.
function zel_form($ctx, $id, $action, $checks, $button)
{
    $html = '<form id="' . zel_h($id) . '" method="post" action="' . zel_h($ctx->script) . "\">\n"
        . '<input type="hidden" name="key" value="' . zel_h($ctx->key) . "\">\n"
        . '<input type="hidden" name="action" value="' . zel_h($action) . "\">\n";
    foreach ($checks as $name => $label) {
        $html .= '<p><label><input type="checkbox" name="' . zel_h($name) . '" value="1"> '
            . zel_h($label) . "</label></p>\n";
    }
    return $html . '<p><button type="submit">' . zel_h($button) . "</button></p>\n</form>\n";
}

// The confirmation boxes a start needs (the drop of the database, when the conversion asks it).
function zel_start_checks($ctx)
{
    if (empty($ctx->m['drop_database'])) {
        return array();
    }
    return array('confirm_drop' => 'Drop the database ' . $ctx->m['connection']['database']
        . ' first: every table and row in it is lost.');
}

// The continuation: a form that submits itself once the page has loaded, with a button for
// browsers without script.
function zel_show_continuation($ctx)
{
    $ctx->out->say('This request has used its time; the next one continues by itself in a moment.'
        . ' If nothing happens, press Continue.');
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue')
        . "<script>window.addEventListener('load', function () {"
        . " document.getElementById('zel-next').submit(); });</script>\n");
}

// The re-run form of a complete conversion.
function zel_show_rerun_form($ctx)
{
    $checks = array('confirm_rerun' => 'Run the load again: the tables and views of this conversion'
        . ' are dropped first and loaded anew.') + zel_start_checks($ctx);
    $ctx->out->markup(zel_form($ctx, 'zel-rerun', 'rerun', $checks, 'Run again'));
}

// What the conversion holds, in one sentence.
function zel_show_summary($ctx)
{
    $m = $ctx->m;
    $rows = 0;
    foreach ($m['tables'] as $t) {
        $rows += (int)$t['rows'];
    }
    $c = $m['connection'];
    $ctx->out->say('Conversion ' . $m['conversion'] . ' by ' . $m['tool'] . ', made ' . $m['created'] . ': '
        . zel_count(count($m['tables']), 'table') . ' with ' . zel_count($rows, 'row') . ', '
        . zel_count(count($m['views']), 'view') . ', ' . zel_count($m['steps'], 'step') . ' in '
        . zel_count(count($m['parts']), 'data part') . ', into the database ' . $c['database']
        . ' on ' . $c['host'] . ':' . $c['port'] . ' as ' . $c['user'] . '.');
}

// Asks for the confirmation a start or a re-run needs.
function zel_ask_confirmation($ctx, $rerun)
{
    $db = $ctx->m['connection']['database'];
    if ($ctx->cli) {
        throw new ZelStop($rerun
            ? 'This conversion is complete. To load it again (dropping its tables first), run with --rerun'
                . (empty($ctx->m['drop_database']) ? '.' : ' --drop-database.')
            : "This conversion drops the database $db first: run with --drop-database to confirm.", 2);
    }
    zel_show_summary($ctx);
    $ctx->out->say($rerun ? 'Tick the confirmation to run the load again; nothing was done.'
        : "This conversion drops the database $db first: tick the box to confirm; nothing was done.", 'error');
    $ctx->out->markup($rerun ? '' : zel_form($ctx, 'zel-next', 'run', zel_start_checks($ctx), 'Start'));
    if ($rerun) {
        zel_show_rerun_form($ctx);
    }
}
