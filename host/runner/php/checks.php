<?php

// ---------------------------------------------------------------------------------------------
// Checks before the first write

// Sentences on PHP itself: version, extensions, memory for the largest statement.
function zel_check_php($m)
{
    $fails = array();
    if (version_compare(PHP_VERSION, '7.0.0', '<')) {
        $fails[] = 'This runner needs PHP 7.0 or later, the web server runs PHP ' . PHP_VERSION
            . ': choose a newer PHP version in the hosting settings.';
    }
    if (!function_exists('mysqli_init')) {
        $fails[] = "PHP's mysqli extension is missing: enable it (extension=mysqli in php.ini, or"
            . ' in the hosting settings).';
    }
    $gzip = false;
    foreach ($m['parts'] as $part) {
        $gzip = $gzip || !empty($part['gzip']);
    }
    if ($gzip && !function_exists('inflate_init')) {
        $fails[] = "The data parts are compressed and PHP's zlib extension is missing: enable it,"
            . ' or convert again with --no-compress.';
    }
    $need = 3 * (int)$m['largest_statement'] + ZEL_MEMORY_BASE;
    // ini_get may be disabled too: its false reads as no limit.
    $limit = zel_ini_bytes(zel_optional('ini_get', array('memory_limit')));
    if ($limit !== -1 && $limit < $need) {
        zel_optional('ini_set', array('memory_limit', (string)$need));
        $limit = zel_ini_bytes(zel_optional('ini_get', array('memory_limit')));
    }
    if ($limit !== -1 && $limit < $need) {
        $fails[] = "PHP's memory_limit is " . zel_mib($limit) . '; this load needs at least '
            . zel_mib($need) . ' (three times its largest statement of ' . $m['largest_statement']
            . ' bytes, plus ' . zel_mib(ZEL_MEMORY_BASE) . '): raise memory_limit, or convert again'
            . ' with a smaller --batch-bytes.';
    }
    return $fails;
}

// A check before the first write that needs more than this request's time: the hashing of the
// data parts, which the next request resumes at `$place` (see zel_check_part_hashes). Nothing
// has been written.
class ZelChecking extends ZelStop
{
    public $place;

    public function __construct($place, $done, $total)
    {
        parent::__construct('Checking the data parts against their SHA-256: ' . zel_mib($done) . ' of '
            . zel_mib($total) . ' so far. Nothing was written yet; the next request goes on with the check.', 200);
        $this->place = $place;
    }
}

// Sentences on the data folder: every part there, of its size, of this conversion, and with
// `$hashes` every byte of it as written (zel_check_part_hashes, all at once).
function zel_check_parts($m, $folder, $hashes = true)
{
    $fails = array();
    $count = count($m['parts']);
    $good = array();
    foreach ($m['parts'] as $i => $part) {
        $path = $folder . '/' . $part['file'];
        $where = $m['data_folder'] . '/' . $part['file'];
        if (!is_file($path) || !is_readable($path)) {
            $fails[] = "The data part $where is missing or not readable by the web server: upload"
                . ' the whole folder ' . $m['data_folder'] . ' beside this script.';
            continue;
        }
        $size = filesize($path);
        if ($size !== (int)$part['bytes']) {
            $fails[] = "The data part $where has $size bytes instead of " . $part['bytes']
                . ': upload it again, in binary mode.';
            continue;
        }
        $reader = new ZelData($m, $folder);
        try {
            $reader->open($i + 1, 0, false);
            $first = (string)$reader->firstLine();
        } catch (ZelStop $e) {
            $fails[] = $e->getMessage();
            continue;
        }
        $reader->close();
        $expected = strtr(ZEL_PART_HEAD_LINE, array('{format}' => ZEL_FORMAT,
            '{conversion}' => $m['conversion'], '{part}' => $i + 1, '{parts}' => $count));
        if (rtrim($first, "\r\n") !== $expected) {
            $fails[] = "The data part $where belongs to another conversion (or is not part "
                . ($i + 1) . " of $count): upload the data folder made with this script.";
            continue;
        }
        $good[] = $i + 1;
    }
    if ($hashes) {
        $hashed = zel_check_part_hashes($m, $folder, $good, null, INF);
        $fails = array_merge($fails, $hashed['fails']);
    }
    return $fails;
}

// Checks the parts numbered in `$parts` (from 1), in order, chunk by chunk against the
// manifest's chunk_sha256, from `$place` ("part.chunk", the next chunk to hash; null: from the
// start) until done or `$deadline` (microtime) has come, after at least one chunk. Returns the
// sentences on the chunks that differ (one per part), the place to go on from (null when every
// chunk is checked) and the bytes checked before the place, of all.
function zel_check_part_hashes($m, $folder, $parts, $place, $deadline)
{
    $size = isset($m['chunk_bytes']) && (int)$m['chunk_bytes'] > 0 ? (int)$m['chunk_bytes'] : 1048576;
    $from = array(0, 0);
    if (is_string($place) && preg_match('/^([0-9]{1,9})\.([0-9]{1,12})$/', $place, $p)) {
        $from = array((int)$p[1], (int)$p[2]);
    }
    $fails = array();
    $total = 0;
    $done = 0;
    foreach ($parts as $n) {
        $total += (int)$m['parts'][$n - 1]['bytes'];
    }
    $took = false;
    foreach ($parts as $n) {
        $part = $m['parts'][$n - 1];
        $bytes = (int)$part['bytes'];
        if ($n < $from[0]) {
            $done += $bytes;
            continue;
        }
        $where = $m['data_folder'] . '/' . $part['file'];
        $hashes = isset($part['chunk_sha256']) && is_array($part['chunk_sha256']) ? $part['chunk_sha256'] : null;
        $chunks = (int)ceil($bytes / $size);
        if ($hashes === null || count($hashes) !== $chunks) {
            $fails[] = "The manifest of this runner lists no SHA-256 of every chunk of the data part $where:"
                . ' convert again with zelmysqlphp.';
            $done += $bytes;
            continue;
        }
        $chunk = $n === $from[0] ? min($from[1], $chunks) : 0;
        $done += $chunk * $size;
        $file = @fopen($folder . '/' . $part['file'], 'rb');
        if ($file === false || fseek($file, $chunk * $size) !== 0) {
            $fails[] = "The data part $where is missing or not readable by the web server: upload"
                . ' the whole folder ' . $m['data_folder'] . ' beside this script.';
            $done += $bytes - $chunk * $size;
            continue;
        }
        for (; $chunk < $chunks; $chunk++) {
            if ($took && microtime(true) >= $deadline) {
                fclose($file);
                return array('fails' => $fails, 'place' => "$n.$chunk", 'done' => $done, 'total' => $total);
            }
            $took = true;
            $read = '';
            while (strlen($read) < $size) {
                $piece = fread($file, $size - strlen($read));
                if ($piece === false || $piece === '') {
                    break;
                }
                $read .= $piece;
            }
            $done += strlen($read);
            if (hash('sha256', $read) !== strtolower((string)$hashes[$chunk])) {
                $first = $chunk * $size;
                $fails[] = "The data part $where is not the one written for this conversion (its SHA-256"
                    . " differs) in its bytes $first to " . ($first + max(strlen($read), 1) - 1)
                    . ': upload it again, in binary mode.';
                $done += $bytes - ($chunk * $size + strlen($read));
                break;
            }
        }
        fclose($file);
    }
    return array('fails' => $fails, 'place' => null, 'done' => $done, 'total' => $total);
}

// The types of number ("DOUBLE", "DECIMAL") whose text the server gives otherwise than the
// conversion computed it, each with a sentence that names the first value that differs; the
// server is asked for the text of the manifest's number_texts (as a DOUBLE column of a derived
// table and as CAST(value AS DECIMAL(p,s))). Nothing is written.
function zel_number_text_differences($link, $m)
{
    $asked = array('DOUBLE' => array(), 'DECIMAL' => array());
    $probes = isset($m['number_texts']) && is_array($m['number_texts']) ? $m['number_texts'] : array();
    $number = '/^-?[0-9]+(\.[0-9]+)?(e[-+]?[0-9]{1,3})?$/';
    foreach ($probes as $probe) {
        $value = (string)$probe['value'];
        if (!preg_match($number, $value)) {
            continue;
        }
        if ($probe['type'] === 'DOUBLE') {
            $asked['DOUBLE'][] = array($value, (string)$probe['text'], $value);
        } elseif (preg_match('/^DECIMAL\([0-9]{1,2},[0-9]{1,2}\)$/', $probe['type'])) {
            $cast = 'CAST(' . $value . ' AS ' . $probe['type'] . ')';
            $asked['DECIMAL'][] = array($value, (string)$probe['text'], $cast);
        }
    }
    $differ = array();
    foreach ($asked as $type => $values) {
        if (!$values) {
            $differ[$type] = "this runner holds no $type values to ask the server for their text";
            continue;
        }
        if ($type === 'DOUBLE') {
            // A derived table of a UNION is materialized: its column is DOUBLE, as the tables'.
            $rows = array();
            foreach ($values as $i => $v) {
                $rows[] = "SELECT $i AS i, " . $v[2] . ' AS x';
            }
            $sql = 'SELECT CONCAT(x) FROM (' . implode(' UNION ALL ', $rows) . ') AS zel_numbers ORDER BY i';
        } else {
            $columns = array();
            foreach ($values as $v) {
                $columns[] = 'CONCAT(' . $v[2] . ')';
            }
            $sql = 'SELECT ' . implode(', ', $columns);
        }
        $result = mysqli_query($link, $sql);
        if (!$result) {
            $differ[$type] = 'the server did not give the text of such values: (' . mysqli_errno($link) . ') '
                . mysqli_error($link);
            continue;
        }
        $texts = array();
        while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
            $texts = $type === 'DOUBLE' ? array_merge($texts, $row) : $row;
        }
        mysqli_free_result($result);
        foreach ($values as $i => $v) {
            $text = isset($texts[$i]) ? (string)$texts[$i] : '';
            if ($text !== $v[1]) {
                $differ[$type] = "the server writes the $type value " . $v[0] . " as $text, this conversion"
                    . ' expects ' . $v[1];
                break;
            }
        }
    }
    return $differ;
}

// The number columns of the tables, by type: "DOUBLE" => array("t (a, b)", ...).
function zel_number_columns($m)
{
    $columns = array();
    foreach ($m['tables'] as $table) {
        $sums = isset($table['number_sums']) && is_array($table['number_sums']) ? $table['number_sums'] : array();
        foreach ($sums as $sum) {
            $columns[$sum['type']][] = $table['name'] . ' (' . implode(', ', $sum['columns']) . ')';
        }
    }
    return $columns;
}

// The sentence that the number columns of a type are left out of the checksums, and why.
function zel_number_note($type, $why, $columns)
{
    return "The checksums leave out the $type columns, which are not checked: $why. They are the"
        . " $type columns of " . implode(', ', $columns) . '.';
}

// Notes on the number columns whose checksum this server does not allow (zel_number_text_differences).
function zel_check_numbers($ctx, &$notes)
{
    $columns = zel_number_columns($ctx->m);
    foreach (zel_number_text_differences($ctx->link, $ctx->m) as $type => $why) {
        if (isset($columns[$type])) {
            $notes[] = zel_number_note($type, $why, $columns[$type]);
        }
    }
}

// The account's privileges on the target database, as upper-case words; 'roles' tells that
// some come from roles the runner cannot see through.
function zel_account_privileges($ctx)
{
    $link = $ctx->link;
    $db = $ctx->m['connection']['database'];
    $user = zel_rows($link, 'SELECT CURRENT_USER()', 'the look-up of the account');
    $at = strrpos($user[0][0], '@');
    $grantee = "'" . substr($user[0][0], 0, $at) . "'@'" . substr($user[0][0], $at + 1) . "'";
    $privileges = array();
    $queries = array(
        'SELECT PRIVILEGE_TYPE FROM information_schema.USER_PRIVILEGES WHERE GRANTEE = '
            . zel_literal($link, $grantee),
        'SELECT PRIVILEGE_TYPE FROM information_schema.SCHEMA_PRIVILEGES WHERE GRANTEE = '
            . zel_literal($link, $grantee) . ' AND ' . zel_literal($link, $db) . ' LIKE TABLE_SCHEMA',
    );
    foreach ($queries as $sql) {
        $result = mysqli_query($link, $sql);
        if ($result) {
            while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
                $privileges[strtoupper($row[0])] = true;
            }
            mysqli_free_result($result);
        }
    }
    $roles = false;
    $result = mysqli_query($link, 'SHOW GRANTS');
    if ($result) {
        while (($row = mysqli_fetch_row($result)) !== null && $row !== false) {
            $roles = zel_read_grant($row[0], $db, $privileges) || $roles;
        }
        mysqli_free_result($result);
    }
    return array('grantee' => $grantee, 'privileges' => $privileges, 'roles' => $roles);
}

// Adds the privileges of one SHOW GRANTS line that apply to the database; true for a line that
// grants a role.
function zel_read_grant($line, $db, &$privileges)
{
    if (!preg_match('/^GRANT (.+?) ON (\S+) TO /', $line, $m)) {
        return (bool)preg_match('/^GRANT [^ ]+ TO /', $line);
    }
    $target = $m[2];
    if ($target !== '*.*') {
        if (!preg_match('/^`((?:[^`]|``)*)`\.\*$/', $target, $t)) {
            return false;
        }
        if (!preg_match(zel_grant_regex(str_replace('``', '`', $t[1])), $db)) {
            return false;
        }
    }
    $all = array('SELECT', 'INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'INDEX',
        'REFERENCES', 'CREATE VIEW', 'SHOW VIEW', 'TRIGGER', 'EVENT', 'CREATE ROUTINE');
    foreach (explode(',', $m[1]) as $word) {
        $word = strtoupper(trim(preg_replace('/\(.*\)/', '', $word)));
        if ($word === 'ALL' || $word === 'ALL PRIVILEGES') {
            foreach ($all as $p) {
                $privileges[$p] = true;
            }
        } else {
            $privileges[$word] = true;
        }
    }
    return false;
}

// The regular expression of a grant's database pattern: % and _ are wildcards, a backslash
// takes the next character as it is.
function zel_grant_regex($pattern)
{
    $regex = '';
    for ($i = 0; $i < strlen($pattern); $i++) {
        $c = $pattern[$i];
        if ($c === '\\' && $i + 1 < strlen($pattern)) {
            $regex .= preg_quote($pattern[++$i], '/');
        } elseif ($c === '%') {
            $regex .= '.*';
        } elseif ($c === '_') {
            $regex .= '.';
        } else {
            $regex .= preg_quote($c, '/');
        }
    }
    return '/^' . $regex . '$/s';
}

// Sentences on the server: version, max_allowed_packet, privileges (with the binary-log rule
// for triggers), the database; notes on what the run will do.
function zel_check_server($ctx, $needDrop, &$notes)
{
    $m = $ctx->m;
    $link = $ctx->link;
    $fails = array();
    $version = zel_rows($link, 'SELECT VERSION(), @@max_allowed_packet', 'the look-up of the version');
    $text = $version[0][0];
    $mariadb = stripos($text, 'mariadb') !== false;
    if (!preg_match('/^(?:5\.5\.5-)?([0-9]+\.[0-9]+\.[0-9]+)/', $text, $v)) {
        $v = array('', '0.0.0');
    }
    $least = $mariadb ? $m['min_server']['mariadb'] : $m['min_server']['mysql'];
    $planned = array();
    foreach (array('mysql' => 'MySQL', 'mariadb' => 'MariaDB') as $vendor => $label) {
        if ($m['min_server'][$vendor] !== null) {
            $planned[] = $label . ' ' . $m['min_server'][$vendor] . ' or later';
        }
    }
    if ($least === null || version_compare($v[1], $least, '<')) {
        $fails[] = 'The server runs ' . ($mariadb ? 'MariaDB ' : 'MySQL ') . $v[1] . '; this load was'
            . ' converted for ' . implode(' or ', $planned) . ': use such a server, or convert again'
            . ' with a --min-server that includes this one.';
    }
    $packet = (int)$version[0][1];
    if ($packet < (int)$m['largest_statement'] + 1) {
        $fails[] = zel_packet_advice($m, $packet);
    }
    $account = zel_account_privileges($ctx);
    $need = $m['privileges'];
    if ($needDrop && !in_array('DROP', $need, true)) {
        $need[] = 'DROP';
    }
    $missing = array();
    foreach ($need as $p) {
        if (empty($account['privileges'][strtoupper($p)])) {
            $missing[] = $p;
        }
    }
    $db = $m['connection']['database'];
    if ($missing && $account['roles']) {
        $notes[] = 'The account ' . $account['grantee'] . ' shows no grant of ' . implode(', ', $missing)
            . ' on the database ' . $db . '; it has roles, which may grant them.';
    } elseif ($missing) {
        $fails[] = 'The account ' . $account['grantee'] . ' lacks the privileges ' . implode(', ', $missing)
            . ' on the database ' . $db . ': grant them (GRANT ' . implode(', ', $missing) . ' ON '
            . zel_quote_name($db) . '.* TO ' . $account['grantee'] . ') or use another account.';
    }
    if (count($m['triggers']) > 0 && empty($account['privileges']['SUPER'])) {
        $log = mysqli_query($link, 'SELECT @@log_bin, @@log_bin_trust_function_creators');
        $row = $log ? mysqli_fetch_row($log) : null;
        if ($row && (string)$row[0] === '1' && (string)$row[1] === '0') {
            $fails[] = 'The server writes a binary log and this load creates triggers, which then need'
                . ' the SUPER privilege: set log_bin_trust_function_creators=1 on the server, or grant'
                . ' SUPER to ' . $account['grantee'] . '.';
        }
    }
    if (!zel_database_exists($ctx->link, $ctx->m['connection']['database'])) {
        if (empty($account['privileges']['CREATE']) && !$account['roles']) {
            $fails[] = zel_missing_database_advice($db, $account['grantee']);
        } else {
            $notes[] = "The database $db does not exist yet: the run creates it.";
        }
    }
    return $fails;
}

// Sentences on tables and views of this conversion that exist already and were not made by this
// run; notes instead when the database is dropped first.
function zel_check_existing($ctx, $dropping, &$notes)
{
    if (!zel_database_exists($ctx->link, $ctx->m['connection']['database'])) {
        return array();
    }
    $m = $ctx->m;
    $db = $m['connection']['database'];
    $rows = zel_rows($ctx->link, 'SELECT TABLE_NAME, TABLE_TYPE FROM information_schema.TABLES'
        . ' WHERE TABLE_SCHEMA = ' . zel_literal($ctx->link, $db), 'the look-up of the tables');
    $fold = zel_rows($ctx->link, 'SELECT @@lower_case_table_names', 'the look-up of name case');
    $fold = (string)$fold[0][0] !== '0';
    $present = array();
    foreach ($rows as $row) {
        $present[$fold ? strtolower($row[0]) : $row[0]] = $row[1] === 'VIEW' ? 'view' : 'table';
    }
    $names = array();
    foreach ($m['tables'] as $table) {
        $names[] = $table['name'];
    }
    $names = array_merge($names, $m['views']);
    $fails = array();
    if ($dropping && count($rows) > 0) {
        $notes[] = "The database $db holds " . count($rows) . ' tables and views now: all of them go'
            . ' with the drop of the database.';
    }
    foreach ($names as $name) {
        $folded = $fold ? strtolower($name) : $name;
        if (!isset($present[$folded])) {
            continue;
        }
        $what = $present[$folded];
        if ($dropping) {
            $notes[] = "The $what $name exists in the database $db; it goes with the drop of the database.";
        } else {
            $fails[] = "The $what $name exists already in the database $db and was not made by this"
                . ' run, which never writes into it: drop or rename it, or convert again with'
                . ' --drop-database and confirm the drop.';
        }
    }
    return $fails;
}

// Every check before the first write; a stop with all failed sentences, else the notes. The
// parts' hashes are checked last, until the request's deadline (none on the command line):
// where they are not all checked by then, a ZelChecking with the place to go on from, which the
// next request gives as `$checked`.
function zel_checks($ctx, $dropping, $rerun, $checked = null)
{
    $notes = array();
    $fails = array_merge(zel_check_php($ctx->m), zel_check_parts($ctx->m, $ctx->folder, false));
    if (function_exists('mysqli_init')) {
        zel_connect($ctx);
        $fails = array_merge($fails, zel_check_server($ctx, $dropping || $rerun, $notes));
        if (!$rerun) {
            $fails = array_merge($fails, zel_check_existing($ctx, $dropping, $notes));
        }
        zel_check_numbers($ctx, $notes);
    }
    if (!$fails) {
        $deadline = $ctx->deadline === null ? INF : $ctx->deadline;
        $parts = $ctx->m['parts'] ? range(1, count($ctx->m['parts'])) : array();
        $hashed = zel_check_part_hashes($ctx->m, $ctx->folder, $parts, $checked, $deadline);
        $fails = $hashed['fails'];
        if (!$fails && $hashed['place'] !== null) {
            throw new ZelChecking($hashed['place'], $hashed['done'], $hashed['total']);
        }
    }
    if ($fails) {
        array_unshift($fails, 'Nothing was written. Change this, then '
            . ($ctx->cli ? 'run the script again:' : 'reload this page:'));
        throw new ZelStop($fails, 500);
    }
    return $notes;
}
