<?php

// Two checks before the first write (checks.php): the data folder against the manifest
// (zel_check_parts), on parts that the host wrote, changed, swapped or taken from another
// conversion; and the account's privileges on the target database (zel_account_privileges), as
// the suite's private server grants them to accounts made for each case.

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
}
