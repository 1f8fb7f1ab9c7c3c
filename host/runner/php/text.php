<?php

// ---------------------------------------------------------------------------------------------
// Text: escaping, quoting, numbers

// HTML text of any string (names, server text); invalid UTF-8 shows as U+FFFD.
function zel_h($text)
{
    return htmlspecialchars((string)$text, ENT_QUOTES | ENT_SUBSTITUTE, 'UTF-8');
}

// Terminal text: control characters shown escaped, so a name cannot act on the terminal.
function zel_visible($text)
{
    return preg_replace_callback('/[\x00-\x08\x0b-\x1f\x7f]/', function ($m) {
        return sprintf('\\x%02x', ord($m[0]));
    }, (string)$text);
}

// The text with bytes that are not UTF-8 replaced by '?', so that JSON can hold it; the valid
// UTF-8 sequences around them stay.
function zel_utf8($text)
{
    $text = (string)$text;
    if (preg_match('//u', $text)) {
        return $text;
    }
    // Each valid sequence of two to four bytes is skipped whole; any other byte >= 0x80 goes.
    return preg_replace('/(?:[\xc2-\xdf][\x80-\xbf]|\xe0[\xa0-\xbf][\x80-\xbf]'
        . '|[\xe1-\xec\xee\xef][\x80-\xbf]{2}|\xed[\x80-\x9f][\x80-\xbf]|\xf0[\x90-\xbf][\x80-\xbf]{2}'
        . '|[\xf1-\xf3][\x80-\xbf]{3}|\xf4[\x80-\x8f][\x80-\xbf]{2})(*SKIP)(*FAIL)|[\x80-\xff]/', '?', $text);
}

// A MySQL name in backquotes.
function zel_quote_name($name)
{
    return '`' . str_replace('`', '``', $name) . '`';
}

// Sum of two non-negative decimal integer texts, exact at any size.
function zel_decimal_add($a, $b)
{
    $a = ltrim((string)$a, '0');
    $b = ltrim((string)$b, '0');
    $sum = '';
    $carry = 0;
    for ($i = strlen($a) - 1, $j = strlen($b) - 1; $i >= 0 || $j >= 0 || $carry; $i--, $j--) {
        $d = $carry + ($i >= 0 ? ord($a[$i]) - 48 : 0) + ($j >= 0 ? ord($b[$j]) - 48 : 0);
        $sum = chr(48 + $d % 10) . $sum;
        $carry = $d >= 10 ? 1 : 0;
    }
    return $sum === '' ? '0' : $sum;
}

// A decimal integer text without leading zeros ("0" for none).
function zel_decimal_norm($text)
{
    $text = ltrim((string)$text, '0');
    return $text === '' ? '0' : $text;
}

// Rows done of total with the percent, as every progress line and table shows them.
function zel_rows_text($done, $total)
{
    $percent = $total > 0 ? 100.0 * $done / $total : 100.0;
    return $done . ' of ' . $total . ' rows (' . number_format($percent, 1, '.', '') . ' %)';
}

// A count with its noun, plural unless it is one ("1 table", "3 tables").
function zel_count($n, $noun)
{
    return $n . ' ' . $noun . ((int)$n === 1 ? '' : 's');
}

// Bytes of a php.ini size ("128M", "1G", "-1"); -1 for no limit.
function zel_ini_bytes($value)
{
    $value = trim((string)$value);
    if ($value === '' || $value === '-1') {
        return -1;
    }
    $number = (float)$value;
    switch (strtolower(substr($value, -1))) {
        case 'g':
            $number *= 1024;
            // no break
        case 'm':
            $number *= 1024;
            // no break
        case 'k':
            $number *= 1024;
    }
    return (int)$number;
}

// Mebibytes of a byte count, for sentences.
function zel_mib($bytes)
{
    return number_format($bytes / 1048576, 1, '.', '') . ' MiB';
}
