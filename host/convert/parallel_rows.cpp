#include "host/convert/parallel_rows.h"

#include <utility>

CZelParallelRows::CZelParallelRows(std::vector<CZelSQLiteSource*> connections,
                                   const ZelSourceTable& table, const CZelRowFormat& format,
                                   const CZelTableChecksum* checksum,
                                   std::vector<ZelRowidRange> ranges, size_t bytes_in_flight)
    : table_(table),
      format_(format),
      checksum_(checksum),
      ranges_(std::move(ranges)),
      bytes_limit_(bytes_in_flight),
      window_(2 * connections.size()) {
  try {
    for (CZelSQLiteSource* connection : connections) {
      workers_.emplace_back([this, connection] { Work(connection); });
    }
  } catch (...) {
    Stop();
    throw;
  }
}

CZelParallelRows::~CZelParallelRows() { Stop(); }

void CZelParallelRows::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  changed_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void CZelParallelRows::Work(CZelSQLiteSource* connection) {
  for (;;) {
    size_t index = 0;
    std::unique_ptr<ZelFormattedRows> rows;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A range is taken while few enough are ahead of the writer, in count and in bytes.
      changed_.wait(lock, [this] {
        return stopping_ || next_claim_ >= ranges_.size() ||
               (next_claim_ < next_return_ + window_ && bytes_ < bytes_limit_);
      });
      if (stopping_ || next_claim_ >= ranges_.size()) return;
      index = next_claim_++;
      if (!spare_.empty()) {
        rows = std::move(spare_.back());
        spare_.pop_back();
      }
    }
    if (!rows) rows = std::make_unique<ZelFormattedRows>();
    Format(*connection, index, *rows);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      bytes_ += rows->text.capacity();
      done_[index] = std::move(rows);
    }
    changed_.notify_all();
  }
}

void CZelParallelRows::Format(CZelSQLiteSource& connection, size_t index,
                              ZelFormattedRows& rows) const {
  rows.text.clear();
  rows.ends.clear();
  rows.sql_bytes.clear();
  rows.problem = ZelRowProblem{};
  rows.error = nullptr;
  if (checksum_) rows.checksum = std::make_unique<CZelTableChecksum>(checksum_->Empty());
  try {
    std::unique_ptr<CZelSQLiteCursor> cursor = connection.OpenRows(table_, ranges_[index]);
    while (cursor->Next()) {
      const size_t start = rows.text.size();
      const size_t bytes =
          format_.AppendRow(rows.text, *cursor, rows.checksum.get(), &rows.problem);
      if (rows.problem.problem != ZelValueProblem::kNone) {
        rows.text.resize(start);
        break;
      }
      rows.ends.push_back(rows.text.size());
      rows.sql_bytes.push_back(bytes);
    }
  } catch (...) {
    rows.error = std::current_exception();
  }
}

std::unique_ptr<ZelFormattedRows> CZelParallelRows::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (next_return_ >= ranges_.size()) return nullptr;
  changed_.wait(lock, [this] { return done_.count(next_return_) != 0; });
  auto found = done_.find(next_return_);
  std::unique_ptr<ZelFormattedRows> rows = std::move(found->second);
  done_.erase(found);
  ++next_return_;
  bytes_ -= rows->text.capacity();
  lock.unlock();
  changed_.notify_all();
  return rows;
}

void CZelParallelRows::Recycle(std::unique_ptr<ZelFormattedRows> rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < window_) spare_.push_back(std::move(rows));
}
