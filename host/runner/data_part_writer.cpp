#include "host/runner/data_part_writer.h"

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <limits>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

// The reason of a failed write of the SQL text, as the script's writer words a full disk.
std::string FileReason(const CZelFileError& error) {
  if (error.cause == kFileDiskFull) return "the disk is full";
  return ErrnoReason(error.os_error);
}

// The path of part `number`'s text or other scratch file: the part's name with `extension`.
std::string ScratchPath(const std::string& folder, int64_t number, const char* extension) {
  std::string name = DataPartName(number);
  name.replace(name.size() - 4, 4, extension);
  return (std::filesystem::path(folder) / name).string();
}

}  // namespace

CZelDataPartWriter::CZelDataPartWriter(std::string folder, std::string conversion_id,
                                       int64_t part_bytes, bool compress, std::string line_feed,
                                       int threads)
    : folder_(std::move(folder)),
      conversion_id_(std::move(conversion_id)),
      part_bytes_(part_bytes),
      compress_(compress),
      line_feed_(std::move(line_feed)),
      pool_(threads) {
  parts_.emplace_back();
}

std::string CZelDataPartWriter::TextPath(int64_t number) const {
  return ScratchPath(folder_, number, ".sql");
}

std::string CZelDataPartWriter::HeadLine(int64_t number, int64_t count) const {
  return DataPartHeadLine(conversion_id_, number, count) + line_feed_;
}

std::string CZelDataPartWriter::FirstTextPath() const { return TextPath(1); }

int64_t CZelDataPartWriter::TextBytes() const { return static_cast<int64_t>(file_->GetLength()); }

void CZelDataPartWriter::MeasureLastStatement() {
  if (statement_start_ < 0) return;
  const int64_t bytes = TextBytes() - statement_start_;
  if (bytes > largest_) {
    largest_ = bytes;
    largest_meta_ = current_;
  }
  statement_start_ = -1;
}

void CZelDataPartWriter::BeforeStatement() {
  MeasureLastStatement();
  ++step_;
  ZelDataPart& part = parts_.back();
  if (part.first_step == 0) part.first_step = step_;
  part.last_step = step_;
  if (next_.kind != ZelStepKind::kSession) holds_statement_ = true;
  current_ = next_;
  wrote_[static_cast<size_t>(next_.kind)] = true;
  try {
    file_->Append(StepLine(step_, next_, line_feed_));
    // What the last statement left in the buffer goes out here, so that a full disk is reported
    // as a failure of the SQL text, naming it.
    file_->Flush();
  } catch (const CZelFileError& error) {
    throw CZelHostError("The SQL text " + Quoted(TextPath(static_cast<int64_t>(parts_.size()))) +
                        " cannot be written: " + FileReason(error) + ".");
  }
  statement_start_ = TextBytes();
}

bool CZelDataPartWriter::PartFull() const { return holds_statement_ && TextBytes() >= part_bytes_; }

void CZelDataPartWriter::Compress() {
  const int64_t number = static_cast<int64_t>(texts_.size()) + 1;
  texts_.push_back(std::make_unique<ZelPartText>());
  ZelPartText* text = texts_.back().get();
  text->path = TextPath(number);
  if (!compress_) return;
  // Whatever the part count turns out to be, the head line is at most this long.
  const int64_t max_head =
      static_cast<int64_t>(HeadLine(number, std::numeric_limits<int64_t>::max()).size());
  pool_.Post([text, max_head, deflated = ScratchPath(folder_, number, ".z")] {
    auto made = std::make_unique<ZelDeflatedText>(DeflateDataPartText(text->path, deflated));
    switch (GzipOutlook(*made, max_head)) {
      case ZelGzipOutlook::kPays:
        // The part file is made of the compressed form alone.
        ::unlink(text->path.c_str());
        text->kept = false;
        text->deflated = std::move(made);
        break;
      case ZelGzipOutlook::kDoesNotPay:
        ::unlink(deflated.c_str());
        break;
      case ZelGzipOutlook::kDepends:
        text->deflated = std::move(made);
        break;
    }
  });
}

void CZelDataPartWriter::Cut() {
  MeasureLastStatement();
  try {
    file_->Close();
    Compress();
    parts_.emplace_back();
    holds_statement_ = false;
    file_->Create(zel::FromUtf8(TextPath(static_cast<int64_t>(parts_.size()))));
  } catch (const CZelFileError& error) {
    throw CZelHostError("The SQL text " + Quoted(TextPath(static_cast<int64_t>(parts_.size()))) +
                        " cannot be written: " + FileReason(error) + ".");
  }
}

std::vector<ZelDataPart> CZelDataPartWriter::Finish() {
  MeasureLastStatement();
  try {
    file_->Close();
  } catch (const CZelFileError& error) {
    throw CZelHostError("The SQL text " + Quoted(TextPath(static_cast<int64_t>(parts_.size()))) +
                        " cannot be written: " + FileReason(error) + ".");
  }
  file_ = nullptr;
  Compress();
  pool_.Wait();

  // The part count is known now: the part files are written on the threads too.
  const int64_t count = static_cast<int64_t>(parts_.size());
  for (int64_t n = 1; n <= count; ++n) {
    ZelPartText* text = texts_[static_cast<size_t>(n - 1)].get();
    pool_.Post([text, head = HeadLine(n, count),
                target = (std::filesystem::path(folder_) / DataPartName(n)).string()] {
      text->part = WriteDataPartFile(text->path, target, head, text->deflated.get());
      if (text->kept) ::unlink(text->path.c_str());
      if (text->deflated) ::unlink(text->deflated->path.c_str());
    });
  }
  pool_.Wait();
  std::vector<ZelDataPart> written;
  for (size_t i = 0; i < parts_.size(); ++i) {
    written.push_back(std::move(texts_[i]->part));
    written.back().first_step = parts_[i].first_step;
    written.back().last_step = parts_[i].last_step;
  }
  return written;
}
