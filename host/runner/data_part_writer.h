// The data of a streamed run as the connection writes it in plain SQL mode: every statement
// after its metadata line, the parts cut at statement boundaries once they hold the part size,
// each part's text deflated by background threads as soon as it is cut, and at the end the
// part files themselves (the exit line, the part's header line, the SQL text, compressed where
// it pays).
//
// On disk, beside the parts: the text of each part ("part-0001.sql") until its compressed form
// ("part-0001.z") is known to pay, whatever the part count in its head line, or else until its
// part file is written; the compressed form until its part file is written, or until it is
// known not to pay.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/runner/data_part_file.h"
#include "host/runner/step_line.h"
#include "host/runner/work_pool.h"
#include "platform/file.h"

class CZelDataPartWriter {
 public:
  // Parts go into `folder` (which exists), their headers name `conversion_id`; a part is cut
  // before the first statement that begins once it holds `part_bytes` of SQL text; with
  // `compress` the parts are gzip-compressed where it pays; `line_feed` ends the lines written
  // here (the connection's). `threads` background threads (at least 1) compress the parts and write
  // the part files; they end with the writer, also when an exception unwinds. Throws
  // CZelHostError when the threads cannot start.
  CZelDataPartWriter(std::string folder, std::string conversion_id, int64_t part_bytes,
                     bool compress, std::string line_feed, int threads = 1);
  CZelDataPartWriter(const CZelDataPartWriter&) = delete;
  CZelDataPartWriter& operator=(const CZelDataPartWriter&) = delete;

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
  bool PartFull() const;
  // Closes the current part's text, hands it to the background compression, and opens the next
  // one's on the connection's file.
  void Cut();
  // Closes the last part's text, waits for the compression of every part and writes every part
  // file, removing their texts and compressed forms; the connection's file is not used
  // afterwards. Returns the parts in order. Throws CZelHostError naming the file, also for a
  // failure of the background compression (the first part's that failed).
  std::vector<ZelDataPart> Finish();

  int64_t Steps() const { return step_; }
  // Whether a statement of `kind` was written.
  bool Wrote(ZelStepKind kind) const { return wrote_[static_cast<size_t>(kind)]; }
  // Bytes of the largest statement with its framing, as MySQL receives it at most, and what
  // its metadata line said of it (the first one of that size); complete once Finish has run.
  int64_t LargestStatement() const { return largest_; }
  const ZelStepMeta& LargestStatementMeta() const { return largest_meta_; }

 private:
  // A part whose text is complete, as its background tasks leave it.
  struct ZelPartText {
    std::string path;
    bool kept = true;                           // the text file is still there
    std::unique_ptr<ZelDeflatedText> deflated;  // its compressed form, while it may pay
    ZelDataPart part;                           // the part file, once written
  };

  std::string TextPath(int64_t number) const;
  std::string HeadLine(int64_t number, int64_t count) const;
  // The size of the current part's text so far, what is still in the file's buffer included.
  int64_t TextBytes() const;
  // The current part's text is complete: its compression is queued.
  void Compress();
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
  ZelStepMeta largest_meta_;
  ZelStepMeta current_;           // what the current statement is, from its BeforeStatement on
  int64_t statement_start_ = -1;  // where the current statement began; -1: none yet
  bool holds_statement_ = false;  // the current part holds a statement besides session ones
  // Per part so far: first and last step (0 while it has none).
  std::vector<ZelDataPart> parts_;
  bool wrote_[static_cast<size_t>(ZelStepKind::kSql) + 1] = {};
  // Per part whose text is complete; each written by its background task until Finish has
  // waited for it.
  std::vector<std::unique_ptr<ZelPartText>> texts_;
  // Last: its threads, which use the members above, end first.
  CZelWorkPool pool_;
};
