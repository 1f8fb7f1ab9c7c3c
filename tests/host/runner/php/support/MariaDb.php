<?php

// A private MariaDB server for the suite: its own data folder under the system's temporary
// folder, reachable only over its Unix socket (no TCP port), with root and no password. Started
// at the first use and stopped when the suite's process ends.

namespace ZelRunner\Tests\Support;

final class MariaDb
{
    private static $server = null;

    public $socket;
    private $folder;
    private $process;
    private $log;

    // The one server of this process, started at the first call.
    public static function shared(): self
    {
        if (self::$server === null) {
            self::$server = new self();
            register_shutdown_function(function () {
                self::$server->stop();
            });
        }
        return self::$server;
    }

    private function __construct()
    {
        $installDb = Environment::program('ZEL_MARIADB_INSTALL_DB_COMMAND', 'mariadb-server');
        $mariadbd = Environment::program('ZEL_MARIADBD_COMMAND', 'mariadb-server');
        $this->folder = new TempFolder('zel-php-db-');
        $root = $this->folder->path;
        $this->socket = $root . '/mariadb.sock';
        $this->log = $root . '/mariadb.log';
        $asRoot = function_exists('posix_geteuid') && posix_geteuid() === 0 ? ['--user=root'] : [];
        $storage = ['--innodb-buffer-pool-size=16M', '--innodb-log-file-size=8M'];
        Process::check(array_merge([$installDb, '--no-defaults', '--auth-root-authentication-method=normal',
            '--datadir=' . $root . '/data', '--skip-test-db', '--tmpdir=' . $root], $asRoot, $storage));
        $argv = array_merge([$mariadbd, '--no-defaults', '--datadir=' . $root . '/data',
            '--socket=' . $this->socket, '--pid-file=' . $root . '/mariadb.pid', '--log-error=' . $this->log,
            '--tmpdir=' . $root, '--skip-networking', '--skip-name-resolve',
            '--character-set-server=utf8mb4', '--collation-server=utf8mb4_general_ci'], $asRoot, $storage);
        $this->process = proc_open($argv, [0 => ['file', '/dev/null', 'r'], 1 => ['file', $this->log, 'a'],
            2 => ['file', $this->log, 'a']], $pipes);
        if (!is_resource($this->process)) {
            throw new \RuntimeException('Cannot start ' . $mariadbd);
        }
        // Up to 2400 attempts 25 ms apart: a server that is not ready by then is broken.
        mysqli_report(MYSQLI_REPORT_OFF);
        for ($attempt = 0; $attempt < 2400; $attempt++) {
            if (!proc_get_status($this->process)['running']) {
                throw new \RuntimeException("mariadbd ended before it was ready:\n" . $this->logTail());
            }
            $link = @mysqli_connect('localhost', 'root', '', '', 0, $this->socket);
            if ($link) {
                mysqli_close($link);
                return;
            }
            usleep(25000);
        }
        throw new \RuntimeException("mariadbd did not become ready:\n" . $this->logTail());
    }

    // A new connection as root, with utf8mb4; `database` selected when given.
    public function connect(string $database = ''): \mysqli
    {
        $link = mysqli_connect('localhost', 'root', '', $database, 0, $this->socket);
        if (!$link) {
            throw new \RuntimeException('Cannot connect to the private server: ' . mysqli_connect_error());
        }
        mysqli_set_charset($link, 'utf8mb4');
        return $link;
    }

    // Runs statements as root, failing on the first error.
    public function exec(string ...$statements): void
    {
        $link = $this->connect();
        foreach ($statements as $sql) {
            if (!mysqli_query($link, $sql)) {
                $error = mysqli_error($link);
                mysqli_close($link);
                throw new \RuntimeException("The private server refused $sql: $error");
            }
        }
        mysqli_close($link);
    }

    // The php options that make mysqli's "localhost" the private server's socket.
    public function phpOptions(): array
    {
        return ['-d', 'mysqli.default_socket=' . $this->socket];
    }

    public function stop(): void
    {
        if (is_resource($this->process)) {
            $status = proc_get_status($this->process);
            if ($status['running']) {
                posix_kill($status['pid'], SIGTERM);
            }
            proc_close($this->process);
        }
        $this->process = null;
        if ($this->folder !== null) {
            $this->folder->remove();
        }
    }

    private function logTail(): string
    {
        $text = is_file($this->log) ? file_get_contents($this->log) : '';
        return implode("\n", array_slice(explode("\n", $text), -30));
    }
}
