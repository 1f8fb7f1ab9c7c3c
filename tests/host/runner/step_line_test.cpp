/*
 * Checks the SQL comment line that announces a step: its number and kind, then the keys of that
 * kind, then the line ending the caller passes. Names go through RawUrlEncode, which keeps them
 * free of blanks and line breaks.
 */
#include "host/runner/step_line.h"

#include <gtest/gtest.h>

namespace {

// Works byte by byte with upper-case hex: "é" is the two bytes C3 A9 and gives "%C3%A9". A blank
// becomes "%20", not "+".
TEST(StepLineTest, RawUrlEncodeKeepsOnlyTheUnreservedCharacters) {
  const struct {
    std::string in, out;
  } cases[] = {
      {"customers", "customers"},           {"A-Z_a.z~09", "A-Z_a.z~09"},
      {"order items", "order%20items"},     {"a=b c", "a%3Db%20c"},
      {"line\nbreak\r", "line%0Abreak%0D"}, {"caf\xc3\xa9", "caf%C3%A9"},
      {"\xf0\x9f\x98\x80", "%F0%9F%98%80"}, {"50%+`;'\"", "50%25%2B%60%3B%27%22"},
      {std::string("a\0b", 3), "a%00b"},    {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(RawUrlEncode(c.in), c.out) << c.in;
}

TEST(StepLineTest, WritesTheKeysOfEachKindInOrder) {
  EXPECT_EQ(StepLine(1, {ZelStepKind::kSession}, "\n"), "-- zel step=1 kind=session\n");
  EXPECT_EQ(StepLine(12, {ZelStepKind::kTable, 0, "customers"}, "\n"),
            "-- zel step=12 kind=table table=0 name=customers\n");
  EXPECT_EQ(StepLine(13, {ZelStepKind::kRows, 0, "", 1000, 0}, "\r\n"),
            "-- zel step=13 kind=rows table=0 rows=1000 done=0\r\n");
  EXPECT_EQ(StepLine(14, {ZelStepKind::kIndex, 3, "by name", -1, -1}, "\n"),
            "-- zel step=14 kind=index table=3 name=by%20name\n");
  // Unencoded, this name would start a second line that reads like the mark of step 1.
  EXPECT_EQ(StepLine(15, {ZelStepKind::kView, -1, "v\n-- zel step=1"}, "\n"),
            "-- zel step=15 kind=view name=v%0A--%20zel%20step%3D1\n");
  const struct {
    ZelStepKind kind;
    const char* word;
  } words[] = {{ZelStepKind::kKey, "key"},
               {ZelStepKind::kTrigger, "trigger"},
               {ZelStepKind::kCheck, "check"},
               {ZelStepKind::kCounter, "counter"},
               {ZelStepKind::kSql, "sql"}};
  for (const auto& w : words) EXPECT_EQ(StepKindWord(w.kind), w.word);
}

}  // namespace
