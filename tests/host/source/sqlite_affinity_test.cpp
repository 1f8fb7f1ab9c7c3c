#include "host/source/sqlite_affinity.h"

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <string>

namespace {

TEST(AffinityTest, FollowsSQLiteRules) {
  EXPECT_EQ(AffinityOf("INTEGER"), ZelAffinity::kInteger);
  EXPECT_EQ(AffinityOf("unsigned big int"), ZelAffinity::kInteger);
  EXPECT_EQ(AffinityOf("POINT"), ZelAffinity::kInteger);  // "INT" wins, as in SQLite
  EXPECT_EQ(AffinityOf("NVARCHAR(40)"), ZelAffinity::kText);
  EXPECT_EQ(AffinityOf("CLOB"), ZelAffinity::kText);
  EXPECT_EQ(AffinityOf("BLOB"), ZelAffinity::kBlob);
  EXPECT_EQ(AffinityOf(""), ZelAffinity::kBlob);
  EXPECT_EQ(AffinityOf("DOUBLE PRECISION"), ZelAffinity::kReal);
  EXPECT_EQ(AffinityOf("FLOATING POINT"), ZelAffinity::kInteger);
  EXPECT_EQ(AffinityOf("DECIMAL(10,5)"), ZelAffinity::kNumeric);
  EXPECT_EQ(AffinityOf("DATETIME"), ZelAffinity::kNumeric);
}

// How SQLite itself stores the text '12' and the integer 12 in a column of that declared type
// (an empty one: a column declared without a type): INTEGER and NUMERIC make both integers,
// REAL both reals, TEXT both texts, BLOB keeps each as it is.
std::string StoredAs(const std::string& declared_type) {
  sqlite3* db = nullptr;
  sqlite3_open(":memory:", &db);
  std::string column = declared_type.empty() ? "c" : "c '" + declared_type + "'";
  std::string sql = "CREATE TABLE t(" + column + "); INSERT INTO t VALUES('12'), (12);";
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  std::string stored;
  sqlite3_stmt* statement = nullptr;
  sqlite3_prepare_v2(db, "SELECT typeof(c) FROM t ORDER BY rowid", -1, &statement, nullptr);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    stored += (stored.empty() ? "" : ",");
    stored += reinterpret_cast<const char*>(sqlite3_column_text(statement, 0));
  }
  sqlite3_finalize(statement);
  sqlite3_close(db);
  return stored;
}

const char* StorageOf(ZelAffinity affinity) {
  switch (affinity) {
    case ZelAffinity::kInteger:
    case ZelAffinity::kNumeric:
      return "integer,integer";
    case ZelAffinity::kReal:
      return "real,real";
    case ZelAffinity::kText:
      return "text,text";
    case ZelAffinity::kBlob:
      return "text,integer";
  }
  return "";
}

// A declared type of blanks only is a type for SQLite, not the absence of one: NUMERIC, as
// SQLite stores it, where "no type" is BLOB.
TEST(AffinityTest, AllBlankDeclaredTypeHasNumericAffinity) {
  EXPECT_EQ(AffinityOf(" "), ZelAffinity::kNumeric);
  EXPECT_EQ(AffinityOf("   "), ZelAffinity::kNumeric);
  for (const char* type : {"", " ", "   ", "INT", "TEXT", "BLOB", "REAL", "DATE"}) {
    EXPECT_EQ(StoredAs(type), StorageOf(AffinityOf(type))) << "declared type '" << type << "'";
  }
}

}  // namespace
