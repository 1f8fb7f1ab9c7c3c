#include "host/source/source_file.h"

#include <sys/stat.h>

std::optional<std::string> SourceFileProblem(const std::string& path) {
  struct stat info {};
  // stat follows symbolic links and never opens the file, so it cannot block on a pipe or set
  // off what opening a device does.
  if (::stat(path.c_str(), &info) != 0 || S_ISREG(info.st_mode)) return std::nullopt;
  if (S_ISFIFO(info.st_mode)) {
    // Also what a shell's <(command) gives.
    return std::string(
        "is a pipe, not a regular file; SQLite reads a database from a regular "
        "file only, so save it into one first");
  }
  const char* kind = S_ISDIR(info.st_mode)    ? "a folder"
                     : S_ISCHR(info.st_mode)  ? "a character device"
                     : S_ISBLK(info.st_mode)  ? "a block device"
                     : S_ISSOCK(info.st_mode) ? "a socket"
                                              : "a special file";
  return std::string("is ") + kind + ", not a regular file";
}
