// A table's rows formatted by worker threads, each on a connection of its own to the same state
// of the source, in consecutive rowid ranges: the writer takes the rows back in order and cuts
// the batches itself, so that the output is the one a single thread writes. A range comes back
// in pieces of a bounded size, and the workers run ahead of the writer only so far: at most a
// window of ranges and a number of bytes are in flight, whatever the size of the rows.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "host/convert/row_format.h"
#include "host/runner/table_checksum.h"
#include "host/source/sqlite_source.h"

// Consecutive rows of one range, formatted.
struct ZelFormattedRows {
  std::string text;               // the rows' texts, one after another
  std::vector<size_t> ends;       // where each row's text ends in `text`
  std::vector<size_t> sql_bytes;  // each row's bytes as SQL, as CZelRowFormat counts them
  std::unique_ptr<CZelTableChecksum> checksum;  // of these rows alone, when the table has one
  // A value that cannot be carried, in the row after the last one of `ends`, or a failure of
  // reading; no row follows either.
  ZelRowProblem problem;
  std::exception_ptr error;
  bool last = false;  // the range's last piece
};

class CZelParallelRows {
 public:
  // The text of a piece after which a worker hands its rows over and goes on with the range.
  static constexpr size_t kPieceBytes = size_t{256} << 10;

  // Starts `connections.size()` workers, each reading from its own connection, over `ranges`.
  // `checksum` (may be null) gives the exact columns of the pieces' checksums.
  CZelParallelRows(std::vector<CZelSQLiteSource*> connections, const ZelSourceTable& table,
                   const CZelRowFormat& format, const CZelTableChecksum* checksum,
                   std::vector<ZelRowidRange> ranges, size_t bytes_in_flight);
  CZelParallelRows(const CZelParallelRows&) = delete;
  CZelParallelRows& operator=(const CZelParallelRows&) = delete;
  // Stops the workers (each at its next piece) and waits for them.
  ~CZelParallelRows();

  // The next piece of rows in reading order; null after the last.
  std::unique_ptr<ZelFormattedRows> Next();
  // Gives a piece that Next returned back, so that its memory serves a later one (the same
  // buffers go round instead of new ones from each thread's heap).
  void Recycle(std::unique_ptr<ZelFormattedRows> rows);

 private:
  using PieceKey = std::pair<size_t, size_t>;  // range, piece

  void Stop();
  void Work(CZelSQLiteSource* connection);
  // Formats range `index`, piece after piece; false when the workers are stopping.
  bool FormatRange(CZelSQLiteSource& connection, size_t index);
  // A spare piece, emptied, or a new one.
  std::unique_ptr<ZelFormattedRows> TakePiece();
  // Hands `piece` over; waits first while the writer is busy elsewhere and too many bytes are
  // in flight. False when the workers are stopping.
  bool Publish(size_t index, size_t number, std::unique_ptr<ZelFormattedRows> piece);

  const ZelSourceTable& table_;
  const CZelRowFormat& format_;
  const CZelTableChecksum* checksum_;
  std::vector<ZelRowidRange> ranges_;
  size_t bytes_limit_;
  size_t window_;

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_claim_ = 0;       // the next range a worker takes
  PieceKey next_return_{0, 0};  // the next piece Next returns
  size_t bytes_ = 0;            // bytes of the pieces done and not yet returned
  bool stopping_ = false;
  std::map<PieceKey, std::unique_ptr<ZelFormattedRows>> done_;
  std::vector<std::unique_ptr<ZelFormattedRows>> spare_;
  std::vector<std::thread> workers_;
};
