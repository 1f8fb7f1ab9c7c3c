<?php

// ---------------------------------------------------------------------------------------------
// The state machine of a run: its states, the one table of the transitions between them, and one
// function per transition, the only writers of the progress store.
//
// The state of a run, as its progress row tells it (zel_run_state):
//   none       no row: the conversion was never started here, or its record was cleared
//   loading    `state` 'running', no structure step begun, verification not begun
//   structure  `state` 'running' and `started` = a structure step recorded as begun (its DDL may
//              have run) and not yet as done: the next request redoes it
//   verifying  `state` 'running' and the detail holds the place and sums of the verification
//   failed     `state` 'failed': a step failed and nothing of it was kept; the detail holds its
//              report. The next run retries that step: the retried step's own transition
//              (begin_structure, commit_rows or fail) leaves this state.
//   complete   `state` 'complete': loaded and verified; the detail holds the final report
//
// Every transition writes one row of the store as a compare-and-set: it changes the row only
// where the row is still as this request last read or wrote it (state, step, place, begun step
// and the digest of the detail), so a request that comes late, or runs beside another on a node
// that the lock does not cover, cannot undo newer progress: it stops instead (zel_moved_on). The
// transitions take the key of the row they move (the conversion's id: one stream of steps per
// conversion), and the request keeps what it last read or wrote per key ($ctx->stored).

// The transitions: state => array(transition => state it leads to). Any other is refused.
const ZEL_TRANSITIONS = array(
    'none' => array(
        'start' => 'loading',                // the first record of a run, at step 0
    ),
    'loading' => array(
        'begin_structure' => 'structure',    // a structure step is about to run
        'commit_rows' => 'loading',          // a batch of INSERTs, in their transaction
        'fail' => 'failed',                  // a batch failed (rolled back)
        'verify_chunk' => 'verifying',       // the first chunk of the verification
        'complete' => 'complete',            // the final report (when there is nothing to verify)
    ),
    'structure' => array(
        'finish_structure' => 'loading',     // the structure step done (run or redone)
        'fail' => 'failed',                  // its statement failed
    ),
    'failed' => array(
        'begin_structure' => 'structure',    // the retry of a failed structure step
        'commit_rows' => 'loading',          // the retry of a failed batch went through
        'fail' => 'failed',                  // the retry failed again
    ),
    'verifying' => array(
        'verify_chunk' => 'verifying',       // the next chunk of the verification
        'complete' => 'complete',            // the final report
    ),
    'complete' => array(
        'clear' => 'none',                   // a re-run: the record goes before the load anew
        'forget' => 'none',                  // the key holder removes the record at the end
    ),
);

// The state of a run from its row (the run's copy, the detail decoded; null for none). A stored
// state that this runner does not know is returned as it is: no transition leaves it.
function zel_run_state($run)
{
    if ($run === null) {
        return 'none';
    }
    if ($run['state'] !== 'running') {
        return (string)$run['state'];
    }
    if ($run['started'] !== null) {
        return 'structure';
    }
    return isset($run['detail']['verify']) ? 'verifying' : 'loading';
}

// The state that the transition `$name` leads to from `$from`; a LogicException when the table
// has no such transition.
function zel_transition_target($from, $name)
{
    $table = ZEL_TRANSITIONS;
    if (!isset($table[$from][$name])) {
        throw new LogicException("The run may not go from the state $from by the transition $name.");
    }
    return $table[$from][$name];
}

// Reads the row of `$key` (null when there is none) and remembers it as the state this request's
// transitions of that key start from.
function zel_run_load($ctx, $key)
{
    $row = zel_progress_read($ctx->link, $ctx->m['connection']['database'], $key);
    $ctx->stored[$key] = $row;
    return $row === null ? null : zel_progress_decode($row);
}

// Moves the run of `$key` by the transition `$name` to `$run` (the run's copy; null for none),
// from the row as this request last read or wrote it: the table must allow the transition from
// that row's state and `$run` must be in the state it leads to (else a LogicException). A stop
// when the row changed meanwhile; nothing is written then.
function zel_transition($ctx, $key, $name, $run)
{
    $stored = isset($ctx->stored[$key]) ? $ctx->stored[$key] : null;
    $from = zel_run_state($stored === null ? null : zel_progress_decode($stored));
    $to = zel_transition_target($from, $name);
    if (zel_run_state($run) !== $to) {
        throw new LogicException("The transition $name leads to the state $to, not to "
            . zel_run_state($run) . '.');
    }
    $row = $run === null ? null : zel_progress_encode($run);
    $db = $ctx->m['connection']['database'];
    if ($stored === null) {
        $written = zel_progress_insert($ctx->link, $db, $key, $row);
    } elseif ($row === null) {
        $written = zel_progress_delete($ctx->link, $db, $key, $stored);
    } else {
        $written = zel_progress_update($ctx->link, $db, $key, $stored, $row);
    }
    if (!$written) {
        throw zel_moved_on($ctx);
    }
    $ctx->stored[$key] = $row;
}

// The stop of a request whose transition found the row changed by another one.
function zel_moved_on($ctx)
{
    return new ZelStop('Another request (or a run from the command line) moved this load on'
        . ' meanwhile, so this request stopped without recording its own work: '
        . ($ctx->cli ? 'run the script again' : 'reload this page') . ' to go on from where the load is now.', 409);
}

// The transitions, one function each: each returns the run's copy as it wrote it, in the state
// the transition leads to; the caller keeps it as $ctx->run.

// none -> loading: the first record of a run, at step 0 at the start of part 1 with none of the
// `$tables` tables created yet.
function zel_record_start($ctx, $key, $tables)
{
    $run = array('state' => 'running', 'step' => 0, 'part' => 1, 'offset' => 0, 'started' => null,
        'detail' => array('rows_done' => array_fill(0, $tables, -1)));
    zel_transition($ctx, $key, 'start', $run);
    return $run;
}

// complete -> none: clears the record of a complete run for a re-run.
function zel_record_clear($ctx, $key)
{
    zel_transition($ctx, $key, 'clear', null);
    return null;
}

// loading or failed -> structure: the structure step `$step` is about to run from `$run`.
function zel_record_structure_begun($ctx, $key, $run, $step)
{
    $run['state'] = 'running';
    $run['started'] = $step;
    zel_transition($ctx, $key, 'begin_structure', $run);
    return $run;
}

// structure -> loading: the begun structure step is done; `$run` is at the place after it.
function zel_record_structure_done($ctx, $key, $run)
{
    $run['state'] = 'running';
    $run['started'] = null;
    zel_transition($ctx, $key, 'finish_structure', $run);
    return $run;
}

// loading or failed -> loading: a batch of INSERTs, inside its transaction before the COMMIT;
// `$run` is at the place after the batch.
function zel_record_rows($ctx, $key, $run)
{
    $run['state'] = 'running';
    zel_transition($ctx, $key, 'commit_rows', $run);
    return $run;
}

// loading, structure or failed -> failed: a step failed; `$run` is the run as it was before the
// step, and `$report` the failure's report.
function zel_record_failure($ctx, $key, $run, $report)
{
    $run['state'] = 'failed';
    $run['started'] = null;
    $run['detail']['failure'] = $report;
    zel_transition($ctx, $key, 'fail', $run);
    return $run;
}

// loading or verifying -> verifying: a chunk of the verification; `$run['detail']['verify']`
// holds its place and sums.
function zel_record_verification($ctx, $key, $run)
{
    $run['state'] = 'running';
    zel_transition($ctx, $key, 'verify_chunk', $run);
    return $run;
}

// loading or verifying -> complete: the final report replaces the detail.
function zel_record_complete($ctx, $key, $run, $report)
{
    $run['state'] = 'complete';
    $run['detail'] = array('report' => $report);
    zel_transition($ctx, $key, 'complete', $run);
    return $run;
}

// complete -> none: the key holder removes the record of a complete run at the end, with the
// progress table itself where no other conversion has a row in it. True when the table went.
function zel_record_forget($ctx, $key)
{
    zel_transition($ctx, $key, 'forget', null);
    $table = zel_progress_table($ctx->m['connection']['database']);
    $others = zel_rows($ctx->link, "SELECT COUNT(*) FROM $table", 'to count the rows of the progress table');
    if ((int)$others[0][0] > 0) {
        return false;
    }
    zel_exec($ctx->link, "DROP TABLE IF EXISTS $table", 'to drop the progress table ' . ZEL_PROGRESS_TABLE);
    return true;
}
