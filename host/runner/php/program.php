<?php

// ---------------------------------------------------------------------------------------------
// The program: the command line or one HTTP request, its stops and PHP's errors

// Shows a stop: its sentences under its status. A refused key shows the key page (which names
// nothing); a load busy with another request, the busy page that goes on by itself.
function zel_show_stop($ctx, $stop)
{
    if ($ctx->out->holding) {
        $ctx->out->drop();
    }
    $ctx->out->setStatus($stop->status);
    if ($ctx->out->html && $stop->status === 403) {
        zel_show_key_page($ctx, true);
        return;
    }
    if ($ctx->out->html && $stop->status === 409) {
        zel_show_busy($ctx, $stop->sentences);
        return;
    }
    $ctx->out->into('main');
    $ctx->out->state = 'stopped';
    $ctx->out->next = 'none';
    foreach ($stop->sentences as $sentence) {
        $ctx->out->say($sentence, 'error');
    }
}

// Turns PHP's warnings and notices into exceptions, so that none passes unseen; those silenced
// with @ (error_reporting() leaves them out) are left to PHP.
function zel_error_handler($number, $text, $file, $line)
{
    if (!(error_reporting() & $number)) {
        return false;
    }
    throw new ErrorException($text, 0, $number, $file, $line);
}

// A stop when the runner's manifest is not one this runner reads.
function zel_check_manifest($manifest)
{
    if (!is_array($manifest) || !isset($manifest['format'])) {
        throw new ZelStop('This runner holds no manifest it can read: convert again with zelmysqlphp.');
    }
    if ((int)$manifest['format'] !== ZEL_FORMAT) {
        throw new ZelStop('The manifest of this runner has format ' . (int)$manifest['format']
            . '; this runner reads format ' . ZEL_FORMAT . ': convert again with zelmysqlphp.');
    }
}

// Readies an HTTP request's output: PHP shows no errors in the page; the runner's own output
// buffer takes whatever reaches the output besides its answer (which zel_send drops); an
// answer goes out even when PHP ends the request with a fatal error (zel_http_shutdown). The
// buffers of PHP and the web server stay as they are.
function zel_http_start($ctx)
{
    zel_optional('ini_set', array('display_errors', '0'));
    if (ob_start()) {
        $ctx->out->level = ob_get_level();
    }
    zel_optional('register_shutdown_function', array('zel_http_shutdown', $ctx));
}

// At the end of an HTTP request that sent no answer (PHP stopped it: a fatal error, the time
// limit, the memory): the page of what was done, with the reason and the way on.
function zel_http_shutdown($ctx)
{
    if ($ctx->out->sent) {
        return;
    }
    $error = function_exists('error_get_last') ? error_get_last() : null;
    $said = is_array($error) && isset($error['message']) ? (string)$error['message'] : '';
    // PHP's message without the file and line it may name.
    $said = $said === '' ? '' : preg_replace('/ in \S+(?: on line \d+)?$/', '', (string)strtok($said, "\n"));
    $ctx->out->drop();
    $ctx->out->setStatus(500);
    $ctx->out->into('main');
    $ctx->out->state = 'stopped';
    $ctx->out->next = 'retry';
    $ctx->out->say('This request stopped before its end' . ($said !== '' ? ': ' . $said : '') . '.', 'error');
    if ($ctx->key === '') {
        $ctx->out->end();
        return;
    }
    $ctx->out->say('Nothing of an unfinished step was kept. Press Continue, or open the address that'
        . ' zelmysqlphp printed again, to go on where the load stopped.');
    $ctx->out->markup(zel_form($ctx, 'zel-next', 'run', array(), 'Continue'));
    $ctx->out->end();
}

// The program of the script at `$file` (its path): the command line or one HTTP request; the
// exit status on the command line. Hosts may disable error_reporting, set_error_handler,
// ini_set and the like: the runner calls them only where they exist.
function zel_main($manifest, $file)
{
    $cli = PHP_SAPI === 'cli';
    if (function_exists('error_reporting') && function_exists('set_error_handler')) {
        error_reporting(E_ALL);
        set_error_handler('zel_error_handler');
    }
    $ctx = new ZelContext();
    $ctx->m = $manifest;
    $ctx->cli = $cli;
    $ctx->file = $file;
    $ctx->out = new ZelOut(!$cli, $cli ? 'ZelCoreMySQLPHP runner' : 'Key needed');
    $ctx->script = basename(isset($_SERVER['SCRIPT_NAME']) && !$cli ? $_SERVER['SCRIPT_NAME'] : $file);
    if (!$cli) {
        zel_http_start($ctx);
    }
    $status = 1;
    try {
        if ($cli) {
            zel_check_manifest($manifest);
            $ctx->folder = dirname($file) . '/' . basename($manifest['data_folder']);
            $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $manifest['connection']['database']);
            $status = zel_cli($ctx, array_slice(isset($GLOBALS['argv']) ? $GLOBALS['argv'] : array(), 1));
        } else {
            if (is_array($manifest) && isset($manifest['data_folder'])) {
                $ctx->folder = dirname($file) . '/' . basename($manifest['data_folder']);
            }
            zel_http($ctx);
        }
    } catch (ZelStop $stop) {
        zel_show_stop($ctx, $stop);
        $status = $stop->status === 2 ? 2 : 1;
    } catch (Exception $e) {
        zel_show_stop($ctx, new ZelStop('The runner stopped: ' . $e->getMessage()));
    } catch (Error $e) {
        zel_show_stop($ctx, new ZelStop('The runner stopped: ' . $e->getMessage()));
    }
    $ctx->out->end();
    return $status;
}
