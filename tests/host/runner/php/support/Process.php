<?php

// Runs a program without a shell and collects its exit status and output.

namespace ZelRunner\Tests\Support;

final class Process
{
    public $status;
    public $out;
    public $err;
    public $argv;

    private function __construct(array $argv, int $status, string $out, string $err)
    {
        $this->argv = $argv;
        $this->status = $status;
        $this->out = $out;
        $this->err = $err;
    }

    // Runs `argv` with `input` on its standard input, in `folder` (null: the current one), with
    // `environment` added to this process's; the output goes through files, so that neither
    // stream can block the other.
    public static function run(array $argv, string $input = '', ?string $folder = null, array $environment = []): self
    {
        $out = tmpfile();
        $err = tmpfile();
        $descriptors = [0 => ['pipe', 'r'], 1 => $out, 2 => $err];
        $process = proc_open($argv, $descriptors, $pipes, $folder, $environment + getenv());
        if (!is_resource($process)) {
            throw new \RuntimeException('Cannot start ' . $argv[0]);
        }
        fwrite($pipes[0], $input);
        fclose($pipes[0]);
        $status = proc_close($process);
        rewind($out);
        rewind($err);
        $result = new self($argv, $status, stream_get_contents($out), stream_get_contents($err));
        fclose($out);
        fclose($err);
        return $result;
    }

    // Runs `argv` and fails unless it exits with status 0.
    public static function check(array $argv, string $input = '', ?string $folder = null, array $environment = []): self
    {
        $result = self::run($argv, $input, $folder, $environment);
        if ($result->status !== 0) {
            throw new \RuntimeException($result->describe());
        }
        return $result;
    }

    // The command, its status and its output, for a failure's message.
    public function describe(): string
    {
        return implode(' ', $this->argv) . " exited with status {$this->status}\n--- stdout:\n{$this->out}"
            . "\n--- stderr:\n{$this->err}";
    }
}
