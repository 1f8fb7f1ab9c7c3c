#include "host/mapping/table_mapping.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

TEST(MapTableTest, KeepsTheRowWithinMySQLsLimit) {
  ZelSourceTable table;
  table.name = "wide";
  std::vector<ZelColumnScan> scans;
  for (int i = 0; i < 20; ++i) {
    ZelSourceColumn column;
    column.name = "c";  // appended: GCC 12 warns falsely (-Wrestrict) on "c" + std::to_string(i)
    column.name += std::to_string(i);
    column.declared_type = i == 0 ? "VARCHAR(4000)" : "VARCHAR(1000)";
    if (i == 1) column.default_text = "'x'";
    table.columns.push_back(column);
    scans.emplace_back();
  }
  table.columns[2].primary_key_position = 1;
  auto mapped = MapTable(table, scans, ZelMappingOptions{});
  // 19 columns of VARCHAR(1000) and one of VARCHAR(4000) take 92043 bytes in utf8mb4: the widest
  // unindexed ones become TEXT (12 bytes each) until the row fits, the first of equals first.
  EXPECT_EQ(mapped[0].TypeText(), "TEXT");
  EXPECT_EQ(mapped[1].TypeText(), "TEXT");
  EXPECT_EQ(mapped[1].default_value.kind, ZelMappedDefault::Kind::kNone);
  EXPECT_EQ(mapped[1].warnings.size(), 2u);
  EXPECT_EQ(mapped[2].TypeText(), "VARCHAR(1000) COLLATE utf8mb4_bin");
  int text_columns = 0;
  for (const auto& c : mapped) text_columns += c.type_word == "TEXT";
  EXPECT_EQ(text_columns, 4);
  EXPECT_EQ(mapped[4].TypeText(), "TEXT");
  EXPECT_EQ(mapped[5].TypeText(), "VARCHAR(1000)");
  EXPECT_EQ(mapped[19].TypeText(), "VARCHAR(1000)");
}

// A text column of no declared length in a plain index keeps the type it has without the
// index (LONGTEXT, the index covering a prefix), unless it has a default, which MySQL takes on no
// TEXT column: then it is a VARCHAR as wide as the rest of the row leaves, shared among such
// columns. A column of a foreign key is a VARCHAR that one index column holds whole (MySQL takes
// no prefix, nor a TEXT column, there).
TEST(MapTableTest, IndexedTextsKeepTheirRoom) {
  ZelSourceTable table;
  table.name = "t";
  std::vector<ZelColumnScan> scans;
  auto add = [&](const char* name, const char* type, std::optional<std::string> default_text) {
    ZelSourceColumn column;
    column.name = name;
    column.declared_type = type;
    column.default_text = std::move(default_text);
    table.columns.push_back(column);
    scans.emplace_back();
  };
  add("plain", "TEXT", {});
  add("with_default", "TEXT", "'none'");
  add("expression", "TEXT", "(lower('X'))");
  add("wide", "VARCHAR(1000)", {});
  add("ref", "TEXT", {});
  add("other", "TEXT", "'x'");
  ZelSourceIndex index;
  index.columns = {"plain", "with_default", "expression", "other"};
  table.indexes.push_back(index);
  table.foreign_keys.push_back({"p", {"ref"}, {"id"}, "NO ACTION", "NO ACTION"});
  auto mapped = MapTable(table, scans, ZelMappingOptions{});
  EXPECT_EQ(mapped[0].TypeText(), "LONGTEXT");
  EXPECT_EQ(mapped[0].index_prefix, 768);
  EXPECT_EQ(mapped[2].TypeText(), "LONGTEXT");  // its default is dropped, not carried
  EXPECT_EQ(mapped[3].TypeText(), "VARCHAR(1000)");
  EXPECT_EQ(mapped[4].TypeText(), "VARCHAR(768)");
  EXPECT_EQ(mapped[4].index_prefix, 0);
  // The row: 1 byte of null flags, two LONGTEXT columns of 12 bytes each ("plain",
  // "expression"), VARCHAR(1000) of 4002 and "ref" of 3074; the two with defaults share the rest.
  const int left = 65535 - 1 - 2 * 12 - 4002 - 3074;
  const int each = (left / 2 - 2) / 4;
  for (size_t c : {size_t{1}, size_t{5}}) {
    EXPECT_EQ(mapped[c].TypeText(), "VARCHAR(" + std::to_string(each) + ")") << c;
    EXPECT_EQ(mapped[c].default_value.kind, ZelMappedDefault::Kind::kText) << c;
    EXPECT_EQ(mapped[c].index_prefix, 768) << c;
  }
  ASSERT_EQ(mapped[1].warnings.size(), 1u);
  EXPECT_EQ(mapped[1].warnings[0],
            "The column \"with_default\" of the table \"t\" is written as VARCHAR(" +
                std::to_string(each) +
                "), as wide as MySQL's row of 65535 bytes leaves it, not as LONGTEXT: so it keeps "
                "its default, which MySQL takes on no TEXT column.");
}

}  // namespace
