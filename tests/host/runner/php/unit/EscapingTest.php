<?php

// What the runner shows of names and of the server's text: on the page as HTML text (never as
// markup, invalid UTF-8 as U+FFFD so that nothing of a name vanishes), on the terminal with
// control characters escaped, in the progress store's JSON as valid UTF-8.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Runner;

final class EscapingTest extends TestCase
{
    private const FFFD = "\u{FFFD}";

    public static function setUpBeforeClass(): void
    {
        Runner::load();
    }

    public function htmlCases(): array
    {
        return [
            'markup' => ['<script>alert(1)</script>', '&lt;script&gt;alert(1)&lt;/script&gt;'],
            'both quotes and an ampersand' => ['a"b\'c&d', 'a&quot;b&#039;c&amp;d'],
            'an entity already' => ['&amp;', '&amp;amp;'],
            'UTF-8 kept' => ["ünï \u{1F600}", "ünï \u{1F600}"],
            'a byte that is not UTF-8' => ["a\xffb", 'a' . self::FFFD . 'b'],
            'a sequence cut short' => ["\xc3(", self::FFFD . '('],
            'a Latin-1 name' => ["caf\xe9 <b>", 'caf' . self::FFFD . ' &lt;b&gt;'],
            'a number' => [42, '42'],
        ];
    }

    /** @dataProvider htmlCases */
    public function testHtmlText($text, string $html): void
    {
        $this->assertSame($html, \zel_h($text));
    }

    public function terminalCases(): array
    {
        return [
            'an escape sequence' => ["name\x1b[2J", 'name\x1b[2J'],
            'a carriage return' => ["ok\rfake", 'ok\x0dfake'],
            'tab and line feed kept' => ["a\tb\nc", "a\tb\nc"],
            'DEL and NUL' => ["\x7f\x00", '\x7f\x00'],
            'UTF-8 kept' => ['ünï', 'ünï'],
        ];
    }

    /** @dataProvider terminalCases */
    public function testTerminalText(string $text, string $shown): void
    {
        $this->assertSame($shown, \zel_visible($text));
    }

    // Names and server text that go into the progress store's JSON (reports of failures and
    // verification): the bytes that are not UTF-8 as '?', the rest kept.
    public function jsonCases(): array
    {
        return [
            'UTF-8 kept' => ["ünï \u{1F600}", "ünï \u{1F600}"],
            'Latin-1' => ["caf\xe9", 'caf?'],
            'UTF-8 beside a byte that is not' => ["Mü\xffller", 'Mü?ller'],
        ];
    }

    /** @dataProvider jsonCases */
    public function testJsonText(string $text, string $kept): void
    {
        $this->assertSame($kept, \zel_utf8($text));
        $this->assertNotFalse(json_encode(\zel_utf8($text)));
    }

    // A page of a failed step with its progress and the Continue form, where the names of the
    // manifest and the server's error text are made of markup, quotes and invalid UTF-8: the
    // page is valid UTF-8, its only elements are the runner's, and every text shows as given.
    public function testFailurePageShowsNamesAndServerTextAsText(): void
    {
        $conversion = new HostConversion("CREATE TABLE a (id INTEGER PRIMARY KEY);\nCREATE TABLE b (x TEXT);\n");
        $hostile = ['<img src=x onerror=alert(1)>', "\"'><b>caf\xe9</b>"];
        $ctx = new \ZelContext();
        $ctx->m = $conversion->manifest;
        $ctx->m['tables'][0]['name'] = $hostile[0];
        $ctx->m['tables'][1]['name'] = $hostile[1];
        $ctx->m['connection']['database'] = '<i>db</i>';
        $ctx->cli = false;
        $ctx->script = 'load"><script>x()</script>.php';
        $ctx->key = $conversion->key;
        $ctx->out = new \ZelOut(true, 'Load of <i>db</i>');
        $ctx->run = ['state' => 'failed', 'step' => 4, 'part' => 1, 'offset' => 0, 'started' => null,
            'detail' => ['rows_done' => [0, -1]]];
        $error = "Duplicate entry '<script>alert(2)</script>\xff' for key 'PRIMARY'";
        $report = ['step' => 5, 'kind' => 'rows', 'table' => $hostile[0], 'name' => $hostile[1], 'errno' => 1062,
            'error' => $error, 'first_row' => 1, 'last_row' => 10];
        ob_start();
        \zel_show_failure($ctx, $report);
        \zel_show_progress($ctx);
        $ctx->out->markup(\zel_form($ctx, 'zel-next', 'run', [], 'Retry and continue'));
        $ctx->out->end();
        $html = ob_get_clean();

        $this->assertSame(1, preg_match('//u', $html), 'The page is valid UTF-8.');
        $dom = new \DOMDocument();
        $this->assertTrue(@$dom->loadHTML('<?xml encoding="utf-8"?>' . $html));
        $elements = [];
        foreach ($dom->getElementsByTagName('*') as $element) {
            $elements[$element->nodeName] = true;
        }
        ksort($elements);
        $this->assertSame(
            ['body', 'button', 'div', 'form', 'h1', 'h2', 'head', 'html', 'input', 'meta', 'p',
            'progress', 'script', 'span', 'style', 'table', 'tbody', 'td', 'th', 'thead', 'title', 'tr'],
            array_keys($elements)
        );
        $cells = [];
        foreach ($dom->getElementsByTagName('td') as $cell) {
            $cells[] = $cell->textContent;
        }
        $shown = ['<img src=x onerror=alert(1)>', '"\'><b>caf' . self::FFFD . '</b>'];
        $this->assertSame([$shown[0], 'created', '0 of 0 rows (100.0 %)',
            $shown[1], 'not created yet', '0 of 0 rows (100.0 %)',
            $shown[0], 'insert rows', $shown[1], 'rows 1 to 10'], $cells, 'The progress first, then the failure.');
        $this->assertSame(1, $dom->getElementsByTagName('script')->length, "The page's own script alone.");
        $texts = [];
        foreach ($dom->getElementsByTagName('p') as $p) {
            $texts[] = $p->textContent;
        }
        $this->assertContains("The server said: (1062) Duplicate entry '<script>alert(2)</script>" . self::FFFD
            . "' for key 'PRIMARY'", $texts);
        $this->assertSame('Load of <i>db</i>', $dom->getElementsByTagName('title')->item(0)->textContent);
        $form = $dom->getElementsByTagName('form')->item(0);
        $this->assertSame($ctx->script, $form->getAttribute('action'));
        $this->assertSame($conversion->key, $dom->getElementsByTagName('input')->item(0)->getAttribute('value'));
    }
}
