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

// A unique key holds its columns whole: its text columns share its 3072 bytes, each as wide as
// the share lets it be, never narrower than its longest value (or default) nor wider than
// declared; each one made narrower is said, with the limit that decided its width.
TEST_F(IndexFitTest, UniqueKeysShareTheirBytesAmongWholeColumns) {
  struct Case {
    const char* what;
    std::string sql;
    std::vector<std::string> types;     // of the table's columns, in order
    std::vector<std::string> warnings;  // each one line of the plan's warnings
  };
  const std::string v700 = "'" + std::string(700, 'v') + "'";
  for (const Case& c : std::vector<Case>{
           {"four columns of no declared length",
            "CREATE TABLE t (a TEXT, b TEXT, c TEXT, d TEXT DEFAULT 'none', UNIQUE (a, b, c, d));" +
                Rows("t", {"'ab', 'c', 'dddd', 'e'", "'x', 'y', 'z', 'zz'"}),
            {"VARCHAR(192) COLLATE utf8mb4_bin", "VARCHAR(192) COLLATE utf8mb4_bin",
             "VARCHAR(192) COLLATE utf8mb4_bin", "VARCHAR(192) COLLATE utf8mb4_bin"},
            {"The column \"a\" of the table \"t\" is written as VARCHAR(192) COLLATE utf8mb4_bin, "
             "the widest that the unique index \"sqlite_autoindex_t_1\" of the table \"t\" holds "
             "whole beside its other columns within InnoDB's limit of 3072 bytes for the columns "
             "of an index; its longest value has 2 characters.",
             "The column \"d\" of the table \"t\" is written as VARCHAR(192) COLLATE utf8mb4_bin, "
             "the widest that the unique index \"sqlite_autoindex_t_1\" of the table \"t\" holds "
             "whole beside its other columns within InnoDB's limit of 3072 bytes for the columns "
             "of an index; its longest value has 4 characters."}},
           {"a declared length the key cannot hold",
            "CREATE TABLE f (rssurl VARCHAR(1024) PRIMARY KEY, n INTEGER);" +
                Rows("f", {"'http://example.com/feed', 1"}),
            {"VARCHAR(768) COLLATE utf8mb4_bin", "BIGINT"},
            {"The column \"rssurl\" of the table \"f\" is declared VARCHAR(1024) but is written "
             "as VARCHAR(768) COLLATE utf8mb4_bin, the widest that the primary key of the table "
             "\"f\" holds whole within InnoDB's limit of 3072 bytes for the columns of an index; "
             "its longest value has 23 characters."}},
           {"a declared length the key holds",
            "CREATE TABLE t (a VARCHAR(40), b TEXT, UNIQUE (a, b));" + Rows("t", {"'x', 'y'"}),
            {"VARCHAR(40) COLLATE utf8mb4_bin", "VARCHAR(728) COLLATE utf8mb4_bin"},
            {"The column \"b\" of the table \"t\" is written as VARCHAR(728) COLLATE "
             "utf8mb4_bin, the widest that the unique index \"sqlite_autoindex_t_1\" of the table "
             "\"t\" holds whole beside its other columns"}},
           {"a longest value beyond the share",
            "CREATE TABLE t (a TEXT, b VARCHAR(1000), UNIQUE (a, b));" +
                Rows("t", {v700 + ", 'y'"}),
            {"VARCHAR(700) COLLATE utf8mb4_bin", "VARCHAR(68) COLLATE utf8mb4_bin"},
            {"The column \"a\" of the table \"t\" is written as VARCHAR(700) COLLATE utf8mb4_bin, "
             "the length of its longest value, so that the unique index \"sqlite_autoindex_t_1\" "
             "of the table \"t\" holds its columns whole within InnoDB's limit of 3072 bytes for "
             "the columns of an index.",
             "The column \"b\" of the table \"t\" is declared VARCHAR(1000) but is written as "
             "VARCHAR(68) COLLATE utf8mb4_bin, the widest that the unique index "
             "\"sqlite_autoindex_t_1\" of the table \"t\" holds whole beside its other columns "
             "within InnoDB's limit of 3072 bytes for the columns of an index; its longest value "
             "has 1 character."}},
       }) {
    ZelConversionPlan plan = Plan(c.sql);
    const ZelTablePlan& t = plan.tables[0];
    std::vector<std::string> types;
    for (const auto& column : t.columns) types.push_back(column.TypeText());
    EXPECT_EQ(types, c.types) << c.what;
    for (const auto& column : t.columns) EXPECT_EQ(column.index_prefix, 0) << c.what;
    std::vector<int> prefixes = t.primary_key ? t.primary_key_prefixes : t.indexes[0].prefixes;
    EXPECT_EQ(prefixes, std::vector<int>(prefixes.size(), 0)) << c.what;
    EXPECT_TRUE(t.primary_key || t.indexes[0].unique) << c.what;
    for (const auto& warning : c.warnings) {
      EXPECT_TRUE(Warns(plan, warning)) << c.what << ": " << warning << "\n"
                                        << testing::PrintToString(plan.warnings);
    }
  }
  // The default stays a value of the column.
  ZelConversionPlan with_default =
      Plan("CREATE TABLE t (a TEXT, b TEXT DEFAULT 'none', UNIQUE (a, b));");
  EXPECT_EQ(with_default.tables[0].columns[1].default_value.text, "none");
}

// Keys that hold their columns whole leave them as wide as the key lets them be; where the row
// of many such columns passes MySQL's 65535 bytes, they share the row, each with a warning.
TEST_F(IndexFitTest, KeyColumnsShareTheRowWhereTheyPassIt) {
  std::string columns;
  for (int i = 0; i < 25; ++i) columns += ", c" + std::to_string(i) + " TEXT UNIQUE";
  ZelConversionPlan plan = Plan("CREATE TABLE w (id INTEGER PRIMARY KEY" + columns + ");" +
                                Rows("w (c0, c1)", {"'a', 'bb'"}));
  const ZelTablePlan& t = plan.tables[0];
  for (size_t c = 1; c < t.columns.size(); ++c) {
    EXPECT_EQ(t.columns[c].TypeText(), "VARCHAR(654) COLLATE utf8mb4_bin") << c;
  }
  EXPECT_TRUE(Warns(plan,
                    "The column \"c24\" of the table \"w\" is written as VARCHAR(654) COLLATE "
                    "utf8mb4_bin so that the row stays within MySQL's 65535 bytes beside the "
                    "other columns of keys."));
}

// A plain index finds the same rows through a prefix: its columns keep the types they have
// without it, and a prefix shorter than a value is said, one no value passes is not.
TEST_F(IndexFitTest, PlainIndexesKeepTheirColumnsAndTakePrefixes) {
  const std::string long_value = "'" + std::string(1000, 'l') + "'";
  ZelConversionPlan plan = Plan(
      "CREATE TABLE t (ns INTEGER, title TEXT, body TEXT, code VARCHAR(40));"
      "CREATE INDEX t_ns_title ON t (ns, title);"
      "CREATE INDEX t_body_code ON t (body, code);" +
      Rows("t", {"1, 'a', " + long_value + ", 'c'"}));
  const ZelTablePlan& t = plan.tables[0];
  EXPECT_EQ(t.columns[1].TypeText(), "LONGTEXT");
  EXPECT_EQ(t.columns[2].TypeText(), "LONGTEXT");
  EXPECT_EQ(t.columns[3].TypeText(), "VARCHAR(40)");
  ASSERT_EQ(t.indexes.size(), 2u);
  EXPECT_EQ(t.indexes[0].prefixes, (std::vector<int>{0, 766}));
  EXPECT_EQ(t.indexes[1].prefixes, (std::vector<int>{728, 0}));
  EXPECT_FALSE(Warns(plan, "of the column \"title\" only"))
      << testing::PrintToString(plan.warnings);
  EXPECT_TRUE(Warns(plan,
                    "The index \"t_body_code\" of the table \"t\" covers the first 728 "
                    "characters of the column \"body\" only, so that it fits InnoDB's limit of "
                    "3072 bytes for the columns of an index."))
      << testing::PrintToString(plan.warnings);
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

// The index MySQL makes for a foreign key takes whole columns: they share its bytes as a unique
// key's do, and where even their longest values pass the limit the key is not written.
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
  EXPECT_EQ(table("ch").columns[0].TypeText(), "VARCHAR(192) COLLATE utf8mb4_bin");
  EXPECT_TRUE(
      Warns(plan,
            "The column \"a\" of the table \"ch\" is written as VARCHAR(192) COLLATE "
            "utf8mb4_bin, the widest that the index that MySQL makes for the foreign key of the "
            "table \"ch\" on (\"a\", \"b\", \"c\", \"d\") holds whole beside its other columns "
            "within InnoDB's limit of 3072 bytes for the columns of an index; its longest value "
            "has 2 characters."))
      << testing::PrintToString(plan.warnings);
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
  // "parent" is held whole, beside the prefix of "path", which shares the bytes with it.
  EXPECT_EQ(j.columns[2].TypeText(), "VARCHAR(384) COLLATE utf8mb4_bin");
  EXPECT_EQ(j.indexes[0].prefixes, (std::vector<int>{0, 384}));
  EXPECT_EQ(j.indexes[1].name, "sqlite_primary_key");
  EXPECT_FALSE(j.indexes[1].unique);
  EXPECT_EQ(j.indexes[1].prefixes, (std::vector<int>{0, 766}));
}

// MySQL 5.6 and MariaDB before 10.2.2 take 767 bytes of one index column: 191 characters of
// utf8mb4, which a key column of no declared length gets (768 on newer servers); longer values
// get a prefix.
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
  EXPECT_EQ(newer.tables[0].columns[0].TypeText(), "VARCHAR(768) COLLATE utf8mb4_bin");
}

}  // namespace
