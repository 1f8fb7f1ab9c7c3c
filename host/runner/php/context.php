<?php

// ---------------------------------------------------------------------------------------------
// The run's context

// What one request (or command-line run) works with.
class ZelContext
{
    public $m;             // the manifest
    public $out;           // ZelOut
    public $cli;           // run from the command line
    public $file;          // this script's path
    public $folder;        // the data folder's path
    public $script;        // this script's file name, as the form's action
    public $key = '';      // the key of this request (HTTP)
    public $link = null;   // mysqli
    public $deadline;      // microtime(true) at which this request stops taking steps
    public $run = null;    // the progress row (array) of this conversion, null before a run
    public $retryStep = 0; // the failed step retried with output held back
    // Per key of a progress row: the row as this request last read or wrote it (stored form, null
    // for none), which the next transition of that key compares with (state_machine.php).
    public $stored = array();
    // The statements of the data, and the chunks of verification, that this request takes at
    // most (the manifest's step_statements over HTTP); 0 for no such limit.
    public $stepStatements = 0;
    public $statements = 0; // statements of the data this request ran
    public $chunks = 0;    // chunks this request verified
    // Where the check of the data parts' SHA-256 goes on (the request's "checked": the place that
    // the previous request of the checks named); null to check from the start.
    public $checked = null;
}
