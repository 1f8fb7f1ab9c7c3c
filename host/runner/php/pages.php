<?php

// ---------------------------------------------------------------------------------------------
// Pages: status, forms, progress, the report and the failure

// Shows the report of a failed step and what to do next.
function zel_show_failure($ctx, $report)
{
    $out = $ctx->out;
    $out->into('main');
    $out->heading('Failed at step ' . $report['step'] . ' of ' . $ctx->m['steps']);
    $what = zel_step_words($report['kind']);
    $row = array($report['table'], $what, $report['name']);
    $row[] = isset($report['first_row'])
        ? 'rows ' . $report['first_row'] . ' to ' . $report['last_row'] : '';
    $out->table(array('Table', 'Statement', 'Object', 'Rows'), array($row));
    if ((int)$report['errno'] > 0) {
        $out->say('The server said: (' . $report['errno'] . ') ' . $report['error'], 'error');
    } else {
        $out->say($report['error'], 'error');
    }
    if (isset($report['advice']) && $report['advice'] !== '') {
        $out->say($report['advice'], 'error');
    }
    $out->say('Nothing of the failed ' . ($report['kind'] === ZEL_KIND_ROWS ? 'batch' : 'step')
        . ' was kept; the load stays at step ' . $ctx->run['step']
        . '. What to do: fix the cause (on the server or in the data), then '
        . ($ctx->cli ? 'run the script again' : 'press Retry and continue (or reload this page)')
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
    $out->into('main');
    $out->heading('Complete');
    // Marked on the page; on the command line, part of the report on the standard output.
    $mark = $ctx->cli ? '' : 'error';
    $out->say(zel_removal_warning($ctx), $mark);
    $db = $ctx->m['connection']['database'];
    $left = zel_left_out($ctx->m);
    if ($report['verified']) {
        $o = $report['objects'];
        $out->say("The database $db is complete and verified: " . zel_count(count($report['tables']), 'table')
            . ' with the rows expected, every checksum that could be checked matches, and the '
            . zel_count(count($o['views']['made']), 'view') . ', ' . zel_count(count($o['triggers']['made']), 'trigger')
            . ' and ' . zel_count(count($o['checks']['made']), 'check') . ' of this conversion are there'
            . ($left ? '; the conversion left out or changed ' . zel_count(count($left), 'thing') . ' (below).'
                : '.'), 'ok');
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
        $line = "$word created: " . count($o['made']) . " of the $total of this conversion";
        $line .= $o['made'] ? ' (' . implode(', ', $o['made']) . ').' : '.';
        if ($o['missing']) {
            $line .= ' Missing: ' . implode(', ', $o['missing']) . '.';
        }
        $out->say($line, $o['missing'] ? 'error' : '');
    }
    foreach (isset($report['notes']) ? (array)$report['notes'] : array() as $note) {
        $out->say($note);
    }
    if ($left) {
        $out->heading('Left out or changed by the conversion');
        $out->say('The host program said so when it converted; none of these is in the database as it was'
            . ' in the source:');
        foreach ($left as $sentence) {
            $out->say($sentence, $mark);
        }
    }
    $out->say('Checksum: the sums over the rows of CRC32 of the row text (the exact columns, and the DOUBLE'
        . ' and the DECIMAL columns apart, each value as its length, a colon and its text as the server gives'
        . ' it, NULL as N); "not checked" for tables without such columns.');
    $out->say('Finished ' . $report['finished'] . '.');
}

// The progress of the run `$run` (the run's copy; null before the first record) of the
// manifest `$m`, in percent with one decimal: the load by the bytes of the data's SQL text done,
// then the verification by the rows verified (ZEL_VERIFY_SHARE of the whole); 100 once complete.
function zel_progress_percent($m, $run)
{
    $state = zel_run_state($run);
    if ($state === 'none') {
        return 0.0;
    }
    if ($state === 'complete') {
        return 100.0;
    }
    $total = 0;
    $done = 0;
    foreach ($m['parts'] as $i => $part) {
        $bytes = (int)$part['sql_bytes'];
        $total += $bytes;
        if ($i + 1 < (int)$run['part']) {
            $done += $bytes;
        } elseif ($i + 1 === (int)$run['part']) {
            $done += min($bytes, max(0, (int)$run['offset']));
        }
    }
    $load = ((int)$run['step'] >= (int)$m['steps'] || $total <= 0) ? 1.0 : $done / $total;
    $verify = 0.0;
    if (isset($run['detail']['verify'])) {
        $v = $run['detail']['verify'];
        $rows = 0;
        $checked = 0;
        foreach ($m['tables'] as $i => $table) {
            $rows += (int)$table['rows'];
            if ($i < (int)$v['table']) {
                $checked += (int)$table['rows'];
            } elseif ($i === (int)$v['table']) {
                $checked += min((int)$table['rows'], (int)$v['count']);
            }
        }
        $tables = count($m['tables']);
        $verify = $rows > 0 ? $checked / $rows : ($tables > 0 ? min(1.0, (int)$v['table'] / $tables) : 1.0);
    }
    $percent = 100.0 * ((1.0 - ZEL_VERIFY_SHARE) * $load + ZEL_VERIFY_SHARE * $verify);
    // Down to a tenth (the last tenth of the float's error taken as a whole one): 100 only once complete.
    return min(99.9, floor($percent * 10.0 + 1e-6) / 10.0);
}

// The progress part of the page: the bar, the steps done, the verification, each table's rows.
function zel_progress_html($ctx, $percent)
{
    $shown = zel_percent_text($percent) . ' %';
    $html = "<h2>Progress</h2>\n<p><progress id=\"zel-bar\" max=\"100\" value=\"" . zel_percent_text($percent)
        . '">' . $shown . '</progress> <span id="zel-percent">' . $shown . "</span></p>\n"
        . zel_table_html(array('Table', 'State', 'Rows done'), zel_progress_rows($ctx), 'zel-tables')
        . '<p id="zel-steps">' . zel_h('Step ' . $ctx->run['step'] . ' of ' . $ctx->m['steps'] . ' done.') . "</p>\n";
    $verifying = zel_verifying_text($ctx);
    if ($verifying !== '') {
        $html .= '<p id="zel-verifying">' . zel_h($verifying) . "</p>\n";
    }
    return $html;
}

// Per table: its name, whether it is created, its rows done of its rows (once complete, the rows
// that the verification counted).
function zel_progress_rows($ctx)
{
    $rows = array();
    if (isset($ctx->run['detail']['report']['tables'])) {
        foreach ($ctx->run['detail']['report']['tables'] as $r) {
            $rows[] = array($r['name'], 'created', zel_rows_text((int)$r['counted'], (int)$r['expected']));
        }
        return $rows;
    }
    $done = isset($ctx->run['detail']['rows_done']) ? $ctx->run['detail']['rows_done'] : array();
    foreach ($ctx->m['tables'] as $i => $table) {
        $n = isset($done[$i]) ? (int)$done[$i] : -1;
        $rows[] = array($table['name'], $n < 0 ? 'not created yet' : 'created',
            zel_rows_text(max($n, 0), (int)$table['rows']));
    }
    return $rows;
}

// The sentence on the verification under way; empty when it has not begun.
function zel_verifying_text($ctx)
{
    if (!isset($ctx->run['detail']['verify'])) {
        return '';
    }
    $v = $ctx->run['detail']['verify'];
    $table = isset($ctx->m['tables'][$v['table']]) ? $ctx->m['tables'][$v['table']] : null;
    return 'Verifying: ' . $v['table'] . ' of ' . count($ctx->m['tables']) . ' tables done'
        . ($table === null ? '.' : '; table ' . $table['name'] . ': '
            . zel_rows_text((int)$v['count'], (int)$table['rows']) . ' checked.');
}

// The per-table progress: rows done of total (percent), the steps done, the bar on the page.
function zel_show_progress($ctx)
{
    $percent = zel_progress_percent($ctx->m, $ctx->run);
    if ($ctx->out->html) {
        $ctx->out->setProgress(zel_progress_html($ctx, $percent), $percent, (int)$ctx->run['step']);
        return;
    }
    $ctx->out->heading('Progress');
    $ctx->out->table(array('Table', 'State', 'Rows done'), zel_progress_rows($ctx));
    $ctx->out->say('Step ' . $ctx->run['step'] . ' of ' . $ctx->m['steps'] . ' done.');
    $verifying = zel_verifying_text($ctx);
    if ($verifying !== '') {
        $ctx->out->say($verifying);
    }
}

// A form that posts the key and an action, with extra confirmation boxes and its button; with
// `$auto` the page's script sends it by itself once the page has loaded; `$hidden`: more fields
// (name => value) that it posts.
function zel_form($ctx, $id, $action, $checks, $button, $auto = false, $hidden = array())
{
    $html = '<form id="' . zel_h($id) . '" method="post" action="' . zel_h($ctx->script) . '"'
        . ($auto ? ' data-auto="1"' : '') . ">\n"
        . '<input type="hidden" name="key" value="' . zel_h($ctx->key) . "\">\n"
        . '<input type="hidden" name="action" value="' . zel_h($action) . "\">\n";
    foreach ($hidden as $name => $value) {
        $html .= '<input type="hidden" name="' . zel_h($name) . '" value="' . zel_h($value) . "\">\n";
    }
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

// The continuation. The page's script sends the next step by itself (for a JSON answer, at
// once); without it, a person presses Continue.
function zel_show_continuation($ctx)
{
    $ctx->out->into('main');
    $ctx->out->next = 'step';
    $ctx->out->nextFields = array('action' => 'run');
    if ($ctx->out->json) {
        $ctx->out->say('The load goes on by itself while this page stays open. If it stops, open the address'
            . ' that zelmysqlphp printed again: the load continues where it stopped.');
        return;
    }
    $ctx->out->say('This request has used its time; the next one continues by itself in a moment.'
        . ' If nothing happens, press Continue. If the page stops, open the address that zelmysqlphp'
        . ' printed again: the load continues where it stopped.');
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue', true));
}

// The re-run form of a complete conversion.
function zel_show_rerun_form($ctx)
{
    $checks = array('confirm_rerun' => 'Run the load again: the tables and views of this conversion'
        . ' are dropped first and loaded anew.') + zel_start_checks($ctx);
    $ctx->out->into('main');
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
    $ctx->out->into('main');
    $ctx->out->state = 'confirm';
    zel_show_summary($ctx);
    $ctx->out->say($rerun ? 'Tick the confirmation to run the load again; nothing was done.'
        : "This conversion drops the database $db first: tick the box to confirm; nothing was done.", 'error');
    $ctx->out->markup($rerun ? '' : zel_form($ctx, 'zel-next', 'run', zel_start_checks($ctx), 'Start'));
    if ($rerun) {
        zel_show_rerun_form($ctx);
    }
}

// The page that anyone may see, before the key: it names nothing (neither this program nor the
// data) and asks for the key, which the page's script takes from the address after '#'.
// `$refused`: a key was given and is not this page's.
function zel_show_key_page($ctx, $refused)
{
    $out = $ctx->out;
    $out->neutral = true;
    $out->state = 'key';
    $out->setTitle('Key needed');
    $out->into('main');
    if ($refused) {
        $out->say('This key does not open this page.', 'error');
    } else {
        $out->say('This page opens with its key.');
    }
    $out->say('Open the whole address that was given with this page (the key follows the # in it), or enter'
        . ' the key here.');
    $out->markup('<form id="key" method="post" action="' . zel_h($ctx->script) . "\">\n"
        . '<p><label>Key <input type="password" name="key" autocomplete="off" required></label></p>' . "\n"
        . "<input type=\"hidden\" name=\"action\" value=\"status\">\n"
        . "<p><button type=\"submit\">Open</button></p>\n</form>\n");
}

// Shows that another request runs this load right now, with the form that continues once it
// is done; the page's script asks again by itself in a moment.
function zel_show_busy($ctx, $sentences)
{
    $out = $ctx->out;
    $out->into('main');
    $out->state = 'busy';
    $out->next = 'wait';
    foreach ($sentences as $sentence) {
        $out->say($sentence, 'error');
    }
    if ($ctx->key !== '') {
        $out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue'));
    }
}

// The checks of the data parts go on in the next request (ZelChecking): its sentence, and the
// continuation that posts `$fields` (the action and the confirmations of this request) with the
// place to go on from; nothing was written.
function zel_show_checking($ctx, $checking, $fields)
{
    if ($ctx->cli) {
        throw $checking;
    }
    $out = $ctx->out;
    $out->into('main');
    $out->state = 'checking';
    $out->next = 'step';
    $fields['checked'] = $checking->place;
    $out->nextFields = $fields;
    foreach ($checking->sentences as $sentence) {
        $out->say($sentence);
    }
    if (!$out->json) {
        $action = $fields['action'];
        unset($fields['action']);
        $out->markup(zel_form($ctx, 'zel-next', $action, array(), 'Continue the check', true, $fields));
    }
}
