<?php

/**
 * Refuses what PHP 7.0 cannot run: the syntax, types, functions, constants and classes of later
 * versions. The runner must run on PHP 7.0 to 8.x while it is developed and tested on a newer
 * PHP, which accepts all of these without a word; each report names the version that brought
 * the construct.
 *
 * It reads the tokens as PHP_CodeSniffer gives them, the same on every PHP it runs on. A call of
 * a newer function passes inside an if whose condition asks function_exists() for it.
 */

namespace ZelRunner\Sniffs\Compatibility;

use PHP_CodeSniffer\Files\File;
use PHP_CodeSniffer\Sniffs\Sniff;
use PHP_CodeSniffer\Util\Tokens;

class NewerThanPhp70Sniff implements Sniff
{
    /**
     * Functions added after PHP 7.0, by lower-case name, with the version that added them: those
     * of the core, the standard library and the extensions a host may have (mbstring, mysqli,
     * hash, pcre, json, posix).
     *
     * @var array<string, string>
     */
    private const FUNCTIONS = [
        'is_iterable' => '7.1', 'session_create_id' => '7.1', 'session_gc' => '7.1',
        'hash_hkdf' => '7.1', 'pcntl_async_signals' => '7.1', 'pcntl_signal_get_handler' => '7.1',
        'mb_ord' => '7.2', 'mb_chr' => '7.2', 'mb_scrub' => '7.2', 'spl_object_id' => '7.2',
        'stream_isatty' => '7.2', 'hash_hmac_algos' => '7.2', 'ftp_append' => '7.2',
        'array_key_first' => '7.3', 'array_key_last' => '7.3', 'is_countable' => '7.3',
        'hrtime' => '7.3', 'gc_status' => '7.3', 'net_get_interfaces' => '7.3',
        'mb_str_split' => '7.4', 'get_mangled_object_vars' => '7.4', 'password_algos' => '7.4',
        'str_contains' => '8.0', 'str_starts_with' => '8.0', 'str_ends_with' => '8.0',
        'fdiv' => '8.0', 'get_debug_type' => '8.0', 'get_resource_id' => '8.0',
        'preg_last_error_msg' => '8.0',
        'array_is_list' => '8.1', 'enum_exists' => '8.1', 'fsync' => '8.1', 'fdatasync' => '8.1',
        'mysqli_fetch_column' => '8.1',
        'mysqli_execute_query' => '8.2', 'ini_parse_quantity' => '8.2',
        'memory_reset_peak_usage' => '8.2',
        'json_validate' => '8.3', 'mb_str_pad' => '8.3', 'str_increment' => '8.3',
        'str_decrement' => '8.3',
        'array_find' => '8.4', 'array_find_key' => '8.4', 'array_any' => '8.4', 'array_all' => '8.4',
        'mb_trim' => '8.4', 'mb_ltrim' => '8.4', 'mb_rtrim' => '8.4', 'mb_ucfirst' => '8.4',
        'mb_lcfirst' => '8.4', 'fpow' => '8.4',
    ];

    /**
     * Constants added after PHP 7.0 (case-sensitive, as constants are), with their version.
     *
     * @var array<string, string>
     */
    private const CONSTANTS = [
        'PHP_FD_SETSIZE' => '7.1',
        'PHP_FLOAT_EPSILON' => '7.2', 'PHP_FLOAT_MIN' => '7.2', 'PHP_FLOAT_MAX' => '7.2',
        'PHP_FLOAT_DIG' => '7.2', 'PHP_OS_FAMILY' => '7.2', 'JSON_INVALID_UTF8_IGNORE' => '7.2',
        'JSON_INVALID_UTF8_SUBSTITUTE' => '7.2', 'PREG_UNMATCHED_AS_NULL' => '7.2',
        'PASSWORD_ARGON2I' => '7.2',
        'JSON_THROW_ON_ERROR' => '7.3', 'PASSWORD_ARGON2ID' => '7.3', 'MB_CASE_FOLD' => '7.3',
        'MB_CASE_LOWER_SIMPLE' => '7.3', 'MB_CASE_UPPER_SIMPLE' => '7.3',
        'MB_CASE_TITLE_SIMPLE' => '7.3', 'MB_CASE_FOLD_SIMPLE' => '7.3',
    ];

    /**
     * Classes and interfaces added after PHP 7.0, by lower-case name, with their version.
     *
     * @var array<string, string>
     */
    private const CLASSES = [
        'argumentcounterror' => '7.1', 'jsonexception' => '7.3', 'compileerror' => '7.3',
        'weakreference' => '7.4', 'valueerror' => '8.0', 'unhandledmatcherror' => '8.0',
        'stringable' => '8.0', 'weakmap' => '8.0', 'phptoken' => '8.0', 'fiber' => '8.1',
        'fibererror' => '8.1', 'datemalformedstringexception' => '8.3',
    ];

    /**
     * Type words of declarations added after PHP 7.0, with their code and version. false, true
     * and null are only reported alone: in a union the union is reported.
     *
     * @var array<string, array{0: string, 1: string}>
     */
    private const TYPE_WORDS = [
        'void' => ['VoidType', '7.1'], 'iterable' => ['IterableType', '7.1'],
        'object' => ['ObjectType', '7.2'], 'mixed' => ['MixedType', '8.0'],
        'static' => ['StaticType', '8.0'], 'never' => ['NeverType', '8.1'],
        'false' => ['FalseType', '8.2'], 'true' => ['TrueType', '8.2'], 'null' => ['NullType', '8.2'],
    ];

    /**
     * Tokens before `throw` where it is an expression (PHP 8.0), not a statement.
     *
     * @var array<int|string, true>
     */
    private const THROW_EXPRESSION_AFTER = [
        T_COALESCE => true, T_INLINE_THEN => true, T_INLINE_ELSE => true, T_FN_ARROW => true,
        T_EQUAL => true, T_DOUBLE_ARROW => true, T_BOOLEAN_AND => true, T_BOOLEAN_OR => true,
        T_LOGICAL_AND => true, T_LOGICAL_OR => true, T_OPEN_PARENTHESIS => true, T_COMMA => true,
        T_RETURN => true,
    ];

    public function register()
    {
        return [
            T_FUNCTION, T_CLOSURE, T_FN, T_VARIABLE, T_NULLABLE, T_COALESCE_EQUAL, T_CATCH, T_MATCH,
            T_PARAM_NAME, T_CONST, T_LIST, T_OPEN_SHORT_ARRAY, T_NULLSAFE_OBJECT_OPERATOR,
            T_ATTRIBUTE, T_ENUM, T_READONLY, T_LNUMBER, T_DNUMBER, T_THROW, T_DOUBLE_COLON,
            T_ELLIPSIS, T_CLOSE_PARENTHESIS, T_END_HEREDOC, T_END_NOWDOC, T_STRING,
        ];
    }

    public function process(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $token = $tokens[$stackPtr];
        switch ($token['code']) {
            case T_FUNCTION:
            case T_CLOSURE:
            case T_FN:
                $this->checkFunction($phpcsFile, $stackPtr);
                break;
            case T_VARIABLE:
                $this->checkProperty($phpcsFile, $stackPtr);
                break;
            case T_NULLABLE:
                $this->report($phpcsFile, $stackPtr, 'NullableType', 'a nullable type (?type)', '7.1');
                break;
            case T_COALESCE_EQUAL:
                $this->report($phpcsFile, $stackPtr, 'NullCoalesceAssignment', 'the operator ??=', '7.4');
                break;
            case T_CATCH:
                $this->checkCatch($phpcsFile, $stackPtr);
                break;
            case T_MATCH:
                $this->report($phpcsFile, $stackPtr, 'Match', 'a match expression', '8.0');
                break;
            case T_PARAM_NAME:
                $this->report($phpcsFile, $stackPtr, 'NamedArgument', 'a named argument', '8.0');
                break;
            case T_CONST:
                $this->checkConstant($phpcsFile, $stackPtr);
                break;
            case T_LIST:
                $this->checkList($phpcsFile, $stackPtr);
                break;
            case T_OPEN_SHORT_ARRAY:
                $this->checkShortList($phpcsFile, $stackPtr);
                break;
            case T_NULLSAFE_OBJECT_OPERATOR:
                $this->report($phpcsFile, $stackPtr, 'NullsafeOperator', 'the operator ?->', '8.0');
                break;
            case T_ATTRIBUTE:
                $this->report($phpcsFile, $stackPtr, 'Attribute', 'an attribute #[...]', '8.0');
                break;
            case T_ENUM:
                $this->report($phpcsFile, $stackPtr, 'Enum', 'an enum', '8.1');
                break;
            case T_READONLY:
                $this->report($phpcsFile, $stackPtr, 'Readonly', 'a readonly property', '8.1');
                break;
            case T_LNUMBER:
            case T_DNUMBER:
                $this->checkNumber($phpcsFile, $stackPtr);
                break;
            case T_THROW:
                $this->checkThrow($phpcsFile, $stackPtr);
                break;
            case T_DOUBLE_COLON:
                $this->checkClassOfObject($phpcsFile, $stackPtr);
                break;
            case T_ELLIPSIS:
                $this->checkCallable($phpcsFile, $stackPtr);
                break;
            case T_CLOSE_PARENTHESIS:
                $this->checkTrailingComma($phpcsFile, $stackPtr);
                break;
            case T_END_HEREDOC:
            case T_END_NOWDOC:
                $this->checkHeredocEnd($phpcsFile, $stackPtr);
                break;
            case T_STRING:
                $this->checkName($phpcsFile, $stackPtr);
                break;
        }
    }

    // An error naming the construct and the version that brought it.
    private function report(File $phpcsFile, $stackPtr, $code, $what, $version)
    {
        $phpcsFile->addError(
            '%s needs PHP %s; the runner must run on PHP 7.0',
            $stackPtr,
            $code,
            [ucfirst($what), $version]
        );
    }

    // The types of the parameters and the return type; an arrow function; promoted properties.
    private function checkFunction(File $phpcsFile, $stackPtr)
    {
        if ($phpcsFile->getTokens()[$stackPtr]['code'] === T_FN) {
            $this->report($phpcsFile, $stackPtr, 'ArrowFunction', 'an arrow function (fn)', '7.4');
        }
        foreach ($phpcsFile->getMethodParameters($stackPtr) as $parameter) {
            if ($parameter['type_hint'] !== '') {
                $this->checkType($phpcsFile, $parameter['type_hint_token'], $parameter['type_hint'], false);
            }
            if (isset($parameter['property_visibility'])) {
                $this->report(
                    $phpcsFile,
                    $parameter['visibility_token'],
                    'PromotedProperty',
                    'a property declared by a constructor parameter',
                    '8.0'
                );
            }
        }
        $properties = $phpcsFile->getMethodProperties($stackPtr);
        if ($properties['return_type'] !== '') {
            $this->checkType($phpcsFile, $properties['return_type_token'], $properties['return_type'], true);
        }
    }

    // A declared type: unions, intersections and the newer type words (the ? is its own token).
    private function checkType(File $phpcsFile, $typePtr, $type, $isReturn)
    {
        $type = strtolower(ltrim($type, '?'));
        $union = strpos($type, '|') !== false;
        if ($union) {
            $this->report($phpcsFile, $typePtr, 'UnionType', 'a union type (a|b)', '8.0');
        }
        if (strpos($type, '&') !== false) {
            $this->report($phpcsFile, $typePtr, 'IntersectionType', 'an intersection type (a&b)', '8.1');
        }
        foreach (preg_split('/[|&()]/', $type, -1, PREG_SPLIT_NO_EMPTY) as $word) {
            $word = ltrim(trim($word), '\\');
            if (!isset(self::TYPE_WORDS[$word]) || ($union && in_array($word, ['false', 'true', 'null'], true))) {
                continue;
            }
            if ($word === 'void' && !$isReturn) {
                continue;
            }
            list($code, $version) = self::TYPE_WORDS[$word];
            $this->report($phpcsFile, $typePtr, $code, "the type $word", $version);
        }
    }

    // A property with a type (its type words are checked as well).
    private function checkProperty(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $conditions = $tokens[$stackPtr]['conditions'];
        $owner = end($conditions);
        if ($owner !== T_CLASS && $owner !== T_ANON_CLASS && $owner !== T_TRAIT) {
            return;
        }
        // A variable in a class scope that is not in a function: a property, or one of a list.
        try {
            $property = $phpcsFile->getMemberProperties($stackPtr);
        } catch (\PHP_CodeSniffer\Exceptions\RuntimeException $e) {
            return;
        }
        if ($property['type'] === '') {
            return;
        }
        $this->report($phpcsFile, $property['type_token'], 'TypedProperty', 'a typed property', '7.4');
        $this->checkType($phpcsFile, $property['type_token'], $property['type'], false);
    }

    // A catch of several classes at once, or without a variable.
    private function checkCatch(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        if (!isset($tokens[$stackPtr]['parenthesis_opener'], $tokens[$stackPtr]['parenthesis_closer'])) {
            return;
        }
        $open = $tokens[$stackPtr]['parenthesis_opener'];
        $close = $tokens[$stackPtr]['parenthesis_closer'];
        $bar = $phpcsFile->findNext([T_BITWISE_OR, T_TYPE_UNION], $open + 1, $close);
        if ($bar !== false) {
            $this->report($phpcsFile, $bar, 'MultiCatch', 'a catch of several classes (A | B)', '7.1');
        }
        if ($phpcsFile->findNext(T_VARIABLE, $open + 1, $close) === false) {
            $this->report($phpcsFile, $stackPtr, 'CatchWithoutVariable', 'a catch without a variable', '8.0');
        }
    }

    // A class constant with a visibility (or final).
    private function checkConstant(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if ($before !== false && isset(Tokens::$scopeModifiers[$tokens[$before]['code']])) {
            $this->report($phpcsFile, $before, 'ClassConstantVisibility', 'the visibility of a class constant', '7.1');
        } elseif ($before !== false && $tokens[$before]['code'] === T_FINAL) {
            $this->report($phpcsFile, $before, 'FinalConstant', 'a final class constant', '8.1');
        }
    }

    // list() with keys.
    private function checkList(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $open = $phpcsFile->findNext(Tokens::$emptyTokens, $stackPtr + 1, null, true);
        if ($open === false || $tokens[$open]['code'] !== T_OPEN_PARENTHESIS) {
            return;
        }
        $close = $tokens[$open]['parenthesis_closer'];
        for ($i = $open + 1; $i < $close; $i++) {
            if ($tokens[$i]['code'] === T_DOUBLE_ARROW && end($tokens[$i]['nested_parenthesis']) === $close) {
                $this->report($phpcsFile, $stackPtr, 'KeyedList', 'a list() with keys', '7.1');
                return;
            }
        }
    }

    // [...] as the target of an assignment or of foreach: the short list syntax.
    private function checkShortList(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $after = $phpcsFile->findNext(Tokens::$emptyTokens, $tokens[$stackPtr]['bracket_closer'] + 1, null, true);
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        $assigned = $after !== false && $tokens[$after]['code'] === T_EQUAL;
        $inForeach = $before !== false && ($tokens[$before]['code'] === T_AS
            || ($tokens[$before]['code'] === T_DOUBLE_ARROW && $this->isForeachValue($phpcsFile, $before)));
        if ($assigned || $inForeach) {
            $this->report($phpcsFile, $stackPtr, 'ShortList', 'a [...] list as an assignment target', '7.1');
        }
    }

    // Whether the => at $arrowPtr is the one of foreach ($x as $key => ...).
    private function isForeachValue(File $phpcsFile, $arrowPtr)
    {
        $tokens = $phpcsFile->getTokens();
        if (empty($tokens[$arrowPtr]['nested_parenthesis'])) {
            return false;
        }
        $close = end($tokens[$arrowPtr]['nested_parenthesis']);
        $open = $tokens[$close]['parenthesis_opener'];
        $owner = isset($tokens[$open]['parenthesis_owner']) ? $tokens[$open]['parenthesis_owner'] : null;
        if ($owner === null || $tokens[$owner]['code'] !== T_FOREACH) {
            return false;
        }
        return $phpcsFile->findNext(T_AS, $open + 1, $arrowPtr) !== false;
    }

    // Number literals with separators (1_000) or the 0o octal prefix.
    private function checkNumber(File $phpcsFile, $stackPtr)
    {
        $text = $phpcsFile->getTokens()[$stackPtr]['content'];
        if (strpos($text, '_') !== false) {
            $this->report($phpcsFile, $stackPtr, 'NumericSeparator', 'a number with separators (1_000)', '7.4');
        }
        if (stripos($text, '0o') === 0) {
            $this->report($phpcsFile, $stackPtr, 'ExplicitOctal', 'an octal number with 0o', '8.1');
        }
    }

    // throw as an expression (after ??, ?:, =, =>, in an argument ...).
    private function checkThrow(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if ($before !== false && isset(self::THROW_EXPRESSION_AFTER[$tokens[$before]['code']])) {
            $this->report($phpcsFile, $stackPtr, 'ThrowExpression', 'throw as an expression', '8.0');
        }
    }

    // $object::class.
    private function checkClassOfObject(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $after = $phpcsFile->findNext(Tokens::$emptyTokens, $stackPtr + 1, null, true);
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if ($after === false || strtolower($tokens[$after]['content']) !== 'class' || $before === false) {
            return;
        }
        $code = $tokens[$before]['code'];
        if ($code === T_VARIABLE || $code === T_CLOSE_PARENTHESIS || $code === T_CLOSE_SQUARE_BRACKET) {
            $this->report($phpcsFile, $stackPtr, 'ClassOfObject', '::class on an object', '8.0');
        }
    }

    // f(...): a first-class callable.
    private function checkCallable(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $after = $phpcsFile->findNext(Tokens::$emptyTokens, $stackPtr + 1, null, true);
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if (
            $after !== false && $before !== false && $tokens[$after]['code'] === T_CLOSE_PARENTHESIS
            && $tokens[$before]['code'] === T_OPEN_PARENTHESIS
        ) {
            $this->report($phpcsFile, $stackPtr, 'FirstClassCallable', 'a first-class callable f(...)', '8.1');
        }
    }

    // A comma before the ) of a call, of a parameter list or of a closure's use (arrays and
    // list() took one on PHP 7.0 already).
    private function checkTrailingComma(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if ($before === false || $tokens[$before]['code'] !== T_COMMA) {
            return;
        }
        if (!isset($tokens[$stackPtr]['parenthesis_opener'])) {
            return;
        }
        $open = $tokens[$stackPtr]['parenthesis_opener'];
        if (isset($tokens[$open]['parenthesis_owner'])) {
            $owner = $tokens[$tokens[$open]['parenthesis_owner']]['code'];
            if ($owner === T_ARRAY || $owner === T_LIST) {
                return;
            }
        }
        $opener = $phpcsFile->findPrevious(Tokens::$emptyTokens, $open - 1, null, true);
        if ($opener !== false && $tokens[$opener]['code'] === T_LIST) {
            return;
        }
        $this->report($phpcsFile, $before, 'TrailingComma', 'a comma before the ) of a call or declaration', '7.3');
    }

    // A heredoc's or nowdoc's closing marker indented or with more than ; after it on its line.
    private function checkHeredocEnd(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $indented = $tokens[$stackPtr]['content'] !== ltrim($tokens[$stackPtr]['content']);
        $next = $stackPtr + 1;
        if (isset($tokens[$next]) && $tokens[$next]['code'] === T_SEMICOLON) {
            $next++;
        }
        $endsLine = !isset($tokens[$next]) || $tokens[$next]['content'][0] === "\n"
            || $tokens[$next]['content'][0] === "\r";
        if ($indented || !$endsLine) {
            $this->report(
                $phpcsFile,
                $stackPtr,
                'FlexibleHeredoc',
                'a closing marker that is indented or followed by more than ; on its line',
                '7.3'
            );
        }
    }

    // A call of a newer function (unless an if asks function_exists() for it first), or a newer
    // constant or class, by its global name.
    private function checkName(File $phpcsFile, $stackPtr)
    {
        $name = $phpcsFile->getTokens()[$stackPtr]['content'];
        $lower = strtolower($name);
        if (Calls::isFunctionCall($phpcsFile, $stackPtr)) {
            if (isset(self::FUNCTIONS[$lower]) && !Calls::isGuarded($phpcsFile, $stackPtr, $name)) {
                $this->report($phpcsFile, $stackPtr, 'NewerFunction', "the function $name()", self::FUNCTIONS[$lower]);
            }
            return;
        }
        $tokens = $phpcsFile->getTokens();
        $after = $phpcsFile->findNext(Tokens::$emptyTokens, $stackPtr + 1, null, true);
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        $calledOrNew = $after !== false && $tokens[$after]['code'] === T_OPEN_PARENTHESIS
            && ($before === false || $tokens[$before]['code'] !== T_NEW);
        if ($calledOrNew || !Calls::isGlobalName($phpcsFile, $stackPtr)) {
            return;
        }
        if (isset(self::CONSTANTS[$name])) {
            $this->report($phpcsFile, $stackPtr, 'NewerConstant', "the constant $name", self::CONSTANTS[$name]);
        } elseif (isset(self::CLASSES[$lower])) {
            $this->report($phpcsFile, $stackPtr, 'NewerClass', "the class $name", self::CLASSES[$lower]);
        }
    }
}
