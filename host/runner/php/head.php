<?php

// ZelCoreMySQLPHP runner: loads one conversion's data (the parts in the data folder beside this
// file) into MySQL in steps, resumes after any interruption with nothing lost or doubled, and
// verifies the result. Open it in a browser with its key, or run `php thisfile.php --help`.
// The manifest below describes the conversion; zelmysqlphp writes it.

$manifest = json_decode(<<<'ZELMANIFEST'
@@ZEL_MANIFEST_JSON@@
ZELMANIFEST
, true);
