#include "host/source/key_duplicates.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/base/ascii_case.h"
#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

// A fold for the tests: ASCII letters in upper case.
std::string UpperFold(std::string_view text) { return AsciiUpper(text); }

// A key column, folded or not.
ZelKeyPart Part(const char* column, ZelTextFold fold) {
  ZelKeyPart part;
  part.column = column;
  part.fold = fold;
  return part;
}

struct DuplicateCase {
  const char* name;
  const char* rows;  // VALUES of t(a, b)
  std::vector<ZelKeyPart> parts;
  bool found;
  const char* first;
  const char* second;
};

// Rows are one for the key only where every part is one: folded texts by their folds, other
// values as SQLite stores them (the integer 1 and the text '1' stay two); rows with NULL in the
// key never collide.
TEST(KeyDuplicatesTest, FindsRowsThatTheFoldMakesOne) {
  for (const DuplicateCase& c : {
           DuplicateCase{
               "distinct", "('Ana', 1), ('Bob', 1)", {Part("a", UpperFold)}, false, "", ""},
           DuplicateCase{
               "folded", "('Ana', 1), ('ANA', 2)", {Part("a", UpperFold)}, true, "ANA", "Ana"},
           DuplicateCase{"unfolded", "('Ana', 1), ('ANA', 2)", {Part("a", nullptr)}, false, "", ""},
           DuplicateCase{"other part differs",
                         "('Ana', 1), ('ANA', 2)",
                         {Part("a", UpperFold), Part("b", nullptr)},
                         false,
                         "",
                         ""},
           DuplicateCase{"other part equal",
                         "('Ana', 1), ('ANA', 1)",
                         {Part("b", nullptr), Part("a", UpperFold)},
                         true,
                         "ANA",
                         "Ana"},
           DuplicateCase{
               "integer and text", "(1, 0), ('1', 0)", {Part("a", UpperFold)}, false, "", ""},
           DuplicateCase{"nulls",
                         "(NULL, 1), (NULL, 1)",
                         {Part("a", UpperFold), Part("b", nullptr)},
                         false,
                         "",
                         ""},
       }) {
    TempDir dir;
    std::string path = dir.Path("keys.db");
    MakeDatabase(path, std::string("CREATE TABLE t(a, b); INSERT INTO t VALUES ") + c.rows + ";");
    CZelSQLiteSource source(path);
    ZelSourceTable table = source.ReadTables().at(0);
    auto duplicate = FindKeyDuplicate(source, table, c.parts);
    ASSERT_EQ(duplicate.has_value(), c.found) << c.name;
    if (!duplicate) continue;
    EXPECT_EQ(duplicate->first, c.first) << c.name;
    EXPECT_EQ(duplicate->second, c.second) << c.name;
    EXPECT_EQ(duplicate->rows, 2) << c.name;
  }
}

// The grouping runs in SQLite's temporary B-trees, which the source keeps in files.
TEST(KeyDuplicatesTest, KeepsTemporaryTreesInFiles) {
  TempDir dir;
  std::string path = dir.Path("keys.db");
  MakeDatabase(path, "CREATE TABLE t(a);");
  CZelSQLiteSource source(path);
  sqlite3_stmt* statement = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(source.Handle(), "PRAGMA temp_store", -1, &statement, nullptr),
            SQLITE_OK);
  ASSERT_EQ(sqlite3_step(statement), SQLITE_ROW);
  EXPECT_EQ(sqlite3_column_int(statement, 0), 1);  // FILE
  sqlite3_finalize(statement);
}

}  // namespace
