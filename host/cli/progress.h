// What the user sees of a running conversion on standard error: warnings, one live line per
// table on a terminal (rows done of total, rate, time left) and a summary at the end. Names
// and paths in every line appear with their control characters escaped (VisibleText), so
// that none acts on the terminal or breaks the line.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <string>

#include "host/convert/conversion_observer.h"
#include "host/convert/conversion_summary.h"

class CZelProgress : public CZelConversionObserver {
 public:
  // Seconds since some fixed start; injected so that tests see fixed times.
  using Clock = std::function<double()>;
  // A steady clock.
  static Clock SteadyClock();

  // `terminal`: `out` is a terminal, so live lines are drawn (each redrawn in place, cut to
  // `width` columns). Without a terminal only warnings and the summary are written; `quiet`
  // drops the live lines and the summary, warnings stay. `out` must outlive the object.
  CZelProgress(std::ostream& out, bool terminal, bool quiet, int width = 80,
               Clock clock = SteadyClock());
  CZelProgress(const CZelProgress&) = delete;
  CZelProgress& operator=(const CZelProgress&) = delete;

  // "zelmysqlphp: warning: " and the sentence on a line of its own, also between the updates
  // of a live line, which is then drawn again below it. Counted for the summary.
  void Warning(const std::string& sentence) override;
  int64_t Warnings() const override { return warnings_; }

  // On a terminal, a live line that the next line replaces ("Reading shop.db ...").
  void Transient(const std::string& text) override;
  // A table's rows begin: its live line shows `done` of `total` rows. Ends an open line.
  void BeginTable(const std::string& name, int64_t total) override;
  // `done` rows of the current table are written. Redraws the line at most ten times a second.
  void Rows(int64_t done) override;
  // The current table is complete: its line is drawn a last time ("name: N rows in T s") and
  // left standing. Nothing happens without a current table.
  void EndTable() override;
  // The conversion stopped: a live line is left as it stands and ended, so that an error can
  // follow on a line of its own.
  void Stop() override;

  // The summary line (not with `quiet`). Ends an open line first.
  void Summary(const ZelConversionSummary& summary);

  // The texts, for tests and for the summary: a count with thousands separators ("12,345"),
  // a size ("512 B", "14.2 kB", "3.4 MB", "1.2 GB") and a duration ("0.04 s", "12 s",
  // "3:05", "1:02:03").
  static std::string Count(int64_t value);
  static std::string Size(int64_t bytes);
  static std::string Duration(double seconds);
  // The live line of a table: "customer: 1,500 of 6,000 rows, 12,000 rows/s, 0:01 left";
  // the final one: "customer: 6,000 rows in 0.50 s".
  static std::string LiveLine(const std::string& name, int64_t done, int64_t total, double seconds);
  static std::string FinalLine(const std::string& name, int64_t rows, double seconds);
  static std::string SummaryLine(const ZelConversionSummary& summary);

 private:
  // Draws `line` in place of the live line, cut to the width.
  void Draw(const std::string& line);
  // Clears the live line so that other text can follow on a fresh line.
  void ClearLine();

  std::ostream& out_;
  bool live_;
  bool summary_;
  int width_;
  Clock clock_;
  int64_t warnings_ = 0;

  bool in_table_ = false;
  bool line_drawn_ = false;
  std::string table_;
  int64_t total_ = 0;
  int64_t done_ = 0;
  double started_ = 0;
  double last_draw_ = 0;
};
