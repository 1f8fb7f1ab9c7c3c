/*
 * Checks how a MySQL column description is read, written back, given a default, judged for copying
 * and compared with another column. Most tests parse a type text into a field, change it through
 * setters and read the result through getters. The type comes first because it decides which
 * length, scale, values and default the getters report and what form a default is stored in. Flags
 * such as unsigned and auto-increment are words inside the modifier and extra texts, so tests
 * check the text and the flag together. The verdict tests need a whole chain of database, table,
 * columns and indexes, since a column's verdict depends on its owners.
 */
#include "mysqltypes/mysql_field_info.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

#include "case_names.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"

namespace {

// Failure messages go to a std::ostream, which takes narrow text; char16_t literals from the case
// tables turn into ZelString at the call.
std::string Utf8(const ZelString& text) { return zel::ToUtf8(text); }

// The default's text, or "<NULL>".
ZelString DefaultText(const CZelMySQLPHPFieldInfo& field) {
  // NULL is asked for first so that a missing default and an empty text stay apart: the one reads
  // "<NULL>", the other "". No case may therefore use the text "<NULL>" as a real default.
  return field.GetDefault()->IsNull() ? ZelString(u"<NULL>") : field.GetDefault()->GetWString();
}

// Apart from the type, the field stays as a new one: nullable, with a NULL default and no table.
// Tests that go on to set a default rely on the type being in place already.
CZelMySQLPHPFieldInfo FieldOfType(const ZelString& type_text) {
  CZelMySQLPHPFieldInfo field;
  field.ParseTypeString(type_text);
  return field;
}

// --- Type texts -------------------------------------------------------------------------

struct ParseCase {
  const char16_t* text;
  const char16_t* type;
  // 0 stands for a text without a length, for one that is no number, and for a type that takes
  // none, so "datetime(3)" expects 0.
  int length;
  int scale;
  // The list as written between the parentheses, quotes included.
  const char16_t* values;
  const char16_t* modifiers;
  // Holds the type and modifiers only; extra attributes and nullability belong to the longer
  // source text.
  const char16_t* built;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// ParseCase. Without it a failing case would be shown as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << Utf8(c.text); }

// Names must be unique within one instantiation, so the input text makes the name; the type would
// not do, as several cases end up as DECIMAL.
std::string ParseCaseName(const ::testing::TestParamInfo<ParseCase>& info) {
  return zel::test::CaseName(info.param.text);
}

class ParseTypeStringTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTypeStringTest, ReadsPartsAndBuildsThemBack) {
  const ParseCase& c = GetParam();
  CZelMySQLPHPFieldInfo field;
  // Name and extra attributes are set before the parse because ParseTypeString records both on the
  // source side, which is checked at the end.
  field.SetName(u"col");
  field.SetSQLTypeExtra(u"auto_increment");
  field.ParseTypeString(c.text);
  EXPECT_EQ(field.GetSQLType(), c.type);
  EXPECT_EQ(field.GetSQLLength(), c.length);
  EXPECT_EQ(field.GetSQLScale(), c.scale);
  EXPECT_EQ(field.GetSQLTypeValues(), c.values);
  EXPECT_EQ(field.GetSQLTypeModifiers(), c.modifiers);
  EXPECT_EQ(field.BuildTypeString(), c.built);
  // The extra attributes are kept; the source side records the result.
  EXPECT_EQ(field.GetSQLTypeExtra(), u"AUTO_INCREMENT");
  EXPECT_EQ(field.GetSrcName(), u"col");
  // A new field is nullable, hence ", NULL". The first case gives "INT(11) UNSIGNED ZEROFILL
  // AUTO_INCREMENT, NULL".
  EXPECT_EQ(field.GetSrcTypeString(), ZelString(c.built) + u" AUTO_INCREMENT, NULL");
}

// A type that needs a length is built with one even if the text had none, so "char" becomes
// CHAR(0), while "bigint unsigned" gets no parentheses. A scaled type with a length always shows
// its scale: "decimal(10)" gives DECIMAL(10,0). In the enum case the ")" inside 'c)d' is part of a
// quoted value and must not end the list. An unknown word such as "b" is kept in upper case.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTypeStringTest,
    ::testing::Values(ParseCase{u"int(11) unsigned zerofill", u"INT", 11, 0, u"",
                                u"UNSIGNED ZEROFILL", u"INT(11) UNSIGNED ZEROFILL"},
                      ParseCase{u"numeric(10,2)", u"DECIMAL", 10, 2, u"", u"", u"DECIMAL(10,2)"},
                      ParseCase{u"decimal(10)", u"DECIMAL", 10, 0, u"", u"", u"DECIMAL(10,0)"},
                      // Blanks inside the parentheses and before "(" belong to the type.
                      ParseCase{u"decimal(10, 2)", u"DECIMAL", 10, 2, u"", u"", u"DECIMAL(10,2)"},
                      ParseCase{u"int (11)", u"INT", 11, 0, u"", u"", u"INT(11)"},
                      ParseCase{u"float( 7 , 3 ) unsigned", u"FLOAT", 7, 3, u"", u"UNSIGNED",
                                u"FLOAT(7,3) UNSIGNED"},
                      ParseCase{u"enum('a b','c)d') NOT NULL", u"ENUM", 0, 0, u"'a b','c)d'",
                                u"NOT NULL", u"ENUM('a b','c)d') NOT NULL"},
                      ParseCase{u"longtext", u"LONGTEXT", 0, 0, u"", u"", u"LONGTEXT"},
                      ParseCase{u"varchar(50)", u"VARCHAR", 50, 0, u"", u"", u"VARCHAR(50)"},
                      ParseCase{u"char", u"CHAR", 0, 0, u"", u"", u"CHAR(0)"},
                      ParseCase{u"fixed(8,1)", u"DECIMAL", 8, 1, u"", u"", u"DECIMAL(8,1)"},
                      ParseCase{u"bigint unsigned", u"BIGINT", 0, 0, u"", u"UNSIGNED",
                                u"BIGINT UNSIGNED"},
                      ParseCase{u"datetime(3)", u"DATETIME", 0, 0, u"", u"", u"DATETIME"},
                      ParseCase{u"varchar(abc)", u"VARCHAR", 0, 0, u"", u"", u"VARCHAR(0)"},
                      ParseCase{u"b", u"B", 0, 0, u"", u"", u"B"}),
    ParseCaseName);

TEST(MySQLFieldInfoTest, EmptyTypeTextClearsTheTypeAndChangesNothingMore) {
  CZelMySQLPHPFieldInfo field = FieldOfType(u"varchar(20) binary");
  // Overwrites what the first parse recorded. That "kept" survives shows that an empty text
  // returns before the source side is written, unlike any other parse.
  field.SetSrcTypeString(u"kept");
  field.ParseTypeString(u"");
  EXPECT_EQ(field.GetSQLType(), u"");
  EXPECT_EQ(field.GetSQLTypeModifiers(), u"");
  EXPECT_EQ(field.GetSQLLength(), 0);
  EXPECT_EQ(field.GetSrcTypeString(), u"kept");
}

// Only synonyms are replaced, whatever their case; other words keep their case and even a leading
// blank. ParseTypeString, by contrast, ends with an upper-case word, so code that reads the type
// must not count on upper case after SetSQLType.
TEST(MySQLFieldInfoTest, SetSQLTypeCorrectsSynonymsAndKeepsOtherWordsAsGiven) {
  const std::pair<const char16_t*, const char16_t*> cases[] = {
      {u"numeric", u"DECIMAL"}, {u"Fixed", u"DECIMAL"},   {u"INTEGER", u"INT"},
      {u"real", u"DOUBLE"},     {u"varchar", u"varchar"}, {u" int", u" int"},
  };
  for (const auto& [word, stored] : cases) {
    CZelMySQLPHPFieldInfo field;
    field.SetSQLType(word);
    EXPECT_EQ(field.GetSQLType(), stored) << Utf8(word);
  }
  EXPECT_EQ(CZelMySQLPHPFieldInfo::CorrectSQLSynonymous(u"integer"), u"INT");
}

TEST(MySQLFieldInfoTest, SetSQLTypeExtraStoresUpperCase) {
  CZelMySQLPHPFieldInfo field;
  field.SetSQLTypeExtra(u"auto_increment on update current_timestamp");
  EXPECT_EQ(field.GetSQLTypeExtra(), u"AUTO_INCREMENT ON UPDATE CURRENT_TIMESTAMP");
  // The flag has no storage of its own here: setting the extra text is enough to switch it on.
  EXPECT_TRUE(field.GetAutoIncrement());
}

// --- What each type takes ---------------------------------------------------------------

TEST(MySQLFieldInfoTest, TellsWhatEachTypeTakes) {
  struct Case {
    const char16_t* type;
    DataTypes data_type;
    // Flags, not sizes: length says whether the type takes a length, needs whether it must have
    // one. INT takes one but does without; CHAR needs it.
    int length, needs, scale, def, values;
  };
  // Some words are in lower case on purpose, to show that the lookup ignores case. Text and blob
  // types take neither length nor default; ENUM and SET are the ones that take a value list.
  const Case cases[] = {
      {u"BIT", dtNumber, 1, 1, 0, 0, 0},         {u"tinyint", dtNumber, 1, 0, 0, 1, 0},
      {u"SMALLINT", dtNumber, 1, 0, 0, 1, 0},    {u"MEDIUMINT", dtNumber, 1, 0, 0, 1, 0},
      {u"INT", dtNumber, 1, 0, 0, 1, 0},         {u"BIGINT", dtNumber, 1, 0, 0, 1, 0},
      {u"BOOL", dtBoolean, 1, 0, 0, 1, 0},       {u"DECIMAL", dtNumber, 1, 0, 1, 1, 0},
      {u"float", dtNumber, 1, 0, 1, 1, 0},       {u"DOUBLE", dtNumber, 1, 0, 1, 1, 0},
      {u"YEAR", dtNumber, 1, 0, 0, 1, 0},        {u"CHAR", dtString, 1, 1, 0, 1, 0},
      {u"varchar", dtString, 1, 1, 0, 1, 0},     {u"BINARY", dtString, 1, 1, 0, 1, 0},
      {u"VARBINARY", dtBinary, 1, 1, 0, 1, 0},   {u"TINYTEXT", dtString, 0, 0, 0, 0, 0},
      {u"TEXT", dtString, 0, 0, 0, 0, 0},        {u"MEDIUMTEXT", dtString, 0, 0, 0, 0, 0},
      {u"LONGTEXT", dtString, 0, 0, 0, 0, 0},    {u"TINYBLOB", dtBinary, 0, 0, 0, 0, 0},
      {u"BLOB", dtBinary, 0, 0, 0, 0, 0},        {u"MEDIUMBLOB", dtBinary, 0, 0, 0, 0, 0},
      {u"longblob", dtBinary, 0, 0, 0, 0, 0},    {u"ENUM", dtString, 0, 0, 0, 1, 1},
      {u"set", dtString, 0, 0, 0, 1, 1},         {u"DATE", dtDateTime, 0, 0, 0, 1, 0},
      {u"TIME", dtDateTime, 0, 0, 0, 1, 0},      {u"DATETIME", dtDateTime, 0, 0, 0, 1, 0},
      {u"timestamp", dtDateTime, 0, 0, 0, 1, 0}, {u"GEOMETRY", dtString, 0, 0, 0, 1, 0},
  };
  for (const auto& c : cases) {
    CZelMySQLPHPFieldInfo field;
    // SetSQLType leaves these words in the case given, whereas ParseTypeString would turn them to
    // upper case and hide a lookup that depends on case.
    field.SetSQLType(c.type);
    EXPECT_EQ(field.GetDataType(), c.data_type) << Utf8(c.type);
    // The static form takes a bare type word and has to agree with the answer of a field holding
    // that type.
    EXPECT_EQ(CZelMySQLPHPFieldInfo::GetDataType(c.type), c.data_type) << Utf8(c.type);
    EXPECT_EQ(field.HaveLength(), c.length) << Utf8(c.type);
    EXPECT_EQ(field.NeedLength(), c.needs) << Utf8(c.type);
    EXPECT_EQ(field.HaveScale(), c.scale) << Utf8(c.type);
    EXPECT_EQ(field.HaveDefault(), c.def) << Utf8(c.type);
    EXPECT_EQ(field.HaveValue(), c.values) << Utf8(c.type);
  }
}

TEST(MySQLFieldInfoTest, AutoIncrementColumnTakesNoDefault) {
  CZelMySQLPHPFieldInfo field = FieldOfType(u"int(11)");
  EXPECT_TRUE(field.HaveDefault());
  // The type alone does not settle HaveDefault: INT takes a default, but the auto-increment flag
  // overrules it.
  field.SetAutoIncrement(1);
  EXPECT_FALSE(field.HaveDefault());
}

TEST(MySQLFieldInfoTest, ReadersHideWhatTheTypeDoesNotTake) {
  CZelMySQLPHPFieldInfo field = FieldOfType(u"text");
  // The setters store values even when the type has no use for them; the getters do the filtering.
  // On TEXT the 100 reads as 0.
  field.SetSQLLength(100);
  field.SetSQLScale(2);
  field.SetSQLTypeValues(u"'a'");
  EXPECT_EQ(field.GetSQLLength(), 0);
  EXPECT_EQ(field.GetSQLScale(), 0);
  EXPECT_EQ(field.GetSQLTypeValues(), u"");
  // Changing the type brings hidden values back: the list returns with ENUM, and 100 and 2 return
  // with DECIMAL. After a change of type, old settings can therefore show up again unless they are
  // set anew.
  field.SetSQLType(u"enum");
  EXPECT_EQ(field.GetSQLTypeValues(), u"'a'");
  field.SetSQLType(u"decimal");
  EXPECT_EQ(field.GetSQLLength(), 100);
  EXPECT_EQ(field.GetSQLScale(), 2);
}

// The full description is the built type, then the extra attributes, then a comma and the
// nullability. Clearing auto-increment must take its separating blank along, or one would be left
// before the comma.
TEST(MySQLFieldInfoTest, SQLTypeStringDescribesTheColumn) {
  CZelMySQLPHPFieldInfo field = FieldOfType(u"int(11) unsigned");
  field.SetAutoIncrement(1);
  field.SetNULLable(0);
  EXPECT_EQ(field.GetSQLTypeString(), u"INT(11) UNSIGNED AUTO_INCREMENT, NOT NULL");
  field.SetAutoIncrement(0);
  field.SetNULLable(1);
  EXPECT_EQ(field.GetSQLTypeString(), u"INT(11) UNSIGNED, NULL");
}

// --- Flags in modifiers and extra -------------------------------------------------------

TEST(MySQLFieldInfoTest, SetUnsignedAddsOnceAndRemovesEverySpelling) {
  struct Case {
    const char16_t* modifiers;
    int flag;
    const char16_t* result;
  };
  // A missing word is added at the end, and one already there is not added again. Removal works at
  // either end of the text and takes the blank with it, so "ZEROFILL UNSIGNED" becomes "ZEROFILL"
  // with nothing trailing.
  const Case cases[] = {
      {u"", 1, u"UNSIGNED"},
      {u"ZEROFILL", 1, u"ZEROFILL UNSIGNED"},
      {u"UNSIGNED", 1, u"UNSIGNED"},
      {u"UNSIGNED ZEROFILL", 0, u"ZEROFILL"},
      {u"ZEROFILL UNSIGNED", 0, u"ZEROFILL"},
      {u"UNSIGNED", 0, u""},
      {u"ZEROFILL", 0, u"ZEROFILL"},
  };
  for (const auto& c : cases) {
    CZelMySQLPHPFieldInfo field = FieldOfType(u"int");
    field.SetSQLTypeModifiers(c.modifiers);
    field.SetUnsigned(c.flag);
    EXPECT_EQ(field.GetSQLTypeModifiers(), c.result) << Utf8(c.modifiers) << " " << c.flag;
    EXPECT_EQ(field.GetUnsigned(), c.flag) << Utf8(c.modifiers);
  }
  // Here the word found by the second call was written by SetUnsigned itself, not put in through
  // the modifiers.
  CZelMySQLPHPFieldInfo twice = FieldOfType(u"int");
  twice.SetUnsigned(1);
  twice.SetUnsigned(1);
  EXPECT_EQ(twice.GetSQLTypeModifiers(), u"UNSIGNED");
}

TEST(MySQLFieldInfoTest, SetAutoIncrementWorksOnTheExtraAttributes) {
  CZelMySQLPHPFieldInfo field;
  // Another attribute is present from the start, to show that the flag is added behind it and that
  // removal gives back the same text.
  field.SetSQLTypeExtra(u"on update current_timestamp");
  field.SetAutoIncrement(1);
  EXPECT_EQ(field.GetSQLTypeExtra(), u"ON UPDATE CURRENT_TIMESTAMP AUTO_INCREMENT");
  // Set twice, then cleared once: no second AUTO_INCREMENT may be left over.
  field.SetAutoIncrement(1);
  field.SetAutoIncrement(0);
  EXPECT_EQ(field.GetSQLTypeExtra(), u"ON UPDATE CURRENT_TIMESTAMP");
  EXPECT_FALSE(field.GetAutoIncrement());
}

TEST(MySQLFieldInfoTest, UnsignedIsFoundInUpperCaseOnly) {
  CZelMySQLPHPFieldInfo field;
  // SetSQLTypeModifiers does not turn its text to upper case, as SetSQLTypeExtra does. Lower-case
  // type texts still work because ParseTypeString stores the modifiers in upper case.
  field.SetSQLTypeModifiers(u"unsigned");
  EXPECT_FALSE(field.GetUnsigned());
}

// --- Names ------------------------------------------------------------------------------

TEST(MySQLFieldInfoTest, SetNameTrimsAndCutsTo64Characters) {
  CZelMySQLPHPFieldInfo field;
  // Trimming has to come before the cut. Cutting first would keep two blanks and 62 letters,
  // leaving a name of 62 instead of 64.
  field.SetName(u"  " + ZelString(70, u'n') + u"  ");
  EXPECT_EQ(field.GetName(), ZelString(64, u'n'));
  field.SetName(u" short ");
  EXPECT_EQ(field.GetName(), u"short");
  // A cut that would end in a blank or split a surrogate pair ends before it.
  field.SetName(ZelString(63, u'a') + u" tail");
  EXPECT_EQ(field.GetName(), ZelString(63, u'a'));
  // The emoji takes two UTF-16 units, the 64th and 65th, so a plain cut at 64 would keep half of
  // it. The whole character is dropped and 63 letters remain.
  field.SetName(ZelString(63, u'a') + u"\U0001F600" + u"b");
  EXPECT_EQ(field.GetName(), ZelString(63, u'a'));
}

// --- Defaults ---------------------------------------------------------------------------

struct DefaultCase {
  // A full type text, as it is passed to the parser, so a length or an enum list may be part of
  // it.
  const char16_t* type;
  const char16_t* value;
  const char16_t* stored;  // "<NULL>" for NULL
};

void PrintTo(const DefaultCase& c, std::ostream* os) {
  *os << Utf8(c.type) << " default \"" << Utf8(c.value) << "\"";
}

// Type and value are joined because neither is unique alone: "2012-03-04 05:06:07" is tried on
// datetime, timestamp and time.
std::string DefaultCaseName(const ::testing::TestParamInfo<DefaultCase>& info) {
  return zel::test::CaseName(info.param.type) + "_" + zel::test::CaseName(info.param.value);
}

class SetDefaultTest : public ::testing::TestWithParam<DefaultCase> {};

TEST_P(SetDefaultTest, GivesTheFormMySQLTakesForTheKind) {
  const DefaultCase& c = GetParam();
  CZelMySQLPHPFieldInfo field = FieldOfType(c.type);
  field.SetDefault(c.value, ZelString());
  EXPECT_EQ(Utf8(DefaultText(field)), Utf8(c.stored));
  // The default carries the column's kind even when it is NULL, as in the binary cases.
  EXPECT_EQ(field.GetDefault()->GetDataType(), field.GetDataType());
}

// A binary column keeps no default: any text given is dropped and NULL is stored.
INSTANTIATE_TEST_SUITE_P(Binary, SetDefaultTest,
                         ::testing::Values(DefaultCase{u"varbinary(10)", u"abc", u"<NULL>"},
                                           DefaultCase{u"blob", u"", u"<NULL>"}),
                         DefaultCaseName);

// A number keeps its text, sign included, unless its value is zero: "0.000" and "-0" both become
// "0". 1e-400 is too small for a double and counts as zero; 1e400 is too large for one, yet its
// text is kept. Text that is no number gives "0".
INSTANTIATE_TEST_SUITE_P(
    Numbers, SetDefaultTest,
    ::testing::Values(DefaultCase{u"int(11)", u"42", u"42"}, DefaultCase{u"int(11)", u"-7", u"-7"},
                      DefaultCase{u"int(11)", u"abc", u"0"},
                      DefaultCase{u"int(11)", u"0.000", u"0"}, DefaultCase{u"int(11)", u"-0", u"0"},
                      DefaultCase{u"double", u"1e-400", u"0"},
                      DefaultCase{u"double", u"1e400", u"1e400"},
                      DefaultCase{u"decimal(10,2)", u"1.5", u"1.5"},
                      DefaultCase{u"decimal(10,2)", u"+2.25", u"+2.25"},
                      // No text is no default, not 0.
                      DefaultCase{u"int(11)", u"", u"0"}, DefaultCase{u"int(11)", u"  ", u"0"}),
    DefaultCaseName);

// "true" is recognised in any case and with blanks around it, and "1" counts as well. Everything
// else tried here, "yes" and the empty text included, gives "0".
INSTANTIATE_TEST_SUITE_P(
    Booleans, SetDefaultTest,
    ::testing::Values(DefaultCase{u"bool", u"true", u"1"}, DefaultCase{u"bool", u"FALSE", u"0"},
                      DefaultCase{u"bool", u" True ", u"1"}, DefaultCase{u"bool", u"1", u"1"},
                      DefaultCase{u"bool", u"yes", u"0"}, DefaultCase{u"bool", u"", u"0"}),
    DefaultCaseName);

// On timestamp and datetime the spellings of the current time, in any case, with or without
// parentheses or a precision, become CURRENT_TIMESTAMP; on date, "Now()" is not recognised and
// gives zeros. Ordinary dates are rebuilt from their numbers without padding, so 03 becomes 3, but
// a zero datetime is written padded. Times are padded, lose fractions and a leading date, and may
// be negative. An empty text means NULL.
INSTANTIATE_TEST_SUITE_P(
    DatesAndTimes, SetDefaultTest,
    ::testing::Values(DefaultCase{u"timestamp", u"CURRENT_TIMESTAMP", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"timestamp", u"current_timestamp", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"timestamp", u"Now()", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"timestamp", u"LOCALTIMESTAMP", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"timestamp", u"localtime()", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"datetime", u"NOW()", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"datetime", u"CURRENT_TIMESTAMP(3)", u"CURRENT_TIMESTAMP"},
                      DefaultCase{u"datetime", u"2012-03-04 05:06:07", u"2012-3-4 5:6:7"},
                      DefaultCase{u"timestamp", u"2012-03-04 05:06:07", u"2012-3-4 5:6:7"},
                      DefaultCase{u"datetime", u"0000-00-00 00:00:00", u"0000-00-00 00:00:00"},
                      DefaultCase{u"datetime", u"0001-01-01 00:00:00", u"0000-00-00 00:00:00"},
                      DefaultCase{u"timestamp", u"00:00:00", u"0000-00-00 00:00:00"},
                      DefaultCase{u"datetime", u"garbage", u"0-0-0 0:0:0"},
                      DefaultCase{u"datetime", u"", u"<NULL>"},
                      DefaultCase{u"date", u"2012-03-04", u"2012-3-4 0:0:0"},
                      DefaultCase{u"date", u"0000-00-00", u"0-0-0 0:0:0"},
                      DefaultCase{u"date", u"Now()", u"0-0-0 0:0:0"},
                      DefaultCase{u"time", u"05:06:07", u"05:06:07"},
                      DefaultCase{u"time", u"5:6", u"05:06:00"},
                      DefaultCase{u"time", u"00:00:00", u"00:00:00"},
                      DefaultCase{u"time", u"10:10:30.5", u"10:10:30"},
                      DefaultCase{u"time", u"-838:59:59", u"-838:59:59"},
                      DefaultCase{u"time", u"2012-03-04 05:06:07", u"05:06:07"},
                      DefaultCase{u"time", u"", u"<NULL>"}),
    DefaultCaseName);

// Text is stored untouched, outer blanks included, and an empty text stays an empty default and
// does not turn into NULL. Geometry follows the same path because its kind is dtString.
INSTANTIATE_TEST_SUITE_P(Texts, SetDefaultTest,
                         ::testing::Values(DefaultCase{u"varchar(10)", u" a b ", u" a b "},
                                           DefaultCase{u"varchar(10)", u"", u""},
                                           DefaultCase{u"enum('x','y')", u"x", u"x"},
                                           DefaultCase{u"geometry", u"POINT(0 0)", u"POINT(0 0)"}),
                         DefaultCaseName);

TEST(MySQLFieldInfoTest, SetDefaultFromVariant) {
  CZelMySQLPHPFieldInfo field = FieldOfType(u"timestamp");
  // The variant's own kind, dtString, must not win: the text is brought into the form of the
  // column's type, as with the text overload, and the result has the column's kind.
  CZelVariant now(ZelString(u"now()"), dtString);
  field.SetDefault(&now, ZelString());
  EXPECT_EQ(DefaultText(field), u"CURRENT_TIMESTAMP");
  EXPECT_EQ(field.GetDefault()->GetDataType(), dtDateTime);
  // The caller's variant stays as it was; the conversion happens on the field's side.
  EXPECT_EQ(now.GetWString(), u"now()");

  CZelVariant null_value;
  field.SetDefault(&null_value, ZelString());
  EXPECT_TRUE(field.GetDefault()->IsNull());
  EXPECT_EQ(field.GetDefault()->GetDataType(), dtDateTime);

  // Gives the field a real default first, so that the null pointer has something to clear.
  field.SetDefault(u"CURRENT_TIMESTAMP", ZelString());
  // The cast names the variant overload outright, since SetDefault also takes text.
  field.SetDefault(static_cast<const CZelVariant*>(nullptr), ZelString());
  EXPECT_TRUE(field.GetDefault()->IsNull());
}

TEST(MySQLFieldInfoTest, CurrentTimestampDefaultIsToldApart) {
  CZelMySQLPHPFieldInfo timestamp = FieldOfType(u"timestamp");
  // No default has been set yet, and a NULL default must not count as the current time.
  EXPECT_FALSE(timestamp.IsCurrentTimestampDefault());
  timestamp.SetDefault(u"Now()", ZelString());
  EXPECT_TRUE(timestamp.IsCurrentTimestampDefault());
  // The answer follows the default now stored, so a fixed date has to switch it off again.
  timestamp.SetDefault(u"2012-03-04 05:06:07", ZelString());
  EXPECT_FALSE(timestamp.IsCurrentTimestampDefault());

  CZelMySQLPHPFieldInfo date_time = FieldOfType(u"datetime");
  date_time.SetDefault(u"current_timestamp()", ZelString());
  EXPECT_TRUE(date_time.IsCurrentTimestampDefault());

  // On a text column the same words are an ordinary text.
  CZelMySQLPHPFieldInfo text = FieldOfType(u"varchar(20)");
  text.SetDefault(u"CURRENT_TIMESTAMP", ZelString());
  EXPECT_EQ(DefaultText(text), u"CURRENT_TIMESTAMP");
  EXPECT_FALSE(text.IsCurrentTimestampDefault());
}

// --- Construction and copies ------------------------------------------------------------

TEST(MySQLFieldInfoTest, NewFieldIsEmptyNullableWithNullDefault) {
  CZelMySQLPHPFieldInfo field;
  EXPECT_EQ(field.GetDBType(), 4);
  EXPECT_EQ(field.GetSQLType(), u"");
  EXPECT_EQ(field.GetNULLable(), 1);
  // NULL is a state of the default object, not a missing object, so a new field already has one.
  // ASSERT ends the test here because the next line dereferences the pointer.
  ASSERT_NE(field.GetDefault(), nullptr);
  EXPECT_TRUE(field.GetDefault()->IsNull());
  EXPECT_EQ(field.GetTableInfo(), nullptr);
}

TEST(MySQLFieldInfoTest, ConstructorFromColumnDescription) {
  // The arguments are name, type text, extra attributes, default and nullability. The name is
  // trimmed as by SetName.
  CZelMySQLPHPFieldInfo id(u" id ", u"int(11) unsigned", u"auto_increment", u"", 0);
  EXPECT_EQ(id.GetName(), u"id");
  EXPECT_EQ(id.GetSQLType(), u"INT");
  EXPECT_EQ(id.GetSQLLength(), 11);
  EXPECT_TRUE(id.GetUnsigned());
  EXPECT_EQ(id.GetSQLTypeExtra(), u"AUTO_INCREMENT");
  EXPECT_EQ(id.GetNULLable(), 0);
  EXPECT_EQ(DefaultText(id), u"0");  // an empty default of a number reads as 0
  EXPECT_EQ(id.GetSrcName(), u"id");
  // The source text contains AUTO_INCREMENT and NOT NULL, so the constructor must have both in
  // place when it records it.
  EXPECT_EQ(id.GetSrcTypeString(), u"INT(11) UNSIGNED AUTO_INCREMENT, NOT NULL");

  CZelMySQLPHPFieldInfo created(u"created", u"timestamp", u"", u"now()", 1);
  // "now()" is understood only because the constructor already knows the type when it handles the
  // default.
  EXPECT_EQ(DefaultText(created), u"CURRENT_TIMESTAMP");
  EXPECT_EQ(created.GetSrcTypeString(), u"TIMESTAMP, NULL");
}

TEST(MySQLFieldInfoTest, CopyAndCloneKeepIdentityAndOwnTheirDefault) {
  CZelMySQLPHPTableInfo table;
  auto field =
      std::make_unique<CZelMySQLPHPFieldInfo>(u"price", u"decimal(10,2) unsigned", u"", u"1.5", 0);
  // Replaces the text recorded by the constructor. Finding "money" in the clone proves that the
  // source text is carried over and not rebuilt from the type.
  field->SetSrcTypeString(u"money");
  field->SetTableInfo(&table);

  // Clone hands over a raw pointer that the caller must delete. The copy keeps the ID but belongs
  // to no table, so it needs SetTableInfo before rules that depend on the owner can apply to it.
  std::unique_ptr<CZelMySQLPHPFieldInfo> clone(field->Clone(1));
  EXPECT_EQ(clone->GetID(), field->GetID());
  EXPECT_EQ(clone->GetTableInfo(), nullptr);
  EXPECT_EQ(clone->BuildTypeString(), u"DECIMAL(10,2) UNSIGNED");
  EXPECT_EQ(clone->GetSrcTypeString(), u"money");
  EXPECT_EQ(clone->GetNULLable(), 0);
  EXPECT_EQ(DefaultText(*clone), u"1.5");
  // Each field has its own default object. With a shared one, setting the clone to 2 would change
  // the original's 1.5 too.
  EXPECT_NE(clone->GetDefault(), field->GetDefault());
  clone->SetDefault(u"2", ZelString());
  EXPECT_EQ(DefaultText(*field), u"1.5");

  // Assignment takes everything over, the owner included.
  CZelMySQLPHPFieldInfo assigned;
  // Unlike Clone, this also copies the table pointer, although the table's own list of columns
  // does not gain the new field.
  assigned = *field;
  EXPECT_EQ(assigned.GetID(), field->GetID());
  EXPECT_EQ(assigned.GetTableInfo(), &table);
  EXPECT_EQ(DefaultText(assigned), u"1.5");
  EXPECT_TRUE(assigned == *field);
}

// --- Verdicts ---------------------------------------------------------------------------

// A database with one selected table of two columns: "other" (selected) and the column under
// judgement, "col", an auto-increment INT that is not selected.
class GetCorrectTest : public ::testing::Test {
 protected:
  // The raw pointers are taken before the unique_ptrs are moved into the lists; moving changes the
  // owner, not the object's address, so they stay valid. Each object also needs its link upwards,
  // because the verdict reaches the table and database through it.
  void SetUp() override {
    // A "$" or a blank in a column name now makes it invalid.
    database_.SetGarbageSymbols(u"$ ");
    auto table = std::make_unique<CZelMySQLPHPTableInfo>();
    table_ = table.get();
    table_->SetName(u"t");
    table_->SetDatabaseInfo(&database_);
    database_.Tables.push_back(std::move(table));
    auto other = std::make_unique<CZelMySQLPHPFieldInfo>(u"other", u"int", u"", u"", 1);
    other->SetTableInfo(table_);
    table_->Fields.push_back(std::move(other));
    // Being auto-increment without an index, the column starts out with the verdict
    // teAutoIncrementNotKey. Tests of later rules have to clear the flag first.
    auto field = std::make_unique<CZelMySQLPHPFieldInfo>(u"col", u"int", u"auto_increment", u"", 0);
    field_ = field.get();
    field_->SetTableInfo(table_);
    table_->Fields.push_back(std::move(field));
  }

  // Each call appends another index and leaves earlier ones in place.
  void AddIndexOnCol(int selected) {
    auto index = std::make_unique<CZelMySQLPHPIndexInfo>(u"ix", 0, 0, 0, u"");
    // The index column refers to the table's column by ID, so the field must exist before this is
    // called.
    auto column = std::make_unique<CZelMySQLPHPIndexFieldInfo>(field_->GetID(), 1, 0, 0);
    column->SetFieldName(u"col");
    index->Columns.push_back(std::move(column));
    index->SetTableInfo(table_);
    index->SetSelected(selected);
    table_->Indexes.push_back(std::move(index));
  }

  CZelMySQLPHPDatabaseInfo database_;
  // Borrowed pointers: the database owns the table and the table owns its columns.
  CZelMySQLPHPTableInfo* table_ = nullptr;
  CZelMySQLPHPFieldInfo* field_ = nullptr;
};

TEST_F(GetCorrectTest, NameTooLongComesFirst) {
  // SetName cuts; a name taken over from elsewhere may still be too long.
  field_->CZelObjectInfo::SetName(ZelString(65, u'$'));
  EXPECT_EQ(field_->GetCorrect(), teNameTooLong);
  // 64 characters are still allowed; the verdict moves on to the missing index.
  field_->CZelObjectInfo::SetName(ZelString(64, u'a'));
  EXPECT_EQ(field_->GetCorrect(), teAutoIncrementNotKey);
}

TEST_F(GetCorrectTest, InvalidSymbolsOfTheDatabase) {
  // The column also lacks an index, so this verdict shows that symbols are judged before the
  // auto-increment rule.
  field_->SetName(u"a b");
  EXPECT_EQ(field_->GetCorrect(), teInvalidSymbols);
  // The invalid symbols and the indexes are reached through the table. Without one neither rule
  // can fire, and the same name passes.
  field_->SetTableInfo(nullptr);
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
}

TEST_F(GetCorrectTest, AutoIncrementNeedsASelectedIndexWhenTheStructureIsCopied) {
  EXPECT_EQ(field_->GetCorrect(), teAutoIncrementNotKey);
  // An index that is not selected does not count as a key for the column.
  AddIndexOnCol(0);
  EXPECT_EQ(field_->GetCorrect(), teAutoIncrementNotKey);
  // The unselected index is still there, so a single selected one is enough.
  AddIndexOnCol(1);
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
}

TEST_F(GetCorrectTest, AutoIncrementIsNotJudgedWithoutStructure) {
  // Without the structure being copied, the missing index no longer matters.
  table_->SetCopyStructure(0);
  ASSERT_FALSE(table_->GetCopyStructure());
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
}

TEST_F(GetCorrectTest, NotNullColumnWithoutDefaultLeftOutWarns) {
  // Otherwise the auto-increment rule would answer first and hide the one tested here.
  field_->SetAutoIncrement(0);
  // The constructor turned the empty default of this INT into 0, so it has to be set to NULL
  // explicitly.
  field_->SetDefault(static_cast<const CZelVariant*>(nullptr), ZelString());
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
  // The warning needs all of this together: a selected table, a column left out, NOT NULL and a
  // NULL default.
  field_->SetSelected(0);
  ASSERT_TRUE(table_->GetSelected());
  EXPECT_EQ(field_->GetCorrect(), teNotNullWithoutDefault);

  // From here one condition at a time is lifted and then restored, so each verdict of teCorrect
  // has a single cause: first a default, then nullability, and last overwriting the table.
  field_->SetDefault(u"5", ZelString());
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
  field_->SetDefault(static_cast<const CZelVariant*>(nullptr), ZelString());
  field_->SetNULLable(1);
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
  field_->SetNULLable(0);
  table_->SetOverwriteTable(1);
  ASSERT_TRUE(table_->GetOverwriteTable());
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
}

TEST_F(GetCorrectTest, OtherwiseTheStoredVerdictWithNegativeAsCorrect) {
  field_->SetAutoIncrement(0);
  // With no rule firing, a value set from outside is handed back as it is, while a negative one
  // reads as teCorrect.
  field_->SetCorrect(12);
  EXPECT_EQ(field_->GetCorrect(), 12);
  field_->SetCorrect(-5);
  EXPECT_EQ(field_->GetCorrect(), teCorrect);
}

// --- Comparison -------------------------------------------------------------------------

TEST(MySQLFieldInfoTest, ComparesColumnDefinitions) {
  struct Case {
    const char* what;
    const char16_t* type;
    // Applied to a copy of the field, so the change alone decides whether the two differ.
    std::function<void(CZelMySQLPHPFieldInfo&)> change;
    bool equal;
  };
  // Names are compared with case; type words, modifiers and value lists without it. What the type
  // does not take is left out of the comparison, so a length of 30 or a default "x" makes no
  // difference on TEXT.
  const Case cases[] = {
      {"unchanged", u"varchar(20)", [](CZelMySQLPHPFieldInfo&) {}, true},
      {"name case", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetName(u"COL"); }, false},
      {"type word case", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLType(u"varchar"); },
       true},
      {"type word", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLType(u"CHAR"); }, false},
      {"length", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLLength(30); }, false},
      {"length not taken", u"text", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLLength(30); }, true},
      {"scale", u"decimal(10,2)", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLScale(3); }, false},
      {"NULL", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetNULLable(0); }, false},
      {"unsigned", u"int", [](CZelMySQLPHPFieldInfo& f) { f.SetUnsigned(1); }, false},
      {"auto-increment", u"int", [](CZelMySQLPHPFieldInfo& f) { f.SetAutoIncrement(1); }, false},
      {"modifiers case", u"int zerofill",
       [](CZelMySQLPHPFieldInfo& f) { f.SetSQLTypeModifiers(u"zerofill"); }, true},
      {"default", u"varchar(20)", [](CZelMySQLPHPFieldInfo& f) { f.SetDefault(u"x", ZelString()); },
       false},
      {"default not taken", u"text",
       [](CZelMySQLPHPFieldInfo& f) { f.SetDefault(u"x", ZelString()); }, true},
      {"values case", u"enum('a','b')",
       [](CZelMySQLPHPFieldInfo& f) { f.SetSQLTypeValues(u"'A','B'"); }, true},
      {"values", u"enum('a','b')", [](CZelMySQLPHPFieldInfo& f) { f.SetSQLTypeValues(u"'a','c'"); },
       false},
  };
  for (const auto& c : cases) {
    CZelMySQLPHPFieldInfo field;
    field.SetName(u"col");
    field.ParseTypeString(c.type);
    CZelMySQLPHPFieldInfo other(field);
    c.change(other);
    EXPECT_EQ(field == other, c.equal) << c.what;
    // Both operators are checked, so that they cannot drift apart.
    EXPECT_EQ(field != other, !c.equal) << c.what;
  }
}

TEST(MySQLFieldInfoTest, NeverEqualToAnotherClass) {
  CZelMySQLPHPFieldInfo field;
  CZelMySQLPHPTableInfo table;  // also of kind 4
  // Written as member calls so that the field's own operators are the ones tested. As both objects
  // have the same kind number, comparing that number would not be enough to tell them apart.
  EXPECT_FALSE(field.operator==(table));
  EXPECT_TRUE(field.operator!=(table));
}

}  // namespace
