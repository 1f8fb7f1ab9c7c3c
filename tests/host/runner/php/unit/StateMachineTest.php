<?php

// The state machine of a run (state_machine.php): the table of transitions, cell by cell, the
// refused ones included; the shape of the graph; the state that a progress row is in.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\Runner;

final class StateMachineTest extends TestCase
{
    private const STATES = ['none', 'loading', 'structure', 'verifying', 'failed', 'complete'];

    // Every transition there is, and where it leads from the states that allow it; from any
    // other state (an unknown stored state included) it is refused.
    private const ALLOWED = [
        'start' => ['none' => 'loading'],
        'begin_structure' => ['loading' => 'structure', 'failed' => 'structure'],
        'finish_structure' => ['structure' => 'loading'],
        'commit_rows' => ['loading' => 'loading', 'failed' => 'loading'],
        'fail' => ['loading' => 'failed', 'structure' => 'failed', 'failed' => 'failed'],
        'verify_chunk' => ['loading' => 'verifying', 'verifying' => 'verifying'],
        'complete' => ['loading' => 'complete', 'verifying' => 'complete'],
        'clear' => ['complete' => 'none'],
        'forget' => ['complete' => 'none'],
    ];

    public static function setUpBeforeClass(): void
    {
        Runner::load();
    }

    public function cells(): array
    {
        $cells = [];
        foreach (self::ALLOWED as $name => $targets) {
            foreach (array_merge(self::STATES, ['paused']) as $from) {
                $to = isset($targets[$from]) ? $targets[$from] : null;
                $cells["$from --$name--> " . ($to === null ? 'refused' : $to)] = [$from, $name, $to];
            }
        }
        return $cells;
    }

    /** @dataProvider cells */
    public function testTransitionTable(string $from, string $name, ?string $to): void
    {
        if ($to === null) {
            $this->expectException(\LogicException::class);
        }
        $this->assertSame($to, \zel_transition_target($from, $name));
    }

    // The table holds exactly the transitions above, between the states above.
    public function testTableHasNoOtherTransition(): void
    {
        $table = [];
        foreach (\ZEL_TRANSITIONS as $from => $transitions) {
            $this->assertContains($from, self::STATES);
            foreach ($transitions as $name => $to) {
                $this->assertContains($to, self::STATES);
                $table[$name][$from] = $to;
            }
        }
        ksort($table);
        $expected = self::ALLOWED;
        ksort($expected);
        $this->assertEquals($expected, $table);
    }

    // From every state the run reaches complete, and from none every state: no state is a dead
    // end, none is out of reach.
    public function testEveryStateLeadsToCompleteAndIsReached(): void
    {
        $reach = function (string $from) {
            $seen = [$from => true];
            $todo = [$from];
            while ($todo) {
                $state = array_pop($todo);
                foreach (isset(\ZEL_TRANSITIONS[$state]) ? \ZEL_TRANSITIONS[$state] : [] as $to) {
                    if (!isset($seen[$to])) {
                        $seen[$to] = true;
                        $todo[] = $to;
                    }
                }
            }
            return array_keys($seen);
        };
        $fromNone = $reach('none');
        sort($fromNone);
        $all = self::STATES;
        sort($all);
        $this->assertSame($all, $fromNone);
        foreach (self::STATES as $state) {
            $this->assertContains('complete', $reach($state), "From $state.");
        }
    }

    public function rows(): array
    {
        $row = function ($state, $started, $detail) {
            return ['state' => $state, 'step' => 7, 'part' => 2, 'offset' => 100, 'started' => $started,
                'detail' => $detail];
        };
        return [
            'no row' => [null, 'none'],
            'running' => [$row('running', null, ['rows_done' => [3]]), 'loading'],
            'running, a structure step begun' => [$row('running', 8, ['rows_done' => [3]]), 'structure'],
            'running, the verification begun' => [$row('running', null, ['verify' => ['table' => 0]]), 'verifying'],
            'failed' => [$row('failed', null, ['failure' => ['step' => 8]]), 'failed'],
            'complete' => [$row('complete', null, ['report' => []]), 'complete'],
            'a state of another version' => [$row('paused', null, []), 'paused'],
        ];
    }

    /** @dataProvider rows */
    public function testStateOfARow(?array $run, string $state): void
    {
        $this->assertSame($state, \zel_run_state($run));
    }
}
