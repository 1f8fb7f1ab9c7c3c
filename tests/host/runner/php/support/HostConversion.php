<?php

// One conversion made by the host program: a SQLite database built with the sqlite3 command
// from SQL text, converted by `zelmysqlphp convert` into a runner and its data folder.

namespace ZelRunner\Tests\Support;

final class HostConversion
{
    public $folder;      // TempFolder that holds everything
    public $runner;      // path of the runner the host wrote
    public $dataFolder;  // path of its data folder
    public $manifest;    // the manifest in the runner, decoded
    public $key;         // the access key the host printed

    // Converts the database that `sql` builds into the runner of `database` for the account
    // root with `password`; `options` are passed to `convert` as well.
    public function __construct(string $sql, array $options = [], string $database = 'zeltest', string $password = '')
    {
        $this->folder = new TempFolder('zel-php-conversion-');
        $source = $this->folder->path . '/source.db';
        Process::check([Environment::program('ZEL_SQLITE3_COMMAND', 'sqlite3'), '-bail', $source], $sql);
        $this->runner = $this->folder->path . '/load.php';
        $argv = array_merge(
            [Environment::get('ZEL_HOST_PROGRAM'), 'convert', $source, '-o', $this->runner,
                '--database', $database, '--user', 'root', '--host', 'localhost'],
            $options
        );
        $result = Process::check($argv, '', $this->folder->path, ['ZELMYSQLPHP_PASSWORD' => $password]);
        if (!preg_match('/[?&#]key=([0-9a-f]{32})/', $result->out, $key)) {
            throw new \RuntimeException("The host printed no key:\n" . $result->describe());
        }
        $this->key = $key[1];
        $this->dataFolder = $this->folder->path . '/load.data';
        $this->manifest = self::manifestOf(file_get_contents($this->runner));
    }

    // The manifest of a runner's text: the one line between its nowdoc's markers.
    public static function manifestOf(string $runner): array
    {
        if (!preg_match("/<<<'ZELMANIFEST'\n(.*)\nZELMANIFEST\n/", $runner, $m)) {
            throw new \RuntimeException('The runner holds no manifest.');
        }
        $manifest = json_decode($m[1], true);
        if (!is_array($manifest)) {
            throw new \RuntimeException('The manifest of the runner is not JSON: ' . $m[1]);
        }
        return $manifest;
    }

    // The path of part n (from 1).
    public function partPath(int $n): string
    {
        return $this->dataFolder . '/' . $this->manifest['parts'][$n - 1]['file'];
    }
}
