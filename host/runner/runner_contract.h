// The contract between the host, which writes a streamed run's data folder and manifest, and the
// runner, which reads them: the format's version, the lines of a data part, the metadata line and
// its words, the words of the statements' framing, the progress table's names and the data
// folder's fixed files. The host's writers take their words from here, and the build generates
// the runner's PHP constants from kRunnerContractPhp at the end (runner_contract_php.cpp), so both
// sides spell them alike. FORMAT.md beside this file describes the format for a reader.
#pragma once

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <span>
#include <string_view>

// The version of the format: the manifest's "format" and the number in each part's first SQL
// line. It changes whenever a reader of the old version would misread data of the new one; a
// runner reads its own version only.
inline constexpr int kFormatVersion = 2;

// ---------------------------------------------------------------------------------------------
// The data folder: beside the runner NAME.php, the folder NAME.data with the parts, a .htaccess
// that denies every request and an empty index.html.

inline constexpr std::string_view kDataFolderSuffix = ".data";
inline constexpr std::string_view kHtaccessFile = ".htaccess";
inline constexpr std::string_view kIndexFile = "index.html";
// A part's file name: the prefix, its number from 1 in at least kPartFileDigits decimal digits
// (leading zeros), the suffix: "part-0001.php".
inline constexpr std::string_view kPartFilePrefix = "part-";
inline constexpr std::string_view kPartFileSuffix = ".php";
inline constexpr int kPartFileDigits = 4;

// ---------------------------------------------------------------------------------------------
// A data part: the exit line, always plain, then the part's SQL text, plain or as one gzip member.

// The first line of every part. PHP stops at it when the file is requested (the web server shows
// "-- "); the mariadb client reads it as a comment.
inline constexpr std::string_view kPartExitLine = "-- <?php exit; __halt_compiler(); ?>\n";
// The first bytes of a gzip member: the SQL text after the exit line is compressed when it
// starts with them (a plain text starts with "-- ").
inline constexpr std::string_view kGzipMagic = "\x1f\x8b";

// The first line of the SQL text of every part, in every version of the format, begins with
// kPartHeadPrefix. From version 2 on, kPartHeadVersionPrefix follows with the version's decimal
// digits and ","; a first line with kPartHeadPrefix but without them is of version 1.
inline constexpr std::string_view kPartHeadPrefix = "-- ZelCoreMySQLPHP data, ";
inline constexpr std::string_view kPartHeadVersionPrefix = "-- ZelCoreMySQLPHP data, format ";
// The whole first SQL line of this version, without its line feed: "{format}" is
// kFormatVersion, "{conversion}" the conversion's 32 hexadecimal digits, "{part}" the part's
// number from 1 and "{parts}" the count of parts, all in decimal.
inline constexpr std::string_view kPartHeadLine =
    "-- ZelCoreMySQLPHP data, format {format}, conversion {conversion}, part {part} of {parts}";
static_assert(kPartHeadVersionPrefix.starts_with(kPartHeadPrefix));
static_assert(
    kPartHeadLine.starts_with(std::string_view("-- ZelCoreMySQLPHP data, format {format},")));

// ---------------------------------------------------------------------------------------------
// The metadata line before each statement: kStepLinePrefix, then space-separated key=value pairs,
// "step" and "kind" always first, the others only where they apply, values percent-encoded.

inline constexpr std::string_view kStepLinePrefix = "-- zel ";
inline constexpr std::string_view kStepKeyStep = "step";    // the global step number, from 1
inline constexpr std::string_view kStepKeyKind = "kind";    // one of kStepKindWords
inline constexpr std::string_view kStepKeyTable = "table";  // index into the manifest's tables
inline constexpr std::string_view kStepKeyName = "name";    // the object's name (UTF-8)
inline constexpr std::string_view kStepKeyRows = "rows";    // rows of this INSERT
inline constexpr std::string_view kStepKeyDone = "done";    // rows of the table before it

// What a statement does, as the runner tells apart: how to redo it after an interruption and what
// to show.
enum class ZelStepKind {
  kSession,  // session settings (the runner sets them itself at each connect)
  kTable,    // CREATE TABLE
  kRows,     // INSERT
  kIndex,    // ALTER TABLE ... ADD INDEX / UNIQUE, after the table's rows
  kKey,      // ALTER TABLE ... ADD FOREIGN KEY
  kView,     // CREATE VIEW
  kTrigger,  // CREATE TRIGGER
  kCheck,    // ALTER TABLE ... ADD CONSTRAINT ... CHECK
  kCounter,  // ALTER TABLE ... AUTO_INCREMENT=
  kSql,      // anything else
};

// The word of each kind in the line, in the order of ZelStepKind.
inline constexpr std::string_view kStepKindWords[] = {
    "session", "table", "rows", "index", "key", "view", "trigger", "check", "counter", "sql",
};
static_assert(std::size(kStepKindWords) == static_cast<size_t>(ZelStepKind::kSql) + 1);

// The word of a kind in the line: "session", "table", "rows", ...
constexpr std::string_view StepKindWord(ZelStepKind kind) {
  return kStepKindWords[static_cast<size_t>(kind)];
}

// ---------------------------------------------------------------------------------------------
// The framing of statements (src/script/statement_framing.h writes it): a statement ends at the
// end of a line that ends with the current delimiter, kDefaultDelimiter unless a line of
// kDelimiterCommand, blanks and a new delimiter changed it; between statements, lines that begin
// with kCommentPrefix (or are "--" alone) and blank lines are comments.

inline constexpr std::string_view kDefaultDelimiter = ";";
inline constexpr std::string_view kDelimiterCommand = "DELIMITER";  // in any case
inline constexpr std::string_view kCommentPrefix = "-- ";

// ---------------------------------------------------------------------------------------------
// The progress table on the target database: one row per conversion.

inline constexpr std::string_view kProgressTable = "zelmysqlphp_progress";
inline constexpr std::string_view kProgressColumns[] = {
    "conversion", "state", "step", "part", "offset", "started", "detail", "updated",
};

// ---------------------------------------------------------------------------------------------
// The runner's PHP constants, generated into contract.php as define() lines in this order: a
// number, a text or a list of texts (a PHP array).

struct ZelPhpConstant {
  enum class Type { kNumber, kText, kList };
  std::string_view name;  // "ZEL_FORMAT"
  Type type;
  int64_t number = 0;
  std::string_view text;
  std::span<const std::string_view> list;
};

constexpr ZelPhpConstant PhpNumber(std::string_view name, int64_t number) {
  return {name, ZelPhpConstant::Type::kNumber, number, {}, {}};
}
constexpr ZelPhpConstant PhpText(std::string_view name, std::string_view text) {
  return {name, ZelPhpConstant::Type::kText, 0, text, {}};
}
constexpr ZelPhpConstant PhpList(std::string_view name, std::span<const std::string_view> list) {
  return {name, ZelPhpConstant::Type::kList, 0, {}, list};
}

inline constexpr ZelPhpConstant kRunnerContractPhp[] = {
    PhpNumber("ZEL_FORMAT", kFormatVersion),
    PhpText("ZEL_DATA_HTACCESS", kHtaccessFile),
    PhpText("ZEL_DATA_INDEX", kIndexFile),
    PhpText("ZEL_PART_EXIT_LINE", kPartExitLine),
    PhpText("ZEL_GZIP_MAGIC", kGzipMagic),
    PhpText("ZEL_PART_HEAD_PREFIX", kPartHeadPrefix),
    PhpText("ZEL_PART_HEAD_VERSION_PREFIX", kPartHeadVersionPrefix),
    PhpText("ZEL_PART_HEAD_LINE", kPartHeadLine),
    PhpText("ZEL_STEP_LINE_PREFIX", kStepLinePrefix),
    PhpText("ZEL_STEP_KEY_STEP", kStepKeyStep),
    PhpText("ZEL_STEP_KEY_KIND", kStepKeyKind),
    PhpText("ZEL_STEP_KEY_TABLE", kStepKeyTable),
    PhpText("ZEL_STEP_KEY_NAME", kStepKeyName),
    PhpText("ZEL_STEP_KEY_ROWS", kStepKeyRows),
    PhpText("ZEL_STEP_KEY_DONE", kStepKeyDone),
    PhpList("ZEL_STEP_KINDS", kStepKindWords),
    PhpText("ZEL_KIND_SESSION", StepKindWord(ZelStepKind::kSession)),
    PhpText("ZEL_KIND_TABLE", StepKindWord(ZelStepKind::kTable)),
    PhpText("ZEL_KIND_ROWS", StepKindWord(ZelStepKind::kRows)),
    PhpText("ZEL_KIND_INDEX", StepKindWord(ZelStepKind::kIndex)),
    PhpText("ZEL_KIND_KEY", StepKindWord(ZelStepKind::kKey)),
    PhpText("ZEL_KIND_VIEW", StepKindWord(ZelStepKind::kView)),
    PhpText("ZEL_KIND_TRIGGER", StepKindWord(ZelStepKind::kTrigger)),
    PhpText("ZEL_KIND_CHECK", StepKindWord(ZelStepKind::kCheck)),
    PhpText("ZEL_KIND_COUNTER", StepKindWord(ZelStepKind::kCounter)),
    PhpText("ZEL_KIND_SQL", StepKindWord(ZelStepKind::kSql)),
    PhpText("ZEL_DEFAULT_DELIMITER", kDefaultDelimiter),
    PhpText("ZEL_DELIMITER_COMMAND", kDelimiterCommand),
    PhpText("ZEL_COMMENT_PREFIX", kCommentPrefix),
    PhpText("ZEL_PROGRESS_TABLE", kProgressTable),
    PhpList("ZEL_PROGRESS_COLUMNS", kProgressColumns),
};
