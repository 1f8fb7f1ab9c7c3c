<?php

/**
 * Calls of global functions as the sniffs of this standard see them: a name followed by "(" that
 * is not a method, a declaration, a namespaced name or a class after `new`; and the guard of a
 * call: an if whose condition asks function_exists() for that function.
 */

namespace ZelRunner\Sniffs\Compatibility;

use PHP_CodeSniffer\Files\File;
use PHP_CodeSniffer\Util\Tokens;

final class Calls
{
    /**
     * Tokens before a name that make it a member, a declaration or an import, not a global name.
     *
     * @var array<int|string, true>
     */
    private const NOT_GLOBAL = [
        T_OBJECT_OPERATOR => true, T_NULLSAFE_OBJECT_OPERATOR => true, T_DOUBLE_COLON => true,
        T_FUNCTION => true, T_CONST => true, T_CLASS => true, T_INTERFACE => true, T_TRAIT => true,
        T_ENUM => true, T_USE => true, T_GOTO => true,
    ];

    // Whether the T_STRING at `stackPtr` names a global function, constant or class (not a
    // member, a declaration, an import, or a name inside a namespace).
    public static function isGlobalName(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        if ($before !== false && isset(self::NOT_GLOBAL[$tokens[$before]['code']])) {
            return false;
        }
        if ($before !== false && $tokens[$before]['code'] === T_NS_SEPARATOR) {
            $first = $phpcsFile->findPrevious(Tokens::$emptyTokens, $before - 1, null, true);
            $code = $first === false ? null : $tokens[$first]['code'];
            return $code !== T_STRING && $code !== T_NAMESPACE;
        }
        return true;
    }

    // Whether the T_STRING at `stackPtr` is a call of a global function.
    public static function isFunctionCall(File $phpcsFile, $stackPtr)
    {
        $tokens = $phpcsFile->getTokens();
        $after = $phpcsFile->findNext(Tokens::$emptyTokens, $stackPtr + 1, null, true);
        $before = $phpcsFile->findPrevious(Tokens::$emptyTokens, $stackPtr - 1, null, true);
        return $after !== false && $tokens[$after]['code'] === T_OPEN_PARENTHESIS
            && ($before === false || $tokens[$before]['code'] !== T_NEW)
            && self::isGlobalName($phpcsFile, $stackPtr);
    }

    // Whether the call at `stackPtr` of `name` is inside an if (or elseif) whose condition asks
    // function_exists() for that very function.
    public static function isGuarded(File $phpcsFile, $stackPtr, $name)
    {
        $tokens = $phpcsFile->getTokens();
        foreach (array_keys($tokens[$stackPtr]['conditions']) as $owner) {
            $code = $tokens[$owner]['code'];
            if (($code !== T_IF && $code !== T_ELSEIF) || !isset($tokens[$owner]['parenthesis_opener'])) {
                continue;
            }
            $close = $tokens[$owner]['parenthesis_closer'];
            for ($i = $tokens[$owner]['parenthesis_opener'] + 1; $i < $close; $i++) {
                if ($tokens[$i]['code'] !== T_STRING || strtolower($tokens[$i]['content']) !== 'function_exists') {
                    continue;
                }
                $open = $phpcsFile->findNext(Tokens::$emptyTokens, $i + 1, $close, true);
                if ($open === false) {
                    continue;
                }
                $argument = $phpcsFile->findNext(Tokens::$emptyTokens, $open + 1, $close, true);
                if (
                    $argument !== false && $tokens[$argument]['code'] === T_CONSTANT_ENCAPSED_STRING
                    && strtolower(trim($tokens[$argument]['content'], '\'"')) === strtolower($name)
                ) {
                    return true;
                }
            }
        }
        return false;
    }
}
