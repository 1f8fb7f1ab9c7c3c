// Shared helpers of the script tests: a script path of the running test, whole-file reading,
// the error number an action throws, the library's built-in message table loaded around each
// test, a fixture whose script holds only what the test writes, and the statement wrapper.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>

#include "frame/exception.h"
#include "frame/library.h"
#include "platform/host_app.h"
#include "platform/text.h"
#include "script/mysql_database_connection.h"

namespace zel::test {

// The driver error number that `action` throws; 0 when it throws nothing.
inline int ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const CZelMySQLPHPException& e) {
    return e.GetErrNumber();
  }
  return 0;
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// A file name in the temporary folder unique to the running test and process, so that test runs
// of two build folders at the same time do not share files.
inline std::string TempPath(const std::string& suffix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                     std::to_string(::getpid()) + suffix;
  for (char& c : name) {
    if (c == '/') c = '_';
  }
  return ::testing::TempDir() + name;
}

// Makes a folder in the temporary folder holding a message catalogue with `content`.
inline std::string WriteCatalogueFolder(const std::string& content) {
  std::string dir = TempPath("_catalogue");
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(dir + "/" + ToUtf8(kCatalogueFileName), std::ios::binary) << content;
  return dir;
}

// Loads the built-in table again after a test loaded a catalogue: Init with an empty folder
// would reload the catalogue's path, so the built-in texts are loaded as a catalogue.
inline void RestoreBuiltInTable() {
  std::string dir = TempPath("_builtin");
  std::string cmd = "mkdir -p '" + dir + "'";
  EXPECT_EQ(std::system(cmd.c_str()), 0);
  std::ofstream(dir + "/" + ToUtf8(kCatalogueFileName), std::ios::binary)
      << WriteMessageCatalogue(BuiltInMessageTable());
  EXPECT_EQ(ZelMySQLPHPInit(FromUtf8(dir)), 1);
}

// Every test starts with the built-in message table loaded.
class ScriptTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(ZelMySQLPHPInit(u""), 1); }
};

// A connection appending to an empty script: the file then holds "<?php", what the test
// wrote, and "?>" at the close. Comments off unless asked for.
class ScriptFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
    zel::SetAppName(u"Converter");
  }
  void TearDown() override { zel::SetAppName(u""); }

  void Open(int backquotes = 1, int comments = 0) {
    std::ofstream(path_, std::ios::trunc).close();
    connection_.Create(zel::FromUtf8(path_), u"shop", u"localhost", 3306, u"ann", u"pw", 0,
                       backquotes, comments, 0);
  }
  // What the test wrote: the file without the "<?php" line and the closing "?>" lines, or
  // an empty text when nothing was written.
  std::string Body() {
    connection_.CloseFile();
    std::string text = ReadFile(path_);
    const std::string open = "<?php\n";
    const std::string close = "?>\n\n";
    if (text.empty()) return text;
    EXPECT_EQ(text.substr(0, open.size()), open);
    EXPECT_GE(text.size(), open.size() + close.size());
    EXPECT_EQ(text.substr(text.size() - close.size()), close);
    return text.substr(open.size(), text.size() - open.size() - close.size());
  }

  // Writes a marker line; AfterMark then gives only what was written after the last one
  // (opening the script again would renew the connection's database info).
  void Mark() { connection_.WriteLine(kMark); }
  std::string AfterMark() {
    const std::string body = Body();
    const std::string mark = zel::ToUtf8(kMark) + "\n";
    const size_t at = body.rfind(mark);
    EXPECT_NE(at, std::string::npos);
    return at == std::string::npos ? body : body.substr(at + mark.size());
  }

  static constexpr char16_t kMark[] = u"// ----";
  std::string path_ = TempPath(".php");
  CZelMySQLPHPDatabaseConnection connection_;
};

// The wrapper that WriteQuery puts around a statement already escaped for PHP.
inline std::string Wrapped(const std::string& php_query) {
  return "if ( !mysql_query('" + php_query +
         "')) {\n"
         "\techo 'Error: '.htmlspecialchars(mysql_error(), ENT_QUOTES, 'UTF-8');\n"
         "\tmysql_close(); exit;\n"
         "}\n";
}

}  // namespace zel::test
