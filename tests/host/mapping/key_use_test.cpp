/*
 * Builds one table whose columns differ in the keys they belong to, then checks the use that
 * KeyUseOf gives for each column position.
 */
#include "host/mapping/key_use.h"

#include <gtest/gtest.h>

namespace {

TEST(KeyUseTest, TakesTheStrongestUse) {
  ZelSourceTable table;
  for (const char* name : {"id", "u", "i", "p", "f", "free"}) {
    ZelSourceColumn column;
    column.name = name;
    table.columns.push_back(column);
  }
  table.columns[0].primary_key_position = 1;
  auto index = [](bool unique, bool partial, std::vector<std::string> columns) {
    ZelSourceIndex i;
    i.unique = unique;
    i.partial = partial;
    i.columns = std::move(columns);
    return i;
  };
  // The column i is second in this unique index and alone in the plain one below: the unique use
  // wins.
  table.indexes.push_back(index(true, false, {"u", "i"}));
  table.indexes.push_back(index(false, false, {"i"}));
  table.indexes.push_back(index(true, true, {"p"}));
  // The column f is in no index, yet its foreign key alone makes it kIndex.
  table.foreign_keys.push_back({"other", {"f"}, {"x"}, "NO ACTION", "NO ACTION"});
  EXPECT_EQ(KeyUseOf(table, 0), ZelKeyUse::kPrimary);
  EXPECT_EQ(KeyUseOf(table, 1), ZelKeyUse::kUnique);
  EXPECT_EQ(KeyUseOf(table, 2), ZelKeyUse::kUnique);
  EXPECT_EQ(KeyUseOf(table, 3), ZelKeyUse::kIndex);  // a partial unique index
  EXPECT_EQ(KeyUseOf(table, 4), ZelKeyUse::kIndex);
  EXPECT_EQ(KeyUseOf(table, 5), ZelKeyUse::kNone);
}

}  // namespace
