#include "host/plan/index_fit.h"

#include <gtest/gtest.h>

#include "host/plan/conversion_plan.h"
#include "host_test_util.h"

namespace {

using zeltest::MakeDatabase;
using zeltest::TempDir;

class IndexFitTest : public testing::Test {
 protected:
  // The plan of a database made of `sql`, for the oldest servers `min_server` (--min-server).
  ZelConversionPlan Plan(const std::string& sql, const std::string& min_server = "") {
    std::string path = dir_.Path("fit" + std::to_string(++count_) + ".db");
    MakeDatabase(path, sql);
    CZelSQLiteSource source(path);
    ZelPlanOptions options;
    if (!min_server.empty()) options.mapping.server_floor = *ParseServerFloor(min_server);
    ZelConversionPlan plan = PlanConversion(source, options);
    EXPECT_TRUE(plan.errors.empty()) << testing::PrintToString(plan.errors);
    return plan;
  }
  static bool Warns(const ZelConversionPlan& plan, const std::string& part) {
    for (const auto& warning : plan.warnings) {
      if (warning.find(part) != std::string::npos) return true;
    }
    return false;
  }
  static std::string Rows(const std::string& table, const std::vector<std::string>& values) {
    std::string sql;
    for (const auto& value : values) sql += "INSERT INTO " + table + " VALUES (" + value + ");";
    return sql;
  }

  TempDir dir_;
  int count_ = 0;
};

// Four text columns of 255 characters in utf8mb4 give 4080 bytes: each is made as long as its
// longest value, and the index stays whole and unique.
TEST_F(IndexFitTest, ColumnsAreFittedToTheirValuesFirst) {
  ZelConversionPlan plan =
      Plan("CREATE TABLE t (a TEXT, b TEXT, c TEXT, d TEXT DEFAULT 'none', UNIQUE (a, b, c, d));" +
           Rows("t", {"'ab', 'c', 'dddd', 'e'", "'x', 'y', 'z', 'zz'"}));
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_EQ(t.columns[0].TypeText(), "VARCHAR(2) COLLATE utf8mb4_bin");
  EXPECT_EQ(t.columns[2].TypeText(), "VARCHAR(4) COLLATE utf8mb4_bin");
  EXPECT_EQ(t.columns[3].TypeText(), "VARCHAR(4) COLLATE utf8mb4_bin");  // its default 'none'
  EXPECT_EQ(t.columns[3].default_value.text, "none");
  for (const auto& column : t.columns) EXPECT_EQ(column.index_prefix, 0);
  ASSERT_EQ(t.indexes.size(), 1u);
  EXPECT_TRUE(t.indexes[0].unique);
  EXPECT_TRUE(Warns(plan,
                    "The column \"a\" of the table \"t\" is written as VARCHAR(2) COLLATE "
                    "utf8mb4_bin, the length of its longest value, so that the unique index "));
}

// An 8-byte integer beside a text of 1000 characters: the prefix shrinks from 768 to 766
// characters so that the sum stays at 3072 bytes; the values differ within it, so the key stays
// unique.
TEST_F(IndexFitTest, PrefixesShareWhatTheFixedColumnsLeave) {
  const std::string long_a = "'" + std::string(1000, 'a') + "'";
  const std::string long_b = "'b" + std::string(999, 'a') + "'";
  ZelConversionPlan plan = Plan("CREATE TABLE t (n INTEGER, s TEXT, UNIQUE (n, s));" +
                                Rows("t", {"1, " + long_a, "1, " + long_b}));
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_EQ(t.indexes[0].prefixes, (std::vector<int>{0, 766}));
  EXPECT_TRUE(t.indexes[0].unique);
  EXPECT_TRUE(Warns(plan,
                    "covers the first 766 characters of the column \"s\" only, so that it "
                    "fits InnoDB's limit of 3072 bytes for the columns of an index; its "
                    "uniqueness is checked on them."));
}

// The index MySQL makes for a foreign key takes whole columns: they are fitted to their values
// too, and where even that passes the limit the key is not written.
TEST_F(IndexFitTest, TheIndexOfAForeignKeyIsFittedOrTheKeyLeftOut) {
  const std::string long_text = "'" + std::string(900, 'l') + "'";
  ZelConversionPlan plan = Plan(
      "CREATE TABLE p (a TEXT, b TEXT, c TEXT, d TEXT, UNIQUE (a, b, c, d));"
      "CREATE TABLE ch (a TEXT, b TEXT, c TEXT, d TEXT,"
      " FOREIGN KEY (a, b, c, d) REFERENCES p (a, b, c, d));"
      "CREATE TABLE q (a TEXT, b TEXT, UNIQUE (a, b));"
      "CREATE TABLE qc (a TEXT, b TEXT, FOREIGN KEY (a, b) REFERENCES q (a, b));" +
      Rows("p", {"'ab', 'c', 'dddd', 'e'"}) + Rows("ch", {"'ab', 'c', 'dddd', 'e'"}) +
      Rows("q", {long_text + ", " + long_text}) + Rows("qc", {long_text + ", " + long_text}));
  auto table = [&](const std::string& name) -> const ZelTablePlan& {
    for (const auto& t : plan.tables) {
      if (t.source.name == name) return t;
    }
    throw std::runtime_error(name);
  };
  EXPECT_EQ(table("ch").foreign_keys.size(), 1u);
  EXPECT_EQ(table("ch").columns[0].TypeText(), "VARCHAR(2) COLLATE utf8mb4_bin");
  EXPECT_TRUE(
      Warns(plan,
            "The column \"a\" of the table \"ch\" is written as VARCHAR(2) COLLATE "
            "utf8mb4_bin, the length of its longest value, so that the index that MySQL makes for "
            "the foreign key of the table \"ch\" on (\"a\", \"b\", \"c\", \"d\") "
            "fits"));
  EXPECT_TRUE(table("qc").foreign_keys.empty());
  EXPECT_TRUE(Warns(plan, "The foreign key of the table \"qc\" on (\"a\", \"b\")"));
}

TEST_F(IndexFitTest, KeysWhoseValuesMySQLTakesAsOneLoseUnique) {
  const std::string shared = std::string(800, 'x');
  struct Case {
    const char* what;
    std::string sql;
    bool unique;  // stays unique
  };
  for (const Case& c : std::vector<Case>{
           {"integer and text in an untyped column",
            "CREATE TABLE t (k UNIQUE);" + Rows("t", {"1", "'1'"}), false},
           {"real and its text", "CREATE TABLE t (k UNIQUE);" + Rows("t", {"1.5", "'1.5'"}), false},
           {"text and blob in a binary column",
            "CREATE TABLE t (k BLOB UNIQUE);" + Rows("t", {"x'31'", "'1'"}), false},
           {"values that share the prefix",
            "CREATE TABLE t (n INTEGER, s TEXT, UNIQUE (n, s));" +
                Rows("t", {"1, '" + shared + "a'", "1, '" + shared + "b'"}),
            false},
           {"distinct numbers and texts", "CREATE TABLE t (k UNIQUE);" + Rows("t", {"1", "'a'"}),
            true},
           {"a NULL beside",
            "CREATE TABLE t (a UNIQUE, b, UNIQUE (a, b));" + Rows("t", {"1, NULL", "'1x', NULL"}),
            true},
       }) {
    ZelConversionPlan plan = Plan(c.sql);
    const ZelTablePlan& t = plan.tables[0];
    ASSERT_FALSE(t.indexes.empty()) << c.what;
    EXPECT_EQ(t.indexes.back().unique, c.unique) << c.what;
    EXPECT_EQ(Warns(plan, "holds values that SQLite keeps apart but MySQL takes as one"), !c.unique)
        << c.what << testing::PrintToString(plan.warnings);
  }
}

TEST_F(IndexFitTest, APrimaryKeyWhoseValuesJoinBecomesAPlainIndex) {
  ZelConversionPlan plan =
      Plan("CREATE TABLE t (k PRIMARY KEY, v);" + Rows("t", {"2, 'a'", "'2', 'b'"}));
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_FALSE(t.primary_key);
  ASSERT_EQ(t.indexes.size(), 1u);
  EXPECT_EQ(t.indexes[0].name, "sqlite_primary_key");
  EXPECT_FALSE(t.indexes[0].unique);
  EXPECT_TRUE(Warns(plan,
                    "The primary key of the table \"t\" holds values that SQLite keeps apart "
                    "but MySQL takes as one, such as \"2\" and \"2\""));
}

// A primary key and another index over one long text column, as a Subversion working copy
// has them: each index gets its own prefixes (the key 764 characters of "path", the other,
// which shares its budget with "parent", 382), and the key, whose values differ within its
// own prefix, stays the primary key although they share the other index's prefix.
TEST_F(IndexFitTest, EachIndexGetsItsOwnPrefixes) {
  const std::string shared(400, 's');
  auto row = [&](const char* end) {
    return "1, '" + shared + end + std::string(400, 'x') + "', '" + std::string(800, 'p') + "', 0";
  };
  ZelConversionPlan plan = Plan(
      "CREATE TABLE nodes (wc INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT,"
      " depth INTEGER NOT NULL, PRIMARY KEY (wc, path, depth));"
      "CREATE INDEX by_parent ON nodes (wc, parent, path, depth);" +
      Rows("nodes", {row("a"), row("b")}));
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_TRUE(t.primary_key);
  EXPECT_EQ(t.primary_key_prefixes, (std::vector<int>{0, 764, 0}));
  ASSERT_EQ(t.indexes.size(), 1u);
  EXPECT_EQ(t.indexes[0].name, "by_parent");
  EXPECT_EQ(t.indexes[0].prefixes, (std::vector<int>{0, 382, 382, 0}));
  EXPECT_FALSE(Warns(plan, "MySQL takes as one")) << testing::PrintToString(plan.warnings);
  EXPECT_TRUE(Warns(plan,
                    "The primary key of the table \"nodes\" covers the first 764 "
                    "characters of the column \"path\" only"));
  EXPECT_TRUE(Warns(plan,
                    "The index \"by_parent\" of the table \"nodes\" covers the first "
                    "382 characters of the column \"path\" only"));

  // Values that share the key's own prefix still make it a plain index, with that prefix.
  const std::string long_shared(800, 'l');
  ZelConversionPlan joined = Plan(
      "CREATE TABLE nodes (wc INTEGER NOT NULL, path TEXT NOT NULL, parent TEXT,"
      " PRIMARY KEY (wc, path));"
      "CREATE UNIQUE INDEX by_parent ON nodes (parent, path);" +
      Rows("nodes", {"1, '" + long_shared + "a', 'a'", "1, '" + long_shared + "b', 'b'"}));
  const ZelTablePlan& j = joined.tables[0];
  EXPECT_FALSE(j.primary_key);
  ASSERT_EQ(j.indexes.size(), 2u);
  EXPECT_TRUE(j.indexes[0].unique);  // "parent" tells its rows apart
  EXPECT_EQ(j.indexes[0].prefixes, (std::vector<int>{0, 767}));
  EXPECT_EQ(j.indexes[1].name, "sqlite_primary_key");
  EXPECT_FALSE(j.indexes[1].unique);
  EXPECT_EQ(j.indexes[1].prefixes, (std::vector<int>{0, 766}));
}

// MySQL 5.6 and MariaDB before 10.2.2 take 767 bytes of one index column: 191 characters of
// utf8mb4, which a key column of no declared length gets; longer values get a prefix.
TEST_F(IndexFitTest, TheOldestServerDecidesTheBytesOfOneColumn) {
  const std::string long_value = "'" + std::string(300, 'q') + "'";
  ZelConversionPlan plan =
      Plan("CREATE TABLE t (a TEXT UNIQUE, b TEXT UNIQUE);" + Rows("t", {"'short', " + long_value}),
           "mysql-5.6,mariadb-10.1");
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_EQ(t.columns[0].TypeText(), "VARCHAR(191) COLLATE utf8mb4_bin");
  EXPECT_EQ(t.columns[0].index_prefix, 0);
  EXPECT_EQ(t.columns[1].TypeText(), "VARCHAR(300) COLLATE utf8mb4_bin");
  EXPECT_EQ(t.columns[1].index_prefix, 191);
  ZelConversionPlan newer = Plan("CREATE TABLE t (a TEXT UNIQUE);", "mysql-8.0,mariadb-10.6");
  EXPECT_EQ(newer.tables[0].columns[0].TypeText(), "VARCHAR(255) COLLATE utf8mb4_bin");
}

}  // namespace
