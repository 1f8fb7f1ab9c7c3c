/*
 * Splits a table's rowid ranges among worker threads and hands the formatted rows back to one
 * caller in range order. Each worker claims the next range, formats its rows into pieces and files
 * them in done_ under (range, piece), while Next waits for exactly the key that is due. One mutex
 * guards the shared counters, map and spare list; one condition variable wakes the waiting side
 * when a piece is filed or returned, or on a stop.
 */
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
    // A throw from the constructor skips the destructor, and destroying a thread that is still
    // joinable ends the process, so the workers already started are joined first.
    Stop();
    throw;
  }
}

CZelParallelRows::~CZelParallelRows() { Stop(); }

void CZelParallelRows::Stop() {
  {
    // Set under the mutex: a worker that has just found its condition false could otherwise miss
    // the notification and sleep on while join waits for it.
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
    {
      std::unique_lock<std::mutex> lock(mutex_);
      // A range is taken while few enough are ahead of the writer, in count and in bytes.
      changed_.wait(lock, [this] {
        // With 4 connections window_ is 8: while range 0 is due, ranges 0 to 7 may be claimed.
        // Claims go in order, so while the due range is unclaimed no piece is in flight and bytes_
        // is 0.
        return stopping_ || next_claim_ >= ranges_.size() ||
               (next_claim_ < next_return_.first + window_ && bytes_ < bytes_limit_);
      });
      if (stopping_ || next_claim_ >= ranges_.size()) return;
      index = next_claim_++;
    }
    if (!FormatRange(*connection, index)) return;
  }
}

std::unique_ptr<ZelFormattedRows> CZelParallelRows::TakePiece() {
  std::unique_ptr<ZelFormattedRows> piece;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!spare_.empty()) {
      piece = std::move(spare_.back());
      spare_.pop_back();
    }
  }
  if (!piece) piece = std::make_unique<ZelFormattedRows>();
  // Room for a piece and a row beyond it at once: grown by doubling, a piece would hold twice
  // the memory it needs.
  piece->text.reserve(kPieceBytes + kPieceBytes / 4);
  piece->text.clear();
  piece->ends.clear();
  piece->sql_bytes.clear();
  piece->problem = ZelRowProblem{};
  piece->error = nullptr;
  piece->last = false;
  if (checksum_) piece->checksum = std::make_unique<CZelTableChecksum>(checksum_->Empty());
  return piece;
}

bool CZelParallelRows::FormatRange(CZelSQLiteSource& connection, size_t index) {
  std::unique_ptr<ZelFormattedRows> piece = TakePiece();
  size_t number = 0;
  try {
    std::unique_ptr<CZelSQLiteCursor> cursor = connection.OpenRows(table_, ranges_[index]);
    while (cursor->Next()) {
      const size_t start = piece->text.size();
      const size_t bytes =
          format_.AppendRow(piece->text, *cursor, piece->checksum.get(), &piece->problem);
      if (piece->problem.problem != ZelValueProblem::kNone) {
        // Cuts off the partial row, so that the text ends where the last entry of ends says.
        piece->text.resize(start);
        break;
      }
      piece->ends.push_back(piece->text.size());
      piece->sql_bytes.push_back(bytes);
      if (piece->text.size() >= kPieceBytes) {
        if (!Publish(index, number++, std::move(piece))) return false;
        piece = TakePiece();
      }
    }
  } catch (...) {
    piece->error = std::current_exception();
  }
  // Reached after an error or a bad value too, and even when the piece holds no rows: without a
  // last piece Next would never move on to the following range.
  piece->last = true;
  return Publish(index, number, std::move(piece));
}

bool CZelParallelRows::Publish(size_t index, size_t number,
                               std::unique_ptr<ZelFormattedRows> piece) {
  {
    std::unique_lock<std::mutex> lock(mutex_);
    // The range the writer reads now always goes on, so that the writer never waits for a
    // worker that waits for the writer.
    changed_.wait(
        lock, [&] { return stopping_ || next_return_.first == index || bytes_ < bytes_limit_; });
    if (stopping_) return false;
    // Capacity is the memory really held, and Next subtracts the same figure, as a filed piece's
    // text does not change. The limit is tested before this addition, so bytes_ can pass it.
    bytes_ += piece->text.capacity();
    done_[{index, number}] = std::move(piece);
  }
  changed_.notify_all();
  return true;
}

std::unique_ptr<ZelFormattedRows> CZelParallelRows::Next() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (next_return_.first >= ranges_.size()) return nullptr;
  changed_.wait(lock, [this] { return done_.count(next_return_) != 0; });
  auto found = done_.find(next_return_);
  std::unique_ptr<ZelFormattedRows> piece = std::move(found->second);
  done_.erase(found);
  // After piece {3,1} comes {3,2}, or {4,0} when it was the last of range 3.
  next_return_ = piece->last ? PieceKey{next_return_.first + 1, 0}
                             : PieceKey{next_return_.first, next_return_.second + 1};
  bytes_ -= piece->text.capacity();
  lock.unlock();
  changed_.notify_all();
  return piece;
}

void CZelParallelRows::Recycle(std::unique_ptr<ZelFormattedRows> rows) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (spare_.size() < workers_.size()) spare_.push_back(std::move(rows));
}
