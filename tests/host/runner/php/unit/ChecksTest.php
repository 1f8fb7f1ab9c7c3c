<?php

// Checks before the first write (checks.php): the data folder against the manifest
// (zel_check_parts), on parts that the host wrote, changed (also a byte alone, the size kept),
// swapped or taken from another conversion; the parts' SHA-256 checked chunk by chunk over
// several requests where one request's time does not do (zel_check_part_hashes, zel_checks);
// the server's text of the manifest's numbers (zel_number_text_differences); and the account's
// privileges on the target database (zel_account_privileges), as the suite's private server
// grants them to accounts made for each case.

namespace ZelRunner\Tests\Unit;

use PHPUnit\Framework\TestCase;
use ZelRunner\Tests\Support\HostConversion;
use ZelRunner\Tests\Support\MariaDb;
use ZelRunner\Tests\Support\Runner;
use ZelRunner\Tests\Support\TempFolder;

final class ChecksTest extends TestCase
{
    private const SOURCE = "CREATE TABLE t (id INTEGER PRIMARY KEY, v TEXT);\n"
        . "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 900)\n"
        . "  INSERT INTO t SELECT i + 1000, printf('value %05d', i) FROM n;\n";

    private static $conversion;
    private static $other;

    public static function setUpBeforeClass(): void
    {
        Runner::load();
        $options = ['--no-compress', '--part-bytes', '3000', '--batch-rows', '50'];
        self::$conversion = new HostConversion(self::SOURCE, $options);
        self::$other = new HostConversion(self::SOURCE, $options);
    }

    public static function tearDownAfterClass(): void
    {
        self::$conversion = null;
        self::$other = null;
    }

    // What is done to a copy of the data folder, and the sentences the check gives; DATA stands
    // for the data folder's name. The rows are of one length, so that the parts between the
    // first and the last are of one size.
    public function folders(): array
    {
        $part = function (int $n) {
            return sprintf('part-%04d.php', $n);
        };
        return [
            'as written' => [function (string $folder) {
            }, []],
            'a part missing' => [function (string $folder) use ($part) {
                unlink("$folder/" . $part(2));
            }, ['/^The data part DATA\/part-0002\.php is missing or not readable by the web server: upload the'
                . ' whole folder DATA beside this script\.$/']],
            'a byte added to a part' => [function (string $folder) use ($part) {
                file_put_contents("$folder/" . $part(1), "\n", FILE_APPEND);
            }, ['/^The data part DATA\/part-0001\.php has [0-9]+ bytes instead of [0-9]+: upload it again, in'
                . ' binary mode\.$/']],
            'a part of another conversion of the same database' => [function (string $folder) use ($part) {
                copy(self::$other->partPath(1), "$folder/" . $part(1));
            }, ['/^The data part DATA\/part-0001\.php belongs to another conversion \(or is not part 1 of [0-9]+\)/']],
            'two parts of the same size swapped' => [function (string $folder) use ($part) {
                $sizes = [];
                foreach (self::$conversion->manifest['parts'] as $i => $p) {
                    $sizes[$p['bytes']][] = $i + 1;
                }
                foreach ($sizes as $same) {
                    if (count($same) >= 2) {
                        rename("$folder/" . $part($same[0]), "$folder/swap");
                        rename("$folder/" . $part($same[1]), "$folder/" . $part($same[0]));
                        rename("$folder/swap", "$folder/" . $part($same[1]));
                        return;
                    }
                }
                throw new \RuntimeException('No two parts of the same size.');
            }, ['/^The data part DATA\/part-00[0-9][0-9]\.php belongs to another conversion \(or is not part/',
                '/^The data part DATA\/part-00[0-9][0-9]\.php belongs to another conversion \(or is not part/']],
            'a digit of a part changed, its size kept' => [function (string $folder) use ($part) {
                $text = file_get_contents("$folder/" . $part(2));
                $at = strrpos($text, 'value 0');
                $text[$at + 6] = '9';
                file_put_contents("$folder/" . $part(2), $text);
            }, ['/^The data part DATA\/part-0002\.php is not the one written for this conversion \(its SHA-256'
                . ' differs\) in its bytes 0 to [0-9]+: upload it again, in binary mode\.$/']],
            'the exit line of a part changed' => [function (string $folder) use ($part) {
                $text = file_get_contents("$folder/" . $part(3));
                file_put_contents("$folder/" . $part(3), '-- <?php exit; ?>  ' . substr($text, 19));
            }, ['/^The data part part-0003\.php does not start with the line of a data part/']],
        ];
    }

    /** @dataProvider folders */
    public function testDataFolder(callable $change, array $sentences): void
    {
        $copy = new TempFolder('zel-php-folder-');
        foreach (glob(self::$conversion->dataFolder . '/part-*.php') as $file) {
            copy($file, $copy->path . '/' . basename($file));
        }
        $change($copy->path);
        $fails = \zel_check_parts(self::$conversion->manifest, $copy->path);
        $data = preg_quote(self::$conversion->manifest['data_folder'], '/');
        $this->assertCount(count($sentences), $fails, implode("\n", $fails));
        foreach ($sentences as $i => $sentence) {
            $this->assertMatchesRegularExpression(str_replace('DATA', $data, $sentence), $fails[$i]);
        }
    }

    // The grants of an account on the server, the database it loads, and the privileges that
    // the runner must find of those it needs (and whether it sees roles it cannot look into).
    public function grants(): array
    {
        $all = ['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'INDEX', 'REFERENCES',
            'CREATE VIEW', 'SHOW VIEW', 'TRIGGER'];
        return [
            'all on the database' => [['GRANT ALL ON `zel_shop`.* TO %s'], 'zel_shop', $all, false],
            'some on the database' => [['GRANT SELECT, INSERT, CREATE VIEW ON `zel_shop`.* TO %s'], 'zel_shop',
                ['SELECT', 'INSERT', 'CREATE VIEW'], false],
            'the name with an escaped wildcard' => [['GRANT SELECT, INSERT ON `zel\\_shop`.* TO %s'], 'zel_shop',
                ['SELECT', 'INSERT'], false],
            'a wildcard pattern' => [['GRANT SELECT ON `zel%`.* TO %s'], 'zel_shop', ['SELECT'], false],
            'an escaped wildcard that another name does not match' => [['GRANT SELECT ON `zel\\_shop`.* TO %s'],
                'zelXshop', [], false],
            'another database' => [['GRANT ALL ON `other`.* TO %s'], 'zel_shop', [], false],
            'one table only' => [['CREATE DATABASE IF NOT EXISTS `zel_shop`',
                'CREATE TABLE IF NOT EXISTS `zel_shop`.`t` (i INT)',
                'GRANT SELECT, INSERT ON `zel_shop`.`t` TO %s'], 'zel_shop', [], false],
            'every database' => [['GRANT SELECT, INSERT ON *.* TO %s'], 'zel_shop', ['SELECT', 'INSERT'], false],
            'a name with a space' => [['GRANT ALL ON `zel shop`.* TO %s'], 'zel shop', $all, false],
            'a name with a backquote' => [['GRANT SELECT ON `zel``shop`.* TO %s'], 'zel`shop', ['SELECT'], false],
            'a role, not active' => [['CREATE ROLE IF NOT EXISTS zel_loader',
                'GRANT ALL ON `zel_shop`.* TO zel_loader', 'GRANT zel_loader TO %s'], 'zel_shop', [], true],
        ];
    }

    /** @dataProvider grants */
    public function testPrivileges(array $statements, string $database, array $expected, bool $roles): void
    {
        $server = MariaDb::shared();
        $user = 'zel_' . bin2hex(random_bytes(4));
        $account = "'$user'@'localhost'";
        $server->exec("CREATE USER $account IDENTIFIED BY 'pw'");
        try {
            foreach ($statements as $sql) {
                $server->exec(str_replace('%s', $account, $sql));
            }
            $ctx = Runner::connectedContext(self::$conversion->manifest, $database, $user, 'pw');
            $found = \zel_account_privileges($ctx);
            \zel_disconnect($ctx);
        } finally {
            $server->exec("DROP USER $account", 'DROP ROLE IF EXISTS zel_loader');
        }
        $needed = ['SELECT', 'INSERT', 'UPDATE', 'DELETE', 'CREATE', 'DROP', 'ALTER', 'INDEX', 'REFERENCES',
            'CREATE VIEW', 'SHOW VIEW', 'TRIGGER'];
        $this->assertSame($expected, array_values(array_filter($needed, function ($p) use ($found) {
            return !empty($found['privileges'][$p]);
        })));
        $this->assertSame($roles, $found['roles']);
        $this->assertSame($account, $found['grantee']);
    }

    // A copy of the conversion's data folder and its manifest, with chunks of 1000 bytes.
    private static function chunkedCopy(TempFolder $copy): array
    {
        $m = self::$conversion->manifest;
        $m['chunk_bytes'] = 1000;
        foreach ($m['parts'] as $i => $p) {
            $bytes = file_get_contents(self::$conversion->partPath($i + 1));
            file_put_contents($copy->path . '/' . $p['file'], $bytes);
            $m['parts'][$i]['chunk_sha256'] = array_map(function ($chunk) {
                return hash('sha256', $chunk);
            }, str_split($bytes, 1000));
        }
        return $m;
    }

    // With its time spent at once, each call checks one chunk and names the next: the calls go
    // over every chunk once, in order, and find a changed one where it is.
    public function testHashesAreCheckedChunkByChunkFromTheirPlace(): void
    {
        $copy = new TempFolder('zel-php-hashes-');
        $m = self::chunkedCopy($copy);
        $chunks = 0;
        foreach ($m['parts'] as $p) {
            $chunks += count($p['chunk_sha256']);
        }
        $this->assertGreaterThan(2 * count($m['parts']), $chunks);
        $path = $copy->path . '/' . $m['parts'][2]['file'];
        $text = file_get_contents($path);
        $text[1500] = $text[1500] === '0' ? '1' : '0';
        file_put_contents($path, $text);

        $parts = range(1, count($m['parts']));
        $place = null;
        $places = [];
        $fails = [];
        $done = 0;
        for ($call = 1; $call <= $chunks + 1; $call++) {
            $checked = \zel_check_part_hashes($m, $copy->path, $parts, $place, 0.0);
            $this->assertGreaterThan($done, $checked['done']);
            $done = $checked['done'];
            $fails = array_merge($fails, $checked['fails']);
            $place = $checked['place'];
            if ($place === null) {
                break;
            }
            $places[] = $place;
        }
        $this->assertNull($place);
        $this->assertSame($checked['total'], $done);
        $this->assertSame(['1.1', '1.2'], array_slice($places, 0, 2));
        // One chunk a call; part 3 no further than its changed chunk, its second.
        $this->assertSame($chunks - (count($m['parts'][2]['chunk_sha256']) - 2), count($places) + 1);
        $this->assertSame(['The data part ' . $m['data_folder'] . '/part-0003.php is not the one written for this'
            . ' conversion (its SHA-256 differs) in its bytes 1000 to 1999: upload it again, in binary mode.'], $fails);
        // All at once, as the command line and zel_check_parts check them.
        $this->assertSame($fails, \zel_check_part_hashes($m, $copy->path, $parts, null, INF)['fails']);
    }

    // The checks of a request whose time is up go on in the next request from the place they
    // name, and end with the notes once every chunk is checked.
    public function testChecksGoOnInTheNextRequest(): void
    {
        $copy = new TempFolder('zel-php-hashes-');
        $m = self::chunkedCopy($copy);
        $ctx = Runner::connectedContext($m, 'zel_checks_' . bin2hex(random_bytes(3)));
        $ctx->folder = $copy->path;
        $ctx->cli = false;
        $requests = 0;
        $place = null;
        while (true) {
            $requests++;
            $ctx->deadline = microtime(true) - 1;
            try {
                $notes = \zel_checks($ctx, false, false, $place);
                break;
            } catch (\ZelChecking $checking) {
                $this->assertSame(200, $checking->status);
                $this->assertMatchesRegularExpression('/^Checking the data parts against their SHA-256: [0-9.]+ MiB'
                    . ' of [0-9.]+ MiB so far\. Nothing was written yet/', $checking->getMessage());
                $place = $checking->place;
            }
            $this->assertLessThan(100, $requests);
        }
        \zel_disconnect($ctx);
        $chunks = array_sum(array_map(function ($p) {
            return count($p['chunk_sha256']);
        }, $m['parts']));
        $this->assertSame($chunks, $requests);
        $this->assertIsArray($notes);
    }

    // The server is asked for the text of the manifest's numbers: as the host computed them on
    // this server; a text the host would have computed otherwise leaves out its type alone.
    public function numberTexts(): array
    {
        $texts = function (callable $edit) {
            return function (array $m) use ($edit) {
                foreach ($m['number_texts'] as $i => $probe) {
                    $m['number_texts'][$i] = $edit($probe);
                }
                return $m;
            };
        };
        return [
            'as the host computed them' => [function (array $m) {
                return $m;
            }, []],
            'a DOUBLE text as another server writes it' => [$texts(function ($probe) {
                if ($probe['value'] === '1e+15') {
                    $probe['text'] = '1e+15';
                }
                return $probe;
            }), ['DOUBLE' => 'the server writes the DOUBLE value 1e+15 as 1e15, this conversion expects 1e+15']],
            'a DECIMAL text padded otherwise' => [$texts(function ($probe) {
                if ($probe['type'] === 'DECIMAL(10,2)' && $probe['value'] === '0.5') {
                    $probe['text'] = '0.5';
                }
                return $probe;
            }), ['DECIMAL' => 'the server writes the DECIMAL value 0.5 as 0.50, this conversion expects 0.5']],
            'no values to ask' => [function (array $m) {
                unset($m['number_texts']);
                return $m;
            }, ['DOUBLE' => 'this runner holds no DOUBLE values to ask the server for their text',
                'DECIMAL' => 'this runner holds no DECIMAL values to ask the server for their text']],
        ];
    }

    /** @dataProvider numberTexts */
    public function testTheServersTextOfNumbers(callable $edit, array $differ): void
    {
        $m = $edit(self::$conversion->manifest);
        $this->assertGreaterThan(20, count(self::$conversion->manifest['number_texts']));
        $ctx = Runner::connectedContext($m, 'zel_numbers');
        $found = \zel_number_text_differences($ctx->link, $m);
        // Notes only on the types that columns of the load have.
        $ctx->m['tables'][] = ['name' => 'prices', 'rows' => 1, 'order_key' => null, 'row_text' => null,
            'checksum' => null, 'number_sums' => [['type' => 'DOUBLE', 'columns' => ['p', 'q'], 'row_text' => '',
            'checksum' => '0']]];
        $notes = [];
        \zel_check_numbers($ctx, $notes);
        \zel_disconnect($ctx);
        $this->assertSame($differ, $found);
        $this->assertSame(isset($differ['DOUBLE']) ? ['The checksums leave out the DOUBLE columns, which are not'
            . ' checked: ' . $differ['DOUBLE'] . '. They are the DOUBLE columns of prices (p, q).'] : [], $notes);
    }
}
