// Byte file layer of the script writer: create or truncate, open for appending, write, close,
// and whether a file exists. Failures are thrown as CZelFileError with a file-error cause.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>

#include "platform/text.h"

// The file-error causes (0 to 14) under which the file layer reports a failure.
enum ZelFileCause : int {
  kFileNone = 0,
  kFileGeneric = 1,
  kFileNotFound = 2,
  kFileBadPath = 3,
  kFileTooManyOpen = 4,
  kFileAccessDenied = 5,
  kFileInvalidHandle = 6,
  kFileRemoveCurrentDir = 7,
  kFileDirectoryFull = 8,
  kFileBadSeek = 9,
  kFileHardIO = 10,
  kFileSharingViolation = 11,
  kFileLockViolation = 12,
  kFileDiskFull = 13,
  kFileEndOfFile = 14,
};

// A failure of the file layer, carrying its cause and the operating system's error number.
struct CZelFileError {
  int cause = kFileGeneric;
  int os_error = 0;
};

// Maps an errno value onto a file-error cause.
int FileCauseFromErrno(int error);

// One file opened for writing. Write reaches the operating system at once, so its failure is
// reported by the call that caused it. Append is for a text written in many pieces: it keeps
// them in a buffer of kBufferBytes and writes the buffer out whenever it is full; Flush writes
// out what is kept. Write and Close flush first, so bytes reach the file in the order given.
class CZelFile {
 public:
  static constexpr size_t kBufferBytes = size_t{1} << 20;

  CZelFile() = default;
  CZelFile(const CZelFile&) = delete;
  CZelFile& operator=(const CZelFile&) = delete;
  // Writes out what is kept and closes the file; errors are ignored here (destructors never
  // throw).
  ~CZelFile();

  // Creates the file or truncates an existing one, readable and writable by its owner only
  // (mode 0600, also for a file that existed). Closes a file opened before.
  // Throws CZelFileError.
  void Create(const ZelString& path);
  // Opens an existing file for writing without truncating it and moves to its end.
  // Throws CZelFileError (cause 2 when the file does not exist).
  void OpenForAppend(const ZelString& path);
  // Writes all bytes at the current position. A write that stores fewer bytes than given
  // counts as a full disk (cause 13). Writing while closed fails with cause 6.
  void Write(std::string_view bytes);
  // Adds bytes behind everything written or appended before; they reach the operating system
  // when the buffer is full, or at the next Flush, Write or Close. A failure of writing the
  // buffer out is thrown as Write's are, by the call that writes it, and the kept bytes are
  // then dropped. Appending while closed fails with cause 6.
  void Append(std::string_view bytes);
  // Writes out the kept bytes; nothing happens when none are kept. Throws as Write.
  void Flush();
  // Writes out the kept bytes and closes the file; nothing happens when it is not open. The
  // file is closed also when writing out fails. Throws CZelFileError when writing out fails or
  // the operating system reports a failure of the close.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }
  // The length of the file once what is kept is written out: where the next byte goes. Counts
  // only bytes that reached the file or the buffer, without asking the operating system.
  uint64_t GetLength() const { return written_ + kept_; }

  // True when a file (or anything else) exists at the path.
  static bool Exists(const ZelString& path);

 private:
  // Writes all bytes at once (Write without the flush).
  void WriteThrough(std::string_view bytes);

  int fd_ = -1;
  std::unique_ptr<char[]> buffer_;  // kBufferBytes once Append first needs it
  size_t kept_ = 0;                 // bytes of buffer_ not yet written out
  uint64_t written_ = 0;            // the file's length without the kept bytes
};
