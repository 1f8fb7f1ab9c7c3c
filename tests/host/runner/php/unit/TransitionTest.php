<?php

// The transitions of state_machine.php on a real progress store (the suite's private MariaDB
// server): each writes the row it should, read back apart from the runner; a refused one writes
// nothing; a request whose copy of the row is stale (another request moved the run on, or any
// column changed meanwhile) is stopped with 409 and cannot undo the newer progress; a
// transition that writes the row as it is goes through.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Runner;

final class TransitionTest extends TestCase
{
    private const DATABASE = 'zel_transitions';

    private static $manifest;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$manifest = (new HostConversion("CREATE TABLE a (id INTEGER PRIMARY KEY);\n"
            . "CREATE TABLE b (id INTEGER PRIMARY KEY);\n"))->manifest;
        MariaDb::shared()->exec('DROP DATABASE IF EXISTS ' . self::DATABASE, 'CREATE DATABASE ' . self::DATABASE);
        \zel_progress_create(self::context()->link, self::DATABASE);
    }

    // A request of its own: a new connection, nothing read yet.
    private static function context(): \ZelContext
    {
        return Runner::connectedContext(self::$manifest, self::DATABASE);
    }

    // A key of its own for each test, so that tests share no row.
    private static function newKey(): string
    {
        return bin2hex(random_bytes(16));
    }

    // The row of `key` as the server holds it, read apart from the runner; null for none.
    private static function stored(string $key): ?array
    {
        $link = MariaDb::shared()->connect(self::DATABASE);
        $result = mysqli_query($link, 'SELECT `state`, `step`, `part`, `offset`, `started`, `detail` FROM '
            . "`zelmysqlphp_progress` WHERE `conversion` = '$key'");
        $row = mysqli_fetch_assoc($result);
        mysqli_close($link);
        if ($row === null) {
            return null;
        }
        $row['detail'] = json_decode($row['detail'], true);
        return $row;
    }

    // A row as stored: the numbers as the server's texts.
    private static function row(string $state, int $step, int $part, int $offset, ?int $started, array $detail): array
    {
        return ['state' => $state, 'step' => (string)$step, 'part' => (string)$part, 'offset' => (string)$offset,
            'started' => $started === null ? null : (string)$started, 'detail' => $detail];
    }

    // A run from the start through every transition to its clearing; after each, the row on
    // the server, and what a new request reads of it, are what the transition returned.
    public function testLifeOfARun(): void
    {
        $ctx = self::context();
        $key = self::newKey();
        $this->assertNull(\zel_run_load($ctx, $key));
        $check = function (array $run, array $expected) use ($key) {
            $this->assertSame($expected, self::stored($key));
            $this->assertEquals($run, \zel_run_load(self::context(), $key));
        };
        $run = \zel_record_start($ctx, $key, 2);
        $check($run, self::row('running', 0, 1, 0, null, ['rows_done' => [-1, -1]]));
        $run = \zel_record_structure_begun($ctx, $key, $run, 4);
        $check($run, self::row('running', 0, 1, 0, 4, ['rows_done' => [-1, -1]]));
        $run['step'] = 4;
        $run['offset'] = 512;
        $run['detail']['rows_done'][0] = 0;
        $run = \zel_record_structure_done($ctx, $key, $run);
        $check($run, self::row('running', 4, 1, 512, null, ['rows_done' => [0, -1]]));
        $run['step'] = 5;
        $run['part'] = 2;
        $run['offset'] = 40;
        $run['detail']['rows_done'][0] = 1000;
        $run = \zel_record_rows($ctx, $key, $run);
        $check($run, self::row('running', 5, 2, 40, null, ['rows_done' => [1000, -1]]));
        $report = ['step' => 6, 'kind' => 'rows', 'errno' => 1062, 'error' => 'Duplicate entry'];
        $run = \zel_record_failure($ctx, $key, $run, $report);
        $check($run, self::row('failed', 5, 2, 40, null, ['rows_done' => [1000, -1], 'failure' => $report]));
        $run = \zel_record_failure($ctx, $key, $run, $report + ['first_row' => 1001]);
        $check($run, self::row('failed', 5, 2, 40, null, ['rows_done' => [1000, -1],
            'failure' => $report + ['first_row' => 1001]]));
        unset($run['detail']['failure']);
        $run['step'] = 6;
        $run = \zel_record_rows($ctx, $key, $run);
        $check($run, self::row('running', 6, 2, 40, null, ['rows_done' => [1000, -1]]));
        $run['detail']['verify'] = ['table' => 0, 'count' => '10', 'sum' => '123'];
        $run = \zel_record_verification($ctx, $key, $run);
        $check($run, self::row('running', 6, 2, 40, null, ['rows_done' => [1000, -1],
            'verify' => ['table' => 0, 'count' => '10', 'sum' => '123']]));
        $run['detail']['verify']['table'] = 1;
        $run = \zel_record_verification($ctx, $key, $run);
        $run = \zel_record_complete($ctx, $key, $run, ['verified' => true]);
        $check($run, self::row('complete', 6, 2, 40, null, ['report' => ['verified' => true]]));
        $this->assertNull(\zel_record_clear($ctx, $key));
        $this->assertNull(self::stored($key));
    }

    // The transitions that bring a new row to a state, and each transition's function as
    // called on the run there.
    private static function reach(\ZelContext $ctx, string $key, string $state): ?array
    {
        if ($state === 'none') {
            return null;
        }
        $run = \zel_record_start($ctx, $key, 2);
        switch ($state) {
            case 'structure':
                return \zel_record_structure_begun($ctx, $key, $run, 1);
            case 'failed':
                return \zel_record_failure($ctx, $key, $run, ['step' => 1]);
            case 'verifying':
                $run['detail']['verify'] = ['table' => 0];
                return \zel_record_verification($ctx, $key, $run);
            case 'complete':
                return \zel_record_complete($ctx, $key, $run, ['verified' => true]);
        }
        return $run;
    }

    private static function transitions(): array
    {
        $base = ['state' => 'running', 'step' => 0, 'part' => 1, 'offset' => 0, 'started' => null,
            'detail' => ['rows_done' => [-1, -1]]];
        return [
            'start' => function ($ctx, $key, $run) {
                return \zel_record_start($ctx, $key, 2);
            },
            'begin_structure' => function ($ctx, $key, $run) use ($base) {
                return \zel_record_structure_begun($ctx, $key, $run === null ? $base : $run, 1);
            },
            'finish_structure' => function ($ctx, $key, $run) use ($base) {
                return \zel_record_structure_done($ctx, $key, $run === null ? $base : $run);
            },
            'commit_rows' => function ($ctx, $key, $run) use ($base) {
                return \zel_record_rows($ctx, $key, $run === null ? $base : $run);
            },
            'fail' => function ($ctx, $key, $run) use ($base) {
                return \zel_record_failure($ctx, $key, $run === null ? $base : $run, ['step' => 1]);
            },
            'verify_chunk' => function ($ctx, $key, $run) use ($base) {
                $run = $run === null ? $base : $run;
                $run['detail']['verify'] = ['table' => 0];
                return \zel_record_verification($ctx, $key, $run);
            },
            'complete' => function ($ctx, $key, $run) use ($base) {
                return \zel_record_complete($ctx, $key, $run === null ? $base : $run, ['verified' => true]);
            },
            'clear' => function ($ctx, $key, $run) {
                return \zel_record_clear($ctx, $key);
            },
        ];
    }

    // Every transition from every state: where the table refuses it, the function throws
    // before it writes and the row stays; where the table allows it, the row is in the state the
    // table names.
    public function testEveryTransitionFromEveryState(): void
    {
        $checked = 0;
        foreach (['none', 'loading', 'structure', 'verifying', 'failed', 'complete'] as $from) {
            foreach (self::transitions() as $name => $call) {
                $ctx = self::context();
                $key = self::newKey();
                $run = self::reach($ctx, $key, $from);
                $before = self::stored($key);
                $allowed = isset(\ZEL_TRANSITIONS[$from][$name]);
                try {
                    $after = $call($ctx, $key, $run);
                    $this->assertTrue($allowed, "$from --$name--> went through.");
                    $this->assertSame(\ZEL_TRANSITIONS[$from][$name], \zel_run_state($after));
                    $this->assertSame(
                        \ZEL_TRANSITIONS[$from][$name],
                        \zel_run_state(\zel_run_load(self::context(), $key))
                    );
                } catch (\LogicException $e) {
                    $this->assertFalse($allowed, "$from --$name--> was refused: " . $e->getMessage());
                    $this->assertSame($before, self::stored($key), "$from --$name--> wrote.");
                }
                $checked++;
            }
        }
        $this->assertSame(48, $checked);
    }

    // Two requests read the same row; the first moves the run on; every transition of the
    // second, from its stale copy, stops with 409 and leaves the first one's row.
    public function staleTransitions(): array
    {
        return [
            'rows committed twice' => ['loading', function ($ctx, $key, $run) {
                $run['step'] = 9;
                return \zel_record_rows($ctx, $key, $run);
            }, function ($ctx, $key, $run) {
                $run['step'] = 9;
                return \zel_record_rows($ctx, $key, $run);
            }],
            'a late failure after newer rows' => ['loading', function ($ctx, $key, $run) {
                $run['step'] = 9;
                return \zel_record_rows($ctx, $key, $run);
            }, function ($ctx, $key, $run) {
                return \zel_record_failure($ctx, $key, $run, ['step' => 1]);
            }],
            'a structure step begun twice' => ['loading', function ($ctx, $key, $run) {
                return \zel_record_structure_begun($ctx, $key, $run, 1);
            }, function ($ctx, $key, $run) {
                return \zel_record_structure_begun($ctx, $key, $run, 1);
            }],
            'a late verification after the report' => ['verifying', function ($ctx, $key, $run) {
                return \zel_record_complete($ctx, $key, $run, ['verified' => true]);
            }, function ($ctx, $key, $run) {
                $run['detail']['verify']['table'] = 1;
                return \zel_record_verification($ctx, $key, $run);
            }],
            'started twice' => ['none', function ($ctx, $key, $run) {
                return \zel_record_start($ctx, $key, 2);
            }, function ($ctx, $key, $run) {
                return \zel_record_start($ctx, $key, 2);
            }],
            'cleared twice' => ['complete', function ($ctx, $key, $run) {
                return \zel_record_clear($ctx, $key);
            }, function ($ctx, $key, $run) {
                return \zel_record_clear($ctx, $key);
            }],
            'a re-run started on a stale clear' => ['complete', function ($ctx, $key, $run) {
                \zel_record_clear($ctx, $key);
                return \zel_record_start($ctx, $key, 2);
            }, function ($ctx, $key, $run) {
                return \zel_record_clear($ctx, $key);
            }],
        ];
    }

    /** @dataProvider staleTransitions */
    public function testStaleRequestCannotUndoNewerProgress(string $state, callable $first, callable $second): void
    {
        $a = self::context();
        $key = self::newKey();
        $run = self::reach($a, $key, $state);
        $b = self::context();
        $this->assertEquals($run, \zel_run_load($b, $key));
        $first($a, $key, $run);
        $newer = self::stored($key);
        try {
            $second($b, $key, $run);
            $this->fail('The stale request wrote.');
        } catch (\ZelStop $stop) {
            $this->assertSame(409, $stop->status, $stop->getMessage());
        }
        $this->assertSame($newer, self::stored($key));
    }

    // A column of the row changed by another writer after this request read it: its next
    // transition stops with 409 and the other writer's change stays.
    public function columns(): array
    {
        return [
            'state' => ["`state` = 'failed'"],
            'step' => ['`step` = `step` + 1'],
            'part' => ['`part` = 2'],
            'offset' => ['`offset` = `offset` + 1'],
            'started' => ['`started` = 3'],
            'detail' => ["`detail` = '{\"rows_done\":[5,-1]}'"],
        ];
    }

    /** @dataProvider columns */
    public function testEveryColumnIsCompared(string $change): void
    {
        $ctx = self::context();
        $key = self::newKey();
        $run = \zel_record_start($ctx, $key, 2);
        MariaDb::shared()->exec('UPDATE `' . self::DATABASE . "`.`zelmysqlphp_progress` SET $change"
            . " WHERE `conversion` = '$key'");
        $changed = self::stored($key);
        try {
            $run['step'] = 7;
            \zel_record_rows($ctx, $key, $run);
            $this->fail('The transition wrote over the change.');
        } catch (\ZelStop $stop) {
            $this->assertSame(409, $stop->status);
        }
        $this->assertSame($changed, self::stored($key));
    }

    // A transition that writes the row as it is (a retry that failed the same way) goes
    // through, and the run goes on from it.
    public function testRowWrittenUnchangedGoesThrough(): void
    {
        $ctx = self::context();
        $key = self::newKey();
        $run = \zel_record_failure($ctx, $key, \zel_record_start($ctx, $key, 2), ['step' => 1, 'error' => 'x']);
        $stored = self::stored($key);
        $run = \zel_record_failure($ctx, $key, $run, ['step' => 1, 'error' => 'x']);
        $this->assertSame($stored, self::stored($key));
        $run['step'] = 1;
        unset($run['detail']['failure']);
        \zel_record_rows($ctx, $key, $run);
        $this->assertSame('1', self::stored($key)['step']);
    }

    // The transitions of one conversion leave the rows of others alone.
    public function testKeysAreApart(): void
    {
        $ctx = self::context();
        $one = self::newKey();
        $other = self::newKey();
        \zel_record_start($ctx, $other, 1);
        $run = \zel_record_start($ctx, $one, 2);
        $run['step'] = 3;
        \zel_record_rows($ctx, $one, $run);
        \zel_record_complete($ctx, $one, $run, ['verified' => true]);
        \zel_record_clear($ctx, $one);
        $this->assertSame(self::row('running', 0, 1, 0, null, ['rows_done' => [-1]]), self::stored($other));
    }
}
