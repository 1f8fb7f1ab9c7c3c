#include "host/runner/data_part_writer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

// The reason of a failed write of the SQL text, as the script's writer words a full disk.
std::string FileReason(const CZelFileError& error) {
  if (error.cause == kFileDiskFull) return "the disk is full";
  return ErrnoReason(error.os_error);
}

}  // namespace

CZelDataPartWriter::CZelDataPartWriter(std::string folder, std::string conversion_id,
                                       int64_t part_bytes, bool compress, std::string line_feed)
    : folder_(std::move(folder)),
      conversion_id_(std::move(conversion_id)),
      part_bytes_(part_bytes),
      compress_(compress),
      line_feed_(std::move(line_feed)) {
  parts_.emplace_back();
}

std::string CZelDataPartWriter::TextPath(int64_t number) const {
  std::string name = DataPartName(number);
  name.replace(name.size() - 4, 4, ".sql");
  return (std::filesystem::path(folder_) / name).string();
}

std::string CZelDataPartWriter::FirstTextPath() const { return TextPath(1); }

int64_t CZelDataPartWriter::TextBytes() {
  const std::string path = TextPath(static_cast<int64_t>(parts_.size()));
  try {
    file_->Flush();
  } catch (const CZelFileError& error) {
    throw CZelHostError("The SQL text " + Quoted(path) +
                        " cannot be written: " + FileReason(error) + ".");
  }
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) {
    throw CZelHostError("The SQL text " + Quoted(path) + " cannot be read: " + ErrnoReason(errno) +
                        ".");
  }
  return static_cast<int64_t>(info.st_size);
}

void CZelDataPartWriter::MeasureLastStatement() {
  if (statement_start_ < 0) return;
  largest_ = std::max(largest_, TextBytes() - statement_start_);
  statement_start_ = -1;
}

void CZelDataPartWriter::BeforeStatement() {
  MeasureLastStatement();
  ++step_;
  ZelDataPart& part = parts_.back();
  if (part.first_step == 0) part.first_step = step_;
  part.last_step = step_;
  if (next_.kind != ZelStepKind::kSession) holds_statement_ = true;
  wrote_[static_cast<size_t>(next_.kind)] = true;
  try {
    file_->Append(StepLine(step_, next_, line_feed_));
  } catch (const CZelFileError& error) {
    throw CZelHostError("The SQL text " + Quoted(TextPath(static_cast<int64_t>(parts_.size()))) +
                        " cannot be written: " + FileReason(error) + ".");
  }
  statement_start_ = TextBytes();
}

bool CZelDataPartWriter::PartFull() { return holds_statement_ && TextBytes() >= part_bytes_; }

void CZelDataPartWriter::Cut() {
  MeasureLastStatement();
  try {
    file_->Close();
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
  const int64_t count = static_cast<int64_t>(parts_.size());
  std::vector<ZelDataPart> written;
  for (int64_t n = 1; n <= count; ++n) {
    const std::string text = TextPath(n);
    const std::string head = "-- ZelCoreMySQLPHP data, conversion " + conversion_id_ + ", part " +
                             std::to_string(n) + " of " + std::to_string(count) + line_feed_;
    ZelDataPart part = WriteDataPartFile(
        text, (std::filesystem::path(folder_) / DataPartName(n)).string(), head, compress_);
    part.first_step = parts_[static_cast<size_t>(n - 1)].first_step;
    part.last_step = parts_[static_cast<size_t>(n - 1)].last_step;
    ::unlink(text.c_str());
    written.push_back(std::move(part));
  }
  return written;
}
