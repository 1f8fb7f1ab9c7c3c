<?php

// The key check of an HTTP request (zel_http), with the key and the manifest that the host made:
// only the key itself opens the page, from the query of a GET or the form of a POST; anything
// else is refused with 403 before the runner does anything. A GET without any key (the address
// holds it after '#', which no request carries) gets the key page, which names nothing.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\Runner;

final class KeyCheckTest extends TestCase
{
    private static $conversion;
    private $saved;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        self::$conversion = new HostConversion("CREATE TABLE t (id INTEGER PRIMARY KEY);\n");
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversion = null;
    }

    protected function setUp(): void
    {
        $this->saved = [$_SERVER, $_GET, $_POST];
    }

    protected function tearDown(): void
    {
        list($_SERVER, $_GET, $_POST) = $this->saved;
    }

    // Method, query, form, and the status the request ends with: 403 for a refused key; a key
    // taken goes on to the method (405 for PUT) or the action (400 for an unknown one), which
    // need no server.
    public function requests(): array
    {
        $key = function () {
            return self::$conversion->key;
        };
        return [
            'PUT, the key in the query' => ['PUT', ['key' => $key], [], 405],
            'POST, the key in the form' => ['POST', [], ['key' => $key, 'action' => 'look'], 400],
            'POST, the key only in the query' => ['POST', ['key' => $key], ['action' => 'look'], 403],
            'GET, a wrong key' => ['GET', ['key' => str_repeat('0', 32)], [], 403],
            'GET, an empty key' => ['GET', ['key' => ''], [], 403],
            'GET, the key in upper case' => ['GET', ['key' => function () {
                return strtoupper(self::$conversion->key);
            }], [], 403],
            'GET, the key and a line feed' => ['GET', ['key' => function () {
                return self::$conversion->key . "\n";
            }], [], 403],
            'GET, the key cut short' => ['GET', ['key' => function () {
                return substr(self::$conversion->key, 0, 31);
            }], [], 403],
            'GET, the SHA-256 that the runner holds' => ['GET', ['key' => function () {
                return self::$conversion->manifest['key_sha256'];
            }], [], 403],
            'GET, the key as an array (key[]=...)' => ['GET', ['key' => function () {
                return [self::$conversion->key];
            }], [], 403],
            'POST, the key as an array' => ['POST', [], ['key' => function () {
                return [self::$conversion->key];
            }, 'action' => 'look'], 403],
            'GET, no method given, a wrong key' => [null, ['key' => 'x'], [], 403],
        ];
    }

    /** @dataProvider requests */
    public function testKey(?string $method, array $query, array $form, int $status): void
    {
        $_SERVER = $method === null ? [] : ['REQUEST_METHOD' => $method];
        $_GET = array_map([self::class, 'value'], $query);
        $_POST = array_map([self::class, 'value'], $form);
        $ctx = new \ZelContext();
        $ctx->m = self::$conversion->manifest;
        $ctx->out = new \ZelOut(true, 'test');
        try {
            \zel_http($ctx);
            $this->fail('The request went through.');
        } catch (\ZelStop $stop) {
            $this->assertSame($status, $stop->status, $stop->getMessage());
        }
        $this->assertSame($status === 403 ? '' : self::$conversion->key, $ctx->key, 'The key kept for the forms.');
    }

    // A request without any key: the key page under 200 (and under 403 for a refused key, as
    // zel_main shows that stop), with nothing of the product, the data or the server in it, and
    // its form, which posts the key for the status page.
    public function keyPages(): array
    {
        return [
            'GET without a key' => ['GET', [], 200, 'This page opens with its key.'],
            'HEAD without a key' => ['HEAD', [], 200, 'This page opens with its key.'],
            'GET with a wrong key' => ['GET', ['key' => str_repeat('0', 32)], 403, 'This key does not open this page.'],
        ];
    }

    /** @dataProvider keyPages */
    public function testKeyPage(string $method, array $query, int $status, string $text): void
    {
        $_SERVER = ['REQUEST_METHOD' => $method];
        $_GET = $query;
        $_POST = [];
        $ctx = new \ZelContext();
        $ctx->m = self::$conversion->manifest;
        $ctx->script = 'load.php';
        $ctx->out = new \ZelOut(true, 'a title of the product');
        try {
            \zel_http($ctx);
        } catch (\ZelStop $stop) {
            \zel_show_stop($ctx, $stop);
        }
        $response = $ctx->out->response();
        $this->assertSame($status, $response['status']);
        $body = $response['body'];
        $this->assertStringContainsString("<title>Key needed</title>", $body);
        $this->assertStringContainsString('<p' . ($status === 403 ? ' class="error"' : '') . ">$text</p>", $body);
        $this->assertSame(1, preg_match('/<form id="key" method="post" action="load\.php">\n'
            . '<p><label>Key <input type="password" name="key" autocomplete="off" required><\/label><\/p>\n'
            . '<input type="hidden" name="action" value="status">\n/', $body), $body);
        $m = self::$conversion->manifest;
        foreach (['zel', 'product', $m['conversion'], $m['connection']['database'], 'localhost', 'root'] as $word) {
            $this->assertFalse(stripos($body . implode("\n", $response['headers']), $word), "$word in:\n$body");
        }
        $this->assertSame('', $ctx->key);
    }

    private static function value($value)
    {
        return $value instanceof \Closure ? $value() : $value;
    }
}
