<?php

// ---------------------------------------------------------------------------------------------
// The program: the command line or one HTTP request, its stops and PHP's errors

// Shows a stop: its sentences under its status (before the page began) or in the page.
function zel_show_stop($ctx, $stop)
{
    if ($ctx->out->holding) {
        $ctx->out->drop();
    }
    $ctx->out->begin($stop->status);
    foreach ($stop->sentences as $sentence) {
        $ctx->out->say($sentence, 'error');
    }
}

// Turns PHP's warnings and notices into exceptions, so that none passes unseen.
function zel_error_handler($number, $text, $file, $line)
{
    if (!(error_reporting() & $number)) {
        return false;
    }
    throw new ErrorException($text, 0, $number, $file, $line);
}

// The program of the script at `$file` (its path): the command line or one HTTP request; the
// exit status on the command line.
function zel_main($manifest, $file)
{
    error_reporting(E_ALL);
    set_error_handler('zel_error_handler');
    $cli = PHP_SAPI === 'cli';
    if (!$cli) {
        zel_optional('ini_set', array('display_errors', '0'));
        zel_unbuffer_output();
    }
    $ctx = new ZelContext();
    $ctx->m = $manifest;
    $ctx->cli = $cli;
    $ctx->file = $file;
    $ctx->out = new ZelOut(!$cli, 'ZelCoreMySQLPHP runner');
    $ctx->script = basename(isset($_SERVER['SCRIPT_NAME']) && !$cli ? $_SERVER['SCRIPT_NAME'] : $file);
    $status = 1;
    try {
        if (!is_array($manifest) || !isset($manifest['format'])) {
            throw new ZelStop('This runner holds no manifest it can read: convert again with zelmysqlphp.');
        }
        if ((int)$manifest['format'] !== ZEL_FORMAT) {
            throw new ZelStop('The manifest of this runner has format ' . (int)$manifest['format']
                . '; this runner reads format ' . ZEL_FORMAT . ': convert again with zelmysqlphp.');
        }
        $ctx->folder = dirname($file) . '/' . basename($manifest['data_folder']);
        if ($cli) {
            $ctx->out->setTitle('ZelCoreMySQLPHP: load of the database ' . $manifest['connection']['database']);
            $status = zel_cli($ctx, array_slice(isset($GLOBALS['argv']) ? $GLOBALS['argv'] : array(), 1));
        } else {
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
