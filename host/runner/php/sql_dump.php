<?php

// ---------------------------------------------------------------------------------------------
// The data's SQL text for the mariadb client (--sql)

// Copies every part's SQL text, decompressed, to standard output (php runner.php --sql), once
// every part is found to be one of this version of the format.
function zel_print_sql($m, $folder)
{
    $reader = new ZelData($m, $folder);
    foreach (array_keys($m['parts']) as $i) {
        $reader->open($i + 1, 0, false);
    }
    $reader->close();
    $out = fopen('php://stdout', 'wb');
    foreach ($m['parts'] as $part) {
        $file = @fopen($folder . '/' . $part['file'], 'rb');
        if ($file === false || fread($file, strlen(ZEL_PART_EXIT_LINE)) !== ZEL_PART_EXIT_LINE) {
            throw new ZelStop('The data part ' . $part['file'] . ' is missing or not a data part.');
        }
        $gzip = fread($file, strlen(ZEL_GZIP_MAGIC)) === ZEL_GZIP_MAGIC;
        fseek($file, strlen(ZEL_PART_EXIT_LINE));
        if ($gzip && !function_exists('inflate_init')) {
            throw new ZelStop('The data part ' . $part['file'] . " is compressed: enable PHP's zlib extension.");
        }
        if (!$gzip) {
            stream_copy_to_stream($file, $out);
            fclose($file);
            continue;
        }
        $inflate = inflate_init(ZLIB_ENCODING_GZIP);
        while (!feof($file)) {
            $chunk = fread($file, ZEL_GZIP_CHUNK);
            if ($chunk === false || $chunk === '') {
                break;
            }
            fwrite($out, inflate_add($inflate, $chunk, ZLIB_SYNC_FLUSH));
        }
        fwrite($out, inflate_add($inflate, '', ZLIB_FINISH));
        fclose($file);
    }
    fclose($out);
}
