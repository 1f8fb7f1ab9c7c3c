<?php

// ---------------------------------------------------------------------------------------------
// Progress store: one row per conversion in `zelmysqlphp_progress` on the target database, keyed
// by the conversion's id. A row as stored is array('state', 'step', 'part', 'offset', 'started',
// 'detail'), the detail as its JSON text; the run's own copy holds the detail decoded
// (zel_progress_decode). Only the transitions of state_machine.php write rows, each as a
// compare-and-set against the row as the request last saw it. Every statement names the table
// with its database, so that none depends on the database the connection has selected.

// The progress table of the database `$database`, qualified by the database's name.
function zel_progress_table($database)
{
    return zel_quote_name($database) . '.' . zel_quote_name(ZEL_PROGRESS_TABLE);
}

// Creates the progress table of `$database` when it is missing.
function zel_progress_create($link, $database)
{
    zel_exec($link, 'CREATE TABLE IF NOT EXISTS ' . zel_progress_table($database) . ' ('
        . ' `conversion` CHAR(32) NOT NULL PRIMARY KEY,'
        . ' `state` VARCHAR(16) NOT NULL,'
        . ' `step` BIGINT NOT NULL,'
        . ' `part` INT NOT NULL, `offset` BIGINT NOT NULL,'
        . ' `started` BIGINT NULL,'
        . ' `detail` MEDIUMTEXT NULL,'
        . ' `updated` TIMESTAMP NOT NULL DEFAULT CURRENT_TIMESTAMP ON UPDATE CURRENT_TIMESTAMP'
        . ') ENGINE=InnoDB DEFAULT CHARSET=utf8mb4', 'to create the progress table ' . ZEL_PROGRESS_TABLE);
}

// The row of `$key` as stored, or null when there is none (or no progress table, or no database
// `$database`).
function zel_progress_read($link, $database, $key)
{
    if (!zel_database_exists($link, $database)) {
        return null;
    }
    $present = zel_rows($link, 'SELECT 1 FROM information_schema.TABLES WHERE TABLE_SCHEMA = '
        . zel_literal($link, $database) . " AND TABLE_NAME = '"
        . ZEL_PROGRESS_TABLE . "'", 'the look-up of the progress table');
    if (count($present) === 0) {
        return null;
    }
    $sql = 'SELECT `state`, `step`, `part`, `offset`, `started`, `detail` FROM '
        . zel_progress_table($database) . ' WHERE `conversion` = ' . zel_literal($link, $key);
    $rows = zel_rows($link, $sql, 'to read the progress of this conversion');
    if (count($rows) === 0) {
        return null;
    }
    return array(
        'state' => $rows[0][0], 'step' => (int)$rows[0][1], 'part' => (int)$rows[0][2],
        'offset' => (int)$rows[0][3], 'started' => $rows[0][4] === null ? null : (int)$rows[0][4],
        'detail' => (string)$rows[0][5],
    );
}

// The run's copy of a stored row: its detail decoded (an empty array when it is not JSON).
function zel_progress_decode($row)
{
    $detail = json_decode($row['detail'], true);
    $row['detail'] = is_array($detail) ? $detail : array();
    return $row;
}

// The stored form of the run's row: its detail as JSON ("{}" when it cannot be encoded).
function zel_progress_encode($run)
{
    $detail = json_encode($run['detail']);
    return array(
        'state' => (string)$run['state'], 'step' => (int)$run['step'], 'part' => (int)$run['part'],
        'offset' => (int)$run['offset'], 'started' => $run['started'] === null ? null : (int)$run['started'],
        'detail' => $detail === false ? '{}' : $detail,
    );
}

// Adds the row of `$key` (stored form) to the progress table of `$database`; false when there
// is one already.
function zel_progress_insert($link, $database, $key, $row)
{
    $sql = 'INSERT INTO ' . zel_progress_table($database) . ' (`conversion`, `state`, `step`,'
        . ' `part`, `offset`, `started`, `detail`) VALUES (' . zel_literal($link, $key) . ', '
        . zel_literal($link, $row['state']) . ', ' . (int)$row['step'] . ', ' . (int)$row['part'] . ', '
        . (int)$row['offset'] . ', ' . zel_progress_number($row['started']) . ', '
        . zel_literal($link, $row['detail']) . ')';
    if (mysqli_query($link, $sql)) {
        return true;
    }
    if (mysqli_errno($link) === 1062) {
        return false;
    }
    throw zel_sql_stop($link, 'to record the start of this conversion');
}

// Changes the row of `$key` in the progress table of `$database` from `$expected` to `$row`
// (both stored forms), inside the caller's transaction if any; false when the row is not as
// expected (changed meanwhile, or gone). The connection counts the rows matched (zel_connect),
// so a row written as it is counts too.
function zel_progress_update($link, $database, $key, $expected, $row)
{
    zel_exec($link, 'UPDATE ' . zel_progress_table($database) . ' SET `state` = '
        . zel_literal($link, $row['state']) . ', `step` = ' . (int)$row['step'] . ', `part` = '
        . (int)$row['part'] . ', `offset` = ' . (int)$row['offset'] . ', `started` = '
        . zel_progress_number($row['started']) . ', `detail` = ' . zel_literal($link, $row['detail'])
        . ' WHERE ' . zel_progress_where($link, $key, $expected), 'to record the progress');
    return mysqli_affected_rows($link) === 1;
}

// Deletes the row of `$key` from the progress table of `$database` where it is as `$expected`
// (stored form); false when it is not.
function zel_progress_delete($link, $database, $key, $expected)
{
    zel_exec($link, 'DELETE FROM ' . zel_progress_table($database) . ' WHERE '
        . zel_progress_where($link, $key, $expected), 'to clear the progress of this conversion');
    return mysqli_affected_rows($link) === 1;
}

// The condition that the row of `$key` is still `$expected` (stored form): every column that a
// transition writes, the detail by its MD5.
function zel_progress_where($link, $key, $expected)
{
    return '`conversion` = ' . zel_literal($link, $key) . ' AND `state` = '
        . zel_literal($link, $expected['state']) . ' AND `step` = ' . (int)$expected['step']
        . ' AND `part` = ' . (int)$expected['part'] . ' AND `offset` = ' . (int)$expected['offset']
        . ' AND `started` <=> ' . zel_progress_number($expected['started'])
        . " AND MD5(IFNULL(`detail`, '')) = '" . md5($expected['detail']) . "'";
}

// A nullable number as SQL.
function zel_progress_number($value)
{
    return $value === null ? 'NULL' : (string)(int)$value;
}
