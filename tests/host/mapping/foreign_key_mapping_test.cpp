/*
 * Checks two decisions that a SQLite foreign key needs on its way to InnoDB: which action to
 * write, and which type its two columns can share. MapForeignAction returns the action and adds a
 * warning where a case has to fall back to NO ACTION. ReconcileForeignKeyTypes takes the
 * referenced column first and the referencing one second and rewrites them in place, so the tests
 * read the outcome from the columns as well as from the result. Typed builds those columns, and a
 * test sets kind, default or value bytes afterwards where it depends on them. Some pairs are
 * reconciled twice, to show that a changed pair has settled.
 */
#include "host/mapping/foreign_key_mapping.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The two flags describe the referencing columns: whether they can hold NULL, and whether their
// default is NULL. Together with the word they decide if the action can be carried out.
struct ActionCase {
  const char* word;
  bool nullable;
  bool defaults_null;
  ForeignActions action;
  bool warned;
};

// SET NULL needs a column that takes NULL, otherwise it becomes NO ACTION. SET DEFAULT with a NULL
// default does the same as SET NULL, so it is written that way without a warning; with another
// default it becomes NO ACTION. The unknown word SWIM falls back too, even with both flags set.
TEST(ForeignActionTest, MapsOntoWhatInnoDBTakes) {
  for (ActionCase c : {ActionCase{"NO ACTION", false, false, faNoAction, false},
                       ActionCase{"RESTRICT", false, false, faRestrict, false},
                       ActionCase{"CASCADE", false, false, faCascade, false},
                       ActionCase{"SET NULL", true, false, faSetNull, false},
                       ActionCase{"SET NULL", false, false, faNoAction, true},
                       ActionCase{"SET DEFAULT", true, true, faSetNull, false},
                       ActionCase{"SET DEFAULT", true, false, faNoAction, true},
                       ActionCase{"SWIM", true, true, faNoAction, true}}) {
    // Fresh for each case, because MapForeignAction adds to the list and a warning left from an
    // earlier case would count for this one.
    std::vector<std::string> warnings;
    EXPECT_EQ(MapForeignAction(c.word, "The foreign key", c.nullable, c.defaults_null, warnings),
              c.action)
        << c.word;
    EXPECT_EQ(!warnings.empty(), c.warned) << c.word;
  }
  std::vector<std::string> warnings;
  // The second argument is the subject of the message and opens the sentence, so the caller
  // decides how the key is named. The returned action is not looked at here; the table above
  // covers it.
  MapForeignAction("SET DEFAULT", "The foreign key of the table \"q\" on (\"a\")", false, false,
                   warnings);
  EXPECT_EQ(warnings, std::vector<std::string>{
                          "The foreign key of the table \"q\" on (\"a\") has the action SET "
                          "DEFAULT, which InnoDB refuses; it is written as NO ACTION."});
}

// The servers planned for by default (MySQL 5.7.9 and MariaDB 10.2.2: 3072-byte index columns).
const ZelMappingOptions kOptions;

// Builds a column from the parts that TypeText joins. A length of 0 prints no parentheses, as in
// BIGINT. The kind, default and value bytes keep their initial values, so a test that depends on
// them must set them itself.
ZelMappedColumn Typed(std::string word, std::string modifiers = "", int length = 0, int scale = 0) {
  ZelMappedColumn c;
  c.type_word = std::move(word);
  c.modifiers = std::move(modifiers);
  c.length = length;
  c.scale = scale;
  return c;
}

TEST(ReconcileTest, WidensTheNarrowerSide) {
  // Only the child has to move, since BIGINT already holds each INT. The second call on the same
  // pair returns kUnchanged, so repeating the step does no further widening.
  auto parent = Typed("BIGINT"), child = Typed("INT");
  EXPECT_EQ(ReconcileForeignKeyTypes(parent, child, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(child.TypeText(), "BIGINT");
  EXPECT_EQ(ReconcileForeignKeyTypes(parent, child, kOptions), ZelReconcile::kUnchanged);

  // Neither type holds the other: INT UNSIGNED reaches 4294967295 and SMALLINT goes below zero.
  // Both sides therefore change, to the signed type that covers the two ranges.
  auto unsigned_parent = Typed("INT", "UNSIGNED"), signed_child = Typed("SMALLINT");
  EXPECT_EQ(ReconcileForeignKeyTypes(unsigned_parent, signed_child, kOptions),
            ZelReconcile::kChanged);
  EXPECT_EQ(unsigned_parent.TypeText(), "BIGINT");
  EXPECT_EQ(signed_child.TypeText(), "BIGINT");

  // Integer and fraction digits are widened apart: 8 and 2 against 2 and 4 give 8 and 4, so
  // DECIMAL(12,4). Taking the larger precision and the larger scale would give DECIMAL(10,4), with
  // room for only 6 integer digits.
  auto d1 = Typed("DECIMAL", "", 10, 2), d2 = Typed("DECIMAL", "", 6, 4);
  EXPECT_EQ(ReconcileForeignKeyTypes(d1, d2, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(d1.TypeText(), "DECIMAL(12,4)");
  EXPECT_EQ(d2.TypeText(), "DECIMAL(12,4)");

  // InnoDB lets the lengths of string key columns differ but not their collations, so the child
  // takes the collation and keeps its 40 characters.
  auto v1 = Typed("VARCHAR", "COLLATE utf8mb4_bin", 255), v2 = Typed("VARCHAR", "", 40);
  EXPECT_EQ(ReconcileForeignKeyTypes(v1, v2, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(v2.TypeText(), "VARCHAR(40) COLLATE utf8mb4_bin");

  // Equal types are not enough: a foreign key needs its columns indexed whole, and MySQL indexes
  // TEXT only through a prefix.
  auto t1 = Typed("TEXT"), t2 = Typed("TEXT");
  EXPECT_EQ(ReconcileForeignKeyTypes(t1, t2, kOptions), ZelReconcile::kIncompatible);
}

// One column of a reconciliation case: its type in parts and its kind.
struct Side {
  const char* word;
  const char* modifiers;
  int length;
  int scale;
  ZelTargetKind kind;

  // Returns a new column on each call, so reconciling it leaves the case itself untouched.
  ZelMappedColumn Column() const {
    ZelMappedColumn c = Typed(word, modifiers, length, scale);
    c.kind = kind;
    return c;
  }
};

// The expected state of both sides after one call. An incompatible pair must keep its types, so
// its texts repeat the input. The kind is checked on the referencing side only.
struct WideningCase {
  Side referenced;
  Side referencing;
  ZelReconcile result;
  const char* referenced_after;  // type texts after the reconciliation
  const char* referencing_after;
  ZelTargetKind referencing_kind;
};

// Columns of different kinds get one type instead of losing the key: where the kinds differ,
// the referencing column takes the referenced column's type, which holds its values (each equals
// a referenced value).
TEST(ReconcileTest, GivesBothSidesOneType) {
  using K = ZelTargetKind;
  const char* kBin = "COLLATE utf8mb4_bin";
  const char* kCi = "COLLATE utf8mb4_general_ci";
  // An integer paired with a DECIMAL is the exception to taking the referenced type, because both
  // sides then meet in a wider DECIMAL. INT has up to 10 digits, which with 2 for the fraction
  // makes DECIMAL(12,2); BIGINT has 19, which with 1 makes DECIMAL(20,1). DOUBLE and BIGINT share
  // a kind, yet there too the referenced side wins, in either direction.
  for (const WideningCase& c : {
           // A parent key holding integers and texts, a child holding integers.
           WideningCase{{"VARCHAR", kBin, 255, 0, K::kText},
                        {"BIGINT", "", 0, 0, K::kNumber},
                        ZelReconcile::kChanged,
                        "VARCHAR(255) COLLATE utf8mb4_bin",
                        "VARCHAR(255) COLLATE utf8mb4_bin",
                        K::kText},
           WideningCase{{"BIGINT", "", 0, 0, K::kNumber},
                        {"VARCHAR", "", 255, 0, K::kText},
                        ZelReconcile::kChanged,
                        "BIGINT",
                        "BIGINT",
                        K::kNumber},
           WideningCase{{"DOUBLE", "", 0, 0, K::kNumber},
                        {"BIGINT", "", 0, 0, K::kNumber},
                        ZelReconcile::kChanged,
                        "DOUBLE",
                        "DOUBLE",
                        K::kNumber},
           WideningCase{{"BIGINT", "", 0, 0, K::kNumber},
                        {"DOUBLE", "", 0, 0, K::kNumber},
                        ZelReconcile::kChanged,
                        "BIGINT",
                        "BIGINT",
                        K::kNumber},
           WideningCase{{"DECIMAL", "", 10, 2, K::kDecimal},
                        {"INT", "", 0, 0, K::kNumber},
                        ZelReconcile::kChanged,
                        "DECIMAL(12,2)",
                        "DECIMAL(12,2)",
                        K::kDecimal},
           WideningCase{{"BIGINT", "", 0, 0, K::kNumber},
                        {"DECIMAL", "", 5, 1, K::kDecimal},
                        ZelReconcile::kChanged,
                        "DECIMAL(20,1)",
                        "DECIMAL(20,1)",
                        K::kDecimal},
           WideningCase{{"DATE", "", 0, 0, K::kDateTime},
                        {"VARCHAR", "", 255, 0, K::kText},
                        ZelReconcile::kChanged,
                        "DATE",
                        "DATE",
                        K::kDateTime},
           WideningCase{{"VARCHAR", "", 255, 0, K::kText},
                        {"DATE", "", 0, 0, K::kDateTime},
                        ZelReconcile::kChanged,
                        "VARCHAR(255)",
                        "VARCHAR(255)",
                        K::kText},
           WideningCase{{"VARBINARY", "", 255, 0, K::kBinary},
                        {"BIGINT", "", 0, 0, K::kNumber},
                        ZelReconcile::kChanged,
                        "VARBINARY(255)",
                        "VARBINARY(255)",
                        K::kBinary},
           // Collations: NOCASE's over the default, the binary one over NOCASE's.
           WideningCase{{"VARCHAR", kCi, 255, 0, K::kText},
                        {"VARCHAR", "", 255, 0, K::kText},
                        ZelReconcile::kChanged,
                        "VARCHAR(255) COLLATE utf8mb4_general_ci",
                        "VARCHAR(255) COLLATE utf8mb4_general_ci",
                        K::kText},
           WideningCase{{"VARCHAR", kCi, 255, 0, K::kText},
                        {"VARCHAR", kBin, 255, 0, K::kText},
                        ZelReconcile::kChanged,
                        "VARCHAR(255) COLLATE utf8mb4_bin",
                        "VARCHAR(255) COLLATE utf8mb4_bin",
                        K::kText},
           WideningCase{{"DATE", "", 0, 0, K::kDateTime},
                        {"DATE", "", 0, 0, K::kDateTime},
                        ZelReconcile::kUnchanged,
                        "DATE",
                        "DATE",
                        K::kDateTime},
           WideningCase{{"VARCHAR", "", 255, 0, K::kText},
                        {"TEXT", "", 0, 0, K::kText},
                        ZelReconcile::kIncompatible,
                        "VARCHAR(255)",
                        "TEXT",
                        K::kText},
       }) {
    ZelMappedColumn referenced = c.referenced.Column(), referencing = c.referencing.Column();
    // Taken before the call, because reconciling rewrites both columns and the label should show
    // the types that went in.
    const std::string name = referenced.TypeText() + " <- " + referencing.TypeText();
    EXPECT_EQ(ReconcileForeignKeyTypes(referenced, referencing, kOptions), c.result) << name;
    EXPECT_EQ(referenced.TypeText(), c.referenced_after) << name;
    EXPECT_EQ(referencing.TypeText(), c.referencing_after) << name;
    EXPECT_EQ(referencing.kind, c.referencing_kind) << name;
    // A pair that was just changed must be stable: if a second call changed it again, the outcome
    // would depend on how often a key is reconciled.
    if (c.result == ZelReconcile::kChanged) {
      EXPECT_EQ(ReconcileForeignKeyTypes(referenced, referencing, kOptions),
                ZelReconcile::kUnchanged)
          << name;
    }
  }
}

// A default of the side that changed kind is no value of its new type.
TEST(ReconcileTest, DropsTheDefaultOfASideThatChangesKind) {
  ZelMappedColumn key = Typed("VARCHAR", "COLLATE utf8mb4_bin", 255);
  key.kind = ZelTargetKind::kText;
  ZelMappedColumn number = Typed("BIGINT");
  number.kind = ZelTargetKind::kNumber;
  number.default_value = {ZelMappedDefault::Kind::kNumber, "5"};
  // Copied before the first call, while the column is still BIGINT, so the second call has a
  // change of kind to make as well.
  ZelMappedColumn nullable = number;
  nullable.default_value = {ZelMappedDefault::Kind::kNull, ""};
  EXPECT_EQ(ReconcileForeignKeyTypes(key, number, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(number.default_value.kind, ZelMappedDefault::Kind::kNone);
  EXPECT_EQ(ReconcileForeignKeyTypes(key, nullable, kOptions), ZelReconcile::kChanged);
  // NULL is a valid default in a text column as much as in a number column, so it survives the
  // change that drops the 5.
  EXPECT_EQ(nullable.default_value.kind, ZelMappedDefault::Kind::kNull);
}

TEST(ReconcileTest, TextFollowsAKeyWrittenAsBinary) {
  auto key = Typed("VARBINARY", "", 255), text = Typed("VARCHAR", "COLLATE utf8mb4_bin", 300);
  text.kind = ZelTargetKind::kText;
  // The text has 300 characters at most but up to 400 bytes, and VARBINARY counts bytes. Both
  // sides therefore grow to 400, since staying at the key's 255 would cut values.
  text.value_bytes = 400;  // longer in bytes than the key's length
  text.default_value = {ZelMappedDefault::Kind::kText, "x"};
  key.kind = ZelTargetKind::kBinary;
  EXPECT_EQ(ReconcileForeignKeyTypes(key, text, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(key.TypeText(), "VARBINARY(400)");
  EXPECT_EQ(text.TypeText(), "VARBINARY(400)");
  EXPECT_EQ(text.kind, ZelTargetKind::kBinary);
  // The text default "x" goes because its column is now binary, the same rule as for the number
  // above.
  EXPECT_EQ(text.default_value.kind, ZelMappedDefault::Kind::kNone);
  EXPECT_EQ(ReconcileForeignKeyTypes(key, text, kOptions), ZelReconcile::kUnchanged);

  // Either side may be the binary one.
  auto text_key = Typed("VARCHAR", "", 10), binary = Typed("VARBINARY", "", 255);
  text_key.kind = ZelTargetKind::kText;
  // Here the referenced column is the one that changes: VARCHAR(10) becomes binary and takes the
  // 255 of the other side.
  EXPECT_EQ(ReconcileForeignKeyTypes(text_key, binary, kOptions), ZelReconcile::kChanged);
  EXPECT_EQ(text_key.TypeText(), "VARBINARY(255)");

  // More bytes than an index covers, or a kind that is no text, cannot follow.
  auto long_text = Typed("VARCHAR", "", 1000), short_key = Typed("VARBINARY", "", 255);
  // 4000 bytes are above the 3072 that one index column takes under kOptions.
  long_text.value_bytes = 4000;
  EXPECT_EQ(ReconcileForeignKeyTypes(short_key, long_text, kOptions), ZelReconcile::kIncompatible);
  auto binary_key = Typed("VARBINARY", "", 255);
  auto whole_text = Typed("TEXT");
  EXPECT_EQ(ReconcileForeignKeyTypes(binary_key, whole_text, kOptions),
            ZelReconcile::kIncompatible);
}

// The oldest servers decide how many bytes a column indexed whole may take: 800 bytes pass
// the 3072 of MySQL 5.7.9 and MariaDB 10.2.2 but not the 767 of MySQL 5.6.
TEST(ReconcileTest, TheOldestServerDecidesTheBytesOfAWholeKey) {
  ZelMappingOptions older;
  older.server_floor = *ParseServerFloor("mysql-5.6");
  for (const auto& [options, result] : {std::pair{kOptions, ZelReconcile::kChanged},
                                        std::pair{older, ZelReconcile::kIncompatible}}) {
    // Built anew for each floor, because a successful call turns the text into VARBINARY and the
    // second pass would start from a different pair.
    auto key = Typed("VARBINARY", "", 255), text = Typed("VARCHAR", "COLLATE utf8mb4_bin", 800);
    key.kind = ZelTargetKind::kBinary;
    text.kind = ZelTargetKind::kText;
    text.value_bytes = 800;
    // The floor's text tells which of the two passes failed.
    EXPECT_EQ(ReconcileForeignKeyTypes(key, text, options), result) << options.server_floor.Text();
  }
}

}  // namespace
