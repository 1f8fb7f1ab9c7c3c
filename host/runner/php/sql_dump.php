<?php

// ---------------------------------------------------------------------------------------------
// The data's SQL text for the mariadb client (--sql)

// Copies every part's SQL text, decompressed, to standard output (php runner.php --sql), once
// every part is found to be as written: of its size, of this version of the format and this
// conversion, every byte as its SHA-256 says (zel_check_parts). While it copies, the reader
// checks each chunk again before it copies a byte of it, and that each part's text ends where
// the manifest says; a part that is damaged or cut stops the copy (a ZelStop, exit status 1).
function zel_print_sql($m, $folder)
{
    $fails = zel_check_parts($m, $folder);
    if ($fails) {
        throw new ZelStop($fails);
    }
    $reader = new ZelData($m, $folder);
    $out = fopen('php://stdout', 'wb');
    foreach (array_keys($m['parts']) as $i) {
        $reader->open($i + 1, 0);
        fwrite($out, $reader->firstLine());
        $reader->copyTo($out);
    }
    $reader->close();
    fclose($out);
}
