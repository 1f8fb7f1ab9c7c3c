<?php

// php -l over every piece of the runner and over the joined runners: the shipped one, the test
// build with its crash points, and a runner that the host made with a manifest in it.

namespace ZelRunner\Tests\Checks;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\Environment;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Process;

final class LintTest extends TestCase
{
    public function files(): array
    {
        $files = array_merge(Environment::sourceFiles(), Environment::pieces(), [
            Environment::get('ZEL_RUNNER_SHIPPED'),
            Environment::get('ZEL_RUNNER_TEST_BUILD'),
        ]);
        $cases = [];
        foreach (array_unique($files) as $file) {
            $cases[$file] = [$file];
        }
        return $cases;
    }

    /** @dataProvider files */
    public function testCompiles(string $file): void
    {
        $this->assertFileExists($file);
        $this->assertLints($file);
    }

    // The runner as users get it: the host's manifest in its place, with texts that a quoting
    // fault would let out of the JSON or the nowdoc (the password is the one text taken as it
    // is). It compiles, and it reads its manifest: --help is answered only after that.
    public function testRunnerMadeByTheHostCompiles(): void
    {
        $password = "pa'ss\"\\\nZELMANIFEST\n, true); ?><?php exit(3);";
        $conversion = new HostConversion(
            "CREATE TABLE \"ünï ZELMANIFEST\" (id INTEGER PRIMARY KEY, \"?\" TEXT);\n"
            . "INSERT INTO \"ünï ZELMANIFEST\" VALUES (1, '<?php exit; ?>');\n",
            [],
            'zel ZELMANIFEST',
            $password
        );
        $this->assertLints($conversion->runner);
        $this->assertSame($password, $conversion->manifest['connection']['password']);
        $help = Process::run([Environment::php(), $conversion->runner, '--help']);
        $this->assertSame(0, $help->status, $help->describe());
        $this->assertStringContainsString('Usage: php load.php', $help->out);
    }

    // Every PHP file of the source folder is a piece of the joined runner: a file left out of
    // the join compiles on its own and is missing from the runner that users upload.
    public function testEverySourceFileIsJoined(): void
    {
        $joined = array_map('realpath', Environment::pieces());
        $notJoined = array_values(array_diff(array_map('realpath', Environment::sourceFiles()), $joined));
        $this->assertSame([], $notJoined, 'Files of the runner that the join leaves out.');
    }

    private function assertLints(string $file): void
    {
        $result = Process::run([Environment::php(), '-n', '-l', $file]);
        $this->assertSame(0, $result->status, $result->describe());
        $this->assertStringContainsString('No syntax errors', $result->out, $result->describe());
    }
}
