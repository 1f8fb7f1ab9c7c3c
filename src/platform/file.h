// Byte file layer of the script writer: create or truncate, open for appending, write, close,
// and whether a file exists. Failures are thrown as CZelFileError with a file-error cause.
#pragma once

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

// One file opened for writing. Writes are unbuffered: each Write reaches the operating
// system at once, so every failure is reported by the call that caused it.
class CZelFile {
 public:
  CZelFile() = default;
  CZelFile(const CZelFile&) = delete;
  CZelFile& operator=(const CZelFile&) = delete;
  // Closes the file; errors are ignored here (destructors never throw).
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
  // Closes the file; nothing happens when it is not open. Throws CZelFileError when the
  // operating system reports a failure of the close.
  void Close();
  bool IsOpen() const { return fd_ >= 0; }

  // True when a file (or anything else) exists at the path.
  static bool Exists(const ZelString& path);

 private:
  int fd_ = -1;
};
