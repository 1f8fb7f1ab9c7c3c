/*
 * Checks how column type texts are split into parts and rebuilt, what traits each type word has,
 * and which default texts stand for the current time. The parse rows drive one parameterized test
 * that hands the parts from ParseTypeText straight to BuildTypeText, so a row pins both
 * directions. The trait and timestamp tests loop over local tables and print the failing word. The
 * last test combines a field's type and default through a field info whose default can be null.
 */
#include "mysqltypes/mysql_type_text.h"

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

#include "case_names.h"
#include "data/variant.h"
#include "model/test_infos.h"

namespace zel {
namespace {

// One row holds the input, the expected parts and the text rebuilt from them. The rebuilt text is
// a normal form and need not equal the input: decimal(10) reads as length 10 and scale 0 and comes
// back as DECIMAL(10,0).
struct ParseCase {
  const char16_t* text;
  const char16_t* type;
  int length;
  int scale;
  const char16_t* values;
  const char16_t* modifiers;
  const char16_t* built;
};

// GoogleTest finds this through the argument's namespace and prints a failing row by its text;
// without it the row would appear as raw bytes.
void PrintTo(const ParseCase& c, std::ostream* os) { *os << ToUtf8(c.text); }

class ParseTypeTextTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseTypeTextTest, ReadsAndBuilds) {
  const ParseCase& c = GetParam();
  MySQLTypeParts parts = ParseTypeText(c.text);
  EXPECT_EQ(parts.type, c.type);
  EXPECT_EQ(parts.length, c.length);
  EXPECT_EQ(parts.scale, c.scale);
  EXPECT_EQ(parts.values, c.values);
  EXPECT_EQ(parts.modifiers, c.modifiers);
  // Builds from the parsed parts, not from the row's expected ones, so a parsing mistake can fail
  // here a second time.
  EXPECT_EQ(BuildTypeText(parts), c.built);
}

// Synonyms are resolved while parsing, so numeric becomes DECIMAL. A bracket inside quotes does
// not end the list: enum('a b','c)d') keeps c)d whole. A length on a type that takes none is
// dropped, as in text(100), while char without one is rebuilt as CHAR(0) and integer as plain INT.
// Unreadable numbers count as 0.
INSTANTIATE_TEST_SUITE_P(
    Texts, ParseTypeTextTest,
    ::testing::Values(ParseCase{u"int(11) unsigned zerofill", u"INT", 11, 0, u"",
                                u"UNSIGNED ZEROFILL", u"INT(11) UNSIGNED ZEROFILL"},
                      ParseCase{u"numeric(10,2)", u"DECIMAL", 10, 2, u"", u"", u"DECIMAL(10,2)"},
                      ParseCase{u"decimal(10)", u"DECIMAL", 10, 0, u"", u"", u"DECIMAL(10,0)"},
                      ParseCase{u"decimal(10, 2)", u"DECIMAL", 10, 2, u"", u"", u"DECIMAL(10,2)"},
                      ParseCase{u"int (11)", u"INT", 11, 0, u"", u"", u"INT(11)"},
                      ParseCase{u"enum('a b','c)d') NOT NULL", u"ENUM", 0, 0, u"'a b','c)d'",
                                u"NOT NULL", u"ENUM('a b','c)d') NOT NULL"},
                      ParseCase{u"set('it\\'s', 'x')", u"SET", 0, 0, u"'it\\'s', 'x'", u"",
                                u"SET('it\\'s', 'x')"},
                      ParseCase{u"longtext", u"LONGTEXT", 0, 0, u"", u"", u"LONGTEXT"},
                      ParseCase{u"varchar(50)", u"VARCHAR", 50, 0, u"", u"", u"VARCHAR(50)"},
                      ParseCase{u"char", u"CHAR", 0, 0, u"", u"", u"CHAR(0)"},
                      ParseCase{u"integer", u"INT", 0, 0, u"", u"", u"INT"},
                      ParseCase{u"real unsigned", u"DOUBLE", 0, 0, u"", u"UNSIGNED",
                                u"DOUBLE UNSIGNED"},
                      ParseCase{u"text(100)", u"TEXT", 0, 0, u"", u"", u"TEXT"},
                      ParseCase{u"varchar(abc)", u"VARCHAR", 0, 0, u"", u"", u"VARCHAR(0)"},
                      ParseCase{u"decimal(,4)", u"DECIMAL", 0, 4, u"", u"", u"DECIMAL(0,4)"},
                      ParseCase{u"x", u"X", 0, 0, u"", u"", u"X"},
                      ParseCase{u"", u"", 0, 0, u"", u"", u""}),
    [](const ::testing::TestParamInfo<ParseCase>& info) {
      // GoogleTest demands unique names, so near twins such as decimal(10,2) and decimal(10, 2)
      // must yield different ones.
      return test::CaseName(info.param.text);
    });

TEST(TypeTraitsTest, TellsWhatEachWordTakes) {
  struct Case {
    const char16_t* word;
    DataTypes type;
    // The rows fill these by position, so two swapped flags still compile and merely test the
    // wrong trait.
    bool length, needs, scale, values, def;
  };
  const Case cases[] = {
      {u"bit", dtNumber, true, true, false, false, false},
      {u"TINYINT", dtNumber, true, false, false, false, true},
      {u"bigint", dtNumber, true, false, false, false, true},
      {u"BOOL", dtBoolean, true, false, false, false, true},
      {u"double", dtNumber, true, false, true, false, true},
      {u"YEAR", dtNumber, true, false, false, false, true},
      {u"varchar", dtString, true, true, false, false, true},
      {u"BINARY", dtString, true, true, false, false, true},
      {u"VARBINARY", dtBinary, true, true, false, false, true},
      {u"mediumtext", dtString, false, false, false, false, false},
      {u"LONGBLOB", dtBinary, false, false, false, false, false},
      {u"enum", dtString, false, false, false, true, true},
      {u"TIMESTAMP", dtDateTime, false, false, false, false, true},
      {u"GEOMETRY", dtString, false, false, false, false, true},
  };
  for (const auto& c : cases) {
    // The words come in mixed case, so the lookup has to ignore case.
    MySQLTypeTraits t = TraitsOfType(c.word);
    EXPECT_EQ(t.data_type, c.type) << ToUtf8(c.word);
    EXPECT_EQ(t.has_length, c.length) << ToUtf8(c.word);
    EXPECT_EQ(t.needs_length, c.needs) << ToUtf8(c.word);
    EXPECT_EQ(t.has_scale, c.scale) << ToUtf8(c.word);
    EXPECT_EQ(t.has_values, c.values) << ToUtf8(c.word);
    EXPECT_EQ(t.has_default, c.def) << ToUtf8(c.word);
  }
  // A synonym is found in any case and replaced by the upper-case word; a word without one comes
  // back untouched, even in its case.
  EXPECT_EQ(CorrectSQLSynonymous(u"Fixed"), u"DECIMAL");
  EXPECT_EQ(CorrectSQLSynonymous(u"text"), u"text");
}

TEST(CurrentTimestampTextTest, KnowsTheWordsForTheCurrentTime) {
  // A precision of 6 is accepted and 7 is not. NOW needs its brackets, while CURRENT_TIMESTAMP and
  // LOCALTIME stand without them. Blanks around the text and inside the brackets are ignored.
  const std::pair<const char16_t*, bool> cases[] = {
      {u"CURRENT_TIMESTAMP", true},
      {u"current_timestamp()", true},
      {u"CURRENT_TIMESTAMP(6)", true},
      {u" Now() ", true},
      {u"NOW( 3 )", true},
      {u"LOCALTIME", true},
      {u"localtimestamp()", true},
      {u"NOW", false},
      {u"CURRENT_TIMESTAMP(7)", false},
      {u"CURRENT_TIMESTAMP(", false},
      {u"CURRENT_DATE", false},
      {u"2012-03-04", false},
      {u"", false},
  };
  for (const auto& [text, expected] : cases) {
    EXPECT_EQ(IsCurrentTimestampText(text), expected) << ToUtf8(text);
  }
}

// A field info of another driver, with a default that may be missing altogether.
class OtherFieldInfo : public zel_test::TestFieldInfo {
 public:
  // The pointer stays owned by default_, so assigning a new default invalidates one fetched
  // earlier.
  CZelVariant* GetDefault() const override { return default_.get(); }
  std::unique_ptr<CZelVariant> default_;
};

TEST(CurrentTimeDefaultTest, ReadsTheFieldInfoOfAnyDriver) {
  OtherFieldInfo field;
  field.SetSQLType(u"timestamp");
  EXPECT_FALSE(HasCurrentTimeDefault(field));  // no default at all
  field.default_ = std::make_unique<CZelVariant>(u"now()", dtDateTime);
  EXPECT_TRUE(HasCurrentTimeDefault(field));
  // The default is still now(), but on a varchar that is ordinary text, so the type decides as
  // well.
  field.SetSQLType(u"varchar");
  EXPECT_FALSE(HasCurrentTimeDefault(field));
}

}  // namespace
}  // namespace zel
