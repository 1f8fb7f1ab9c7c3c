<?php

// The suite's support code. The runner's own pieces are loaded by the tests that use them
// (Support\Runner::load()), so that the checks of lint and style run even on a piece that
// does not compile.

require_once __DIR__ . '/support/Environment.php';
require_once __DIR__ . '/support/Process.php';
require_once __DIR__ . '/support/TempFolder.php';
require_once __DIR__ . '/support/HostConversion.php';
require_once __DIR__ . '/support/MariaDb.php';
require_once __DIR__ . '/support/Runner.php';
require_once __DIR__ . '/support/WebServer.php';
require_once __DIR__ . '/support/CodeSniffer.php';
