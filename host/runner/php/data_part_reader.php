<?php

// ---------------------------------------------------------------------------------------------
// Data reader: the statements of the parts, in order, by the framing of the data

// Reads the parts' SQL text line by line (plain or one gzip member each) from a part and an
// offset in its SQL text, and cuts it into statements: a statement ends at a line that ends with
// the current delimiter (";" unless a "DELIMITER x" line changed it); a "-- zel " line before it
// holds its metadata; other "-- " lines between statements are comments. Lines may end with LF or
// CR LF; inside a statement they are passed on with LF, as the mariadb client does.
class ZelData
{
    public $part = 0;      // number of the open part, from 1
    public $offset = 0;    // bytes of its SQL text consumed
    private $manifest;
    private $folder;
    private $file = null;
    private $inflate = null;
    private $rawEnd = false;
    private $buffer = '';
    private $position = 0;
    private $delimiter = ZEL_DEFAULT_DELIMITER;
    private $meta = null;
    private $head = '';    // the first SQL line of the open part, with its line feed
    // The part's file is read in the chunks of the manifest's chunk_sha256, one held at a time
    // and checked against its SHA-256 before any byte of it is used; null hashes: not checked.
    private $hashes = null;
    private $chunkBytes = 1048576;
    private $chunk = '';       // the chunk held
    private $chunkAt = 0;      // bytes of it used
    private $nextChunk = 0;    // the number (from 0) of the chunk read next
    private $carry = '';       // bytes read from the chunks and not yet used
    // While the first line is read: the digests of the chunks read, checked once that line has
    // been found to be of this format (a part of another version is named as such).
    private $deferred = null;

    public function __construct($manifest, $folder)
    {
        $this->manifest = $manifest;
        $this->folder = $folder;
    }

    // Path of part number n.
    public function partPath($n)
    {
        return $this->folder . '/' . $this->manifest['parts'][$n - 1]['file'];
    }

    // Opens part n at an offset of its SQL text (a gzip part is decompressed from its start up
    // to there); the delimiter there is ";" as the data is written. Its first SQL line is read
    // wherever the part is entered, and a part of another version of the format is refused.
    // With `checkHash`, every chunk of the file that is read (the first one, and from there
    // those the load reads) is checked against its SHA-256 before a statement of it is given.
    public function open($n, $offset, $checkHash = true)
    {
        $this->close();
        $this->part = $n;
        $this->offset = 0;
        $this->delimiter = ZEL_DEFAULT_DELIMITER;
        $this->meta = null;
        $this->head = '';
        if ($n > count($this->manifest['parts'])) {
            return;
        }
        $path = $this->partPath($n);
        $entry = $this->manifest['parts'][$n - 1];
        $name = $entry['file'];
        $file = @fopen($path, 'rb');
        if ($file === false) {
            throw new ZelStop("The data part $name cannot be read: upload the data folder "
                . $this->manifest['data_folder'] . ' again beside this script.');
        }
        $this->file = $file;
        $this->hashes = $checkHash && isset($entry['chunk_sha256']) && is_array($entry['chunk_sha256'])
            ? $entry['chunk_sha256'] : null;
        $this->chunkBytes = isset($this->manifest['chunk_bytes']) && (int)$this->manifest['chunk_bytes'] > 0
            ? (int)$this->manifest['chunk_bytes'] : 1048576;
        $this->deferred = array();
        $exit = $this->rawRead(strlen(ZEL_PART_EXIT_LINE));
        $this->carry = $this->rawRead(strlen(ZEL_GZIP_MAGIC));
        if ($exit !== ZEL_PART_EXIT_LINE) {
            throw new ZelStop("The data part $name does not start with the line of a data part: "
                . 'upload it again (in binary mode).');
        }
        if ($this->carry === ZEL_GZIP_MAGIC) {
            if (!function_exists('inflate_init')) {
                throw new ZelStop("The data part $name is compressed: enable PHP's zlib extension.");
            }
            $this->inflate = inflate_init(ZLIB_ENCODING_GZIP);
        }
        $this->head = (string)$this->readLine();
        $where = $this->manifest['data_folder'] . '/' . $name;
        $format = self::formatOf(self::bare($this->head));
        if ($format === null) {
            throw new ZelStop("The data part $where does not start with the first SQL line of a data"
                . ' part: upload it again (in binary mode).');
        }
        if ($format !== ZEL_FORMAT) {
            throw new ZelStop("The data part $where has format $format; this runner reads format "
                . ZEL_FORMAT . ': upload the data folder made with this script.');
        }
        $this->checkDeferred();
        if ($this->inflate === null && $offset > 0) {
            // A plain part is entered at the place itself, which must lie within it: the chunk
            // that holds it is read from its start.
            $stat = fstat($file);
            if ($offset > $stat['size'] - strlen(ZEL_PART_EXIT_LINE)) {
                throw new ZelStop("The data part $name ends before the place where the load "
                    . 'stopped: upload the data folder of this conversion again.');
            }
            $this->buffer = '';
            $this->position = 0;
            $this->rawEnd = false;
            $this->carry = '';
            $at = strlen(ZEL_PART_EXIT_LINE) + $offset;
            $this->nextChunk = intdiv($at, $this->chunkBytes);
            fseek($file, $this->nextChunk * $this->chunkBytes);
            $this->chunk = '';
            $this->chunkAt = 0;
            $this->rawRead($at - $this->nextChunk * $this->chunkBytes);
            $this->offset = $offset;
        }
        while ($this->offset < $offset) {
            if ($this->position >= strlen($this->buffer) && !$this->fill()) {
                throw new ZelStop("The data part $name ends before the place where the load "
                    . 'stopped: upload the data folder of this conversion again.');
            }
            $take = min($offset - $this->offset, strlen($this->buffer) - $this->position);
            $this->consume($take);
        }
    }

    // Closes the open part.
    public function close()
    {
        if ($this->file !== null) {
            fclose($this->file);
        }
        $this->file = null;
        $this->inflate = null;
        $this->rawEnd = false;
        $this->buffer = '';
        $this->position = 0;
        $this->hashes = null;
        $this->chunk = '';
        $this->chunkAt = 0;
        $this->nextChunk = 0;
        $this->carry = '';
        $this->deferred = null;
    }

    // A stop for a chunk of the open part that is not as written: `$what` says how.
    private function notAsWritten($what)
    {
        return new ZelStop('The data part ' . $this->manifest['parts'][$this->part - 1]['file']
            . " is not the one written for this conversion (its SHA-256 differs) $what: upload it"
            . ' again, in binary mode.');
    }

    // Checks what was read of chunk `number` (from 0), array(digest, bytes), or false where the
    // file ended before it, against the manifest's digest.
    private function checkChunk($number, $read)
    {
        $from = $number * $this->chunkBytes;
        if ($this->hashes === null) {
            return;
        }
        if ($read === false) {
            throw $this->notAsWritten('after its byte ' . ($from - 1) . ', where the file ends');
        }
        if (!isset($this->hashes[$number])) {
            throw $this->notAsWritten('past its byte ' . ($from - 1) . ', where it should end');
        }
        if ($read[0] !== strtolower((string)$this->hashes[$number])) {
            throw $this->notAsWritten("in its bytes $from to " . ($from + $read[1] - 1));
        }
    }

    // Checks the chunks read while the first line was read; from here every chunk is checked as
    // it is read.
    private function checkDeferred()
    {
        $deferred = $this->deferred === null ? array() : $this->deferred;
        $this->deferred = null;
        foreach ($deferred as $number => $read) {
            $this->checkChunk($number, $read);
        }
    }

    // Checks what was read of a chunk, or notes it while the first line is read.
    private function readOf($number, $read)
    {
        if ($this->deferred !== null) {
            $this->deferred[$number] = $read;
        } else {
            $this->checkChunk($number, $read);
        }
    }

    // Reads the next chunk of the file and checks it; false at the end of the file.
    private function readChunk()
    {
        $bytes = '';
        while (strlen($bytes) < $this->chunkBytes) {
            $piece = fread($this->file, $this->chunkBytes - strlen($bytes));
            if ($piece === false || $piece === '') {
                break;
            }
            $bytes .= $piece;
        }
        $number = $this->nextChunk;
        if ($bytes === '') {
            if ($this->hashes !== null && $number < count($this->hashes)) {
                $this->readOf($number, false);
            }
            return false;
        }
        $this->nextChunk++;
        $this->readOf($number, array($this->hashes === null ? '' : hash('sha256', $bytes), strlen($bytes)));
        $this->chunk = $bytes;
        $this->chunkAt = 0;
        return true;
    }

    // Up to n bytes of the file from where the reading stands, from the chunk that holds them
    // alone (the next chunk is read and checked only once this one is used up); '' at the end of
    // the file.
    private function rawPiece($n)
    {
        if ($this->chunkAt >= strlen($this->chunk)) {
            $this->chunk = '';
            if (!$this->readChunk()) {
                return '';
            }
        }
        $piece = (string)substr($this->chunk, $this->chunkAt, $n);
        $this->chunkAt += strlen($piece);
        return $piece;
    }

    // n bytes of the file from where the reading stands; fewer at the end of the file.
    private function rawRead($n)
    {
        $bytes = '';
        while (strlen($bytes) < $n) {
            $piece = $this->rawPiece($n - strlen($bytes));
            if ($piece === '') {
                break;
            }
            $bytes .= $piece;
        }
        return $bytes;
    }

    // Adds the next chunk of SQL text to the buffer; false at the end of the part.
    private function fill()
    {
        while (!$this->rawEnd) {
            if ($this->carry !== '') {
                $chunk = $this->carry;
                $this->carry = '';
            } else {
                // Little at a time while the first line is read: its chunks are checked after it.
                $size = $this->deferred !== null ? ZEL_HEAD_CHUNK
                    : ($this->inflate === null ? ZEL_PLAIN_CHUNK : ZEL_GZIP_CHUNK);
                $chunk = $this->rawPiece($size);
            }
            $end = $chunk === '';
            if ($end) {
                $this->rawEnd = true;
            }
            if ($this->inflate === null) {
                if ($end) {
                    return false;
                }
                $this->buffer .= $chunk;
                return true;
            }
            try {
                $text = inflate_add($this->inflate, $end ? '' : $chunk, $end ? ZLIB_FINISH : ZLIB_SYNC_FLUSH);
            } catch (Exception $e) {
                $text = false;
            }
            if ($text === false) {
                // Bytes that are not as written are named as such.
                $this->checkDeferred();
                throw new ZelStop('The data part ' . $this->manifest['parts'][$this->part - 1]['file']
                    . ' is damaged (its compressed text does not decompress): upload it again in binary mode.');
            }
            if ($text !== '') {
                $this->buffer .= $text;
                return true;
            }
        }
        return false;
    }

    // Writes the rest of the open part's SQL text to the stream `$out`, each piece once the
    // chunks it comes from are checked; stops where the part is damaged or ends early.
    public function copyTo($out)
    {
        do {
            $piece = (string)substr($this->buffer, $this->position);
            fwrite($out, $piece);
            $this->consume(strlen($piece));
        } while ($this->fill());
        $expected = (int)$this->manifest['parts'][$this->part - 1]['sql_bytes'];
        if ($this->offset !== $expected) {
            throw $this->damaged("its SQL text has {$this->offset} bytes, the manifest says $expected");
        }
    }

    // Moves past n bytes of the buffer.
    private function consume($n)
    {
        $this->position += $n;
        $this->offset += $n;
        if ($this->position >= strlen($this->buffer)) {
            $this->buffer = '';
            $this->position = 0;
        }
    }

    // The next line with its line feed; null at the end of the part.
    private function readLine()
    {
        $scan = $this->position;
        while (true) {
            $feed = strpos($this->buffer, "\n", $scan);
            if ($feed !== false) {
                $line = substr($this->buffer, $this->position, $feed + 1 - $this->position);
                $this->consume(strlen($line));
                if ($this->position > ZEL_PLAIN_CHUNK) {
                    // Let go of what was read, so that a long line is held once, not twice.
                    $this->buffer = substr($this->buffer, $this->position);
                    $this->position = 0;
                }
                return $line;
            }
            $scan = strlen($this->buffer);
            if (!$this->fill()) {
                if ($this->position >= strlen($this->buffer)) {
                    return null;
                }
                $line = substr($this->buffer, $this->position);
                $this->consume(strlen($line));
                return $line;
            }
        }
    }

    // The first SQL line of the open part, with its line feed (version, conversion, part).
    public function firstLine()
    {
        return $this->head;
    }

    // The version of the format that a part's first SQL line (without its line feed) names:
    // from version 2 on the digits after ZEL_PART_HEAD_VERSION_PREFIX, 1 for a line that has
    // ZEL_PART_HEAD_PREFIX without them; null for a line that is not the first of a data part.
    public static function formatOf($line)
    {
        $versioned = strlen(ZEL_PART_HEAD_VERSION_PREFIX);
        if (strncmp($line, ZEL_PART_HEAD_VERSION_PREFIX, $versioned) === 0) {
            return preg_match('/^([0-9]{1,9}),/', (string)substr($line, $versioned), $m) ? (int)$m[1] : null;
        }
        return strncmp($line, ZEL_PART_HEAD_PREFIX, strlen(ZEL_PART_HEAD_PREFIX)) === 0 ? 1 : null;
    }

    // The next bytes of the part (up to n) without consuming them.
    private function ahead($n)
    {
        while (strlen($this->buffer) - $this->position < $n && $this->fill()) {
        }
        return (string)substr($this->buffer, $this->position, $n);
    }

    // The bytes of a line's ending: 2 for CR LF, 1 for LF, 0 for none (the last line).
    private static function feedBytes($line)
    {
        $n = strlen($line);
        if ($n === 0 || $line[$n - 1] !== "\n") {
            return 0;
        }
        return $n > 1 && $line[$n - 2] === "\r" ? 2 : 1;
    }

    // A line without its LF or CR LF.
    private static function bare($line)
    {
        $feed = self::feedBytes($line);
        return $feed === 0 ? $line : substr($line, 0, strlen($line) - $feed);
    }

    // The delimiter set by a "DELIMITER x" line, or null for another line.
    private static function delimiterOf($text)
    {
        return preg_match('/^' . preg_quote(ZEL_DELIMITER_COMMAND, '/') . '[ \t]+(\S+)[ \t]*$/i', $text, $m)
            ? $m[1] : null;
    }

    // Whether a line between statements is a comment: "-- " and text, or "--" alone.
    private static function isComment($text)
    {
        return strncmp($text, ZEL_COMMENT_PREFIX, strlen(ZEL_COMMENT_PREFIX)) === 0
            || $text === rtrim(ZEL_COMMENT_PREFIX);
    }

    // The pairs of a "-- zel " line, values decoded.
    private static function parseMeta($text)
    {
        $meta = array();
        foreach (explode(' ', substr($text, strlen(ZEL_STEP_LINE_PREFIX))) as $pair) {
            $eq = strpos($pair, '=');
            if ($eq !== false) {
                $meta[substr($pair, 0, $eq)] = rawurldecode(substr($pair, $eq + 1));
            }
        }
        return $meta;
    }

    // A sentence that the data is not as written, naming the part and the place.
    private function damaged($what)
    {
        $name = isset($this->manifest['parts'][$this->part - 1])
            ? $this->manifest['parts'][$this->part - 1]['file'] : 'part ' . $this->part;
        return new ZelStop("The data part $name is damaged at byte " . $this->offset
            . " of its SQL text ($what): upload the data folder of this conversion again.");
    }

    // Moves on to the next part when the open one is at its end; false after the last part.
    private function nextPart()
    {
        $parts = $this->manifest['parts'];
        if ($this->part > count($parts)) {
            return false;
        }
        $expected = (int)$parts[$this->part - 1]['sql_bytes'];
        if ($this->offset !== $expected) {
            throw $this->damaged("its SQL text has {$this->offset} bytes, the manifest says $expected");
        }
        $this->open($this->part + 1, 0);
        return $this->part <= count($parts);
    }

    // The metadata of the next statement (read ahead, not consumed); null after the last part.
    public function peekMeta()
    {
        while ($this->meta === null) {
            if ($this->part > count($this->manifest['parts'])) {
                return null;
            }
            $line = $this->readLine();
            if ($line === null) {
                if (!$this->nextPart()) {
                    return null;
                }
                continue;
            }
            $text = self::bare($line);
            if (strncmp($text, ZEL_STEP_LINE_PREFIX, strlen(ZEL_STEP_LINE_PREFIX)) === 0) {
                $meta = self::parseMeta($text);
                $step = isset($meta[ZEL_STEP_KEY_STEP]) ? $meta[ZEL_STEP_KEY_STEP] : '';
                if (!isset($meta[ZEL_STEP_KEY_KIND]) || !preg_match('/^[0-9]{1,18}$/', $step)) {
                    throw $this->damaged('a metadata line without step and kind');
                }
                $meta[ZEL_STEP_KEY_STEP] = (int)$meta[ZEL_STEP_KEY_STEP];
                $this->meta = $meta;
            } elseif (self::delimiterOf($text) !== null) {
                $this->delimiter = self::delimiterOf($text);
            } elseif (trim($text) !== '' && !self::isComment($text)) {
                throw $this->damaged('a statement without its metadata line');
            }
        }
        return $this->meta;
    }

    // The next statement: array(meta, sql) and the place after it (part, offset); null after the
    // last part. The statement text has its delimiter removed.
    public function next()
    {
        $meta = $this->peekMeta();
        if ($meta === null) {
            return null;
        }
        $this->meta = null;
        $sql = '';
        while (true) {
            $line = $this->readLine();
            if ($line === null) {
                throw $this->damaged('the part ends inside the statement of step ' . $meta['step']);
            }
            $end = strlen($line) - self::feedBytes($line);
            if ($sql === '' && $end < 64 && self::delimiterOf(self::bare($line)) !== null) {
                $this->delimiter = self::delimiterOf(self::bare($line));
                continue;
            }
            $size = strlen($this->delimiter);
            if ($end >= $size && substr_compare($line, $this->delimiter, $end - $size, $size) === 0) {
                $sql .= substr($line, 0, $end - $size);
                break;
            }
            // Lines inside a statement end with LF, as the mariadb client passes them on.
            $sql .= $end + 1 === strlen($line) ? $line : substr($line, 0, $end) . "\n";
        }
        unset($line);
        // The DELIMITER lines that follow a statement belong to it: the place after it is where
        // the delimiter is ";" again.
        $command = ZEL_DELIMITER_COMMAND . ' ';
        while (strcasecmp($this->ahead(strlen($command)), $command) === 0) {
            $text = self::bare($this->readLine());
            if (self::delimiterOf($text) !== null) {
                $this->delimiter = self::delimiterOf($text);
            }
        }
        return array('meta' => $meta, 'sql' => $sql, 'part' => $this->part, 'offset' => $this->offset);
    }
}
