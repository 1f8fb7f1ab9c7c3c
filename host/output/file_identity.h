// Whether two paths name one file, however each is written: "shop.db", "./shop.db",
// "sub/../shop.db", an absolute path, a hard link or a symbolic link to it.
#pragma once

#include <string>

// The file a path names. A file that exists is its device and inode (symbolic links
// followed). A path that names nothing yet is the identity of its nearest existing folder and
// the rest of the path below it, so that two ways of writing one future file agree.
class CZelFileIdentity {
 public:
  // Never throws for a path that cannot be looked up: it is then taken as naming nothing yet.
  explicit CZelFileIdentity(const std::string& path);

  bool operator==(const CZelFileIdentity& other) const = default;

 private:
  bool exists_ = false;            // the path names an existing file
  unsigned long long device_ = 0;  // of the file, or of the nearest existing folder
  unsigned long long inode_ = 0;
  std::string rest_;  // below that folder, for a file that does not exist; empty otherwise
};

// True when `a` and `b` name one file (CZelFileIdentity).
bool SameFile(const std::string& a, const std::string& b);
