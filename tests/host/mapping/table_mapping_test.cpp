#include "host/mapping/table_mapping.h"

#include <gtest/gtest.h>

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

}  // namespace
