// The data of a streamed run as the connection writes it in plain SQL mode: every statement
// after its metadata line, the parts cut at statement boundaries once they hold the part size,
// and at the end the part files themselves (the exit line, the part's header line, the SQL
// text, compressed where it pays).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/runner/data_part_file.h"
#include "host/runner/step_line.h"
#include "platform/file.h"

class CZelDataPartWriter {
 public:
  // Parts go into `folder` (which exists), their headers name `conversion_id`; a part is cut
  // before the first statement that begins once it holds `part_bytes` of SQL text; `compress`
  // as WriteDataPartFile's; `line_feed` ends the lines written here (the connection's).
  CZelDataPartWriter(std::string folder, std::string conversion_id, int64_t part_bytes,
                     bool compress, std::string line_feed);

  // Where the SQL text of the first part is written: the connection is created on this path,
  // then handed over with Attach.
  std::string FirstTextPath() const;
  // The connection's file, on which the SQL text of the parts is written.
  void Attach(CZelFile* file) { file_ = file; }

  // What the next statement is; its metadata line says so.
  void Next(const ZelStepMeta& meta) { next_ = meta; }
  // The connection's hook before each statement: writes the metadata line of `Next` with the
  // next step number.
  void BeforeStatement();

  // Whether the current part holds the part size and a statement that is not a session one,
  // so that the next statement should begin a new part.
  bool PartFull();
  // Closes the current part's text and opens the next one's on the connection's file.
  void Cut();
  // Closes the last part's text and writes every part file, removing their texts; the
  // connection's file is not used afterwards. Returns the parts in order. Throws CZelHostError
  // naming the file.
  std::vector<ZelDataPart> Finish();

  int64_t Steps() const { return step_; }
  // Whether a statement of `kind` was written.
  bool Wrote(ZelStepKind kind) const { return wrote_[static_cast<size_t>(kind)]; }
  // Bytes of the largest statement with its framing, as MySQL receives it at most; complete
  // once Finish has run.
  int64_t LargestStatement() const { return largest_; }

 private:
  std::string TextPath(int64_t number) const;
  // The size of the current part's text so far (flushed first).
  int64_t TextBytes();
  // Counts the statement that ends where the text now ends.
  void MeasureLastStatement();

  std::string folder_;
  std::string conversion_id_;
  int64_t part_bytes_;
  bool compress_;
  std::string line_feed_;
  CZelFile* file_ = nullptr;
  ZelStepMeta next_;
  int64_t step_ = 0;
  int64_t largest_ = 0;
  int64_t statement_start_ = -1;  // where the current statement began; -1: none yet
  bool holds_statement_ = false;  // the current part holds a statement besides session ones
  // Per part so far: first and last step (0 while it has none).
  std::vector<ZelDataPart> parts_;
  bool wrote_[static_cast<size_t>(ZelStepKind::kSql) + 1] = {};
};
