#include "host/source/table_scans.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

namespace {

using ValueSets = std::vector<std::optional<CZelIntegerSet>>;

// One piece of work: a whole table, or one rowid range of it.
struct ScanTask {
  size_t request = 0;
  size_t part = 0;  // its place among the parts of its table
  std::optional<ZelRowidRange> range;
};

// The scan of the rows of one task.
struct PartScan {
  std::vector<ZelColumnScan> columns;
  std::exception_ptr error;
};

// Empty sets for the columns of `request` that gather their values, none for the others.
ValueSets EmptySets(const ZelScanRequest& request, CZelMemoryBudget& budget) {
  ValueSets sets(request.table->columns.size());
  for (int column : request.value_columns) {
    if (column >= 0 && static_cast<size_t>(column) < sets.size()) {
      sets[static_cast<size_t>(column)].emplace(&budget);
    }
  }
  return sets;
}

// Adds every row of `cursor` to `columns`, and each value of a gathering column to its set: a
// set that meets a value other than NULL or an integer, or that finds its budget spent, is
// given up.
void ScanRows(CZelSQLiteCursor& cursor, std::vector<ZelColumnScan>& columns, ValueSets& sets) {
  const int count = cursor.ColumnCount();
  while (cursor.Next()) {
    const int64_t row = cursor.RowNumber();
    for (int i = 0; i < count; ++i) {
      const auto c = static_cast<size_t>(i);
      const ZelSourceValue value = cursor.Value(i);
      AddToScan(columns[c], value, row);
      std::optional<CZelIntegerSet>& set = sets[c];
      if (!set || value.storage == ZelStorageClass::kNull) continue;
      if (value.storage != ZelStorageClass::kInteger || !set->Add(value.integer)) set.reset();
    }
  }
}

// The whole table on one connection, as ScanTable reads it.
ZelTableScanResult ScanWhole(CZelSQLiteSource& connection, const ZelScanRequest& request,
                             CZelMemoryBudget& budget) {
  ZelTableScanResult result;
  result.value_sets = EmptySets(request, budget);
  try {
    std::vector<ZelColumnScan> columns(request.table->columns.size());
    auto cursor = connection.OpenRows(*request.table);
    ScanRows(*cursor, columns, result.value_sets);
    result.columns = std::move(columns);
  } catch (...) {
    result.error = std::current_exception();
    for (auto& set : result.value_sets) set.reset();
  }
  return result;
}

// The rowid ranges that `table` is read in by several threads: none when it is read whole
// (it cannot be split, or spans few rowids). A failure here leaves the table to be read whole,
// where the same failure, if it comes again, is the table's own.
std::vector<ZelRowidRange> RangesOf(CZelSQLiteSource& source, const ZelSourceTable& table,
                                    int workers) {
  try {
    std::vector<ZelRowidRange> whole = source.SplitRowids(table, 1);
    if (whole.empty()) return {};
    const uint64_t span =
        static_cast<uint64_t>(whole[0].last) - static_cast<uint64_t>(whole[0].first);
    // Ranges of about kScanRangeRowids rowids, enough of them that the threads share the work
    // of a large table evenly, and not so many that each is only a few rows.
    const uint64_t wanted = span / static_cast<uint64_t>(kScanRangeRowids) + 1;
    const uint64_t parts = std::min<uint64_t>(wanted, static_cast<uint64_t>(4 * workers));
    if (parts < 2) return {};
    return source.SplitRowids(table, static_cast<int>(parts));
  } catch (...) {
    return {};
  }
}

}  // namespace

std::vector<ZelTableScanResult> ScanTables(CZelSQLiteSource& source,
                                           const std::vector<ZelScanRequest>& requests, int threads,
                                           CZelMemoryBudget& budget) {
  const int workers = std::clamp(threads, 1, 1 + source.ReaderCount());
  std::vector<ZelTableScanResult> results(requests.size());
  if (workers == 1) {
    for (size_t r = 0; r < requests.size(); ++r) {
      results[r] = ScanWhole(source, requests[r], budget);
    }
    return results;
  }

  // Whole tables first: one that cannot be split may be large, and its thread should start
  // early. Then the ranges of the split tables, in order.
  std::vector<ScanTask> tasks;
  std::vector<ScanTask> range_tasks;
  std::vector<std::vector<PartScan>> parts(requests.size());
  std::vector<ValueSets> sets(requests.size());
  for (size_t r = 0; r < requests.size(); ++r) {
    std::vector<ZelRowidRange> ranges = RangesOf(source, *requests[r].table, workers);
    sets[r] = EmptySets(requests[r], budget);
    if (ranges.empty()) {
      parts[r].resize(1);
      tasks.push_back({r, 0, std::nullopt});
      continue;
    }
    parts[r].resize(ranges.size());
    for (size_t k = 0; k < ranges.size(); ++k) range_tasks.push_back({r, k, ranges[k]});
  }
  tasks.insert(tasks.end(), range_tasks.begin(), range_tasks.end());

  std::atomic<size_t> next_task{0};
  std::mutex sets_mutex;  // guards `sets`
  auto work = [&](CZelSQLiteSource& connection) {
    for (;;) {
      const size_t t = next_task.fetch_add(1);
      if (t >= tasks.size()) return;
      const ScanTask& task = tasks[t];
      const ZelScanRequest& request = requests[task.request];
      PartScan& part = parts[task.request][task.part];
      try {
        ValueSets part_sets = EmptySets(request, budget);
        std::vector<ZelColumnScan> columns(request.table->columns.size());
        auto cursor = task.range ? connection.OpenRows(*request.table, *task.range)
                                 : connection.OpenRows(*request.table);
        ScanRows(*cursor, columns, part_sets);
        part.columns = std::move(columns);
        // A part's sets join the table's at once, so that the memory of the parts of one
        // column is not held many times over.
        std::lock_guard<std::mutex> lock(sets_mutex);
        ValueSets& table_sets = sets[task.request];
        for (size_t c = 0; c < table_sets.size(); ++c) {
          if (!table_sets[c]) continue;
          if (!part_sets[c]) {
            table_sets[c].reset();
          } else {
            table_sets[c]->Merge(std::move(*part_sets[c]));
          }
        }
      } catch (...) {
        part.error = std::current_exception();
      }
    }
  };
  {
    std::vector<std::jthread> pool;
    for (int w = 1; w < workers; ++w) {
      try {
        pool.emplace_back(work, std::ref(source.Reader(w - 1)));
      } catch (const std::system_error&) {
        break;  // no further thread: those running do the work
      }
    }
    work(source);
  }  // joins the threads

  for (size_t r = 0; r < requests.size(); ++r) {
    const bool failed = std::any_of(parts[r].begin(), parts[r].end(),
                                    [](const PartScan& part) { return part.error != nullptr; });
    if (failed) {
      sets[r].clear();
      results[r] = ScanWhole(source, requests[r], budget);
      continue;
    }
    ZelTableScanResult& result = results[r];
    result.columns = std::move(parts[r][0].columns);
    for (size_t k = 1; k < parts[r].size(); ++k) {
      for (size_t c = 0; c < result.columns.size(); ++c) {
        AppendScan(result.columns[c], parts[r][k].columns[c]);
      }
    }
    result.value_sets = std::move(sets[r]);
  }
  return results;
}
