/*
 * Drives the connection that writes PHP or plain SQL scripts into real files and compares the
 * bytes. The usual path is Open, which hands the settings to Create, then the calls under test,
 * then Body or Text, which close the script and read it back; Body first checks and cuts off the
 * header. Closing has to come before reading, because it adds the final "?>". Header builds its
 * text with bare line feeds, and WithLineFeed converts it for the Windows form. Failing files,
 * translated messages, streamed queries and the plain SQL mode with its hook are covered as well.
 */
#include "script/mysql_database_connection.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "frame/exception.h"
#include "frame/message_ids.h"
#include "platform/host_app.h"
#include "script/mysql_database_connection_info.h"
#include "script/mysqli_compat_block.h"
#include "script_test_util.h"

namespace {

using zel::test::ErrorOf;
using zel::test::ReadFile;
using zel::test::TempPath;

// The text must have bare line feeds: "a\nb" becomes "a\r\nb", while a text already in Windows
// form would get a second carriage return.
std::string WithLineFeed(const std::string& text, bool windows) {
  if (!windows) return text;
  std::string out;
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
  return out;
}

// The header of a script made by ConnectionTest::Open, with line feeds alone.
std::string Header(const std::string& file_name, bool comments) {
  std::string text = "<?php\n";
  if (comments) {
    text += "// File name: " + file_name + "\n// Created by Converter   " ZEL_PRODUCER_URL "\n//" +
            std::string(57, '-') + "\n\n" + "// Increasing maximum execution time of the script.\n";
  }
  // These statements and the connecting code below do not depend on the comments flag, which adds
  // // texts around and behind them.
  text += "set_time_limit(120);\n\n";
  text += std::string("$dbName = 'shop';") + (comments ? "// Database name." : "") + "\n";
  text += std::string("$userName = 'ann';") + (comments ? "// User name." : "") + "\n";
  text += std::string("$userPass = 'pa\\'ss\\\\';") + (comments ? "// Password." : "") + "\n";
  text += std::string("$hostName = 'db.example.com:3306';") + (comments ? "// Server name" : "") +
          "\n\n";
  if (comments) text += "// Connecting to MySQL server.\n";
  text +=
      "echo 'Connecting to MySQL server.';\n"
      "$dbConnect = mysql_connect($hostName, $userName, $userPass);\n"
      "if (!$dbConnect)  {\n"
      "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\texit;\n"
      "}\n"
      "if (!mysql_select_db($dbName, $dbConnect )) {\n"
      "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\texit;\n"
      "}\n"
      "\n";
  return text;
}

// Runs the action and returns the driver exception it throws; fails the test when none.
CZelMySQLPHPException Thrown(const std::function<void()>& action) {
  // Catches the driver's exception alone; another type passes through and fails the test by
  // itself. The copy returned lets a test check code, number and text one by one.
  try {
    action();
  } catch (const CZelMySQLPHPException& e) {
    return e;
  }
  ADD_FAILURE() << "no exception";
  return CZelMySQLPHPException();
}

class ConnectionTest : public zel::test::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    // The name appears in the header's "Created by" comment, so it has to be set before Create.
    zel::SetAppName(u"Converter");
  }
  void TearDown() override { zel::SetAppName(u""); }

  // A new script (or an append) for database shop on db.example.com:3306, user ann, password
  // pa'ss\ (an apostrophe and a backslash to escape).
  void Open(int comments = 1, int line_feed_windows = 0, int backquotes = 1, int create_new = 1) {
    // Create takes line feeds, backquotes, comments and create_new in that order, while Open takes
    // comments first. Mind this where tests call Create directly.
    connection_.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\",
                       line_feed_windows, backquotes, comments, create_new);
  }
  // What the statements wrote after the header of Open with comments off, once the script is
  // closed.
  std::string Body() {
    connection_.CloseFile();
    std::string text = ReadFile(path_);
    std::string header = Header(path_, false);
    EXPECT_EQ(text.substr(0, header.size()), header);
    // A text shorter than the header is returned whole, because substr throws when its start lies
    // beyond the end. The failed comparison above has then already marked the test.
    return text.size() < header.size() ? text : text.substr(header.size());
  }

  std::string path_ = TempPath(".php");
  // Built from path_, so it must stay below it: members are initialised in the order of their
  // declaration. A test that changes path_ has to change this one too.
  ZelString wpath_ = zel::FromUtf8(path_);
  CZelMySQLPHPDatabaseConnection connection_;
};

class HeaderTest : public ConnectionTest,
                   public ::testing::WithParamInterface<std::tuple<bool, bool>> {};

// Runs four times, once for each mix of comments and line feeds. Nothing is written after the
// header, so the file ends with the closing tag that CloseFile adds.
TEST_P(HeaderTest, IsWrittenByteForByte) {
  auto [comments, windows] = GetParam();
  Open(comments ? 1 : 0, windows ? 1 : 0);
  connection_.CloseFile();
  EXPECT_EQ(ReadFile(path_), WithLineFeed(Header(path_, comments) + "?>\n\n", windows));
}

INSTANTIATE_TEST_SUITE_P(CommentsAndLineFeeds, HeaderTest,
                         ::testing::Combine(::testing::Bool(), ::testing::Bool()),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param) ? "comments"
                                                                      : "no_comments") +
                                  (std::get<1>(info.param) ? "_crlf" : "_lf");
                         });

TEST_F(ConnectionTest, ScriptIsReadableAndWritableByItsOwnerOnly) {
  std::ofstream(path_) << "an older file that is longer than nothing";
  // The old file is made readable for others first, so 0600 proves that Create tightens the mode
  // of an existing file too.
  ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  Open();
  struct stat st;
  ASSERT_EQ(::stat(path_.c_str(), &st), 0);
  // The mask drops the file type bits. The script is still open here, so the mode does not wait
  // for the close.
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  connection_.CloseFile();
  EXPECT_EQ(ReadFile(path_), Header(path_, true) + "?>\n\n");  // truncated
}

TEST_F(ConnectionTest, StatementWrapperWithEchoAndIndents) {
  Open(0);
  // An empty echo text leaves out the echo line, and indent 0 starts the block at the margin.
  connection_.WriteQuery(u"SELECT 1;", u"", 0);
  // The SQL form of an apostrophe in a value becomes three backslashes and the apostrophe.
  connection_.WriteQuery(u"UPDATE t SET a = 'x\\'y';", u"Creating database.", 2);
  connection_.WriteQuery(u"DELETE FROM t", u"Mary's \\ table", -3);
  EXPECT_EQ(Body(),
            "if ( !mysql_query('SELECT 1;')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "\t\techo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "\t\tif ( !mysql_query('UPDATE t SET a = \\'x\\\\\\'y\\';')) {\n"
            "\t\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\t\t\tmysql_close(); exit;\n"
            "\t\t}\n"
            "echo htmlspecialchars('Mary\\'s \\\\ table', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "if ( !mysql_query('DELETE FROM t')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "?>\n\n");
}

// These statements come without a closing ";", since the script itself appends charset, engine and
// ";" when it runs. A given clause sets its PHP variable; an empty one leaves the value from an
// earlier table, and the isset line covers the case where there was none.
TEST_F(ConnectionTest, TableCreatingWrapperSetsItsVariables) {
  Open(0);
  // MyISAM is passed, and the engine clause expected for it is InnoDB. The charset clause takes
  // effect if $bUseCharset is true when the script runs.
  connection_.WriteQuery(u"CREATE TABLE `a` (`id` INT)", u"MyISAM", u"utf8", u"Creating table `a`.",
                         0);
  // No engine is given, so $strTableEngine keeps the InnoDB of table a. The apostrophes in latin'1
  // and in the default 'x' get a backslash for the PHP string.
  connection_.WriteQuery(u"CREATE TABLE `b` (`n` CHAR(1) DEFAULT 'x')", u"", u"latin'1", u"", 1);
  connection_.WriteQuery(u"CREATE TABLE `c` (`id` INT)", u"InnoDB", u"", u"", 0);
  connection_.WriteQuery(u"CREATE TABLE `d` (`id` INT)", u"", u"", u"", 0);
  EXPECT_EQ(
      Body(),
      "if ($bUseCharset)\n"
      "\t$strTableCharset = ' DEFAULT CHARSET=utf8';\n"
      "else\n"
      "\t$strTableCharset = '';\n"
      "\n"
      "$strTableEngine = ' ENGINE=InnoDB';\n"
      "\n"
      "echo htmlspecialchars('Creating table `a`.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
      "if ( !mysql_query('CREATE TABLE `a` (`id` INT)'.$strTableCharset.$strTableEngine.';')) {\n"
      "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\tmysql_close(); exit;\n"
      "}\n"
      "\tif ($bUseCharset)\n"
      "\t\t$strTableCharset = ' DEFAULT CHARSET=latin\\'1';\n"
      "\telse\n"
      "\t\t$strTableCharset = '';\n"
      "\n"
      "\tif (!isset($strTableEngine)) $strTableEngine = '';\n"
      "\tif ( !mysql_query('CREATE TABLE `b` (`n` CHAR(1) DEFAULT \\'x\\')'"
      ".$strTableCharset.$strTableEngine.';')) {\n"
      "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\t\tmysql_close(); exit;\n"
      "\t}\n"
      "if (!isset($strTableCharset)) $strTableCharset = '';\n"
      "$strTableEngine = ' ENGINE=InnoDB';\n"
      "\n"
      "if ( !mysql_query('CREATE TABLE `c` (`id` INT)'.$strTableCharset.$strTableEngine.';')) {\n"
      "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\tmysql_close(); exit;\n"
      "}\n"
      "if (!isset($strTableCharset)) $strTableCharset = '';\n"
      "if (!isset($strTableEngine)) $strTableEngine = '';\n"
      "if ( !mysql_query('CREATE TABLE `d` (`id` INT)'.$strTableCharset.$strTableEngine.';')) {\n"
      "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\tmysql_close(); exit;\n"
      "}\n"
      "?>\n\n");
}

TEST_F(ConnectionTest, WriteLineEndsEveryLineAndWritesCompleteUtf8) {
  Open(0, 1);
  connection_.WriteLine(u"");
  // The line break in the text is kept and the call adds its own, which makes the empty line after
  // a.
  connection_.WriteLine(u"a\r\n");
  // The characters need 2, 3, 3 and 4 bytes in UTF-8; the last one is a surrogate pair in the
  // UTF-16 input.
  connection_.WriteLine(u"\u00e9\u0800\u20ac\U0001F600");
  connection_.CloseFile();
  std::string text = ReadFile(path_);
  std::string header = WithLineFeed(Header(path_, false), true);
  ASSERT_EQ(text.substr(0, header.size()), header);
  EXPECT_EQ(text.substr(header.size()),
            "\r\na\r\n\r\n\xc3\xa9\xe0\xa0\x80\xe2\x82\xac\xf0\x9f\x98\x80\r\n?>\r\n\r\n");
}

TEST_F(ConnectionTest, AppendModeOpensASecondPhpBlock) {
  Open(0);
  connection_.WriteLine(u"// first");
  connection_.CloseFile();
  // With create_new 0 the header is not repeated; the new block consists of "<?php", the line
  // written and "?>".
  Open(0, 0, 1, 0);
  connection_.WriteLine(u"// second");
  connection_.CloseFile();
  EXPECT_EQ(ReadFile(path_), Header(path_, false) + "// first\n?>\n\n<?php\n// second\n?>\n\n");

  // A fresh connection appending to a file written by someone else.
  std::string other = TempPath("_other.php");
  std::ofstream(other, std::ios::binary) << "<html>\n";
  CZelMySQLPHPDatabaseConnection fresh;
  // Line feeds are in Windows form here, so the new text ends its lines with \r\n while the
  // existing <html> line keeps its bare line feed.
  fresh.Create(zel::FromUtf8(other), u"shop", u"h", 1, u"u", u"p", 1, 1, 1, 0);
  fresh.WriteQuery(u"SELECT 1;", u"", 0);
  fresh.CloseFile();
  EXPECT_EQ(ReadFile(other),
            "<html>\n<?php\r\nif ( !mysql_query('SELECT 1;')) {\r\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, "
            "'UTF-8');\r\n\tmysql_close(); exit;\r\n}\r\n?>\r\n\r\n");
}

// The opening tag waits for the first write. Nothing is written here, so there is no block to
// close and the file keeps its content.
TEST_F(ConnectionTest, CloseAfterAppendWithNothingWrittenWritesNoClosingTag) {
  std::ofstream(path_, std::ios::binary) << "<?php\n// done\n?>\n";
  Open(1, 0, 1, 0);
  connection_.CloseFile();
  connection_.CloseFile();  // closed already: nothing happens
  EXPECT_EQ(ReadFile(path_), "<?php\n// done\n?>\n");
}

TEST_F(ConnectionTest, CreateOnAnOpenScriptFinishesItFirstWithItsOwnLineFeed) {
  std::string second = TempPath("_second.php");
  Open(0, 1);
  connection_.WriteLine(u"// one");
  // A new script: the first one gets its "?>" with carriage returns.
  connection_.Create(zel::FromUtf8(second), u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\", 0,
                     1, 0, 1);
  // Read while the second script is open, which shows that Create finished the first one on the
  // way.
  EXPECT_EQ(ReadFile(path_), WithLineFeed(Header(path_, false) + "// one\n?>\n\n", true));
  // Appending to the first again: the open second script is finished, the first gets a new
  // block.
  Open(0, 0, 1, 0);
  connection_.WriteLine(u"// two");
  EXPECT_EQ(ReadFile(second), Header(second, false) + "?>\n\n");
  connection_.CloseFile();
  EXPECT_EQ(ReadFile(path_),
            WithLineFeed(Header(path_, false) + "// one\n?>\n\n", true) + "<?php\n// two\n?>\n\n");
}

TEST_F(ConnectionTest, DestructionClosesTheScript) {
  {
    CZelMySQLPHPDatabaseConnection connection;
    // No CloseFile follows: the destructor has to write the "?>" before the file is read.
    connection.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\", 0, 1, 0, 1);
  }
  EXPECT_EQ(ReadFile(path_), Header(path_, false) + "?>\n\n");
}

// A query handed over in pieces: the sizes of the pieces before the last one, which takes the
// rest.
struct StreamCase {
  const char* what;
  ZelString query;
  // Lengths in UTF-16 units. Zero gives an empty piece; the sum may not exceed the query's length,
  // since substr throws for a start beyond the end.
  std::vector<size_t> cuts;
};
void PrintTo(const StreamCase& c, std::ostream* out) { *out << c.what; }

class StreamedQueryTest : public ConnectionTest,
                          public ::testing::WithParamInterface<StreamCase> {};

// The statement is what one conversion of the whole block gives, however the query is cut and
// wherever the writer's own chunks end: a surrogate pair split between two pieces is still one
// four-byte sequence, a lone surrogate is still U+FFFD.
TEST_P(StreamedQueryTest, WritesTheStatementOfTheWholeQuery) {
  const StreamCase& c = GetParam();
  Open(0);
  connection_.WriteStreamedQuery(
      [&c](zel::StatementSink& sink) {
        const ZelStringView query(c.query);
        size_t at = 0;
        // For the case "plain" with cuts 3, 8, 0 and 1 the pieces are SEL, then ECT 'a', with its
        // comma, then an empty one, a single blank, and the rest of the query.
        for (size_t cut : c.cuts) {
          sink.Put(query.substr(at, cut));
          at += cut;
        }
        sink.Put(query.substr(at));
      },
      u"it's", 1);
  // The same query goes in whole as well, so the file must hold the same statement twice. Echo
  // text and indent have to behave alike in both forms.
  connection_.WriteQuery(c.query, u"it's", 1);
  const std::string statement =
      "\techo htmlspecialchars('it\\'s', ENT_QUOTES, 'UTF-8').'<BR>';\n\tif ( !mysql_query('" +
      zel::ToUtf8(zel::PhpString(c.query)) +
      "')) {\n\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\t\tmysql_close(); exit;\n\t}\n";
  EXPECT_EQ(Body(), statement + statement + "?>\n\n");
}

// Takes raw UTF-16 units, because a u"" literal cannot spell a lone surrogate.
ZelString Units(std::initializer_list<char16_t> units) { return ZelString(units); }
const ZelString kSmile = u"\U0001F600";
// After these 16383 units the high half of a following pair is unit 16384, the last of the chunk,
// and the low half opens the next one.
const ZelString kChunk(16383, u'a');  // the writer's chunk less one unit

// In pair_split_between_pieces the cut after 2 units leaves x and the high half in the first
// piece, the low half and y in the second. In lone_high_surrogate_at_the_seam the first piece of
// 16384 units ends with the lone surrogate and the next piece is just the apostrophe, so the
// writer has to notice that no low half follows.
INSTANTIATE_TEST_SUITE_P(
    Cuts, StreamedQueryTest,
    ::testing::Values(
        StreamCase{"plain", u"SELECT 'a', \"b\", \\c FROM t;", {3, 8, 0, 1}},
        StreamCase{"pair_split_between_pieces", u"x" + kSmile + u"y", {2}},
        StreamCase{"lone_surrogates", Units({u'a', 0xD800, u'b', 0xDC00, 0xD800}), {2, 2}},
        StreamCase{"pair_at_the_writers_chunk_seam", kChunk + kSmile + kChunk + u"''" + kSmile, {}},
        StreamCase{"lone_high_surrogate_at_the_seam",
                   kChunk + Units({0xD800}) + u"'" + kChunk + u"\\" + Units({0xD800}),
                   {16384, 1}}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(ConnectionTest, StreamedQueryFailuresReachTheCaller) {
  // A query larger than the file's buffer on a full disk: the file's cause, while streaming.
  connection_.Create(u"/dev/full", u"shop", u"h", 3306, u"u", u"p", 0, 1, 1, 0);
  // A thousand pieces of 4096 units make about four million units, so a write has to reach the
  // device and fail before the loop ends.
  const ZelString piece(4096, u'x');
  int pieces = 0;
  CZelMySQLPHPException e = Thrown([&] {
    connection_.WriteStreamedQuery(
        [&](zel::StatementSink& sink) {
          // The counter lives outside the lambda and is raised after a Put that returned, so it
          // holds the number of pieces accepted before the failure.
          for (; pieces < 1000; ++pieces) sink.Put(piece);
        },
        u"", 0);
  });
  EXPECT_EQ(e.GetErrCode(), 13);
  EXPECT_LT(pieces, 1000);  // stopped at the first write that failed
  EXPECT_NO_THROW(connection_.CloseFile());
  // What the query's maker throws comes out unchanged.
  Open(0);
  EXPECT_THROW(connection_.WriteStreamedQuery(
                   [](zel::StatementSink& sink) {
                     sink.Put(u"SELECT");
                     throw std::runtime_error("no more");
                   },
                   u"", 0),
               std::runtime_error);
}

TEST_F(ConnectionTest, FullDiskRaisesTheDriverExceptionWithCause13) {
  // Appending writes nothing yet, so Create succeeds on the full device and the error appears at
  // the first WriteLine.
  connection_.Create(u"/dev/full", u"shop", u"h", 3306, u"u", u"p", 0, 1, 1, 0);
  CZelMySQLPHPException e = Thrown([&] { connection_.WriteLine(u"x"); });
  EXPECT_EQ(e.GetErrCode(), 13);
  EXPECT_EQ(e.GetErrNumber(), -1);
  EXPECT_EQ(e.GetErrString(), u"The disk is full");
  // Nothing was written, so closing has no "?>" to write.
  EXPECT_NO_THROW(connection_.CloseFile());
  // A new script on the full disk fails in its header.
  e = Thrown(
      [&] { connection_.Create(u"/dev/full", u"shop", u"h", 3306, u"u", u"p", 0, 1, 1, 1); });
  EXPECT_EQ(e.GetErrCode(), 13);
}

TEST_F(ConnectionTest, MissingFolderAndMissingFileRaiseFileCauses) {
  ZelString missing = zel::FromUtf8(TempPath("_no_such_folder") + "/script.php");
  CZelMySQLPHPException e =
      Thrown([&] { connection_.Create(missing, u"shop", u"h", 3306, u"u", u"p", 0, 1, 1, 1); });
  EXPECT_TRUE(e.GetErrCode() == 2 || e.GetErrCode() == 3) << e.GetErrCode();
  EXPECT_EQ(e.GetErrNumber(), -1);
  // The settings stay; the file is not open.
  EXPECT_EQ(connection_.GetConnectionString(), missing);
  EXPECT_FALSE(connection_.GetFile()->IsOpen());
  EXPECT_EQ(Thrown([&] { connection_.WriteLine(u"x"); }).GetErrCode(), 6);

  // Nothing has made a file at this path in the test so far, and append mode does not create one.
  e = Thrown([&] { Open(1, 0, 1, 0); });  // append to a file that does not exist
  EXPECT_EQ(e.GetErrCode(), 2);
  EXPECT_EQ(e.GetErrString(), u"The file could not be located");
}

TEST_F(ConnectionTest, WriteWithoutScriptRaisesInvalidHandle) {
  CZelMySQLPHPException e = Thrown([&] { connection_.WriteQuery(u"SELECT 1;", u"", 0); });
  EXPECT_EQ(e.GetErrCode(), 6);
  EXPECT_EQ(e.GetErrString(), u"There was an attempt to use an invalid file handle");
}

TEST_F(ConnectionTest, DeleteDBBlockInBothIdentifierForms) {
  Open(0);
  // A backquote inside the name is doubled, so old`shop becomes `old``shop`.
  connection_.DeleteDB(u"old`shop", 0);
  connection_.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\", 0, 0, 1, 0);
  connection_.DeleteDB(u"shop", 5);
  // Even with backquotes switched off a name with a blank needs them, whereas shop above is
  // written bare.
  connection_.DeleteDB(u"old shop", 0);
  EXPECT_EQ(Body(),
            "if (mysql_select_db($dbName))\n"
            "{\n"
            "\techo htmlspecialchars('Database exists. Deleting.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "\tif ( !mysql_query('DROP DATABASE IF EXISTS `old``shop`;')) {\n"
            "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\t\tmysql_close(); exit;\n"
            "\t}\n"
            "}\n"
            "\n"
            "?>\n\n"
            "<?php\n"
            "// Check if database exists - drop it.\n"
            "if (mysql_select_db($dbName))\n"
            "{\n"
            "\techo htmlspecialchars('Database exists. Deleting.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "\tif ( !mysql_query('DROP DATABASE IF EXISTS shop;')) {\n"
            "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\t\tmysql_close(); exit;\n"
            "\t}\n"
            "}\n"
            "\n"
            "// Check if database exists - drop it.\n"
            "if (mysql_select_db($dbName))\n"
            "{\n"
            "\techo htmlspecialchars('Database exists. Deleting.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "\tif ( !mysql_query('DROP DATABASE IF EXISTS `old shop`;')) {\n"
            "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\t\tmysql_close(); exit;\n"
            "\t}\n"
            "}\n"
            "\n"
            "?>\n\n");
}

// The script finds out at run time what the server understands. Version 4.1.1 fails the ENGINE
// conditions, as its third part is below 2, and gets TYPE, yet it is new enough for a charset, so
// $bUseCharset is 1; 4.0.20 gets ENGINE but no charset. The table wrapper reads $bUseCharset. The
// blank after the first || of each condition is part of the expected bytes.
const char kVersionProbe[] =
    "if ( !($result = mysql_query('SHOW VARIABLES LIKE \\'version\\';')) ) {\n"
    "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
    "\tmysql_close(); exit;\n"
    "}\n"
    "\n"
    "if ( !( $row = mysql_fetch_row( $result ) ) ) {\n"
    "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
    "\tmysql_close(); exit;\n"
    "}\n"
    "\n"
    "$strVersion = $row[1];\n"
    "mysql_free_result( $result );\n"
    "\n"
    "sscanf( $strVersion, '%d.%d.%d', $nVersion1, $nVersion2, $nVersion3 );\n"
    "\n"
    "if ( ($nVersion1 > 4) || \n"
    "   ( ($nVersion1 == 4) && ($nVersion2 > 1) ) ||\n"
    "   ( ($nVersion1 == 4) && ($nVersion2 == 1) && ($nVersion3 >= 2) ) ||\n"
    "   ( ($nVersion1 == 4) && ($nVersion2 == 0) && ($nVersion3 >= 18) ) )\n"
    "\t$strEngine = 'ENGINE';\n"
    "else\n"
    "\t$strEngine = 'TYPE';\n"
    "\n"
    "if ( ($nVersion1 > 4) || \n"
    "   ( ($nVersion1 == 4) && ($nVersion2 >= 1) ) )\n"
    "\t$bUseCharset = 1;\n"
    "else\n"
    "\t$bUseCharset = 0;\n";

TEST_F(ConnectionTest, NewDBBlockWithVersionProbe) {
  Open(0);
  // The script creates the database if it cannot be selected, makes it current with USE and then
  // probes the version, so that table statements after it find $bUseCharset set.
  connection_.NewDB(u"shop");
  EXPECT_EQ(
      Body(),
      std::string("if (!mysql_select_db($dbName))\n"
                  "{\n"
                  "\techo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
                  "\tif ( !mysql_query('CREATE DATABASE `shop`;')) {\n"
                  "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
                  "\t\tmysql_close(); exit;\n"
                  "\t}\n"
                  "}\n"
                  "\n"
                  "if ( !mysql_query('USE `shop`;')) {\n"
                  "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
                  "\tmysql_close(); exit;\n"
                  "}\n"
                  "\n") +
          kVersionProbe + "?>\n\n");
}

TEST_F(ConnectionTest, NewDBBareFormWithComment) {
  // Writes a header without comments, the form that Body cuts off. The append below then turns
  // comments on, so the body begins with the "?>" of the first block.
  Open(0, 0, 0);
  connection_.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\", 0, 0, 1, 0);
  connection_.NewDB(u"shop");
  // The apostrophe makes the name need backquotes even in the bare form, and the PHP string adds a
  // backslash before it.
  connection_.NewDB(u"o'shop");
  const std::string probe = kVersionProbe;
  EXPECT_EQ(Body(),
            "?>\n\n"
            "<?php\n"
            "// If database does not exists or was deleted - create it.\n"
            "if (!mysql_select_db($dbName))\n"
            "{\n"
            "\techo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
            "\tif ( !mysql_query('CREATE DATABASE shop;')) {\n"
            "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\t\tmysql_close(); exit;\n"
            "\t}\n"
            "}\n"
            "\n"
            "if ( !mysql_query('USE shop;')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "\n" +
                probe +
                "// If database does not exists or was deleted - create it.\n"
                "if (!mysql_select_db($dbName))\n"
                "{\n"
                "\techo htmlspecialchars('Creating database.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
                "\tif ( !mysql_query('CREATE DATABASE `o\\'shop`;')) {\n"
                "\t\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
                "\t\tmysql_close(); exit;\n"
                "\t}\n"
                "}\n"
                "\n"
                "if ( !mysql_query('USE `o\\'shop`;')) {\n"
                "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
                "\tmysql_close(); exit;\n"
                "}\n"
                "\n" +
                probe + "?>\n\n");
}

TEST_F(ConnectionTest, SelectDBInBothFormsAndTakesTheName) {
  Open(0);
  connection_.SelectDB(u"shop");
  connection_.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\", 0, 0, 0, 0);
  connection_.SelectDB(u"store");
  // Digits alone do not pass as a plain identifier, so 99 keeps its backquotes while store does
  // not.
  connection_.SelectDB(u"99");
  auto* settings =
      static_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection_.GetDatabaseConnectionInfo());
  // The settings carry the name of the latest SelectDB, not the shop given to Create.
  EXPECT_EQ(settings->GetDatabaseName(), u"99");
  EXPECT_EQ(Body(),
            "if ( !mysql_query('USE `shop`;')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "?>\n\n"
            "<?php\n"
            "if ( !mysql_query('USE store;')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "if ( !mysql_query('USE `99`;')) {\n"
            "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "?>\n\n");
}

TEST_F(ConnectionTest, CommentValuesStayInsideTheirCommentLine) {
  // A file name with "?>", a line break and a backslash-n: none of them may leave the comment.
  path_ = TempPath("_x?>\n<?php echo 1; #\\n.php");
  wpath_ = zel::FromUtf8(path_);
  // PHP leaves code mode at "?>" even inside a // comment, and a line break ends such a comment,
  // so either would set the rest of the value free in the script.
  Open(1);
  connection_.WriteComment(zel::msg::kCommentTableStructure, u"t?>\r\nsystem('id');");
  connection_.CloseFile();
  // The "?>" is split by a blank and the line break becomes one blank, while the backslash and n,
  // two plain characters, stay as they are.
  std::string shown = TempPath("_x? > <?php echo 1; #\\n.php");
  std::string text = ReadFile(path_);
  std::string header = Header(shown, true);
  ASSERT_EQ(text.substr(0, header.size()), header);
  EXPECT_EQ(text.substr(header.size()),
            "// Table structure for table `t? >  system('id');`.\n?>\n\n");
  // With comments off nothing is written.
  Open(0, 0, 1, 0);
  connection_.WriteComment(zel::msg::kCommentTableStructure, u"t");
  connection_.CloseFile();
  // Appending with comments off leaves the file untouched, without even an empty PHP block.
  EXPECT_EQ(ReadFile(path_), text);
}

TEST_F(ConnectionTest, TranslatedTextsWithApostrophesKeepTheScriptValid) {
  std::string dir = zel::test::WriteCatalogueFolder(
      "ZelCoreMySQLPHP message catalogue 1\n"
      "200\tL'erreur:\n"
      "207\t// Connexion\\\\n// au serveur\n"
      "211\t// Supprimer l'ancienne base\n"
      "250\tConnexion \\\\ l'serveur.\n"
      "251\tSuppression d'la base.\n"
      "252\tCr\xc3\xa9"
      "ation d'la base.\n");
  ASSERT_EQ(ZelMySQLPHPInit(zel::FromUtf8(dir)), 1);
  // Comments are on, so a comment text missing from the catalogue leaves an empty line, as at the
  // top of the expected script. Apostrophes are escaped in echo strings but stay as they are in //
  // lines. Message 207 comes out as two lines, each with its own //.
  Open(1);
  connection_.DeleteDB(u"shop", 0);
  connection_.NewDB(u"shop");
  connection_.CloseFile();
  // Restored as soon as the script is closed, since later tests rely on the built-in texts.
  zel::test::RestoreBuiltInTable();
  std::string text = ReadFile(path_);
  // Texts missing from the catalogue are empty.
  std::string expected =
      "<?php\n"
      "\n"
      "\n"
      "set_time_limit(120);\n"
      "\n"
      "$dbName = 'shop';\n"
      "$userName = 'ann';\n"
      "$userPass = 'pa\\'ss\\\\';\n"
      "$hostName = 'db.example.com:3306';\n"
      "\n"
      "// Connexion\n"
      "// au serveur\n"
      "echo 'Connexion \\\\ l\\'serveur.';\n"
      "$dbConnect = mysql_connect($hostName, $userName, $userPass);\n"
      "if (!$dbConnect)  {\n"
      "\techo 'L\\'erreur: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\texit;\n"
      "}\n"
      "if (!mysql_select_db($dbName, $dbConnect )) {\n"
      "\techo 'L\\'erreur: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\texit;\n"
      "}\n"
      "\n"
      "// Supprimer l'ancienne base\n"
      "if (mysql_select_db($dbName))\n"
      "{\n"
      "\techo htmlspecialchars('Suppression d\\'la base.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
      "\tif ( !mysql_query('DROP DATABASE IF EXISTS `shop`;')) {\n"
      "\t\techo 'L\\'erreur: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\t\tmysql_close(); exit;\n"
      "\t}\n"
      "}\n"
      "\n"
      "\n"
      "if (!mysql_select_db($dbName))\n"
      "{\n"
      "\techo htmlspecialchars('Cr\xc3\xa9"
      "ation d\\'la base.', ENT_QUOTES, 'UTF-8').'<BR>';\n"
      "\tif ( !mysql_query('CREATE DATABASE `shop`;')) {\n"
      "\t\techo 'L\\'erreur: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\t\tmysql_close(); exit;\n"
      "\t}\n"
      "}\n"
      "\n"
      "if ( !mysql_query('USE `shop`;')) {\n"
      "\techo 'L\\'erreur: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
      "\tmysql_close(); exit;\n"
      "}\n"
      "\n";
  EXPECT_EQ(text, expected + kVersionProbe + "?>\n\n");
}

TEST_F(ConnectionTest, WithoutMessageTableTextsAreEmpty) {
  Open(0);
  // The header is written with the normal texts first, because Body compares it; the table is
  // missing just for the calls that follow.
  ZelMySQLPHPDestroy();
  connection_.WriteQuery(u"SELECT 1;", u"", 0);
  connection_.WriteComment(zel::msg::kCommentTableStructure, u"t");
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  // The ' ' in the expected echo is the blank that follows the error text, which itself is empty
  // now.
  EXPECT_EQ(Body(),
            "if ( !mysql_query('SELECT 1;')) {\n"
            "\techo ' '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
            "\tmysql_close(); exit;\n"
            "}\n"
            "?>\n\n");
}

TEST_F(ConnectionTest, StateQueriesAndExistDB) {
  // Without a script the answer is 0. Once one is open, even "any name" counts as existing, though
  // no server is asked.
  EXPECT_EQ(connection_.ExistDB(u"shop"), 0);
  EXPECT_EQ(connection_.IsVer_3_23_6(), 1);
  EXPECT_EQ(connection_.GetInsertComments(), 1);
  EXPECT_EQ(connection_.GetConnectionString(), u"");
  EXPECT_EQ(connection_.GetSpecialSymbols(), u"|'\"\\:/*<>");
  EXPECT_NE(connection_.GetDatabaseInfo(0, 0), nullptr);  // made on first use
  Open(0, 1, 0);
  EXPECT_NE(connection_.ExistDB(u"any name"), 0);
  EXPECT_EQ(connection_.GetConnectionString(), wpath_);
  EXPECT_EQ(connection_.GetLineFeedChars(), u"\r\n");
  // The answer follows the backquotes argument of Create, 0 in the Open above, and is 1 before a
  // script is opened.
  EXPECT_EQ(connection_.IsVer_3_23_6(), 0);
  EXPECT_EQ(connection_.GetInsertComments(), 0);
  EXPECT_TRUE(connection_.GetFile()->IsOpen());
  // The script file is open, but there is no server behind it: no version, no transaction, no
  // connection and no last error.
  CZelDatabaseConnection& base = connection_;
  EXPECT_EQ(base.GetServerVersion(), u"");
  EXPECT_EQ(base.SetClientCharSet(u"utf8"), 1);
  EXPECT_EQ(base.BeginTransaction(), 0);
  EXPECT_EQ(base.IsConnected(), 0);
  EXPECT_EQ(base.GetLastServerError(), 0);
}

TEST_F(ConnectionTest, ConnectionInfoCarriesTheSettingsAndIsReplacedOnEachCall) {
  // The largest unsigned port turns into -1 as a signed int, both in the $hostName line and in the
  // settings below.
  connection_.Create(wpath_, u"shop", u"db.example.com", 4294967295u, u"ann", u"pw", 1, 0, 1, 1);
  connection_.CloseFile();
  EXPECT_NE(ReadFile(path_).find("$hostName = 'db.example.com:-1';"), std::string::npos);
  // The connection replaces this object on the next GetDatabaseConnectionInfo call, so first must
  // not be used once second has been fetched.
  auto* first =
      static_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection_.GetDatabaseConnectionInfo());
  EXPECT_EQ(first->GetDatabaseName(), u"shop");
  EXPECT_EQ(first->GetUserName(), u"ann");
  EXPECT_EQ(first->GetUserPass(), u"pw");
  EXPECT_EQ(first->GetOutputFileName(), wpath_);
  EXPECT_EQ(first->GetInsertComments(), 1);
  EXPECT_EQ(first->GetLineFeedWindows(), 1);
  EXPECT_EQ(first->GetVersionNew(), 0);
  EXPECT_EQ(first->GetHostName(), u"db.example.com");
  EXPECT_EQ(first->GetHostPort(), -1);
  connection_.Create(wpath_, u"db2", u"h", 3307, u"u", u"p", 0, 1, 0, 1);
  auto* second =
      static_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection_.GetDatabaseConnectionInfo());
  EXPECT_EQ(second->GetDatabaseName(), u"db2");
  EXPECT_EQ(second->GetHostPort(), 3307);
  EXPECT_EQ(second->GetLineFeedWindows(), 0);
  EXPECT_EQ(second->GetInsertComments(), 0);
  EXPECT_EQ(second->GetVersionNew(), 1);
}

}  // namespace

namespace {

// The mysqli block follows every "<?php" when the option is on, and only then.
TEST(MysqliCompatTest, BlockFollowsEveryOpeningTag) {
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::string path = ::testing::TempDir() + "mysqli_compat.php";
  const std::string block = zel::ToUtf8(zel::MysqliCompatBlock(u"\n"));
  {
    CZelMySQLPHPDatabaseConnection connection;
    // Has to be set before Create, because a new script gets its opening tag and the block there.
    connection.SetMysqliCompat(1);
    connection.Create(zel::FromUtf8(path), u"db", u"h", 1, u"u", u"p", 0, 1, 0, 1);
    connection.CloseFile();
    connection.Create(zel::FromUtf8(path), u"db", u"h", 1, u"u", u"p", 0, 1, 0, 0);
    connection.WriteLine(u"// second");
    // Switched off after the second block was opened: that block keeps its mysqli code, and the
    // change shows in the next one.
    connection.SetMysqliCompat(0);
    connection.CloseFile();
    connection.Create(zel::FromUtf8(path), u"db", u"h", 1, u"u", u"p", 0, 1, 0, 0);
    connection.WriteLine(u"// third");
    connection.CloseFile();
  }
  std::ifstream in(path, std::ios::binary);
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // With start 0, rfind can match just at the very beginning, so this checks a prefix.
  EXPECT_EQ(text.rfind("<?php\n" + block + "\n\nset_time_limit(120);\n", 0), 0u);
  EXPECT_NE(text.find("?>\n\n<?php\n" + block + "\n\n// second\n?>\n\n<?php\n// third\n"),
            std::string::npos);
  EXPECT_NE(block.find("mysqli_report(MYSQLI_REPORT_OFF);"), std::string::npos);
  EXPECT_EQ(block.find('\r'), std::string::npos);
  EXPECT_NE(zel::ToUtf8(zel::MysqliCompatBlock(u"\r\n")).find("\r\n"), std::string::npos);
}

}  // namespace

namespace {

// The connection in plain SQL mode: statements framed as plain SQL, no PHP at all.
class PlainSqlTest : public ConnectionTest {
 protected:
  // Hides ConnectionTest::Open. The mode is set before Create so that no PHP header is written.
  // Comments are switched on, which makes their absence from the output a result of the mode.
  void Open(int line_feed_windows = 0, int create_new = 1) {
    connection_.SetPlainSql(1);
    connection_.Create(wpath_, u"shop", u"db.example.com", 3306, u"ann", u"pa'ss\\",
                       line_feed_windows, 1, 1, create_new);
  }
  std::string Text() {
    connection_.CloseFile();
    return ReadFile(path_);
  }
};

TEST_F(PlainSqlTest, IsOffByDefault) {
  EXPECT_EQ(connection_.GetPlainSql(), 0);
  Open();
  EXPECT_EQ(connection_.GetPlainSql(), 1);
}

TEST_F(PlainSqlTest, PhpOnlyCallsWriteNothingButKeepTheState) {
  // The mysqli option is on as well, to show that plain mode leaves out its block too.
  connection_.SetMysqliCompat(1);
  Open();
  connection_.WriteLine(u"$x = 1;");
  connection_.WriteComment(zel::msg::kCommentTableStructure, u"t");
  connection_.NewDB(u"shop");
  connection_.DeleteDB(u"shop", 0);
  connection_.SelectDB(u"other");
  EXPECT_NE(connection_.GetDatabaseInfo(0, 0), nullptr);
  // SelectDB wrote no USE statement, but the settings took its name.
  EXPECT_EQ(connection_.GetDatabaseConnectionInfo()->GetDatabaseName(), u"other");
  EXPECT_EQ(Text(), "");  // no header, no "?>"
}

TEST_F(PlainSqlTest, StatementsGoOutAsTheyAreThenTheirFraming) {
  Open();
  // The statement already ends in ";" and gets no second one; echo text and indent are dropped.
  connection_.WriteQuery(u"INSERT INTO `t` VALUES ('it\\'s \u00e9');", u"Echo <b>", 2);
  // The trigger body holds its own ";", at which a client would cut the statement short, so it is
  // framed by DELIMITER lines and ends with ";;".
  connection_.WriteQuery(
      u"CREATE TRIGGER `tr` AFTER INSERT ON `t` FOR EACH ROW BEGIN\n"
      u"  SET @n = 1;\nEND",
      u"", 0);
  EXPECT_EQ(Text(),
            "INSERT INTO `t` VALUES ('it\\'s \xc3\xa9');\n"
            "DELIMITER ;;\n"
            "CREATE TRIGGER `tr` AFTER INSERT ON `t` FOR EACH ROW BEGIN\n"
            "  SET @n = 1;\nEND;;\n"
            "DELIMITER ;\n");
}

TEST_F(PlainSqlTest, TableClausesAreFixedAndCarriedOver) {
  Open(1);
  connection_.WriteQuery(u"CREATE TABLE `z` (`id` INT)", u"", u"", u"", 0);  // none yet
  // Without PHP there is no decision left for run time, so the clauses are written out directly.
  // The line breaks inside the query stay as they were passed.
  connection_.WriteQuery(u"CREATE TABLE `a` (\r\n  `id` INT\r\n)", u"MyISAM", u"utf8mb4",
                         u"Creating table `a`.", 0);
  // The new charset replaces utf8mb4, while the engine is carried over from table a.
  connection_.WriteQuery(u"CREATE TABLE `b` (`id` INT)", u"", u"latin1", u"", 1);
  connection_.WriteQuery(u"CREATE TABLE `c` (`id` INT)", u"", u"", u"", 0);
  EXPECT_EQ(Text(),
            "CREATE TABLE `z` (`id` INT);\r\n"
            "CREATE TABLE `a` (\r\n  `id` INT\r\n) DEFAULT CHARSET=utf8mb4 ENGINE=InnoDB;\r\n"
            "CREATE TABLE `b` (`id` INT) DEFAULT CHARSET=latin1 ENGINE=InnoDB;\r\n"
            "CREATE TABLE `c` (`id` INT) DEFAULT CHARSET=latin1 ENGINE=InnoDB;\r\n");
  // A new file starts without clauses; an append keeps them.
  Open(0, 1);
  // Table d has no engine clause, so the InnoDB of the previous file has been forgotten.
  connection_.WriteQuery(u"CREATE TABLE `d` (`id` INT)", u"", u"utf8", u"", 0);
  Open(0, 0);
  connection_.WriteQuery(u"CREATE TABLE `e` (`id` INT)", u"InnoDB", u"", u"", 0);
  EXPECT_EQ(Text(),
            "CREATE TABLE `d` (`id` INT) DEFAULT CHARSET=utf8;\n"
            "CREATE TABLE `e` (`id` INT) DEFAULT CHARSET=utf8 ENGINE=InnoDB;\n");
}

TEST_F(PlainSqlTest, StreamedStatementIsCheckedAsItPasses) {
  Open();
  connection_.WriteStreamedQuery(
      [](zel::StatementSink& sink) {
        // This ";" lies inside a string that goes on in the next piece, so the check has to carry
        // its quote state from piece to piece and must not take it for the end.
        sink.Put(u"INSERT INTO `t` VALUES ('a;");
        sink.Put(u"\\nb'),");
        sink.Put(u"(2)  ;");
        // Blanks after the final ";" are dropped, while the two before it are kept.
        sink.Put(u"  ");
      },
      u"it's", 1);
  EXPECT_EQ(ErrorOf([&] {
              connection_.WriteStreamedQuery(
                  [](zel::StatementSink& sink) { sink.Put(u"INSERT INTO `t` VALUES ('a;\nb');"); },
                  u"", 0);
            }),
            kErrUnsupported);
  // The refused statement stops where it broke, after the one before it.
  const std::string first = "INSERT INTO `t` VALUES ('a;\\nb'),(2)  ;\n";
  const std::string text = Text();
  EXPECT_EQ(text.substr(0, first.size()), first);
  // The search starts behind the first statement, so its own ending does not count; the refused
  // one must not have been given an end.
  EXPECT_EQ(text.find(";\n", first.size()), std::string::npos);
}

TEST_F(PlainSqlTest, HookRunsOnceBeforeEachStatement) {
  Open();
  int calls = 0;
  // The hook captures locals by reference, so no statement may be written once the test body has
  // returned. It appends to the file directly, because WriteQuery would itself be a statement.
  connection_.SetBeforeStatement([&] {
    ++calls;
    connection_.GetFile()->Append("-- step " + std::to_string(calls) + "\n");
  });
  // In this mode NewDB and WriteComment write no statement, so neither runs the hook.
  connection_.NewDB(u"shop");
  connection_.WriteComment(zel::msg::kCommentTableStructure, u"t");
  connection_.WriteQuery(u"CREATE TABLE `t` (`id` INT)", u"InnoDB", u"utf8mb4", u"", 0);
  connection_.WriteQuery(u"BEGIN a; END", u"", 0);
  connection_.WriteStreamedQuery([](zel::StatementSink& sink) { sink.Put(u"INSERT 1;"); }, u"", 0);
  // A statement that cannot be framed is refused before the hook.
  EXPECT_EQ(ErrorOf([&] { connection_.WriteQuery(u"SELECT 'a", u"", 0); }), kErrUnsupported);
  // Three, not four: the string 'a is unclosed, so the last query was refused before the hook ran.
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(Text(),
            "-- step 1\nCREATE TABLE `t` (`id` INT) DEFAULT CHARSET=utf8mb4 ENGINE=InnoDB;\n"
            "-- step 2\nDELIMITER ;;\nBEGIN a; END;;\nDELIMITER ;\n"
            "-- step 3\nINSERT 1;\n");
}

TEST_F(PlainSqlTest, PhpModeIgnoresTheHook) {
  // Named in full, because PlainSqlTest::Open would switch plain mode on.
  ConnectionTest::Open(0);
  int calls = 0;
  connection_.SetBeforeStatement([&] { ++calls; });
  connection_.WriteQuery(u"SELECT 1;", u"", 0);
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(Body(), zel::test::Wrapped("SELECT 1;") + "?>\n\n");
}

}  // namespace
