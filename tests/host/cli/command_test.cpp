#include "host/cli/command.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <sstream>

#include "cli/host_run.h"
#include "expected_literal.h"
#include "host/project/json_project_store.h"
#include "host/project/project_file.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;
using zeltest::WriteFile;

// The script of the tiny database below, converted with --legacy-php --user shop
// --host db.example.com into tiny.php.
const char kTinyScript[] = R"SCRIPT(<?php
// File name: tiny.php
// Created by zelmysqlphp   https://zelcore.example.org
//---------------------------------------------------------

// Increasing maximum execution time of the script.
set_time_limit(120);

$dbName = 'tiny';// Database name.
$userName = 'shop';// User name.
$userPass = '';// Password.
$hostName = 'db.example.com:3306';// Server name

// Connecting to MySQL server.
echo 'Connecting to MySQL server.';
$dbConnect = mysql_connect($hostName, $userName, $userPass);
if (!$dbConnect)  {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	exit;
}
if (!mysql_select_db($dbName, $dbConnect )) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	exit;
}

// Stop before the first change on a server older than the oldest planned for.
if ( !($zelResult = mysql_query('SELECT VERSION()')) ) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
$zelRow = mysql_fetch_row($zelResult);
mysql_free_result($zelResult);
$zelMariaDB = stripos($zelRow[0], 'mariadb') !== false;
$zelLeast = $zelMariaDB ? '10.2.2' : '5.7.9';
if (!preg_match('/^(?:5\.5\.5-)?([0-9]+\.[0-9]+\.[0-9]+)/', $zelRow[0], $zelMatch) ||
    $zelLeast === '' || version_compare($zelMatch[1], $zelLeast, '<')) {
	echo htmlspecialchars('The server runs '.($zelMariaDB ? 'MariaDB ' : 'MySQL ').$zelRow[0].'; this script was converted for MySQL 5.7.9 or later or MariaDB 10.2.2 or later: use such a server, or convert again with a --min-server that includes this one.', ENT_QUOTES, 'UTF-8').'<BR>';
	mysql_close(); exit;
}

// If database does not exists or was deleted - create it.
if (!mysql_select_db($dbName))
{
	echo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';
	if ( !mysql_query('CREATE DATABASE `tiny`;')) {
		echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
		mysql_close(); exit;
	}
}

if ( !mysql_query('USE `tiny`;')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

if ( !($result = mysql_query('SHOW VARIABLES LIKE \'version\';')) ) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

if ( !( $row = mysql_fetch_row( $result ) ) ) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

$strVersion = $row[1];
mysql_free_result( $result );

sscanf( $strVersion, '%d.%d.%d', $nVersion1, $nVersion2, $nVersion3 );

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 > 1) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 1) && ($nVersion3 >= 2) ) ||
   ( ($nVersion1 == 4) && ($nVersion2 == 0) && ($nVersion3 >= 18) ) )
	$strEngine = 'ENGINE';
else
	$strEngine = 'TYPE';

if ( ($nVersion1 > 4) || 
   ( ($nVersion1 == 4) && ($nVersion2 >= 1) ) )
	$bUseCharset = 1;
else
	$bUseCharset = 0;

// Session: character set, no foreign-key checks until the end, backslash escapes.
if ( !mysql_query('SET NAMES utf8mb4;')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
if ( !mysql_query('SET FOREIGN_KEY_CHECKS = 0;')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}
if ( !mysql_query('SET SESSION sql_mode = TRIM(BOTH \',\' FROM REPLACE(CONCAT(\',\', @@SESSION.sql_mode, \',\'), \',NO_BACKSLASH_ESCAPES,\', \',\'));')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

// Table structure for table `t`.
if ($bUseCharset)
	$strTableCharset = ' DEFAULT CHARSET=utf8mb4';
else
	$strTableCharset = '';

$strTableEngine = ' ENGINE=InnoDB';

echo htmlspecialchars('Creating table `t`.', ENT_QUOTES, 'UTF-8').'<BR>';
if ( !mysql_query('CREATE TABLE `t` (
  `id` BIGINT NOT NULL  AUTO_INCREMENT,
  `name` LONGTEXT NOT NULL,
  `score` DOUBLE NULL DEFAULT NULL,
  `data` LONGBLOB NULL,
  PRIMARY KEY (`id` ASC)
)'.$strTableCharset.$strTableEngine.';')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

// Dumping data for table `t`.
if ( !mysql_query('INSERT INTO `t` (`id`,`name`,`score`,`data`) VALUES (1,\'O\\\'Neil\',0.1,0x00ff),(2,\'two\',NULL,NULL);')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

// Foreign-key checks on again.
if ( !mysql_query('SET FOREIGN_KEY_CHECKS = 1;')) {
	echo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');
	mysql_close(); exit;
}

?>

)SCRIPT";

// The two rows bring together what needs its own notation in the script: a quote, a real, a blob
// that starts with a zero byte, and NULLs. O'Neil is escaped twice, first to O\'Neil for SQL and
// then to O\\\'Neil inside PHP's single quotes; X'00FF' becomes 0x00ff.
const char kTinyDatabase[] =
    "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT NOT NULL, score REAL, data BLOB);"
    "INSERT INTO t VALUES (1, 'O''Neil', 0.1, X'00FF'), (2, 'two', NULL, NULL);";

// GoogleTest builds a new fixture object for each test, so the folder, the streams and the
// password start afresh and a change to password_ cannot reach another test. The constructor only
// names the source file; the test has to create it with MakeDatabase.
class CommandTest : public testing::Test {
 protected:
  CommandTest() { source_ = dir_.Path("tiny.db"); }

  // Runs the program with `args` after the program name, in the test's folder. A conversion
  // writes the single script unless `args` choose a format.
  int Run(std::vector<std::string> args, bool terminal = false) {
    // The pair goes right after the command name, so {"convert", db, "-o", out} runs as convert
    // --format script db -o out. Other commands, such as --version, pass unchanged, and because
    // args is a copy the caller's list stays as it was.
    if (!args.empty() && args[0] == "convert" &&
        std::find(args.begin(), args.end(), "--format") == args.end()) {
      args.insert(args.begin() + 1, {"--format", "script"});
    }
    // Whether standard error counts as a terminal is stated here rather than detected, so the
    // result is the same in a console and under a build server.
    ZelTerminal term;
    term.is_terminal = terminal;
    // The lookup answers for the password variable and reports any other name as unset, so the
    // settings of the machine running the tests do not leak in through it. The key file lies in
    // the test's folder as well, where Entries would show it if a run created it.
    return zeltest::RunHost(
        args, out_, err_,
        [this](const std::string& name) -> std::optional<std::string> {
          // An empty string and nullopt differ here: the first is a variable set to nothing, the
          // second a variable that is not set.
          if (name == "ZELMYSQLPHP_PASSWORD") return password_;
          return std::nullopt;
        },
        dir_.Path("project.key"), term);
  }

  // The names in the test's folder.
  std::set<std::string> Entries() const {
    // A directory iterator gives names in no fixed order; the sorted set makes the result
    // comparable with a literal list. Subfolders appear by name, but their contents are not
    // visited.
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir_.Root())) {
      names.insert(e.path().filename().string());
    }
    return names;
  }

  TempDir dir_;
  std::string source_;
  // The environment's password: an empty one unless a test sets another or none (nullopt);
  // without any, the conversion warns that the script connects with an empty password.
  std::optional<std::string> password_ = std::string();
  // Tests that call Run several times compare err_ with the text of the latest run alone, so they
  // depend on both streams being emptied between runs.
  std::ostringstream out_, err_;
};

// Even with the --format pair added by Run, convert lacks a source and stays a usage error: status
// 2 and a message on standard error. The version is a normal answer, so it goes to standard output
// with status 0.
TEST_F(CommandTest, BadCommandLineGivesStatusTwo) {
  EXPECT_EQ(Run({"convert"}), 2);
  EXPECT_TRUE(err_.str().starts_with("zelmysqlphp: ")) << err_.str();
  EXPECT_EQ(Run({"--version"}), 0);
  EXPECT_TRUE(out_.str().starts_with("zelmysqlphp ")) << out_.str();
}

// A byte-for-byte comparison, so any change to the generated text, even to white space, has to be
// made in kTinyScript too. No port is given, and the expected host name therefore ends in :3306.
TEST_F(CommandTest, WritesTheWholeScriptOfATinyDatabase) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--legacy-php", "--user", "shop", "--host",
                 "db.example.com"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadFile(output), kTinyScript);
  // Without a terminal only the summary; nothing else is left beside the script.
  std::string err = err_.str();
  // The piece between the view count and the warning count is deliberately left out of the
  // comparison. Zero warnings depends on password_ being set, though empty.
  EXPECT_TRUE(err.starts_with("Wrote " + output + ": 1 table, 2 rows, 0 views, ")) << err;
  EXPECT_TRUE(err.ends_with(", 0 warnings.\n")) << err;
  // One line break means that the summary stands alone; a carriage return would betray a live
  // progress line written without a terminal.
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_EQ(err.find('\r'), std::string::npos);
  EXPECT_EQ(Entries(), (std::set<std::string>{"tiny.db", "tiny.php"}));
}

// Without --legacy-php a block comes between the opening tag and the header. The start of that
// block and everything from the "File name" line on are compared, the latter with the tail of
// kTinyScript, so the two forms must not differ in anything after the block.
TEST_F(CommandTest, TurnsThePHPOptionOnUnlessLegacy) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--user", "shop", "--host", "db.example.com"}),
            0)
      << err_.str();
  std::string script = ReadFile(output);
  EXPECT_TRUE(script.starts_with("<?php\n// PHP 7 and later have no mysql_* functions")) << script;
  std::string legacy(kTinyScript);
  EXPECT_TRUE(script.ends_with(legacy.substr(legacy.find("// File name: tiny.php")))) << script;
}

// SQLite reads 9e999 as infinity because it overflows a double. The bad value sits behind a
// complete table and a good row, so a converter that wrote straight into the output would already
// have damaged the old file. The folder check shows that no partial file stays behind.
TEST_F(CommandTest, AFailingValueLeavesTheOutputUntouched) {
  zeltest::MakeDatabase(source_,
                        "CREATE TABLE ok (a INTEGER); INSERT INTO ok VALUES (1);"
                        "CREATE TABLE m (id INTEGER PRIMARY KEY, r REAL);"
                        "INSERT INTO m VALUES (1, 1.5), (2, 9e999);");
  std::string output = dir_.Path("tiny.php");
  WriteFile(output, "<?php // the script of yesterday ?>");
  EXPECT_EQ(Run({"convert", source_, "-o", output}), 1);
  EXPECT_EQ(err_.str(),
            "zelmysqlphp: Row 2 of the table \"m\" holds in the column \"r\" an infinite or NaN "
            "real, which MySQL cannot hold.\n");
  EXPECT_EQ(ReadFile(output), "<?php // the script of yesterday ?>");
  EXPECT_EQ(Entries(), (std::set<std::string>{"tiny.db", "tiny.php"}));
}

// A row whose INSERT alone is larger than the server's packet limit would stop the script
// there: the conversion refuses it, names table and row, and leaves OUT.php untouched. Batches
// end at the packet limit too when it is below --batch-bytes.
TEST_F(CommandTest, ARowLargerThanThePacketLimitIsRefused) {
  // Blobs are written as hexadecimal, two digits a byte: 600 bytes give 1200 digits plus 0x. With
  // the rest of the statement that makes 1243 characters, and the reported 1244 is one more, the
  // size of a MySQL query packet with its command byte.
  zeltest::MakeDatabase(source_,
                        "CREATE TABLE big (id INTEGER PRIMARY KEY, b BLOB);"
                        "INSERT INTO big VALUES (1, zeroblob(100)), (2, zeroblob(100)),"
                        " (3, zeroblob(600));");
  std::string output = dir_.Path("tiny.php");
  WriteFile(output, "<?php // the script of yesterday ?>");
  EXPECT_EQ(Run({"convert", source_, "-o", output, "--max-packet", "1024"}), 1);
  EXPECT_EQ(err_.str(),
            "zelmysqlphp: Row 3 of the table \"big\" needs an INSERT of 1244 bytes, more than "
            "the server's max_allowed_packet of 1024 bytes (--max-packet): raise the server's "
            "limit and --max-packet, or leave the table's rows out.\n");
  EXPECT_EQ(ReadFile(output), "<?php // the script of yesterday ?>");
  EXPECT_EQ(Entries(), (std::set<std::string>{"tiny.db", "tiny.php"}));

  // The limit of 1300 admits row 3 with its 1244 bytes, but not behind rows 1 and 2: those take
  // 451 bytes together, and the third would bring the statement to 1658. Hence the break comes
  // before row 3.
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--max-packet", "1300"}), 0) << err_.str();
  std::string script = ReadFile(output);
  size_t inserts = 0;
  // Searching on from at + 1 steps past the hit just counted; starting at the same position again
  // would find it for ever.
  for (size_t at = script.find("INSERT INTO"); at != std::string::npos;
       at = script.find("INSERT INTO", at + 1)) {
    ++inserts;
  }
  EXPECT_EQ(inserts, 2u);  // rows 1 and 2 together (about 450 bytes), row 3 alone
}

// A row of about 20 MB (a 12 MB blob and an 8 MB text with characters to escape and of two,
// three and four bytes in UTF-8) is converted whole: its INSERT holds the blob's hexadecimal
// digits and the text escaped for SQL and then for PHP, built here from the values themselves.
TEST_F(CommandTest, ARowOfTwentyMegabytesIsWrittenWhole) {
  // A fixed seed gives the same 12,582,912 bytes in each run, so a failure can be repeated. The
  // unsigned state wraps by definition, and the top byte is taken because the low bits of such a
  // generator repeat after short periods.
  std::string blob(12 << 20, '\0');
  uint32_t state = 12345;
  for (char& c : blob) {
    state = state * 1103515245u + 12345u;
    c = static_cast<char>(state >> 24);
  }
  // A C++ hex escape swallows all hex digits that follow it, so the characters after the escapes
  // are a space or letters from h on, which end it. Putting a to f there would change the bytes.
  const std::string piece = "a'b\\c\"d\ne\rf\x1a g\xc3\xa9h\xe2\x82\xaci\xf0\x9f\x98\x80j";
  // Whole pieces are appended, so no UTF-8 character is cut in two. A piece has 26 bytes, and the
  // text stops at 322,639 of them, 8,388,614 bytes, just over 8 MiB.
  std::string text;
  while (text.size() < (8 << 20)) text += piece;
  {
    // The row is stored through bound parameters, so the values reach SQLite without passing
    // through any SQL quoting. The inner block ends with the database closed, before the
    // conversion opens the file.
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(source_.c_str(), &db), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE big (id INTEGER PRIMARY KEY, b BLOB, t TEXT);",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_stmt* insert = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO big VALUES (1, ?, ?)", -1, &insert, nullptr),
              SQLITE_OK);
    // SQLITE_STATIC makes SQLite use the caller's memory without copying it; blob and text must
    // therefore stay alive and unchanged until the statement is finalized, which is why they are
    // declared outside this block.
    sqlite3_bind_blob(insert, 1, blob.data(), static_cast<int>(blob.size()), SQLITE_STATIC);
    sqlite3_bind_text(insert, 2, text.data(), static_cast<int>(text.size()), SQLITE_STATIC);
    ASSERT_EQ(sqlite3_step(insert), SQLITE_DONE);
    sqlite3_finalize(insert);
    sqlite3_close(db);
  }
  std::string output = dir_.Path("big.php");
  // The blob's hexadecimal digits alone take 25,165,824 bytes, so the packet limit is raised to 64
  // MiB, 67,108,864 bytes, to let the row through.
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--max-packet", "67108864"}), 0) << err_.str();

  // The expected text comes from the values in memory, not from the database or the script, so a
  // byte lost anywhere on the way shows up as a missing match.
  const std::string expected = "VALUES (1," + zel::test::ExpectedHexLiteral(blob) + "," +
                               zel::test::ExpectedPhpQuotedStringLiteral(text) + ")";
  // On failure the message gives the script's size instead of the script itself, which would flood
  // the log with tens of megabytes.
  std::string script = ReadFile(output);
  EXPECT_NE(script.find(expected), std::string::npos)
      << "the row's INSERT is not in the script (" << script.size() << " bytes)";
}

// The sequence \r\x1b[K returns to the start of the line and erases it, so a live line overwrites
// the one before. With --quiet both the live lines and the summary disappear, on a terminal or
// not.
TEST_F(CommandTest, ProgressOnATerminalOnly) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  ASSERT_EQ(Run({"convert", source_, "-o", output}, true), 0);
  EXPECT_NE(err_.str().find("\r\x1b[Kt: 2 rows in "), std::string::npos) << err_.str();
  EXPECT_NE(err_.str().find("Wrote "), std::string::npos);
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--quiet"}, true), 0);
  EXPECT_EQ(err_.str(), "");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--quiet"}, false), 0);
  EXPECT_EQ(err_.str(), "");
}

// Five rows do not divide evenly by two, so the last, shorter batch is covered as well. The
// recursive query makes them: i runs from 1 to 5, with the texts 'row 1' to 'row 5'.
TEST_F(CommandTest, BatchesEndAtTheRowOrByteLimit) {
  zeltest::MakeDatabase(
      source_,
      "CREATE TABLE t (a INTEGER, b TEXT);"
      "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 5)"
      " INSERT INTO t SELECT i, 'row ' || i FROM n;");
  std::string output = dir_.Path("tiny.php");
  // Reads the output again at each call, so the result belongs to the latest run. A statement is
  // cut where the PHP call around it closes, and it keeps its PHP escaping; that is why the
  // expected texts hold \' around the strings.
  auto inserts = [&] {
    std::string script = ReadFile(output);
    std::vector<std::string> statements;
    for (size_t at = script.find("INSERT INTO"); at != std::string::npos;
         at = script.find("INSERT INTO", at + 1)) {
      statements.push_back(script.substr(at, script.find("')) {", at) - at));
    }
    return statements;
  };
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--batch-rows", "2"}), 0);
  EXPECT_EQ(inserts(), (std::vector<std::string>{
                           "INSERT INTO `t` (`a`,`b`) VALUES (1,\\'row 1\\'),(2,\\'row 2\\');",
                           "INSERT INTO `t` (`a`,`b`) VALUES (3,\\'row 3\\'),(4,\\'row 4\\');",
                           "INSERT INTO `t` (`a`,`b`) VALUES (5,\\'row 5\\');"}));
  // "INSERT INTO `t` (`a`,`b`) VALUES (1,'row 1'),(2,'row 2');" is 58 bytes for MySQL.
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--batch-bytes", "58"}), 0);
  // The pair has 57 characters and counts as 58, so a limit of 58 still takes two rows and gives
  // batches of 2, 2 and 1. One byte less, below, and no pair fits: each row gets its own
  // statement.
  EXPECT_EQ(inserts().size(), 3u);
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--batch-bytes", "57"}), 0);
  EXPECT_EQ(inserts().size(), 5u);
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--no-data"}), 0);
  EXPECT_EQ(inserts().size(), 0u);
}

// The old content must stay in front and the new block follows with its own opening tag. It has no
// connection code, because it runs in the same script after the first block. The version check
// keeps its comment line even under --no-comments.
TEST_F(CommandTest, AppendsAnotherBlock) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  WriteFile(output, "<?php\necho 'first';\n?>\n");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--append", "--legacy-php", "--no-comments"}),
            0);
  std::string script = ReadFile(output);
  EXPECT_TRUE(
      script.starts_with("<?php\necho 'first';\n?>\n<?php\n// Stop before the first change"))
      << script;
  EXPECT_EQ(script.find("$dbConnect"), std::string::npos);  // no second header
}

// Three runs build on one another: the first saves a project, the second takes it over after it
// has been edited, the third overrides one of its values. Their order matters, since the later
// ones read the file that the first one wrote.
TEST_F(CommandTest, TakesOverTheChoicesOfAProject) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  std::string first = dir_.Path("first.zelproject");
  password_ = "s3cret-Pass";
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--user", "shop", "--port", "3307",
                 "--save-project", first}),
            0)
      << err_.str();
  // The project file must not hold the password in readable form, whereas the generated script has
  // to, because it connects with it.
  EXPECT_EQ(ReadFile(first).find("s3cret"), std::string::npos);
  EXPECT_NE(ReadFile(output).find("$userPass = 's3cret-Pass';"), std::string::npos);

  // Choices made in the project: the table renamed, a column left out.
  ZelProject project = LoadProject(first, dir_.Path("project.key"));
  ASSERT_EQ(project.database->Tables.size(), 1u);
  // The new name applies to the MySQL side: the rows still come from the SQLite table t, as the
  // INSERT below shows. Fields[2] is score, counted from zero after id and name.
  project.database->Tables[0]->SetName(u"scores");
  project.database->Tables[0]->Fields[2]->SetSelected(0);
  SaveProject(first, dir_.Path("project.key"), *project.connection, *project.database);

  // With the variable unset, the password in the next script can come from nowhere but the
  // project, so finding it proves that it was saved and read back.
  password_.reset();
  std::string second = dir_.Path("second.zelproject");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--project", first, "--save-project", second}),
            0)
      << err_.str();
  std::string script = ReadFile(output);
  EXPECT_NE(script.find("$userName = 'shop';"), std::string::npos);
  EXPECT_NE(script.find("$userPass = 's3cret-Pass';"), std::string::npos);
  EXPECT_NE(script.find("$hostName = 'localhost:3307';"), std::string::npos);
  EXPECT_NE(script.find("CREATE TABLE `scores` ("), std::string::npos);
  // The backticks matter: `score` in backticks does not match the renamed table `scores`, so the
  // search finds nothing unless the column itself was written.
  EXPECT_EQ(script.find("`score`"), std::string::npos);
  EXPECT_NE(script.find("INSERT INTO `scores` (`id`,`name`,`data`) VALUES (1,\\'O\\\\\\'Neil\\',"
                        "0x00ff),(2,\\'two\\',NULL);"),
            std::string::npos)
      << script;
  // The run saved the project it took over: the same tree again.
  CZelJsonProjectStore a(dir_.Path("project.key")), b(dir_.Path("project.key"));
  // Both files are loaded with the same key file and compared as trees, so the check concerns the
  // project's content and not the bytes in which it was stored.
  a.Load(first);
  b.Load(second);
  EXPECT_EQ(b.Dump(), a.Dump());

  // The command line wins over the project.
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--project", first, "--port", "3306"}), 0);
  // 3306 is also the port written when none is given, so this shows that an option stated on the
  // command line beats the saved 3307 even when it equals the default.
  EXPECT_NE(ReadFile(output).find("$hostName = 'localhost:3306';"), std::string::npos);
}

// SQLite lets a view name another view that does not exist yet; MySQL refuses that when the view
// is created. So first_view has to move ahead of later, which was created first. The view with
// UNION costs a warning but not the run, which still ends with status 0.
TEST_F(CommandTest, WritesViewsInOrderAndSkipsThoseItCannotTake) {
  zeltest::MakeDatabase(source_,
                        "CREATE TABLE t (id INTEGER PRIMARY KEY, name TEXT, secret TEXT);"
                        "CREATE VIEW later AS SELECT name FROM first_view;"  // reads a later view
                        "CREATE VIEW first_view AS SELECT id, name || '!' AS name FROM t"
                        " WHERE id > 1;"
                        "CREATE VIEW both_ AS SELECT name FROM t UNION SELECT name FROM t;"
                        "CREATE VIEW hidden AS SELECT secret FROM t;");
  std::string output = dir_.Path("tiny.php");
  std::string project_path = dir_.Path("views.zelproject");
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--save-project", project_path}), 0);
  // Like the INSERT collector in the batch test, this reads the file anew at each call and returns
  // the statements in the order of the script, so comparing the list checks the order too.
  auto views = [&] {
    std::string script = ReadFile(output);
    std::vector<std::string> statements;
    for (size_t at = script.find("CREATE VIEW"); at != std::string::npos;
         at = script.find("CREATE VIEW", at + 1)) {
      statements.push_back(script.substr(at, script.find("')) {", at) - at));
    }
    return statements;
  };
  // The || of SQLite turns into CONCAT because MySQL by default takes || as a logical OR, which
  // would give a number instead of the joined text.
  EXPECT_EQ(views(), (std::vector<std::string>{
                         "CREATE VIEW `first_view` AS (SELECT `t`.`id`,CONCAT(`t`.`name`,\\'!\\') "
                         "AS `name` FROM `t` WHERE `t`.`id` > 1)",
                         "CREATE VIEW `later` AS (SELECT `first_view`.`name` FROM `first_view`)",
                         "CREATE VIEW `hidden` AS (SELECT `t`.`secret` FROM `t`)"}));
  EXPECT_TRUE(err_.str().starts_with(
      "zelmysqlphp: warning: The view \"both_\" is not written: UNION (a compound select) cannot "
      "be converted.\n"))
      << err_.str();

  // A column left out in the project: the view that reads it is left out too.
  ZelProject project = LoadProject(project_path, dir_.Path("project.key"));
  // Fields[2] is secret. Leaving it out of the table would make the view hidden refer to a column
  // that MySQL does not have, so the view goes as well, and two of the former three remain.
  project.database->Tables[0]->Fields[2]->SetSelected(0);
  SaveProject(project_path, dir_.Path("project.key"), *project.connection, *project.database);
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--project", project_path}), 0) << err_.str();
  EXPECT_EQ(views().size(), 2u);
  EXPECT_NE(err_.str().find("zelmysqlphp: warning: The view \"hidden\" is not written: it reads "
                            "the column \"secret\" of the table \"t\", which is left out.\n"),
            std::string::npos)
      << err_.str();
  ASSERT_EQ(Run({"convert", source_, "-o", output, "--no-views"}), 0);
  EXPECT_EQ(views().size(), 0u);
}

// Standard error that stops the process with SIGTERM once a table's rows begin.
class StopWhenRowsBegin : public std::streambuf {
 protected:
  // The buffer sets up no put area, so each character written arrives here one by one. The signal
  // therefore goes off in the middle of the live line, right after "t: 2 rows", while the
  // conversion is still under way.
  int overflow(int c) override {
    text_ += static_cast<char>(c);
    if (text_.ends_with(" rows")) std::raise(SIGTERM);
    return c;
  }

 private:
  // Keeps the text so far, because the characters come singly and the trigger word can be
  // recognized only from several of them.
  std::string text_;
};

// Converts with a terminal whose first table line stops the process.
void ConvertUntilStopped(const std::string& source, const std::string& output) {
  StopWhenRowsBegin buffer;
  std::ostream err(&buffer);
  std::ostringstream out;
  // This path does not go through Run, so the format is spelled out here. The array holds pointers
  // into source and output, and both strings must outlive the call.
  std::vector<const char*> argv = {"zelmysqlphp",  "convert", "--format",    "script",
                                   source.c_str(), "-o",      output.c_str()};
  ZelTerminal terminal;
  terminal.is_terminal = true;
  RunZelMySQLPHP(static_cast<int>(argv.size()), argv.data(), out, err, terminal);
}

// The conversion runs in a child process, and the parent then inspects the shared folder. Two
// things have to hold together: the process really dies of SIGTERM instead of exiting with a
// status of its own, and its partial file is gone by then.
TEST_F(CommandTest, AnInterruptedConversionLeavesTheOutputUntouched) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("tiny.php");
  WriteFile(output, "<?php // the script of yesterday ?>");
  EXPECT_EXIT(ConvertUntilStopped(source_, output), testing::KilledBySignal(SIGTERM), "");
  EXPECT_EQ(ReadFile(output), "<?php // the script of yesterday ?>");
  EXPECT_EQ(Entries(), (std::set<std::string>{"tiny.db", "tiny.php"}));
}

// In quotes the default would be an ordinary string, which is no valid DATETIME. The line breaks
// in the pattern pin down the whole column line, so an extra word in it fails the test too.
TEST_F(CommandTest, WritesTheCurrentTimeDefaultBare) {
  zeltest::MakeDatabase(source_,
                        "CREATE TABLE t (id INTEGER PRIMARY KEY,"
                        " added DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP, note TEXT);");
  std::string output = dir_.Path("tiny.php");
  ASSERT_EQ(Run({"convert", source_, "-o", output}), 0) << err_.str();
  EXPECT_NE(ReadFile(output).find("\n  `added` DATETIME NOT NULL DEFAULT CURRENT_TIMESTAMP,\n"),
            std::string::npos)
      << ReadFile(output);
}

// The temporary file is made in the folder of the output, so a missing folder is noticed there.
// This is a failure while running, with status 1, unlike the usage errors with status 2.
TEST_F(CommandTest, AnOutputThatCannotBeMadeFailsWithOneSentence) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::string output = dir_.Path("missing/out.php");
  EXPECT_EQ(Run({"convert", source_, "-o", output}), 1);
  EXPECT_EQ(err_.str(), "zelmysqlphp: No temporary file can be made beside the output file \"" +
                            output + "\": No such file or directory.\n");
}

// The working folder changed for one test, and restored after it.
class CZelWorkingFolder {
 public:
  // The old folder is stored in the initializer, before the body changes it. The working folder
  // belongs to the whole process, so without the destructor, which also runs when an ASSERT leaves
  // the test early, later tests would start in the wrong place.
  explicit CZelWorkingFolder(const std::filesystem::path& folder)
      : before_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  // A copy would restore the folder a second time, at a moment when something else may have
  // changed it.
  CZelWorkingFolder(const CZelWorkingFolder&) = delete;
  CZelWorkingFolder& operator=(const CZelWorkingFolder&) = delete;
  ~CZelWorkingFolder() { std::filesystem::current_path(before_); }

 private:
  std::filesystem::path before_;
};

// An output that is one of the files read, or the other output, would destroy it (the script
// over the SQLite file, the project over the password file ...): refused with status 2 before
// anything is read or written, however the path is written.
TEST_F(CommandTest, AnOutputThatIsAnInputOrTheOtherOutputIsRefused) {
  zeltest::MakeDatabase(source_, kTinyDatabase);
  std::filesystem::create_directory(dir_.Path("sub"));
  // Both links reach the database under another name. The hard link is the same file without any
  // path leading back to tiny.db, so comparing resolved paths is not enough; the symbolic link's
  // target is relative to the folder the link lies in.
  std::filesystem::create_hard_link(source_, dir_.Path("hard.db"));
  std::filesystem::create_symlink("tiny.db", dir_.Path("soft.db"));
  WriteFile(dir_.Path("pass.txt"), "secret\n");
  WriteFile(dir_.Path("old.zelproject"), "{}\n");
  // The cases mix relative and absolute paths for one file, and the relative ones mean the test's
  // folder only while it is the working folder.
  CZelWorkingFolder here(dir_.Root());
  const std::string database = ReadFile(source_);
  // Taken after all files are in place, so a difference later comes from a run. The list has
  // neither tiny.php nor project.key yet.
  const std::set<std::string> entries = Entries();

  const std::string is_source = " is the source database; choose another output.";
  // Some cases name files that do not exist, such as project.key or sub/../tiny.php for tiny.php.
  // There is no file identity to compare then, so these have to be recognized by their paths. The
  // rest covers the source, the password file and the project taken over.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{source_, "-o", source_}, "The output file \"" + source_ + "\"" + is_source},
      {{"tiny.db", "-o", "./tiny.db"}, "The output file \"./tiny.db\"" + is_source},
      {{"tiny.db", "-o", source_}, "The output file \"" + source_ + "\"" + is_source},
      {{source_, "-o", "sub/../tiny.db"}, "The output file \"sub/../tiny.db\"" + is_source},
      {{"tiny.db", "-o", "hard.db"}, "The output file \"hard.db\"" + is_source},
      {{"tiny.db", "-o", "soft.db"}, "The output file \"soft.db\"" + is_source},
      {{"tiny.db", "-o", "tiny.db", "--append"}, "The output file \"tiny.db\"" + is_source},
      {{"tiny.db", "-o", "tiny.php", "--save-project", "./tiny.db"},
       "The project file to save \"./tiny.db\"" + is_source},
      {{"tiny.db", "-o", "tiny.php", "--save-project", "sub/../tiny.php"},
       "The project file to save \"sub/../tiny.php\" is the output file; choose another "
       "output."},
      {{"tiny.db", "-o", "pass.txt", "--password-file", "pass.txt"},
       "The output file \"pass.txt\" is the password file; choose another output."},
      {{"tiny.db", "-o", "tiny.php", "--project", "old.zelproject", "--save-project",
        "old.zelproject"},
       "The project file to save \"old.zelproject\" is the project file taken over; choose "
       "another output."},
      {{"tiny.db", "-o", "project.key"},
       "The output file \"project.key\" is the key file of protected values; choose another "
       "output."},
      {{"tiny.db", "-o", "tiny.php", "--save-project", "./project.key"},
       "The project file to save \"./project.key\" is the key file of protected values; "
       "choose another output."},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "convert");
    EXPECT_EQ(Run(args), 2) << c.error;
    // The exact text also fixes how the path appears: as typed on the command line, not in
    // resolved form.
    EXPECT_EQ(err_.str(), "zelmysqlphp: " + c.error + "\n");
    EXPECT_EQ(ReadFile(source_), database) << c.error;
    EXPECT_EQ(ReadFile(dir_.Path("pass.txt")), "secret\n") << c.error;
    EXPECT_EQ(ReadFile(dir_.Path("old.zelproject")), "{}\n") << c.error;
    EXPECT_EQ(Entries(), entries) << c.error;
  }

  // Every file in one role: the conversion runs.
  ASSERT_EQ(Run({"convert", "tiny.db", "-o", "tiny.php", "--password-file", "pass.txt",
                 "--save-project", "tiny.zelproject"}),
            0)
      << err_.str();
  EXPECT_EQ(ReadFile(source_), database);
  // The line break at the end of pass.txt is not part of the password. The file also wins over the
  // environment, where the variable is set but empty.
  EXPECT_NE(ReadFile(dir_.Path("tiny.php")).find("$userPass = 'secret';"), std::string::npos);
  EXPECT_TRUE(std::filesystem::exists(dir_.Path("tiny.zelproject")));
}

// A name from the database that holds escape codes and a line break neither acts on the
// terminal nor splits its sentence: it shows escaped, in the live lines and in the error, which
// stays one line.
TEST_F(CommandTest, NamesWithControlCharactersShowEscaped) {
  password_ = "pw";  // no warning of a missing password among the lines
  // The name holds ESC ]0;x BEL, with which many terminals set the window title, and then a line
  // break. The infinite real in row 2 makes the conversion fail, so the name turns up in an error
  // message.
  zeltest::MakeDatabase(source_,
                        "CREATE TABLE \"a\x1b]0;x\x07\nb\" (id INTEGER PRIMARY KEY, r REAL);"
                        "INSERT INTO \"a\x1b]0;x\x07\nb\" VALUES (1, 1.5), (2, 9e999);");
  std::string output = dir_.Path("tiny.php");
  EXPECT_EQ(Run({"convert", source_, "-o", output}), 1);
  EXPECT_EQ(err_.str(),
            "zelmysqlphp: Row 2 of the table \"a\\x1b]0;x\\x07\\x0ab\" holds in the column \"r\" "
            "an infinite or NaN real, which MySQL cannot hold.\n");

  // A bad command line that names the file shows it escaped too, on its one line.
  EXPECT_EQ(Run({"convert", dir_.Path("a\x1b]0;x\x07\nb.db"), "-o", output}), 2);
  std::string bad = err_.str();
  EXPECT_NE(bad.find(dir_.Path("a\\x1b]0;x\\x07\\x0ab.db")), std::string::npos) << bad;
  EXPECT_EQ(std::count(bad.begin(), bad.end(), '\n'), 1) << bad;

  // On a terminal the live lines show the table's name and the source's path escaped too: of
  // the terminal's controls only the live line's own "erase the line" is left.
  zeltest::MakeDatabase(source_, "UPDATE \"a\x1b]0;x\x07\nb\" SET r = 2.5 WHERE id = 2;");
  // ESC [2J clears the screen on a terminal. The rename puts it into the source's path, and
  // --database keeps the name of the MySQL database plain.
  std::string source = dir_.Path("s\x1b[2J.db");
  std::filesystem::rename(source_, source);
  ASSERT_EQ(Run({"convert", source, "-o", output, "--database", "tiny"}, true), 0) << err_.str();
  std::string err = err_.str();
  EXPECT_NE(err.find("\r\x1b[KReading " + dir_.Path("s\\x1b[2J.db") + " ..."), std::string::npos)
      << err;
  EXPECT_NE(err.find("\r\x1b[Ka\\x1b]0;x\\x07\\x0ab: 2 rows in "), std::string::npos) << err;
  std::string rest;
  // Copies everything except the four-byte erase sequence: the step of 3 and the loop's own ++at
  // jump over it together. What remains may hold no control character but the line break.
  for (size_t at = 0; at < err.size(); ++at) {
    if (err.compare(at, 4, "\r\x1b[K") == 0) {
      at += 3;
    } else {
      rest += err[at];
    }
  }
  // The cast keeps bytes of 0x80 and above out of the count; where char is signed they would be
  // negative and so less than 0x20.
  EXPECT_EQ(std::count_if(rest.begin(), rest.end(),
                          [](char c) { return c != '\n' && static_cast<unsigned char>(c) < 0x20; }),
            0)
      << err;
}

}  // namespace
