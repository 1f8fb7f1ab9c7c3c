// A table's rows formatted by worker threads, each on a connection of its own to the same state
// of the source, in consecutive rowid ranges: the writer takes the ranges back in order and cuts
// the batches itself, so that the output is the one a single thread writes. Ranges run ahead of
// the writer only so far: at most a window of ranges and a number of bytes are in flight.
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
#include <vector>

#include "host/convert/row_format.h"
#include "host/runner/table_checksum.h"
#include "host/source/sqlite_source.h"

// The rows of one range, formatted.
struct ZelFormattedRows {
  std::string text;               // the rows' texts, one after another
  std::vector<size_t> ends;       // where each row's text ends in `text`
  std::vector<size_t> sql_bytes;  // each row's bytes as SQL, as CZelRowFormat counts them
  std::unique_ptr<CZelTableChecksum> checksum;  // of these rows alone, when the table has one
  // A value that cannot be carried, in the row after the last one of `ends` (1-based within the
  // range: ends.size() + 1), or a failure of reading, after which no row follows.
  ZelRowProblem problem;
  std::exception_ptr error;
};

class CZelParallelRows {
 public:
  // Starts `connections.size()` workers, each reading from its own connection, over `ranges`.
  // `checksum` (may be null) gives the exact columns of the ranges' checksums.
  CZelParallelRows(std::vector<CZelSQLiteSource*> connections, const ZelSourceTable& table,
                   const CZelRowFormat& format, const CZelTableChecksum* checksum,
                   std::vector<ZelRowidRange> ranges, size_t bytes_in_flight);
  CZelParallelRows(const CZelParallelRows&) = delete;
  CZelParallelRows& operator=(const CZelParallelRows&) = delete;
  // Stops the workers (those in a range finish it) and waits for them.
  ~CZelParallelRows();

  // The next range's rows, in order; null after the last.
  std::unique_ptr<ZelFormattedRows> Next();
  // Gives rows that Next returned back, so that their memory serves a later range (the same
  // buffers go round instead of new ones from each thread's heap).
  void Recycle(std::unique_ptr<ZelFormattedRows> rows);

 private:
  void Stop();
  void Work(CZelSQLiteSource* connection);
  // Formats range `index`.
  void Format(CZelSQLiteSource& connection, size_t index, ZelFormattedRows& rows) const;

  const ZelSourceTable& table_;
  const CZelRowFormat& format_;
  const CZelTableChecksum* checksum_;
  std::vector<ZelRowidRange> ranges_;
  size_t bytes_limit_;
  size_t window_;

  std::mutex mutex_;
  std::condition_variable changed_;
  size_t next_claim_ = 0;   // the next range a worker takes
  size_t next_return_ = 0;  // the next range Next returns
  size_t bytes_ = 0;        // bytes of the ranges done and not yet returned
  bool stopping_ = false;
  std::map<size_t, std::unique_ptr<ZelFormattedRows>> done_;
  std::vector<std::unique_ptr<ZelFormattedRows>> spare_;
  std::vector<std::thread> workers_;
};
