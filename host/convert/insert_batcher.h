// Where a table's rows are cut into multi-row INSERTs, for every row writer and both output
// formats: a batch ends at the row limit, or before the row that would take its INSERT past the
// byte limit (or the server's packet limit, when that is the smaller one); and a row whose INSERT
// alone passes the packet limit cannot be written at all. Sizes are those of the INSERT as MySQL
// receives it: the command byte of its packet, then the statement's SQL text in UTF-8, which is
// the head (held here, so that what the writers write is what is measured), the rows with a
// comma between two, and the closing ";".
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

class CZelInsertBatcher {
 public:
  // What every INSERT ends with.
  static constexpr std::string_view kEnd = ";";
  // The command byte (COM_QUERY) that comes before the statement in MySQL's packet.
  static constexpr size_t kCommandBytes = 1;

  // `head` is the INSERT's beginning up to its first row, "INSERT INTO `t` (`a`,`b`) VALUES ",
  // as SQL text in UTF-8 (the one the library's recordset writes). A batch holds at most
  // `max_rows` rows, and, but for a batch of one row, at most min(`max_bytes`, `max_packet`)
  // bytes.
  CZelInsertBatcher(std::string head, int64_t max_rows, int64_t max_bytes, int64_t max_packet)
      : head_(std::move(head)),
        max_rows_(max_rows),
        max_packet_(static_cast<size_t>(max_packet)),
        limit_(static_cast<size_t>(std::min(max_bytes, max_packet))),
        bytes_(AloneBytes(0)) {}

  // The head as given, for writers that write it themselves.
  const std::string& Head() const { return head_; }

  // The bytes of the INSERT of a row of `row_bytes` alone (its SQL text, parentheses included).
  size_t AloneBytes(size_t row_bytes) const {
    return kCommandBytes + head_.size() + row_bytes + kEnd.size();
  }
  // Whether that INSERT fits the server's packet limit.
  bool FitsPacket(size_t row_bytes) const { return AloneBytes(row_bytes) <= max_packet_; }

  // The next row in reading order, of `row_bytes` as SQL text. REQUIRES FitsPacket(row_bytes).
  // Calls `write()` first when the row would take the batch past the byte limit, then
  // `append(bool after_another)` to add the row to the batch (after a "," when it is not the
  // batch's first), then `write()` when the batch holds the row limit. While `write` runs, Rows()
  // and Done() tell the batch being written; afterwards the batch is empty.
  template <typename Append, typename Write>
  void Take(size_t row_bytes, Append&& append, Write&& write) {
    if (rows_ != 0 && bytes_ + 1 + row_bytes > limit_) Flush(write);
    append(rows_ != 0);
    bytes_ += row_bytes + (rows_ != 0 ? 1 : 0);
    ++rows_;
    if (rows_ >= max_rows_) Flush(write);
  }
  // Calls `write()` for the rows left in the batch, if any.
  template <typename Write>
  void Finish(Write&& write) {
    if (rows_ != 0) Flush(write);
  }

  // The rows of the batch so far.
  int64_t Rows() const { return rows_; }
  // The rows of the earlier batches.
  int64_t Done() const { return done_; }

 private:
  template <typename Write>
  void Flush(Write& write) {
    write();
    done_ += rows_;
    rows_ = 0;
    bytes_ = AloneBytes(0);
  }

  std::string head_;
  int64_t max_rows_;
  size_t max_packet_;
  size_t limit_;  // of a batch's bytes
  size_t bytes_;  // of the INSERT of the batch so far
  int64_t rows_ = 0;
  int64_t done_ = 0;
};
