<?php

/**
 * Refuses calls of functions of the extensions that a host may lack: the runner runs with PHP's
 * core and standard library, mysqli and zlib, and nothing else. A call inside an if whose
 * condition asks function_exists() for that function passes (the runner does without it there).
 */

namespace ZelRunner\Sniffs\Compatibility;

use PHP_CodeSniffer\Files\File;
use PHP_CodeSniffer\Sniffs\Sniff;

class OnlyMysqliAndZlibSniff implements Sniff
{
    /**
     * The extensions by the prefix of their functions' lower-case names (the longest prefix that
     * matches wins), and by whole names.
     *
     * @var array<string, string>
     */
    private const PREFIXES = [
        'mb_' => 'mbstring', 'iconv' => 'iconv', 'ctype_' => 'ctype', 'grapheme_' => 'intl',
        'normalizer_' => 'intl', 'numfmt_' => 'intl', 'collator_' => 'intl', 'idn_to_' => 'intl',
        'transliterator_' => 'intl', 'gmp_' => 'gmp', 'sodium_' => 'sodium', 'openssl_' => 'openssl',
        'curl_' => 'curl', 'posix_' => 'posix', 'pcntl_' => 'pcntl', 'simplexml_' => 'simplexml',
        'xml_' => 'xml', 'xmlwriter_' => 'xmlwriter', 'exif_' => 'exif', 'finfo_' => 'fileinfo',
        'mysql_' => 'mysql (gone since PHP 7.0)', 'pg_' => 'pgsql', 'sqlite_' => 'sqlite', 'apcu_' => 'apcu',
        'readline' => 'readline', 'zip_' => 'zip', 'bz' => 'bz2', 'apache_' => 'the Apache server module',
        'bcadd' => 'bcmath', 'bcsub' => 'bcmath', 'bcmul' => 'bcmath', 'bcdiv' => 'bcmath',
        'bcmod' => 'bcmath', 'bcpow' => 'bcmath', 'bcsqrt' => 'bcmath', 'bccomp' => 'bcmath',
        'bcscale' => 'bcmath', 'utf8_encode' => 'xml', 'utf8_decode' => 'xml', 'gettext' => 'gettext',
        'ngettext' => 'gettext', 'mime_content_type' => 'fileinfo',
    ];

    public function register()
    {
        return [T_STRING];
    }

    public function process(File $phpcsFile, $stackPtr)
    {
        if (!Calls::isFunctionCall($phpcsFile, $stackPtr)) {
            return;
        }
        $name = $phpcsFile->getTokens()[$stackPtr]['content'];
        $lower = strtolower($name);
        $extension = null;
        $length = 0;
        foreach (self::PREFIXES as $prefix => $of) {
            if (strlen($prefix) > $length && strncmp($lower, $prefix, strlen($prefix)) === 0) {
                $extension = $of;
                $length = strlen($prefix);
            }
        }
        if ($extension === null || Calls::isGuarded($phpcsFile, $stackPtr, $name)) {
            return;
        }
        $phpcsFile->addError(
            'The function %s() is of %s, which a host may lack; the runner needs only mysqli and zlib:'
                . ' do without it, or call it only where function_exists() says it is there',
            $stackPtr,
            'ExtensionFunction',
            [$name, strpos($extension, ' ') === false ? "the extension $extension" : $extension]
        );
    }
}
