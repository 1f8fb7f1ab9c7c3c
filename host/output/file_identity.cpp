#include "host/output/file_identity.h"

#include <sys/stat.h>

#include <filesystem>

CZelFileIdentity::CZelFileIdentity(const std::string& path) {
  struct stat info {};
  if (!path.empty() && ::stat(path.c_str(), &info) == 0) {
    exists_ = true;
    device_ = info.st_dev;
    inode_ = info.st_ino;
    return;
  }
  // Climb to the nearest folder that exists. The names below it are kept as written (only
  // "." dropped): the kernel resolves "sub/.." only where "sub" exists, so no ".." is left
  // that it would take any other way.
  std::filesystem::path current(path);
  std::filesystem::path rest;
  while (true) {
    std::filesystem::path name = current.filename();
    std::filesystem::path parent = current.parent_path();
    if (name != ".") rest = rest.empty() ? name : name / rest;
    std::filesystem::path folder = parent.empty() ? std::filesystem::path(".") : parent;
    if (::stat(folder.c_str(), &info) == 0) {
      device_ = info.st_dev;
      inode_ = info.st_ino;
      rest_ = rest.string();
      return;
    }
    if (parent.empty() || parent == current) break;
    current = parent;
  }
  // Not even the working folder or the root can be looked up: only the text is left.
  rest_ = std::filesystem::path(path).lexically_normal().string();
}

bool SameFile(const std::string& a, const std::string& b) {
  return CZelFileIdentity(a) == CZelFileIdentity(b);
}
