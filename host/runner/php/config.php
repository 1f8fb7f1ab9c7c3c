<?php

// ---------------------------------------------------------------------------------------------
// Tuning: the sizes and times of the work of a request

define('ZEL_BATCH_BYTES', 8388608);     // SQL of the INSERTs committed together
define('ZEL_BATCH_SECONDS', 2.0);       // time of the INSERTs committed together
define('ZEL_VERIFY_CHUNK', 100000);     // rows verified by one query, about
define('ZEL_MEMORY_BASE', 16777216);    // memory besides three times the largest statement
define('ZEL_PLAIN_CHUNK', 65536);       // bytes read at once from a plain part
define('ZEL_GZIP_CHUNK', 16384);        // bytes read at once from a gzip part (bounds its output)
define('ZEL_HEAD_CHUNK', 256);          // bytes read at once while a part's first line is read
define('ZEL_LOCK_WAIT', 5);             // seconds to wait for the lock of the conversion
define('ZEL_VERIFY_SHARE', 0.1);        // the verification's share of the page's progress bar
define('ZEL_BUSY_WAIT', 5);             // seconds the page waits before it asks a busy load again
define('ZEL_PAGE_RETRIES', 5);          // requests without an answer the page sends again by itself
