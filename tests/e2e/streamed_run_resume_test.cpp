// Resume after any interruption: the web server process is killed (by the fault injection of the
// runner's test build, ZELMYSQLPHP_CRASH_AT on the server process) at crash points chosen from a
// seed that the test logs, inside row batches, between a structure statement and its record and
// during verification; after each kill the server is started again and the page reloaded (the
// form posted again). The run still ends "Complete" with every value equal to the source and no
// row twice. A request ends by its count of statements, so a seed gives the same kills on every
// machine.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "e2e/html_text.h"
#include "e2e/source_comparison.h"
#include "e2e/streamed_database.h"
#include "e2e/streamed_run_test.h"

namespace zel_e2e {
namespace {

class StreamedRunResume : public StreamedRunTest {};

// The seed of the crash points when ZEL_E2E_SEED does not name another.
constexpr uint64_t kDefaultSeed = 20270105;

// The seed of the crash points: ZEL_E2E_SEED when set (to try other kills, or to repeat the kills
// of a run with another seed), else kDefaultSeed.
uint64_t CrashSeed() {
  const char* given = std::getenv("ZEL_E2E_SEED");
  if (given != nullptr && *given != '\0') return std::strtoull(given, nullptr, 10);
  return kDefaultSeed;
}

// Where a kill left the run: RunPhase, with the load inside the bulk table's rows (its batches
// of many INSERTs) told apart.
std::string KillPlace(const std::string& phase, long long bulk_rows, long long bulk_total) {
  if (phase == "load" && bulk_rows > 0 && bulk_rows < bulk_total) return "rows of the bulk table";
  return phase;
}

TEST_F(StreamedRunResume, KilledAtSeededPointsEndsWithEveryValueOnce) {
  constexpr int kDrawnCrashes = 20;
  const std::vector<std::string> kPlaces = {"load", "structure step begun, not recorded",
                                            "rows of the bulk table", "verification"};
  ASSERT_NO_FATAL_FAILURE(Convert({}, Runner::kCrashPoints));
  const uint64_t seed = CrashSeed();
  RecordProperty("seed", std::to_string(seed));
  std::cout << "[ seed     ] crash points from seed " << seed << " (ZEL_E2E_SEED=N draws others)"
            << std::endl;
  SCOPED_TRACE("crash points from seed " + std::to_string(seed));
  std::mt19937_64 random(seed);

  // Every step left has a crash point and verification one per table: a request killed at
  // crash point (steps left + tables) or earlier never runs past all of them.
  const int steps = output_.manifest.value("steps", 0);
  const int tables = static_cast<int>(output_.manifest["tables"].size());
  // Kills at points drawn from 1..bound: kDrawnCrashes of them from the start, then one more
  // (from 1..8) once a request has ended (by its count of statements) inside the bulk table's
  // rows. A kill without progress doubles the bound (a batch of INSERTs has as many crash points
  // before its COMMIT), one with progress halves it. Otherwise the kill comes at the last of those
  // points only, so that the requests in between end by their count of statements and, near the
  // end, a kill falls past the load into verification.
  int bound = 8;
  std::map<std::string, int> kills;
  int crashes = 0;
  RunnerSession session = NewSession();
  bool reload = false;
  for (int request = 0; request < 600 && kills["verification"] == 0; ++request) {
    const long long bulk_rows = CountRows(kBulkTable);
    const bool in_bulk_rows = bulk_rows > 0 && bulk_rows < kBulkRows;
    const bool into_bulk_rows = in_bulk_rows && kills["rows of the bulk table"] == 0;
    const bool drawn = crashes < kDrawnCrashes || kills["load"] == 0 ||
                       kills["structure step begun, not recorded"] == 0 || into_bulk_rows;
    const std::string before = ProgressState();
    const int cap = std::max(1, steps - (before == "none" ? 0 : std::stoi(before)) + tables);
    // Inside the bulk table's rows, the first eight crash points of a request stay there.
    const int range = into_bulk_rows ? 8 : std::min(bound, cap);
    const int crash_at =
        drawn ? 1 + static_cast<int>(random() % static_cast<uint64_t>(range)) : cap;
    const bool crashed = RequestWithCrashAt(session, crash_at, reload);
    ASSERT_FALSE(HasFailure());
    if (!crashed) {
      const RunnerPage& page = session.last();
      ExpectPage(page, 200);
      ASSERT_FALSE(SaysComplete(page.response.body)) << "complete before a kill in verification";
      reload = false;
      continue;
    }
    ++crashes;
    const std::string place = KillPlace(RunPhase(), CountRows(kBulkTable), kBulkRows);
    ++kills[place];
    const bool progressed = ProgressState() != before;
    if (drawn) bound = progressed ? std::max(8, bound / 2) : std::min(bound * 2, 1 << 14);
    std::cout << "[ crash    ] " << crashes << ": at crash point " << crash_at
              << " of the request (" << (drawn ? "drawn" : "the last before the end") << "), "
              << (progressed ? "" : "no progress, ") << "left in " << place << std::endl;
    reload = true;
  }
  EXPECT_GE(crashes, kDrawnCrashes);
  for (const std::string& place : kPlaces) {
    EXPECT_GT(kills[place], 0) << "no kill left the run in " << place;
  }

  // The rest without kills, from a reload of the last request.
  if (!SaysComplete(session.last().response.body)) {
    ASSERT_FALSE(RequestWithCrashAt(session, 0, reload));
    const RunnerPage& last = session.RunToEnd();
    ASSERT_TRUE(SaysComplete(last.response.body))
        << last.request << ": " << last.response.Describe() << "\n"
        << VisibleText(last.response.body);
  }
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  EXPECT_EQ(ProgressRows(), output_.manifest.value("conversion", std::string()) + "\tcomplete\t" +
                                std::to_string(output_.manifest.value("steps", 0)) + "\n");
}

}  // namespace
}  // namespace zel_e2e
