/*
 * Checks the message table, the exceptions and message box that draw their texts from it, and the
 * application's name. Texts are looked up by number in a table that Init loads and Destroy drops,
 * and both belong to the whole process, not to one test. The folder of a catalogue outlasts
 * Destroy, since an empty folder means the last one given. A test that names a folder therefore
 * decides what later tests of the same process load, and the exception tests need the built-in
 * English texts or an equal copy of them.
 */
#include "frame/library.h"

#include <gtest/gtest.h>

#include <fstream>

#include "frame/exception.h"
#include "platform/host_app.h"

namespace {

// Every test starts with the built-in table loaded and leaves it loaded.
class LibraryTest : public ::testing::Test {
 protected:
  // Init returns 1 when a table was loaded and 0 when it was not. The ASSERT stops a test here
  // rather than letting each text comparison fail for want of a table.
  void SetUp() override { ASSERT_EQ(ZelMySQLPHPInit(u""), 1); }
  // The result of this Init is not checked. If a test ends with a folder that cannot be loaded, it
  // is the SetUp of the next test in the process that fails.
  void TearDown() override {
    ZelMySQLPHPDestroy();
    ZelMySQLPHPInit(u"");
  }
  // Writes a catalogue under the fixed file name that Init looks for and returns its folder, which
  // is what Init takes. With mkdir -p a folder left by an earlier run is no error, and the old
  // file is overwritten. The folder goes between apostrophes in a shell command, so it must not
  // contain one.
  std::string WriteCatalogue(const std::string& folder, const std::string& content) {
    std::string dir = ::testing::TempDir() + folder;
    std::string cmd = "mkdir -p '" + dir + "'";
    EXPECT_EQ(std::system(cmd.c_str()), 0);
    // Binary mode keeps the bytes as given, invalid UTF-8 included. The stream is a temporary, so
    // it is flushed and closed at the end of this statement, before a caller's Init reads the
    // file.
    std::ofstream(dir + "/ZelCoreMySQLPHP_Res.msg", std::ios::binary) << content;
    return dir;
  }
};

struct MessageCase {
  unsigned id;
  const char16_t* text;
};

TEST_F(LibraryTest, BuiltInTableHoldsEveryTextExactly) {
  const MessageCase cases[] = {
      {101, u"Zel. MySQL PHP library 1.6 (UniCode)."},
      {102, u"Error: %s"},
      {103, u"No error occurred"},
      {104, u"An unspecified error occurred"},
      {105, u"The file could not be located"},
      {106, u"All or part of the path is invalid"},
      {107, u"The permitted number of open files was exceeded"},
      {108, u"The file could not be accessed"},
      {109, u"There was an attempt to use an invalid file handle"},
      {110, u"The current working directory cannot be removed"},
      {111, u"There are no more directory entries"},
      {112, u"There was an error trying to set the file pointer"},
      {113, u"There was a hardware error"},
      {114, u"SHARE.EXE was not loaded, or a shared region was locked"},
      {115, u"There was an attempt to lock a region that was already locked"},
      {116, u"The disk is full"},
      {117, u"The end of file was reached"},
      {118, u"Unknown error."},
      {119, u"Unsupported operation."},
      {120, u"Memory allocation error."},
      {121, u"Wrong database type"},
      {122, u"Can't create table: no fields defined."},
      {123, u"Can't delete field: field not found."},
      {124, u"Can't rename field: field not found."},
      {125, u"Can't delete index: index not found."},
      {126, u"Can't delete table: no name specified."},
      {127, u"Can't delete table: table not found."},
      {128, u"Can't rename table: old or new name not specified."},
      {129, u"Can't rename table: table not found."},
      {130, u"Can't MoveTo table: table not found."},
      {131, u"Recordset: wrong mode for operation."},
      {132, u"Can't delete foreign key: foreign key not found."},
      {200, u"Error:"},
      {202, u"// Database name."},
      {203, u"// User name."},
      {204, u"// Password."},
      {205, u"// Server name"},
      {206, u"// Increasing maximum execution time of the script."},
      {207, u"// Connecting to MySQL server."},
      {211, u"// Check if database exists - drop it."},
      {212, u"// If database does not exists or was deleted - create it."},
      {220, u"// Table structure for table `%s`."},
      {221, u"// Dumping data for table `%s`."},
      {250, u"Connecting to MySQL server."},
      {251, u"Database exists. Deleting."},
      {252, u"Creating database."},
      {253, u"Creating table `%s`."},
      {300, u"-- PHP Script --\r\nFileName: %s\r\nDatabase: %s\r\n"},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadMessageText(c.id), c.text) << c.id;
  // 201: three comment lines joined by backslash-n sequences, not by line feeds.
  ZelString header = LoadMessageText(201);
  // rfind with position 0 can match only at the start, so this tests a prefix.
  EXPECT_EQ(header.rfind(u"// File name: %s\\n// Created by %s   ", 0), 0u);
  EXPECT_EQ(header.find(u'\n'), ZelString::npos);
  EXPECT_NE(header.find(u"\\n//" + ZelString(57, u'-') + u"\\n"), ZelString::npos);
  // The one extra entry is 201, checked above. With the loop this pins the whole table: a message
  // added to the library needs a row here too.
  EXPECT_EQ(zel::BuiltInMessageTable().size(), std::size(cases) + 1);
  // An unknown number gives an empty text, not an error.
  EXPECT_EQ(LoadMessageText(999), u"");
}

TEST_F(LibraryTest, VersionIsEmptyWithoutTable) {
  ZelMySQLPHPDestroy();
  EXPECT_EQ(ZelMySQLPHPGetVer(), u"");
  EXPECT_EQ(LoadMessageText(200), u"");
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  EXPECT_EQ(ZelMySQLPHPGetVer(), u"Zel. MySQL PHP library 1.6 (UniCode).");
}

TEST_F(LibraryTest, CatalogueReplacesTexts) {
  // In the file, text 101 holds two backslashes and an n: the first two become one backslash and
  // the n stays a letter, so no line feed results. In text 300 the single backslashes before r and
  // n become a real carriage return and line feed. The line that starts with # is skipped.
  std::string dir = WriteCatalogue("cat_ok",
                                   "ZelCoreMySQLPHP message catalogue 1\n"
                                   "# a translated table\n"
                                   "101\tVersion \\\\n \xc3\xa9\n"
                                   "200\tFehler:\n"
                                   "300\tA\\r\\nB\\n\n");
  ASSERT_EQ(ZelMySQLPHPInit(zel::FromUtf8(dir)), 1);
  EXPECT_EQ(ZelMySQLPHPGetVer(), u"Version \\n \u00e9");
  EXPECT_EQ(LoadMessageText(200), u"Fehler:");
  EXPECT_EQ(LoadMessageText(300), u"A\r\nB\n");
  EXPECT_EQ(LoadMessageText(102), u"");  // not in the catalogue
  // An empty folder keeps the last path.
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  EXPECT_EQ(LoadMessageText(200), u"Fehler:");
}

TEST_F(LibraryTest, MalformedOrMissingCatalogueLeavesEveryTextEmpty) {
  // Each entry breaks one rule: an empty file, a wrong first line, a missing tab, an unknown
  // escape, a number given twice, a number that is not all digits, a backslash with nothing after
  // it, and a byte that is not UTF-8.
  const char* bad[] = {
      "",
      "not a catalogue\n101\tx\n",
      "ZelCoreMySQLPHP message catalogue 1\n101 no tab\n",
      "ZelCoreMySQLPHP message catalogue 1\n101\tbad \\q escape\n",
      "ZelCoreMySQLPHP message catalogue 1\n101\ta\n101\tb\n",
      "ZelCoreMySQLPHP message catalogue 1\n101\tok\nx1\tbad id\n",
      "ZelCoreMySQLPHP message catalogue 1\n101\ttrailing \\\n",
      "ZelCoreMySQLPHP message catalogue 1\n101\t\xff\n",
  };
  int n = 0;
  for (const char* content : bad) {
    std::string dir = WriteCatalogue("cat_bad" + std::to_string(n++), content);
    EXPECT_EQ(ZelMySQLPHPInit(zel::FromUtf8(dir)), 0) << content;
    EXPECT_EQ(ZelMySQLPHPGetVer(), u"");
    EXPECT_EQ(LoadMessageText(200), u"");
  }
  EXPECT_EQ(ZelMySQLPHPInit(zel::FromUtf8(::testing::TempDir() + "no_such_folder")), 0);
  // A later Init with an empty folder tries the same failed path again.
  EXPECT_EQ(ZelMySQLPHPInit(u""), 0);
  // A catalogue that loads, so that the tests after this one in the same process start with
  // an Init that succeeds.
  std::string good =
      WriteCatalogue("cat_restored", zel::WriteMessageCatalogue(zel::BuiltInMessageTable()));
  EXPECT_EQ(ZelMySQLPHPInit(zel::FromUtf8(good)), 1);
}

// The built-in table tests both directions of the escaping: text 300 has real line ends, while 201
// has a backslash followed by n, and the two must not be confused. No fixture is needed, as
// neither function depends on a loaded table.
TEST(CatalogueFormatTest, RoundTripsTheBuiltInTable) {
  std::string file = zel::WriteMessageCatalogue(zel::BuiltInMessageTable());
  auto parsed = zel::ParseMessageCatalogue(file);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(*parsed, zel::BuiltInMessageTable());
}

TEST_F(LibraryTest, ExceptionsFromCodes) {
  struct Case {
    int code;
    const char16_t* text;
  };
  // The codes follow no fixed offset from the message numbers: code 1 gives text 119, 3 gives 130
  // and 5 gives 122.
  const Case cases[] = {
      {-100, u"Unknown error."},
      {-3, u"Memory allocation error."},
      {1, u"Unsupported operation."},
      {2, u"Wrong database type"},
      {3, u"Can't MoveTo table: table not found."},
      {4, u"Recordset: wrong mode for operation."},
      {5, u"Can't create table: no fields defined."},
      {6, u"Can't delete table: no name specified."},
      {7, u"Can't delete table: table not found."},
      {8, u"Can't rename table: old or new name not specified."},
      {9, u"Can't rename table: table not found."},
      {16, u"Can't delete field: field not found."},
      {17, u"Can't rename field: field not found."},
      {18, u"Can't delete index: index not found."},
      {19, u"Can't delete foreign key: foreign key not found."},
  };
  for (const auto& c : cases) {
    CZelMySQLPHPException e(c.code);
    EXPECT_EQ(e.GetErrNumber(), c.code);
    // An exception made from a code has -1 as its GetErrCode; one made from a file cause has -1 as
    // its GetErrNumber instead. This tells the two kinds apart.
    EXPECT_EQ(e.GetErrCode(), -1);
    EXPECT_EQ(e.GetErrString(), c.text);
    EXPECT_EQ(e.GetErrMessage(), ZelString(u"Error: ") + c.text);
  }
  // 10 lies in the gap between 9 and 16 and has no text. The message is then the bare "Unknown
  // error.", without the "Error: " that code -100 gets before the same words.
  CZelMySQLPHPException unknown(10);
  EXPECT_EQ(unknown.GetErrString(), u"");
  EXPECT_EQ(unknown.GetErrMessage(), u"Unknown error.");
  CZelMySQLPHPException by_default;
  EXPECT_EQ(by_default.GetErrNumber(), -100);
  EXPECT_EQ(by_default.GetErrCode(), -1);
  EXPECT_EQ(by_default.GetErrString(), u"Unknown error.");
}

TEST_F(LibraryTest, ExceptionsFromFileCauses) {
  // The index is the cause, so the order matters. It runs parallel to messages 103 to 117: cause
  // 13 is text 116, the full disk.
  const char16_t* texts[] = {u"No error occurred",
                             u"An unspecified error occurred",
                             u"The file could not be located",
                             u"All or part of the path is invalid",
                             u"The permitted number of open files was exceeded",
                             u"The file could not be accessed",
                             u"There was an attempt to use an invalid file handle",
                             u"The current working directory cannot be removed",
                             u"There are no more directory entries",
                             u"There was an error trying to set the file pointer",
                             u"There was a hardware error",
                             u"SHARE.EXE was not loaded, or a shared region was locked",
                             u"There was an attempt to lock a region that was already locked",
                             u"The disk is full",
                             u"The end of file was reached"};
  for (int cause = 0; cause <= 14; ++cause) {
    CZelMySQLPHPException e(CZelFileError{cause, 0});
    EXPECT_EQ(e.GetErrCode(), cause);
    EXPECT_EQ(e.GetErrNumber(), -1);
    EXPECT_EQ(e.GetErrString(), texts[cause]);
  }
  // 15 is the first cause past the last text, and is treated like a code without one.
  CZelMySQLPHPException odd(CZelFileError{15, 0});
  EXPECT_EQ(odd.GetErrString(), u"");
  EXPECT_EQ(odd.GetErrMessage(), u"Unknown error.");
  // Copies carry all three fields; the exception is caught through its interface.
  try {
    throw CZelMySQLPHPException(CZelFileError{13, 0});
  } catch (const CZelException& e) {
    EXPECT_EQ(e.GetErrCode(), 13);
    EXPECT_EQ(e.GetErrMessage(), u"Error: The disk is full");
  }
}

TEST_F(LibraryTest, MessageBoxGoesToTheHandler) {
  ZelString caption, text;
  // The handler writes to this test's local strings by reference, so it must not stay installed
  // after the test returns. The previous handler is kept to be put back.
  auto old = zel::SetMessageBoxHandler([&](const ZelString& c, const ZelString& t) {
    caption = c;
    text = t;
  });
  CZelMySQLPHPException(19).DoMessageBox(nullptr);
  zel::SetMessageBoxHandler(old);
  // The caption is the version text, message 101, so it too depends on the loaded table.
  EXPECT_EQ(caption, u"Zel. MySQL PHP library 1.6 (UniCode).");
  EXPECT_EQ(text, u"Error: Can't delete foreign key: foreign key not found.");
}

TEST(HostAppTest, NameDefaultsToTheProgram) {
  // With no name set, the name is that of the running test program, so renaming that program
  // breaks this test. Setting an empty name brings the default back, which also leaves the process
  // as the test found it.
  EXPECT_EQ(zel::GetAppName(), u"frame_tests");
  zel::SetAppName(u"Converter");
  EXPECT_EQ(zel::GetAppName(), u"Converter");
  zel::SetAppName(u"");
  EXPECT_EQ(zel::GetAppName(), u"frame_tests");
}

}  // namespace
