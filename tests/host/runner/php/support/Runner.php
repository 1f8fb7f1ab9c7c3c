<?php

// The runner's code in this process: its declaring pieces, loaded once in the order of the join,
// as the joined file holds them (the header with the manifest and the entry point left out).

namespace ZelRunner\Tests\Support;

final class Runner
{
    private static $loaded = false;

    public static function load(): void
    {
        if (self::$loaded) {
            return;
        }
        self::$loaded = true;
        foreach (Environment::declaringPieces() as $piece) {
            require_once $piece;
        }
    }

    // A context of the command line for `manifest`, connected by the runner (zel_connect) as
    // `user` (root unless given) to the suite's private server, for the database `database`
    // (selected when it exists). Its output is plain text.
    public static function connectedContext(
        array $manifest,
        string $database,
        string $user = 'root',
        string $password = ''
    ): \ZelContext {
        self::load();
        $server = MariaDb::shared();
        ini_set('mysqli.default_socket', $server->socket);
        $ctx = new \ZelContext();
        $ctx->m = $manifest;
        $ctx->m['connection'] = array('host' => 'localhost', 'port' => 3306, 'user' => $user,
            'password' => $password, 'database' => $database);
        $ctx->cli = true;
        $ctx->out = new \ZelOut(false, 'test');
        \zel_connect($ctx);
        return $ctx;
    }
}
