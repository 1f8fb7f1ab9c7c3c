/*
 * Fixes the exact text, down to the terminal control bytes, that CZelProgress writes during a
 * conversion. The static formatting functions are checked first with plain numbers. Whole runs
 * then write into a string stream, in the order BeginTable, Rows, EndTable and Summary, with a
 * clock that moves only when the test says so, which makes rates and durations exact. Rows takes
 * the running total of the table, not the number added since the last call.
 */
#include "host/cli/progress.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// A clock that the test moves by hand.
struct FakeClock {
  // In seconds. Only differences between two readings show in the output, so the starting value
  // has no effect on it.
  double now = 100;
  // The returned function keeps a pointer to this object, so the clock must outlive the progress
  // object that uses it. The tests declare it first for that reason.
  CZelProgress::Clock Get() {
    return [this] { return now; };
  }
};

ZelConversionSummary Figures() {
  ZelConversionSummary s;
  s.output = "out/shop.php";
  s.tables = 3;
  s.rows = 12345;
  s.views = 1;
  s.bytes = 14200;
  s.seconds = 0.5;
  s.warnings = 2;
  return s;
}

TEST(ProgressTest, WritesNumbersSizesAndDurations) {
  // The minus sign is not counted as a digit when the commas are placed.
  const std::pair<int64_t, const char*> counts[] = {
      {0, "0"}, {999, "999"}, {1000, "1,000"}, {1234567, "1,234,567"}, {-4200, "-4,200"}};
  for (const auto& [value, text] : counts) EXPECT_EQ(CZelProgress::Count(value), text);
  // Units step by 1000, not 1024, and from 1 kB on three digits are shown: 1.00, 14.2, 123.
  const std::pair<int64_t, const char*> sizes[] = {
      {0, "0 B"},         {999, "999 B"},       {1000, "1.00 kB"},      {14200, "14.2 kB"},
      {123456, "123 kB"}, {3400000, "3.40 MB"}, {1200000000, "1.20 GB"}};
  for (const auto& [value, text] : sizes) EXPECT_EQ(CZelProgress::Size(value), text);
  // Below ten seconds there are two decimals, then whole seconds, then minutes or hours: 3723 is
  // 3600 + 2 * 60 + 3, so 1:02:03.
  const std::pair<double, const char*> durations[] = {
      {0.041, "0.04 s"}, {9.994, "9.99 s"}, {12.4, "12 s"}, {185, "3:05"}, {3723, "1:02:03"}};
  for (const auto& [value, text] : durations) EXPECT_EQ(CZelProgress::Duration(value), text);
}

TEST(ProgressTest, LiveLineShowsRowsRateAndTimeLeft) {
  // No time has passed, so there is no rate to divide by, and both the rate and the time left are
  // omitted.
  EXPECT_EQ(CZelProgress::LiveLine("customer", 0, 6000, 0), "customer: 0 of 6,000 rows");
  // 1,500 rows in 0.125 s are 12,000 a second. The other 4,500 need 0.375 s, which shows as 0:01
  // and not as 0:00.
  EXPECT_EQ(CZelProgress::LiveLine("customer", 1500, 6000, 0.125),
            "customer: 1,500 of 6,000 rows, 12,000 rows/s, 0:01 left");
  EXPECT_EQ(CZelProgress::LiveLine("t", 100, 100000, 1),
            "t: 100 of 100,000 rows, 100 rows/s, 16:39 left");
  // With every row done, the time left is dropped.
  EXPECT_EQ(CZelProgress::LiveLine("t", 5, 5, 1), "t: 5 of 5 rows, 5 rows/s");
  EXPECT_EQ(CZelProgress::FinalLine("customer", 6000, 0.5), "customer: 6,000 rows in 0.50 s");
  EXPECT_EQ(CZelProgress::FinalLine("one", 1, 0.004), "one: 1 row in 0.00 s");
  EXPECT_EQ(CZelProgress::SummaryLine(Figures()),
            "Wrote out/shop.php: 3 tables, 12,345 rows, 1 view, 14.2 kB in 0.50 s, 2 warnings.");
  // Checks and triggers appear only when there are some, between the views and the size.
  ZelConversionSummary rules = Figures();
  rules.checks = 2;
  rules.triggers = 1;
  EXPECT_EQ(CZelProgress::SummaryLine(rules),
            "Wrote out/shop.php: 3 tables, 12,345 rows, 1 view, 2 CHECK constraints, 1 trigger, "
            "14.2 kB in 0.50 s, 2 warnings.");
}

TEST(ProgressTest, WithoutTerminalOnlyWarningsAndTheSummary) {
  std::ostringstream out;
  FakeClock clock;
  CZelProgress progress(out, false, false, 80, clock.Get());
  progress.BeginTable("customer", 10);
  // A full second would be enough for a redraw on a terminal, so the missing live line is due to
  // the terminal flag.
  clock.now += 1;
  progress.Rows(5);
  progress.Warning("The column \"a\" is wide.");
  clock.now += 1;
  progress.Rows(10);
  progress.EndTable();
  progress.Summary(Figures());
  EXPECT_EQ(out.str(),
            "zelmysqlphp: warning: The column \"a\" is wide.\n"
            "Wrote out/shop.php: 3 tables, 12,345 rows, 1 view, 14.2 kB in 0.50 s, 2 warnings.\n");
  // The object counts the warnings it wrote itself. The summary line prints the 2 from Figures,
  // not this count.
  EXPECT_EQ(progress.Warnings(), 1);
}

TEST(ProgressTest, QuietKeepsOnlyWarnings) {
  // Quiet must win on a terminal too, where a live line would otherwise be drawn.
  for (bool terminal : {false, true}) {
    std::ostringstream out;
    FakeClock clock;
    CZelProgress progress(out, terminal, true, 80, clock.Get());
    progress.Transient("Reading shop.db ...");
    progress.BeginTable("customer", 10);
    clock.now += 1;
    progress.Rows(10);
    progress.Warning("Something.");
    progress.EndTable();
    progress.Summary(Figures());
    EXPECT_EQ(out.str(), "zelmysqlphp: warning: Something.\n") << terminal;
  }
}

TEST(ProgressTest, OnATerminalOneLiveLinePerTable) {
  std::ostringstream out;
  FakeClock clock;
  CZelProgress progress(out, true, false, 40, clock.Get());
  // The carriage return goes back to the first column, and the escape sequence erases from there
  // to the end of the line.
  const std::string redraw = "\r\x1b[K";
  progress.Transient("Reading shop.db ...");
  progress.BeginTable("customer", 6000);
  clock.now += 0.05;
  progress.Rows(100);  // too soon after the last draw: not drawn
  // 0.125 s have now passed since the table began, which is enough for a redraw and gives 1,500 /
  // 0.125 = 12,000 rows/s.
  clock.now += 0.075;
  progress.Rows(1500);
  progress.Warning("Late.");  // the line makes room and comes back
  clock.now += 0.375;
  progress.Rows(6000);
  progress.EndTable();
  // The name has 36 characters, so ": 0" fills the 39 columns and the rest is cut, in the final
  // line as well. The summary is not cut.
  progress.BeginTable("a_table_with_a_very_long_name_indeed", 0);
  progress.EndTable();
  progress.Summary(Figures());
  EXPECT_EQ(
      out.str(),
      redraw + "Reading shop.db ..." + redraw + "customer: 0 of 6,000 rows" + redraw +
          "customer: 1,500 of 6,000 rows, 12,000 r" +  // cut to 39 columns
          redraw + "zelmysqlphp: warning: Late.\n" + redraw +
          "customer: 1,500 of 6,000 rows, 12,000 r" + redraw +
          "customer: 6,000 of 6,000 rows, 12,000 r" + redraw + "customer: 6,000 rows in 0.50 s\n" +
          redraw + "a_table_with_a_very_long_name_indeed: 0" + redraw +
          "a_table_with_a_very_long_name_indeed: 0\n" +
          "Wrote out/shop.php: 3 tables, 12,345 rows, 1 view, 14.2 kB in 0.50 s, 2 warnings.\n");
}

TEST(ProgressTest, StopLeavesTheLineForAnError) {
  std::ostringstream out;
  FakeClock clock;
  CZelProgress progress(out, true, false, 80, clock.Get());
  progress.BeginTable("t", 10);
  // Ends the live line with a line break, so that an error printed next starts on a line of its
  // own.
  progress.Stop();
  progress.EndTable();  // nothing more
  EXPECT_EQ(out.str(), "\r\x1b[Kt: 0 of 10 rows\n");
}

// Names and paths from outside in any line: their control characters show escaped, so that
// none acts on the terminal or ends the line early.
TEST(ProgressTest, EveryLineShowsControlCharactersEscaped) {
  std::ostringstream out;
  FakeClock clock;
  CZelProgress progress(out, true, false, 80, clock.Get());
  const std::string redraw = "\r\x1b[K";
  // The escape sequence in this name would set the window title of many terminals.
  progress.Transient("Reading s\x1b]0;x\x07.db ...");
  progress.BeginTable("a\nb", 1);
  // E2 80 AE is U+202E, which reverses the direction of the text after it. It is escaped by its
  // code point, not byte by byte.
  progress.Warning("The table a\nb is \xe2\x80\xaewide.");
  clock.now += 0.5;
  progress.Rows(1);
  progress.EndTable();
  ZelConversionSummary summary = Figures();
  summary.output = "out/\x1b[2J.php";
  progress.Summary(summary);
  // The doubled backslashes stand for single ones in the output. In "a\\x0ab" the escape is \x0a,
  // and the b after it is the rest of the name.
  EXPECT_EQ(out.str(), redraw + "Reading s\\x1b]0;x\\x07.db ..." + redraw + "a\\x0ab: 0 of 1 rows" +
                           redraw + "zelmysqlphp: warning: The table a\\x0ab is \\u{202E}wide.\n" +
                           redraw + "a\\x0ab: 0 of 1 rows" + redraw +
                           "a\\x0ab: 1 of 1 rows, 2 rows/s" + redraw +
                           "a\\x0ab: 1 row in 0.50 s\n" +
                           "Wrote out/\\x1b[2J.php: 3 tables, 12,345 rows, 1 view, 14.2 kB in "
                           "0.50 s, 2 warnings.\n");
}

}  // namespace
