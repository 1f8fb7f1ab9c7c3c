/*
 * Turns the events of a conversion into text on one output stream, where at most one unfinished
 * line is open at a time. `line_drawn_` records that open line: Draw sets it, and ClearLine,
 * EndTable and Stop reset it, so finished text starts on a fresh line. BeginTable, Rows and
 * EndTable keep the current table's name, counts and start time, from which the static text
 * functions build each line. Rows outside a table are ignored, and Summary closes a table that is
 * still open.
 */
#include "host/cli/progress.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "host/base/visible_text.h"

namespace {

constexpr double kRedrawInterval = 0.1;  // seconds between two draws of a live line

// The first `columns` code points of UTF-8 `text` (one column each; good enough for a status
// line, which only must not wrap).
std::string CutToColumns(const std::string& text, int columns) {
  // Cuts happen only where a code point begins, so a sequence is never split: in "é" (C3 A9) the
  // byte A9 masks to 0x80 and is not counted.
  if (columns <= 0) return "";
  int seen = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    // A byte that does not continue a sequence begins a new code point.
    if ((static_cast<unsigned char>(text[i]) & 0xC0) != 0x80) {
      if (seen == columns) return text.substr(0, i);
      ++seen;
    }
  }
  return text;
}

std::string Fixed(double value, int decimals) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
  return buffer;
}

}  // namespace

CZelProgress::Clock CZelProgress::SteadyClock() {
  return [] {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
  };
}

// A width of 1 or less becomes 80, which leaves Draw at least one column after it subtracts one.
CZelProgress::CZelProgress(std::ostream& out, bool terminal, bool quiet, int width, Clock clock)
    : out_(out),
      live_(terminal && !quiet),
      summary_(!quiet),
      width_(width > 1 ? width : 80),
      clock_(std::move(clock)) {}

void CZelProgress::Warning(const std::string& sentence) {
  ++warnings_;
  // Erases the live line first, or the warning would be appended to it. Only a table's line is
  // drawn again afterwards; a Transient text is gone.
  ClearLine();
  out_ << "zelmysqlphp: warning: " << VisibleText(sentence) << "\n";
  if (in_table_ && live_) Draw(LiveLine(table_, done_, total_, clock_() - started_));
  out_.flush();
}

void CZelProgress::Transient(const std::string& text) {
  if (live_ && !in_table_) Draw(VisibleText(text));
}

void CZelProgress::BeginTable(const std::string& name, int64_t total) {
  // Must come before the assignments, because the final line of the previous table still needs its
  // name, count and start time.
  EndTable();
  in_table_ = true;
  table_ = name;
  total_ = total;
  done_ = 0;
  started_ = clock_();
  last_draw_ = started_;
  if (live_) Draw(LiveLine(table_, 0, total_, 0));
}

void CZelProgress::Rows(int64_t done) {
  if (!in_table_) return;
  // Stored before the early returns, so that the final line and a redraw after a warning show the
  // newest count even when this update is not drawn.
  done_ = done;
  if (!live_) return;
  double now = clock_();
  if (now - last_draw_ < kRedrawInterval) return;
  last_draw_ = now;
  Draw(LiveLine(table_, done_, total_, now - started_));
}

void CZelProgress::EndTable() {
  if (!in_table_) return;
  in_table_ = false;
  if (!live_) return;
  Draw(FinalLine(table_, done_, clock_() - started_));
  out_ << "\n";
  // The line feed has left this line standing, so a later ClearLine must not treat it as open.
  line_drawn_ = false;
  out_.flush();
}

void CZelProgress::Stop() {
  // Cleared without a final line, so an interrupted table is not reported as complete and a later
  // EndTable does nothing.
  in_table_ = false;
  if (line_drawn_) out_ << "\n";
  line_drawn_ = false;
  out_.flush();
}

void CZelProgress::Summary(const ZelConversionSummary& summary) {
  EndTable();
  if (!summary_) return;
  ClearLine();
  out_ << SummaryLine(summary) << "\n";
  out_.flush();
}

void CZelProgress::Draw(const std::string& line) {
  // Carriage return and "erase to the end of the line", then the new text.
  out_ << "\r\x1b[K" << CutToColumns(line, width_ - 1);
  line_drawn_ = true;
  out_.flush();
}

void CZelProgress::ClearLine() {
  if (!line_drawn_) return;
  out_ << "\r\x1b[K";
  line_drawn_ = false;
}

std::string CZelProgress::Count(int64_t value) {
  std::string digits = std::to_string(value < 0 ? -value : value);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    // A comma goes in where a multiple of three digits remains: in "12345" that is at i = 2,
    // giving "12,345".
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  return value < 0 ? "-" + out : out;
}

std::string CZelProgress::Size(int64_t bytes) {
  if (bytes < 1000) return std::to_string(bytes) + " B";
  static constexpr const char* kUnits[] = {"kB", "MB", "GB", "TB"};
  double value = static_cast<double>(bytes);
  int unit = -1;
  while (value >= 1000 && unit < 3) {
    value /= 1000;
    ++unit;
  }
  // Keeps about three significant digits: 14200 is divided once to 14.2 and becomes "14.2 kB",
  // while 3400000 becomes "3.40 MB".
  return Fixed(value, value < 10 ? 2 : value < 100 ? 1 : 0) + " " + kUnits[unit];
}

std::string CZelProgress::Duration(double seconds) {
  if (seconds < 0) seconds = 0;
  if (seconds < 10) return Fixed(seconds, 2) + " s";
  if (seconds < 60) return Fixed(seconds, 0) + " s";
  int64_t whole = static_cast<int64_t>(std::llround(seconds));
  char buffer[64];
  if (whole < 3600) {
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(whole / 60),
                  static_cast<long long>(whole % 60));
  } else {
    // For 3723 seconds this gives 1, 62 % 60 = 2 and 3, so "1:02:03".
    std::snprintf(buffer, sizeof buffer, "%lld:%02lld:%02lld", static_cast<long long>(whole / 3600),
                  static_cast<long long>(whole / 60 % 60), static_cast<long long>(whole % 60));
  }
  return buffer;
}

std::string CZelProgress::LiveLine(const std::string& name, int64_t done, int64_t total,
                                   double seconds) {
  std::string line = VisibleText(name) + ": " + Count(done) + " of " + Count(total) + " rows";
  // Without elapsed time or rows there is no rate, and the divisions here and below would be by
  // zero.
  if (seconds > 0 && done > 0) {
    double rate = static_cast<double>(done) / seconds;
    line += ", " + Count(static_cast<int64_t>(rate)) + " rows/s";
    if (total > done) {
      // Whole seconds left, rounded up: the line never promises less than it takes.
      double left = std::ceil(static_cast<double>(total - done) / rate);
      int64_t whole = static_cast<int64_t>(left);
      char buffer[64];
      std::snprintf(buffer, sizeof buffer, "%lld:%02lld", static_cast<long long>(whole / 60),
                    static_cast<long long>(whole % 60));
      line += std::string(", ") + buffer + " left";
    }
  }
  return line;
}

std::string CZelProgress::FinalLine(const std::string& name, int64_t rows, double seconds) {
  return VisibleText(name) + ": " + Count(rows) + (rows == 1 ? " row" : " rows") + " in " +
         Duration(seconds);
}

std::string CZelProgress::SummaryLine(const ZelConversionSummary& s) {
  auto plural = [](int64_t n, const char* one, const char* many) {
    return Count(n) + " " + (n == 1 ? one : many);
  };
  std::string wrote = "Wrote " + VisibleText(s.output);
  if (!s.data_folder.empty()) {
    wrote += " and " + VisibleText(s.data_folder) + " (" + plural(s.parts, "part", "parts") + ")";
  }
  // Constraints and triggers are named only when there are some; tables, rows, views and warnings
  // appear even at zero.
  return wrote + ": " + plural(s.tables, "table", "tables") + ", " + plural(s.rows, "row", "rows") +
         ", " + plural(s.views, "view", "views") + ", " +
         (s.checks ? plural(s.checks, "CHECK constraint", "CHECK constraints") + ", " : "") +
         (s.triggers ? plural(s.triggers, "trigger", "triggers") + ", " : "") + Size(s.bytes) +
         " in " + Duration(s.seconds) + ", " + plural(s.warnings, "warning", "warnings") + ".";
}
