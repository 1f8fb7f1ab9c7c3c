<?php

// ---------------------------------------------------------------------------------------------
// The command line

// The command line's help, for the script named `$me`.
function zel_help($me)
{
    return "Usage: php $me [--drop-database] [--rerun]\n"
        . "       php $me --sql | mariadb -u USER -p DATABASE\n\n"
        . "Loads this conversion's data folder into the MySQL database of the manifest, to the end, with\n"
        . "the checks before the first write, resume after any interruption and verification.\n"
        . "Exit status 0 only when the load is complete and verified.\n\n"
        . "  --drop-database  confirm the drop of the database (when the conversion asks it)\n"
        . "  --rerun          load a complete conversion again (its tables are dropped first)\n"
        . "  --sql            print the data's SQL text, for the mariadb client; no server needed\n"
        . "  --help           this text\n";
}

// Runs from the command line; returns the exit status.
function zel_cli($ctx, $args)
{
    $flags = array('--drop-database' => false, '--rerun' => false, '--sql' => false, '--help' => false);
    foreach ($args as $arg) {
        if (!array_key_exists($arg, $flags)) {
            fwrite(STDERR, 'Unknown argument ' . zel_visible($arg) . "; see --help.\n");
            return 2;
        }
        $flags[$arg] = true;
    }
    if ($flags['--help']) {
        echo zel_help(basename($ctx->file));
        return 0;
    }
    if ($flags['--sql']) {
        if ($flags['--drop-database'] || $flags['--rerun']) {
            fwrite(STDERR, "--sql takes no other argument.\n");
            return 2;
        }
        zel_print_sql($ctx->m, $ctx->folder);
        return 0;
    }
    if ($flags['--drop-database'] && empty($ctx->m['drop_database'])) {
        fwrite(STDERR, "This conversion was made without --drop-database: the runner never drops the database then.\n");
        return 2;
    }
    $ctx->deadline = INF;
    $action = $flags['--rerun'] ? 'rerun' : 'run';
    do {
        $result = zel_run($ctx, $action, $flags['--drop-database'], $flags['--rerun']);
        $action = 'run';
    } while ($result === 'continue');
    return $result === 'complete' ? 0 : 1;
}
