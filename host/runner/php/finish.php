<?php

// ---------------------------------------------------------------------------------------------
// The end of a complete load: what the conversion left out, and the key holder's last step, the
// removal of this script (which holds the password), its data folder (which holds every row)
// and the progress record

// The host's sentences on what the conversion left out or changed, with their reasons (the
// manifest's warnings; none for a manifest without them).
function zel_left_out($m)
{
    $left = array();
    if (isset($m['warnings']) && is_array($m['warnings'])) {
        foreach ($m['warnings'] as $warning) {
            if (is_string($warning)) {
                $left[] = zel_utf8($warning);
            }
        }
    }
    return $left;
}

// The files of this load on the web server, in the order of their removal: the data parts, the
// data folder's guards, the data folder, this script. Each is array(path, name as shown, whether
// it is the folder).
function zel_load_files($ctx)
{
    $files = array();
    $names = array();
    foreach ($ctx->m['parts'] as $part) {
        $names[] = $part['file'];
    }
    $names[] = '.htaccess';
    $names[] = 'index.html';
    foreach ($names as $name) {
        $files[] = array($ctx->folder . '/' . $name, $ctx->m['data_folder'] . '/' . $name, false);
    }
    $files[] = array($ctx->folder, $ctx->m['data_folder'], true);
    $files[] = array($ctx->file, basename($ctx->file), false);
    return $files;
}

// Deletes the data folder and this script as far as PHP may; returns the names of what is left
// (none when everything went).
function zel_remove_files($ctx)
{
    $left = array();
    foreach (zel_load_files($ctx) as $file) {
        list($path, $name, $folder) = $file;
        if ($folder) {
            if (is_dir($path) && !@rmdir($path)) {
                $left[] = $name;
            }
        } elseif (file_exists($path) && !@unlink($path)) {
            $left[] = $name;
        }
    }
    return $left;
}

// The text of the runner `$text` with the password of its manifest replaced by "", or null where
// the text holds no manifest of the known form (or its password is "" already).
function zel_text_without_password($text)
{
    $start = "<<<'ZELMANIFEST'\n";
    $begin = strpos($text, $start);
    $end = $begin === false ? false : strpos($text, "\nZELMANIFEST\n", $begin);
    if ($end === false) {
        return null;
    }
    $begin += strlen($start);
    $line = substr($text, $begin, $end - $begin);
    $m = json_decode($line, true);
    if (!is_array($m) || !isset($m['connection']['password']) || $m['connection']['password'] === '') {
        return null;
    }
    // The password is the string after the connection's "password" key; the result must read as
    // the same manifest with "" there, else nothing changes.
    $at = strpos($line, '"connection":{');
    $new = $at === false ? null
        : preg_replace('/"password":"(?:[^"\\\\]|\\\\.)*"/', '"password":""', substr($line, $at), 1);
    if (!is_string($new)) {
        return null;
    }
    $new = substr($line, 0, $at) . $new;
    $expected = $m;
    $expected['connection']['password'] = '';
    if (json_decode($new, true) !== $expected) {
        return null;
    }
    return substr($text, 0, $begin) . $new . substr($text, $end);
}

// Removes the password from the manifest of the runner file `$file`: the new text is written to a
// file of its own in the same folder and renamed over it, so that the runner is whole at every
// moment. True when the file holds no password any more.
function zel_forget_password($file)
{
    $text = @file_get_contents($file);
    if (!is_string($text)) {
        return false;
    }
    $new = zel_text_without_password($text);
    if ($new === null) {
        return false;
    }
    $temp = dirname($file) . '/.' . basename($file) . '.' . bin2hex(random_bytes(6)) . '.tmp';
    if (@file_put_contents($temp, $new) !== strlen($new)) {
        @unlink($temp);
        return false;
    }
    $mode = @fileperms($file);
    if ($mode !== false) {
        @chmod($temp, $mode & 0777);
    }
    if (!@rename($temp, $file)) {
        @unlink($temp);
        return false;
    }
    return true;
}

// The first sentence of the end of a load: what this script and its data folder hold, and that
// they must go.
function zel_removal_warning($ctx)
{
    $c = $ctx->m['connection'];
    $holds = $c['password'] !== '' ? 'holds the MySQL password of ' . $c['user'] . ' in the clear'
        : 'holds the address and the account of the database';
    return 'This script (' . basename($ctx->file) . ") $holds, and its data folder " . $ctx->m['data_folder']
        . ' holds every row of the load: now that the load is complete, remove them from the web server'
        . ($ctx->cli ? ' (delete ' . zel_load_file_names($ctx) . ').' : ' with the last step below.');
}

// The names of the files and folders to delete by hand, in words.
function zel_load_file_names($ctx)
{
    return basename($ctx->file) . ' and the folder ' . $ctx->m['data_folder'] . ' with everything in it';
}

// The key holder's last step on the page of a complete load: the removal of this script and its
// data folder, and of the progress record if asked.
function zel_show_removal_form($ctx)
{
    if ($ctx->cli) {
        return;
    }
    $out = $ctx->out;
    $out->into('main');
    $out->heading('Last step: remove this script and its data');
    $checks = array(
        'confirm_remove' => 'Delete ' . basename($ctx->file) . ' (it holds the password) and its data folder '
            . $ctx->m['data_folder'] . ' (every row of the load) from the web server: this page is gone afterwards.',
        'drop_progress' => 'Also remove the record of this load from the database: the table ' . ZEL_PROGRESS_TABLE
            . ' (only the row of this conversion where the table holds others).',
    );
    $out->markup(zel_form($ctx, 'zel-remove', 'remove', $checks, 'Remove'));
}

// Serves the key holder's removal (POST action=remove): with the confirmation ticked and the load
// complete, drops the progress record where asked and deletes the data folder and this script,
// and says what is left to delete by hand.
function zel_http_remove($ctx, $confirmed, $dropProgress)
{
    $out = $ctx->out;
    $out->into('main');
    $out->next = 'none';
    if (!$confirmed) {
        $out->setStatus(400);
        $out->say('Tick the box to confirm the removal; nothing was done.', 'error');
        zel_show_removal_form($ctx);
        return;
    }
    zel_connect($ctx);
    zel_lock($ctx);
    $key = $ctx->m['conversion'];
    $ctx->run = zel_run_load($ctx, $key);
    if (zel_run_state($ctx->run) !== 'complete') {
        throw new ZelStop('This load is not complete: the removal is its last step, after Complete.', 409);
    }
    $out->state = 'removed';
    $out->heading('Removed');
    if ($dropProgress) {
        $dropped = zel_record_forget($ctx, $key);
        $out->say($dropped ? 'Dropped the table ' . ZEL_PROGRESS_TABLE . ' of the database '
            . $ctx->m['connection']['database'] . '.'
            : 'Deleted the row of this conversion from the table ' . ZEL_PROGRESS_TABLE
                . '; the table stays for the rows of other conversions.', 'ok');
    }
    zel_disconnect($ctx);
    zel_say_removal($ctx, zel_remove_files($ctx), 'Deleted this script and its data folder '
        . $ctx->m['data_folder'] . ': nothing of this load is left on the web server.');
}

// Says what the removal did: everything deleted (`$done`), or the names left to delete by hand;
// where this script stays, its password goes from it where PHP may write its folder.
function zel_say_removal($ctx, $left, $done)
{
    if (!$left) {
        $ctx->out->say($done, 'ok');
        return;
    }
    $forgot = in_array(basename($ctx->file), $left, true) && zel_forget_password($ctx->file);
    $ctx->out->say('PHP may not delete ' . implode(', ', $left) . ': delete '
        . (count($left) === 1 ? 'it' : 'them') . ' by hand (with your FTP program or the file manager of'
        . ' your hosting control panel).'
        . ($forgot ? ' The password is no longer in ' . basename($ctx->file) . '.' : ''), 'error');
}

// The end of a complete load: the report, then the deletion that the conversion asked for
// (delete_after, also where the request that completed the load stopped before it), else the
// re-run form (`$rerun`) and the key holder's last step.
function zel_show_end($ctx, $report, $rerun)
{
    zel_show_report($ctx, $report);
    if ($report['verified'] && !empty($ctx->m['delete_after'])) {
        zel_delete_after($ctx);
        return;
    }
    if ($rerun) {
        zel_show_rerun_form($ctx);
    }
    zel_show_removal_form($ctx);
}
