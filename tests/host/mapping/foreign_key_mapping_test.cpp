#include "host/mapping/foreign_key_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct ActionCase {
  const char* word;
  bool nullable;
  bool defaults_null;
  ForeignActions action;
  bool warned;
};

TEST(ForeignActionTest, MapsOntoWhatInnoDBTakes) {
    for (ActionCase c : {ActionCase{"NO ACTION", false, false, faNoAction, false},
                       ActionCase{"RESTRICT", false, false, faRestrict, false},
                       ActionCase{"CASCADE", false, false, faCascade, false},
                       ActionCase{"SET NULL", true, false, faSetNull, false},
                       ActionCase{"SET NULL", false, false, faNoAction, true},
                       ActionCase{"SET DEFAULT", true, true, faSetNull, false},
                       ActionCase{"SET DEFAULT", true, false, faNoAction, true},
                       ActionCase{"SWIM", true, true, faNoAction, true}}) {
    std::vector<std::string> warnings;
    EXPECT_EQ(MapForeignAction(c.word, "The foreign key", c.nullable, c.defaults_null, warnings),
              c.action)
        << c.word;
    EXPECT_EQ(!warnings.empty(), c.warned) << c.word;
  }
  std::vector<std::string> warnings;
  MapForeignAction("SET DEFAULT", "The foreign key of the table \"q\" on (\"a\")", false, false,
                   warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The foreign key of the table \"q\" on (\"a\") has the action SET "
                          "DEFAULT, which InnoDB refuses; it is written as NO ACTION."});
}

ZelMappedColumn Typed(std::string word, std::string modifiers = "", int length = 0, int scale = 0) {
  ZelMappedColumn c;
  c.type_word = std::move(word);
  c.modifiers = std::move(modifiers);
  c.length = length;
  c.scale = scale;
  return c;
}

TEST(ReconcileTest, WidensTheNarrowerSide) {
  auto parent = Typed("BIGINT"), child = Typed("INT");
  EXPECT_EQ(ReconcileForeignKeyTypes(parent, child), ZelReconcile::kChanged);
  EXPECT_EQ(child.TypeText(), "BIGINT");
  EXPECT_EQ(ReconcileForeignKeyTypes(parent, child), ZelReconcile::kUnchanged);

  auto unsigned_parent = Typed("INT", "UNSIGNED"), signed_child = Typed("SMALLINT");
  EXPECT_EQ(ReconcileForeignKeyTypes(unsigned_parent, signed_child), ZelReconcile::kChanged);
  EXPECT_EQ(unsigned_parent.TypeText(), "BIGINT");
  EXPECT_EQ(signed_child.TypeText(), "BIGINT");

  auto d1 = Typed("DECIMAL", "", 10, 2), d2 = Typed("DECIMAL", "", 6, 4);
  EXPECT_EQ(ReconcileForeignKeyTypes(d1, d2), ZelReconcile::kChanged);
  EXPECT_EQ(d1.TypeText(), "DECIMAL(12,4)");
  EXPECT_EQ(d2.TypeText(), "DECIMAL(12,4)");

  auto v1 = Typed("VARCHAR", "COLLATE utf8mb4_bin", 255), v2 = Typed("VARCHAR", "", 40);
  EXPECT_EQ(ReconcileForeignKeyTypes(v1, v2), ZelReconcile::kChanged);
  EXPECT_EQ(v2.TypeText(), "VARCHAR(40) COLLATE utf8mb4_bin");

  auto number = Typed("BIGINT"), text = Typed("VARCHAR", "", 20);
  EXPECT_EQ(ReconcileForeignKeyTypes(number, text), ZelReconcile::kIncompatible);
  auto t1 = Typed("TEXT"), t2 = Typed("TEXT");
  EXPECT_EQ(ReconcileForeignKeyTypes(t1, t2), ZelReconcile::kIncompatible);
}

TEST(ReconcileTest, TextFollowsAKeyWrittenAsBinary) {
  auto key = Typed("VARBINARY", "", 255), text = Typed("VARCHAR", "COLLATE utf8mb4_bin", 300);
  text.kind = ZelTargetKind::kText;
  text.value_bytes = 400;  // longer in bytes than the key's length
  text.default_value = {ZelMappedDefault::Kind::kText, "x"};
  key.kind = ZelTargetKind::kBinary;
  EXPECT_EQ(ReconcileForeignKeyTypes(key, text), ZelReconcile::kChanged);
  EXPECT_EQ(key.TypeText(), "VARBINARY(400)");
  EXPECT_EQ(text.TypeText(), "VARBINARY(400)");
  EXPECT_EQ(text.kind, ZelTargetKind::kBinary);
  EXPECT_EQ(text.default_value.kind, ZelMappedDefault::Kind::kNone);
  EXPECT_EQ(ReconcileForeignKeyTypes(key, text), ZelReconcile::kUnchanged);

  // Either side may be the binary one.
  auto text_key = Typed("VARCHAR", "", 10), binary = Typed("VARBINARY", "", 255);
  text_key.kind = ZelTargetKind::kText;
  EXPECT_EQ(ReconcileForeignKeyTypes(text_key, binary), ZelReconcile::kChanged);
  EXPECT_EQ(text_key.TypeText(), "VARBINARY(255)");

  // More bytes than an index covers, or a kind that is no text, cannot follow.
  auto long_text = Typed("VARCHAR", "", 1000), short_key = Typed("VARBINARY", "", 255);
  long_text.value_bytes = 4000;
  EXPECT_EQ(ReconcileForeignKeyTypes(short_key, long_text), ZelReconcile::kIncompatible);
  auto number = Typed("BIGINT"), binary_key = Typed("VARBINARY", "", 255);
  EXPECT_EQ(ReconcileForeignKeyTypes(binary_key, number), ZelReconcile::kIncompatible);
  auto whole_text = Typed("TEXT");
  EXPECT_EQ(ReconcileForeignKeyTypes(binary_key, whole_text), ZelReconcile::kIncompatible);
}

}  // namespace
