/*
 * Checks how one SQLite column, given its declared type, its values and its part in keys, becomes
 * a MySQL column: type, nullability, default, index prefix, warnings and errors. All tests but the
 * last describe the column as a Column and hand it to Map, which builds a one-column table, feeds
 * the values to a scan row by row and only then calls MapColumn, because the choice rests on what
 * the scan has seen. Two parameterized suites hold the tables of types and of defaults, while the
 * single tests pin one rule each or the exact wording of a message. The last test calls MapColumn
 * itself, since it has to set the server floor that Map leaves at its default.
 */
#include "host/mapping/column_mapper.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

// These four builders set the storage class and the one field that belongs to it, and leave the
// rest zero or empty. T and B keep only a view, so the characters must outlive the scan: literals
// and the constants below do, and a temporary string lives until the end of the full expression
// that calls Map.
ZelSourceValue I(int64_t v) { return {ZelStorageClass::kInteger, v, 0, {}}; }
ZelSourceValue R(double v) { return {ZelStorageClass::kReal, 0, v, {}}; }
ZelSourceValue T(std::string_view v) { return {ZelStorageClass::kText, 0, 0, v}; }
ZelSourceValue B(std::string_view v) { return {ZelStorageClass::kBlob, 0, 0, v}; }
// A value with nothing set is used as SQL NULL, so the date and nullability cases depend on
// ZelSourceValue being null by default.
const ZelSourceValue kNull{};

// 1000 characters are more than the 768 that 3072 bytes hold at four bytes each, but fewer than
// the 3072 of a one-byte character set, so whether this text fits whole depends on the character
// set.
const std::string kLong1000(1000, 'x');
// 70000 bytes exceed the 65535 that MySQL's TEXT and BLOB take, so a column mapped to either of
// those could not hold this value.
const std::string kBytes70000(70000, 'y');

// The column under test. Only the declared type is required; the defaults describe a nullable,
// unindexed utf8mb4 column without values that compares bytewise.
struct Column {
  // Not explicit, so that the case tables can write a column as a bare brace list. The arguments
  // are positional: a case that only wants another character set must still spell out the values,
  // key use, NOT NULL, default and rowid alias before it.
  Column(std::string declared_type, std::vector<ZelSourceValue> column_values = {},
         ZelKeyUse use = ZelKeyUse::kNone, bool is_not_null = false,
         std::optional<std::string> default_value = {}, bool is_rowid_alias = false,
         std::string character_set = "utf8mb4", std::string collation_name = "BINARY")
      : declared(std::move(declared_type)),
        values(std::move(column_values)),
        key_use(use),
        not_null(is_not_null),
        default_text(std::move(default_value)),
        rowid_alias(is_rowid_alias),
        charset(std::move(character_set)),
        collation(std::move(collation_name)) {}

  std::string declared;
  std::vector<ZelSourceValue> values;
  ZelKeyUse key_use;
  bool not_null;
  // The default as SQL source text, quotes included, so '5' and a bare 5 are different inputs. An
  // empty optional means that no default is declared, which is not the same as the text NULL.
  std::optional<std::string> default_text;
  // Makes Map treat the column as the primary key, whatever key_use says.
  bool rowid_alias;
  std::string charset;
  std::string collation;  // SQLite's collating sequence
};

// Maps a table t with the single column c, the names that the expected messages quote. The server
// floor keeps its default, so the index limits seen through this helper come from 3072 bytes.
ZelMappedColumn Map(const Column& c) {
  ZelSourceTable table;
  table.name = "t";
  ZelSourceColumn column;
  column.name = "c";
  column.declared_type = c.declared;
  column.not_null = c.not_null;
  column.default_text = c.default_text;
  column.collation = c.collation;
  // The key position counts from 1, whereas table.rowid_alias is a column index counting from 0. A
  // rowid alias needs both, a plain primary key only the position.
  if (c.rowid_alias || c.key_use == ZelKeyUse::kPrimary) column.primary_key_position = 1;
  table.columns.push_back(column);
  if (c.rowid_alias) table.rowid_alias = 0;
  ZelColumnScan scan;
  int64_t row = 0;
  // The increment comes before the use, so rows count from 1 and the second value of a case is
  // reported as Row 2. The scan must have seen every value before MapColumn reads it.
  for (const auto& value : c.values) AddToScan(scan, value, ++row);
  ZelMappingOptions options;
  options.charset = c.charset;
  // The alias is passed on as a primary key even where its case leaves the key use at kNone.
  return MapColumn(table, 0, scan, c.rowid_alias ? ZelKeyUse::kPrimary : c.key_use, options);
}

// One row of the type table. Warnings are compared by number only, not by wording, and errors must
// be absent, so columns with values that MySQL cannot hold have a test of their own.
struct TypeCase {
  const char* name;
  Column column;
  std::string type;
  ZelTargetKind kind;
  size_t warnings;
};

// GoogleTest prints a failing parameter through this operator, so the case shows up by its name
// instead of as a dump of its bytes.
std::ostream& operator<<(std::ostream& out, const TypeCase& c) { return out << c.name; }

class TypeMappingTest : public testing::TestWithParam<TypeCase> {};

TEST_P(TypeMappingTest, PicksATypeThatHoldsEveryValue) {
  const TypeCase& c = GetParam();
  ZelMappedColumn mapped = Map(c.column);
  EXPECT_EQ(mapped.TypeText(), c.type);
  EXPECT_EQ(mapped.kind, c.kind);
  EXPECT_EQ(mapped.warnings.size(), c.warnings) << testing::PrintToString(mapped.warnings);
  EXPECT_TRUE(mapped.errors.empty()) << testing::PrintToString(mapped.errors);
}

using K = ZelTargetKind;
using U = ZelKeyUse;
// Some expected sizes, worked out: 0.1 + 0.2 is 0.30000000000000004, so DECIMAL(10,2) keeps its 8
// integer digits and gets 17 for the fraction, DECIMAL(25,17). 1234567 has 7 digits, which with
// the declared 2 gives DECIMAL(9,2). 2^60 has 19 digits, and 0.5 adds one: DECIMAL(20,1). A unique
// key's TEXT gets 3072 / 4 = 768 characters, or 3072 under latin1. VARCHAR(10) turned into bytes
// needs 10 * 4, VARBINARY(40). Two euro signs are 6 bytes but 2 characters, so VARCHAR(3) stays.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeMappingTest,
    testing::Values(
        TypeCase{"IntegerIsBigint", {"INTEGER", {I(1), I(100)}}, "BIGINT", K::kNumber, 0},
        TypeCase{"IntKeepsIntWhenItFits", {"int", {I(-5), I(2000000000)}}, "INT", K::kNumber, 0},
        TypeCase{"IntWidensToBigint", {"INT", {I(int64_t{1} << 40)}}, "BIGINT", K::kNumber, 1},
        TypeCase{"TinyintWidens", {"TINYINT", {I(300)}}, "SMALLINT", K::kNumber, 1},
        TypeCase{"UnsignedKept", {"INT UNSIGNED", {I(3000000000)}}, "INT UNSIGNED", K::kNumber, 0},
        TypeCase{"UnsignedDroppedForNegatives", {"INT UNSIGNED", {I(-1)}}, "INT", K::kNumber, 1},
        TypeCase{"UnsignedBigInt", {"UNSIGNED BIG INT", {I(7)}}, "BIGINT UNSIGNED", K::kNumber, 0},
        TypeCase{"BooleanIsBool", {"BOOLEAN", {I(0), I(1)}}, "BOOL", K::kNumber, 0},
        TypeCase{
            "IntegerHoldingTextIsText", {"INTEGER", {I(1), T("abc")}}, "LONGTEXT", K::kText, 0},
        TypeCase{"RealIsDouble", {"REAL", {R(0.1), R(2)}}, "DOUBLE", K::kNumber, 0},
        TypeCase{"FloatIsDouble", {"FLOAT", {R(0.1)}}, "DOUBLE", K::kNumber, 0},
        TypeCase{"NumericWithIntegersIsBigint", {"NUMERIC", {I(5)}}, "BIGINT", K::kNumber, 0},
        TypeCase{"NumericWithoutValuesIsDouble", {"NUMERIC", {}}, "DOUBLE", K::kNumber, 0},
        TypeCase{
            "DecimalKept", {"DECIMAL(10,2)", {R(12.5), I(3)}}, "DECIMAL(10,2)", K::kDecimal, 0},
        TypeCase{"DecimalWidensForTheFraction",
                 {"DECIMAL(10,2)", {R(0.1 + 0.2)}},
                 "DECIMAL(25,17)",
                 K::kDecimal,
                 1},
        TypeCase{"DecimalWidensForIntegers",
                 {"NUMERIC(5,2)", {I(1234567)}},
                 "DECIMAL(9,2)",
                 K::kDecimal,
                 1},
        TypeCase{"DecimalTooSmallForAnyDecimalIsDouble",
                 {"DECIMAL(10,2)", {R(1e-40)}},
                 "DOUBLE",
                 K::kNumber,
                 1},
        TypeCase{"HugeIntegersWithRealsAreDecimal",
                 {"", {I(int64_t{1} << 60), R(0.5)}},
                 "DECIMAL(20,1)",
                 K::kDecimal,
                 1},
        TypeCase{"HugeIntegersWithTinyRealsAreText",
                 {"", {I(int64_t{1} << 60), R(1e-300)}},
                 "VARCHAR(24)",
                 K::kText,
                 1},
        TypeCase{"DateIsDate", {"DATE", {T("2012-03-04"), kNull}}, "DATE", K::kDateTime, 0},
        TypeCase{"DateWithUnpaddedTextIsText", {"DATE", {T("2012-3-4")}}, "LONGTEXT", K::kText, 1},
        TypeCase{"DatetimeIsDatetime",
                 {"DATETIME", {T("2012-03-04 05:06:07")}},
                 "DATETIME",
                 K::kDateTime,
                 0},
        TypeCase{"TimestampIsDatetime",
                 {"TIMESTAMP", {T("1960-01-01 00:00:00")}},
                 "DATETIME",
                 K::kDateTime,
                 0},
        TypeCase{"DatetimeWithFractionIsText",
                 {"DATETIME", {T("2012-03-04 05:06:07.5")}},
                 "LONGTEXT",
                 K::kText,
                 1},
        TypeCase{
            "DatetimeHoldingDatesIsDate", {"DATETIME", {T("2012-03-04")}}, "DATE", K::kDateTime, 1},
        TypeCase{"DatetimeHoldingNumbersIsBigint",
                 {"DATETIME", {I(1700000000)}},
                 "BIGINT",
                 K::kNumber,
                 1},
        TypeCase{
            "DatetimeHoldingRealsIsDouble", {"DATETIME", {R(2459000.5)}}, "DOUBLE", K::kNumber, 1},
        TypeCase{"TimeHoldingIntegersAndRealsIsDouble",
                 {"TIME", {I(5), R(0.5)}},
                 "DOUBLE",
                 K::kNumber,
                 1},
        TypeCase{"DateHoldingDatesAndNumbersIsText",
                 {"DATE", {T("2012-03-04"), I(5)}},
                 "LONGTEXT",
                 K::kText,
                 1},
        TypeCase{"TimeIsTime", {"TIME", {T("05:06:07")}}, "TIME", K::kDateTime, 0},
        TypeCase{"EmptyDateColumnIsDate", {"DATE", {kNull}}, "DATE", K::kDateTime, 0},
        TypeCase{"VarcharKept", {"VARCHAR(40)", {T("short")}}, "VARCHAR(40)", K::kText, 0},
        TypeCase{"VarcharWidens", {"VARCHAR(5)", {T("12345678")}}, "VARCHAR(8)", K::kText, 1},
        TypeCase{"VarcharCountsCharactersNotBytes",
                 {"VARCHAR(3)", {T("\xe2\x82\xac\xe2\x82\xac")}},
                 "VARCHAR(3)",
                 K::kText,
                 0},
        TypeCase{"CharBecomesVarcharToKeepTrailingBlanks",
                 {"CHAR(10)", {T("a ")}},
                 "VARCHAR(10)",
                 K::kText,
                 0},
        // SQLite sets a text column of no declared length no limit: the largest type.
        TypeCase{"TextIsLongtext", {"TEXT", {T("x")}}, "LONGTEXT", K::kText, 0},
        TypeCase{"LongTextIsLongtext", {"TEXT", {T(kBytes70000)}}, "LONGTEXT", K::kText, 0},
        TypeCase{"ClobIsLongtext", {"CLOB", {}}, "LONGTEXT", K::kText, 0},
        TypeCase{"MediumtextIsLongtext", {"MEDIUMTEXT", {T("x")}}, "LONGTEXT", K::kText, 0},
        // A declared length beyond a VARCHAR's bytes: the TEXT word that holds that length.
        TypeCase{
            "HugeVarcharIsMediumtext", {"VARCHAR(20000)", {T("x")}}, "MEDIUMTEXT", K::kText, 0},
        TypeCase{"LongtextKept", {"LONGTEXT", {T("x")}}, "LONGTEXT", K::kText, 0},
        TypeCase{"UntypedWithoutValuesIsText", {"", {}}, "LONGTEXT", K::kText, 0},
        TypeCase{"UnknownWordWithTextsIsText", {"JSON", {T("{}")}}, "LONGTEXT", K::kText, 0},
        // A unique key holds its columns whole: as many characters as one index column takes
        // (the key's bytes are shared among its columns later, index_fit.h).
        TypeCase{"TextInUniqueKeyIsBinaryCollatedVarchar",
                 {"TEXT", {T("a"), T("A")}, U::kUnique},
                 "VARCHAR(768) COLLATE utf8mb4_bin",
                 K::kText,
                 0},
        TypeCase{"DeclaredLengthInUniqueKeyIsKept",
                 {"VARCHAR(1024)", {T("a")}, U::kUnique},
                 "VARCHAR(1024) COLLATE utf8mb4_bin",
                 K::kText,
                 0},
        // A plain index finds the same rows through a prefix: the type without the index.
        TypeCase{"TextInIndexKeepsItsType", {"TEXT", {T("a")}, U::kIndex}, "LONGTEXT", K::kText, 0},
        TypeCase{"LongTextInIndexGetsAPrefix",
                 {"TEXT", {T(kLong1000)}, U::kIndex},
                 "LONGTEXT",
                 K::kText,
                 0},
        TypeCase{"VarcharInIndexKeepsItsLength",
                 {"VARCHAR(40)", {T("a")}, U::kIndex},
                 "VARCHAR(40)",
                 K::kText,
                 0},
        TypeCase{"TrailingBlankInUniqueKeyIsVarbinary",
                 {"TEXT", {T("a "), T("a")}, U::kPrimary},
                 "VARBINARY(3072)",
                 K::kBinary,
                 1},
        TypeCase{"TrailingBlankInDeclaredKeyKeepsItsBytes",
                 {"VARCHAR(10)", {T("a "), T("a")}, U::kPrimary},
                 "VARBINARY(40)",
                 K::kBinary,
                 1},
        TypeCase{"BlobIsLongblob", {"BLOB", {B("\x01")}}, "LONGBLOB", K::kBinary, 0},
        TypeCase{"LongBlobIsLongblob", {"BLOB", {B(kBytes70000)}}, "LONGBLOB", K::kBinary, 0},
        TypeCase{"TextHoldingBlobIsBlob", {"TEXT", {T("a"), B("\x01")}}, "LONGBLOB", K::kBinary, 1},
        TypeCase{"UntypedHoldingBlobIsBlob", {"", {I(1), B("\x01")}}, "LONGBLOB", K::kBinary, 0},
        TypeCase{
            "BlobInIndexKeepsItsType", {"BLOB", {B("\x01")}, U::kIndex}, "LONGBLOB", K::kBinary, 0},
        TypeCase{"BlobInUniqueKeyIsVarbinary",
                 {"BLOB", {B("\x01")}, U::kUnique},
                 "VARBINARY(3072)",
                 K::kBinary,
                 0},
        TypeCase{"VarbinaryKept", {"VARBINARY(16)", {B("\x01")}}, "VARBINARY(16)", K::kBinary, 0},
        TypeCase{"Latin1TextsOfAsciiAreFine",
                 {"TEXT", {T("abc")}, U::kUnique, false, {}, false, "latin1"},
                 "VARCHAR(3072) COLLATE latin1_bin",
                 K::kText,
                 0}));

struct NoCaseCase {
  Column column;
  const char* type;
  size_t warnings;
};

// COLLATE NOCASE keeps case-insensitive comparison through the general collation of the Unicode
// character sets, in keys too (the values decide later whether a unique key can keep it); other
// character sets compare with letter case, and say so.
TEST(TypeMappingTest, KeepsNoCaseWithTheGeneralCollation) {
  // Key lengths are 3072 bytes divided by the bytes of a character: 768 for utf8mb4, 1024 for
  // utf8, 3072 for latin1. The collation name is matched in lower case too. Both latin1 cases
  // warn, even the one outside a key, whose type shows no COLLATE. A text ending in a blank stays
  // VARCHAR here, whereas under the BINARY collation it turns a primary key into VARBINARY. RTRIM
  // in a key is written with the binary collation, and without a warning.
  for (const NoCaseCase& c : {
           NoCaseCase{{"TEXT", {T("Ana")}, U::kNone, false, {}, false, "utf8mb4", "NOCASE"},
                      "LONGTEXT COLLATE utf8mb4_general_ci",
                      1},
           NoCaseCase{{"TEXT", {T("Ana")}, U::kIndex, false, {}, false, "utf8mb4", "nocase"},
                      "LONGTEXT COLLATE utf8mb4_general_ci",
                      1},
           NoCaseCase{{"VARCHAR(9)", {T("Ana")}, U::kUnique, false, {}, false, "utf8mb4", "NOCASE"},
                      "VARCHAR(9) COLLATE utf8mb4_general_ci",
                      1},
           // Trailing blanks: the collation's own rule is checked on the values of the key.
           NoCaseCase{{"TEXT", {T("Ana ")}, U::kPrimary, false, {}, false, "utf8mb4", "NOCASE"},
                      "VARCHAR(768) COLLATE utf8mb4_general_ci",
                      1},
           NoCaseCase{{"TEXT", {T("Ana")}, U::kUnique, false, {}, false, "utf8", "NOCASE"},
                      "VARCHAR(1024) COLLATE utf8_general_ci",
                      1},
           NoCaseCase{{"TEXT", {T("Ana")}, U::kUnique, false, {}, false, "latin1", "NOCASE"},
                      "VARCHAR(3072) COLLATE latin1_bin",
                      1},
           NoCaseCase{
               {"TEXT", {T("Ana")}, U::kNone, false, {}, false, "latin1", "NOCASE"}, "LONGTEXT", 1},
           // Numbers have no letter case.
           NoCaseCase{
               {"INTEGER", {I(1)}, U::kUnique, false, {}, false, "utf8mb4", "NOCASE"}, "BIGINT", 0},
           NoCaseCase{{"TEXT", {T("Ana")}, U::kUnique, false, {}, false, "utf8mb4", "RTRIM"},
                      "VARCHAR(768) COLLATE utf8mb4_bin",
                      0},
       }) {
    ZelMappedColumn mapped = Map(c.column);
    // These cases have no names, so a failure is told apart by its character set and declared
    // type.
    EXPECT_EQ(mapped.TypeText(), c.type) << c.column.charset << " " << c.column.declared;
    EXPECT_EQ(mapped.warnings.size(), c.warnings) << testing::PrintToString(mapped.warnings);
  }
  ZelMappedColumn mapped =
      Map({"TEXT", {T("Ana")}, U::kNone, false, {}, false, "utf8mb4", "NOCASE"});
  // ASSERT leaves the test at once; going on with an empty list would read past its end on the
  // next line.
  ASSERT_EQ(mapped.warnings.size(), 1u);
  EXPECT_EQ(mapped.warnings[0],
            "The column \"c\" of the table \"t\" compares texts without letter case in SQLite "
            "(COLLATE NOCASE); it is written with the collation utf8mb4_general_ci on MySQL "
            "5.7.9 and MariaDB 10.2.2 alike, which also ignores the case of letters beyond ASCII, "
            "accents (\"\xC3\xA9\" equals \"E\") and blanks at the end, and takes every "
            "character beyond U+FFFF as one.");
}

TEST(TypeMappingTest, MapsTheRowidAliasToAnAutoIncrementKey) {
  // The last argument makes c the rowid alias. It comes out NOT NULL although the case declares no
  // such constraint and gives kNone as its key use.
  ZelMappedColumn mapped = Map({"INTEGER", {I(1), I(5)}, U::kNone, false, {}, true});
  EXPECT_EQ(mapped.TypeText(), "BIGINT");
  EXPECT_TRUE(mapped.auto_increment);
  EXPECT_FALSE(mapped.nullable);
  EXPECT_TRUE(mapped.warnings.empty());
  // MySQL would replace a 0 in an AUTO_INCREMENT column by a new number.
  ZelMappedColumn zero = Map({"INTEGER", {I(0), I(5)}, U::kNone, false, {}, true});
  // A single 0 decides for the whole column: 0 and 5 lose AUTO_INCREMENT, while 1 and 5 above keep
  // it. The values therefore have to be scanned before the attribute can be chosen.
  EXPECT_FALSE(zero.auto_increment);
  ASSERT_EQ(zero.warnings.size(), 1u);
  EXPECT_EQ(zero.warnings[0],
            "The column \"c\" of the table \"t\" holds the key value 0, which MySQL's "
            "AUTO_INCREMENT would replace by a new number; it is written without AUTO_INCREMENT.");
}

TEST(TypeMappingTest, DecidesNullability) {
  EXPECT_TRUE(Map({"TEXT", {T("a")}}).nullable);
  EXPECT_FALSE(Map({"TEXT", {T("a")}, U::kNone, true}).nullable);
  // No NOT NULL is declared here; being the primary key and holding no NULL is enough.
  EXPECT_FALSE(Map({"TEXT", {T("a")}, U::kPrimary}).nullable);
  // SQLite lets a primary key of a rowid table hold NULL; MySQL does not.
  ZelMappedColumn null_key = Map({"TEXT", {T("a"), kNull}, U::kPrimary});
  // One NULL among the values turns the decision round: the column stays nullable so that it can
  // take the row, and it is the primary key that gives way, with a warning.
  EXPECT_TRUE(null_key.nullable);
  EXPECT_TRUE(null_key.primary_key_refused);
  EXPECT_EQ(null_key.warnings.size(), 1u);
}

// A plain index covers a prefix of a column longer than one index column takes whole (TEXT
// and BLOB always); a unique key only of values longer than that, and says so.
TEST(TypeMappingTest, GivesIndexPrefixes) {
  // The prefix is counted in characters: 3072 / 4 = 768 for utf8mb4. Under latin1 the same text
  // gets 3072, although its 1000 characters are fewer, because the prefix comes from the limit and
  // not from the longest value.
  EXPECT_EQ(Map({"TEXT", {T(kLong1000)}, U::kIndex}).index_prefix, 768);
  EXPECT_EQ(Map({"TEXT", {T(kLong1000)}, U::kIndex, false, {}, false, "latin1"}).index_prefix,
            3072);
  // The temporary string lives until the end of this full expression, and Map has finished with
  // the view by then. For a BLOB the prefix counts bytes.
  EXPECT_EQ(Map({"BLOB", {B(std::string(4000, 'z'))}, U::kIndex}).index_prefix, 3072);
  EXPECT_EQ(Map({"TEXT", {T("a")}, U::kIndex}).index_prefix, 768);
  // 40 characters take at most 160 bytes, so the prefix is 0: the index covers the column whole.
  // VARCHAR(1024) is over 768 by its declared length and gets a prefix in a plain index. In a
  // unique key the longest value counts instead, and one character needs no prefix.
  EXPECT_EQ(Map({"VARCHAR(40)", {T("a")}, U::kIndex}).index_prefix, 0);
  EXPECT_EQ(Map({"VARCHAR(1024)", {T("a")}, U::kIndex}).index_prefix, 768);
  EXPECT_EQ(Map({"VARCHAR(1024)", {T("a")}, U::kUnique}).index_prefix, 0);
  // At 1000 characters the values themselves pass 768, so the unique key is cut as well. That
  // weakens what it guarantees: two texts that differ only after character 768 count as equal,
  // hence the warning.
  ZelMappedColumn unique = Map({"TEXT", {T(kLong1000)}, U::kUnique});
  EXPECT_EQ(unique.index_prefix, 768);
  ASSERT_EQ(unique.warnings.size(), 1u);
  EXPECT_EQ(unique.warnings[0],
            "The column \"c\" of the table \"t\" holds texts of up to 1000 characters, more than "
            "the 768 that one index column holds whole (3072 bytes on MySQL 5.7.9 and MariaDB "
            "10.2.2); its indexes cover the first 768 characters, and uniqueness is checked on "
            "those only.");
}

TEST(TypeMappingTest, ReportsValuesMySQLCannotHold) {
  // The finite 1 comes first so that the message has to name the second row, which shows that the
  // scan keeps the row number of the bad value.
  ZelMappedColumn infinite = Map({"REAL", {R(1), R(INFINITY)}});
  ASSERT_EQ(infinite.errors.size(), 1u);
  EXPECT_EQ(infinite.errors[0],
            "Row 2 of the table \"t\" holds in the column \"c\" an infinite or NaN real, which "
            "MySQL cannot hold.");
  // E9 opens a three-byte sequence in UTF-8, and nothing follows it here, so the text is
  // malformed.
  EXPECT_EQ(Map({"TEXT", {T("ok"), T("caf\xe9")}}).errors.size(), 1u);
  // The length is given because a view made from the bare literal would end at the NUL and hold
  // only "a".
  EXPECT_EQ(Map({"TEXT", {T(std::string_view("a\0b", 3))}}).errors.size(), 1u);
  // In a binary column texts go as their bytes.
  EXPECT_TRUE(Map({"BLOB", {B("x"), T("caf\xe9")}}).errors.empty());
  // U+1F600 takes four bytes in UTF-8 and utf8mb3 stores at most three per character. The "a"
  // before it passes, so the error has to point at row 2.
  ZelMappedColumn emoji =
      Map({"TEXT", {T("a"), T("\xf0\x9f\x98\x80")}, U::kNone, false, {}, false, "utf8mb3"});
  ASSERT_EQ(emoji.errors.size(), 1u);
  EXPECT_EQ(emoji.errors[0],
            "Row 2 of the table \"t\" holds in the column \"c\" the character U+1F600, which the "
            "character set utf8mb3 cannot hold; use --charset utf8mb4.");
  // The letter after "caf" is two bytes in UTF-8. Under latin1 it is reported as an error, while
  // the plain ASCII text of Latin1TextsOfAsciiAreFine passes.
  EXPECT_EQ(Map({"TEXT", {T("caf\xc3\xa9")}, U::kNone, false, {}, false, "latin1"}).errors.size(),
            1u);
  // The character refused under utf8mb3 passes with the default utf8mb4.
  EXPECT_TRUE(Map({"TEXT", {T("\xf0\x9f\x98\x80")}}).errors.empty());
}

// One row of the default table: the kind and text expected after the mapping, and whether a
// warning must say that the default was dropped. The text is empty for both kNone and kNull, so
// only the kind tells those two apart.
struct DefaultCase {
  const char* name;
  Column column;
  ZelMappedDefault::Kind kind;
  std::string text;
  bool dropped;
};

std::ostream& operator<<(std::ostream& out, const DefaultCase& c) { return out << c.name; }

class DefaultMappingTest : public testing::TestWithParam<DefaultCase> {};

TEST_P(DefaultMappingTest, CarriesWhatMySQLTakes) {
  const DefaultCase& c = GetParam();
  ZelMappedColumn mapped = Map(c.column);
  EXPECT_EQ(mapped.default_value.kind, c.kind);
  EXPECT_EQ(mapped.default_value.text, c.text);
  bool warned = false;
  // The column may carry other warnings, as when DATETIME holding "soon" becomes a text type, so
  // only those that open with the words of a dropped default count. Changing that opening in the
  // mapper would make the cases with dropped set fail.
  for (const auto& w : mapped.warnings) warned = warned || w.starts_with("The default ");
  EXPECT_EQ(warned, c.dropped) << testing::PrintToString(mapped.warnings);
}

// Sets the default after construction, which spares the cases the key use and NOT NULL arguments
// that come before it. Without values the scan stays empty and the declared type alone decides.
Column WithDefault(std::string declared, std::string default_text,
                   std::vector<ZelSourceValue> values = {}) {
  Column c{std::move(declared), std::move(values)};
  c.default_text = std::move(default_text);
  return c;
}

using D = ZelMappedDefault::Kind;
// Defaults are evaluated and written in plain form: 0x10 becomes 16, TRUE becomes 1, 1e3 becomes
// 1000, and 'it''s' loses its outer quotes and the doubled one. They must fit the chosen type:
// TINYINT ends at 127, so 300 goes, and DECIMAL(5,2) has 3 integer digits, so 1234.5 goes. The
// chosen type counts, not the declared one: CURRENT_TIMESTAMP is kept on an empty DATETIME column
// but dropped once "soon" has made it text. A NULL default is kept as kNull and causes no warning.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultMappingTest,
    testing::Values(
        DefaultCase{"IntegerNumber", WithDefault("INT", "0"), D::kNumber, "0", false},
        DefaultCase{"NegativeNumber", WithDefault("INT", "-12"), D::kNumber, "-12", false},
        DefaultCase{"QuotedNumberOnInt", WithDefault("INT", "'5'"), D::kNumber, "5", false},
        DefaultCase{"HexNumber", WithDefault("INT", "0x10"), D::kNumber, "16", false},
        DefaultCase{"TrueOnBool", WithDefault("BOOLEAN", "TRUE"), D::kNumber, "1", false},
        DefaultCase{"FractionOnInt", WithDefault("INT", "1.5"), D::kNone, "", true},
        DefaultCase{"TooBigForTinyint", WithDefault("TINYINT", "300"), D::kNone, "", true},
        DefaultCase{"WordOnInt", WithDefault("INT", "'abc'"), D::kNone, "", true},
        DefaultCase{"Expression", WithDefault("INT", "(1 + 2)"), D::kNone, "", true},
        DefaultCase{"RealOnDouble", WithDefault("REAL", "1e3"), D::kNumber, "1000", false},
        DefaultCase{"DecimalFits", WithDefault("DECIMAL(5,2)", "1.25"), D::kNumber, "1.25", false},
        DefaultCase{"DecimalTooLong", WithDefault("DECIMAL(5,2)", "1234.5"), D::kNone, "", true},
        DefaultCase{"StringOnVarchar", WithDefault("VARCHAR(10)", "'it''s'"), D::kText, "it's",
                    false},
        DefaultCase{"NumberOnVarchar", WithDefault("VARCHAR(10)", "7"), D::kText, "7", false},
        DefaultCase{"TooLongForVarchar", WithDefault("VARCHAR(2)", "'abc'"), D::kNone, "", true},
        DefaultCase{"StringOnText", WithDefault("TEXT", "'x'"), D::kNone, "", true},
        DefaultCase{"StringOnBlob", WithDefault("BLOB", "X'00'"), D::kNone, "", true},
        DefaultCase{"CurrentTimestampOnDatetime", WithDefault("DATETIME", "current_timestamp"),
                    D::kCurrentTimestamp, "CURRENT_TIMESTAMP", false},
        DefaultCase{"CurrentTimestampOnText",
                    WithDefault("DATETIME", "CURRENT_TIMESTAMP", {T("soon")}), D::kNone, "", true},
        DefaultCase{"CurrentDateOnDate", WithDefault("DATE", "CURRENT_DATE"), D::kNone, "", true},
        DefaultCase{"DateOnDate", WithDefault("DATE", "'2012-03-04'"), D::kText, "2012-03-04",
                    false},
        DefaultCase{"WordOnDatetime", WithDefault("DATETIME", "'now'"), D::kNone, "", true},
        DefaultCase{"NullOnNullable", WithDefault("INT", "NULL"), D::kNull, "", false}));

TEST(DefaultMappingTest, DropsTheDefaultOfTheRowidAlias) {
  // 5 is a default that an ordinary integer column could carry, so it is the rowid alias alone
  // that makes the mapper drop it.
  Column c{"INTEGER", {I(1)}, U::kNone, false, "5", true};
  ZelMappedColumn mapped = Map(c);
  EXPECT_EQ(mapped.default_value.kind, D::kNone);
  ASSERT_EQ(mapped.warnings.size(), 1u);
  EXPECT_EQ(mapped.warnings[0],
            "The default 5 of the column \"c\" of the table \"t\" is dropped: MySQL takes no "
            "default on an AUTO_INCREMENT column.");
}

}  // namespace

namespace {

// Planned for MySQL 5.6.0 (before 5.6.5), DATETIME takes no CURRENT_TIMESTAMP default; a
// unique key's column of no declared length is as long as 767 bytes of its character set hold.
TEST(ServerFloorMappingTest, TheOldestServerDecides) {
  // Built by hand because Map offers no way to set the server floor.
  ZelSourceTable table;
  table.name = "t";
  ZelSourceColumn column;
  column.name = "c";
  column.declared_type = "DATETIME";
  column.default_text = "CURRENT_TIMESTAMP";
  table.columns.push_back(column);
  // Nothing is added to the scan, so each type below follows from the declaration, the key use and
  // the options.
  ZelColumnScan scan;
  ZelMappingOptions options;
  // The parse result is dereferenced unchecked, so the server names in this test must be ones that
  // ParseServerFloor accepts.
  options.server_floor = *ParseServerFloor("mysql-5.6");
  ZelMappedColumn mapped = MapColumn(table, 0, scan, ZelKeyUse::kNone, options);
  EXPECT_EQ(mapped.default_value.kind, ZelMappedDefault::Kind::kNone);
  ASSERT_EQ(mapped.warnings.size(), 1u);
  EXPECT_EQ(mapped.warnings[0],
            "The default CURRENT_TIMESTAMP of the column \"c\" of the table \"t\" is dropped: "
            "MySQL before 5.6.5 and MariaDB before 10.0.1 take it on TIMESTAMP columns only.");
  // Both servers are named at exactly the release from which the message above says they take the
  // default, so this checks the edge of the rule. The table and the scan are unchanged; only the
  // floor differs.
  options.server_floor = *ParseServerFloor("mysql-5.6.5,mariadb-10.0.1");
  EXPECT_EQ(MapColumn(table, 0, scan, ZelKeyUse::kNone, options).default_value.kind,
            ZelMappedDefault::Kind::kCurrentTimestamp);

  // push_back stored a copy, so the change has to go to the table's own column and not to the
  // local one. The default is cleared because the rest of the test is about key lengths.
  table.columns[0].declared_type = "TEXT";
  table.columns[0].default_text.reset();
  // This floor allows 767 bytes per index column: 767 / 4 is 191.75, rounded down to 191
  // characters, because 192 would need 768 bytes.
  options.server_floor = *ParseServerFloor("mariadb-10.1");
  EXPECT_EQ(MapColumn(table, 0, scan, ZelKeyUse::kUnique, options).TypeText(),
            "VARCHAR(191) COLLATE utf8mb4_bin");
  // With one byte per character all 767 bytes become characters.
  options.charset = "latin1";
  EXPECT_EQ(MapColumn(table, 0, scan, ZelKeyUse::kUnique, options).TypeText(),
            "VARCHAR(767) COLLATE latin1_bin");
}

}  // namespace
