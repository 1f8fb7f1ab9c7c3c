<?php

// ---------------------------------------------------------------------------------------------
// Entry point

$zelStatus = zel_main($manifest, __FILE__);
if (PHP_SAPI === 'cli') {
    exit($zelStatus);
}
