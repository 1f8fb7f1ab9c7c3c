// Helpers of the host tests: a temporary folder removed with its content (and one that the
// children of death tests share), a SQLite database made from SQL text, and reading a file whole.
#pragma once

#include <sqlite3.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

namespace zeltest {

class TempDir {
 public:
  TempDir() {
    std::string templ = (std::filesystem::temp_directory_path() / "zelhost-XXXXXX").string();
    if (!mkdtemp(templ.data())) throw std::runtime_error("mkdtemp failed");
    path_ = templ;
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  ~TempDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Root() const { return path_; }

 private:
  std::filesystem::path path_;
};

// The folder of a test whose death tests run "threadsafe": each child is a fresh process that
// runs the test again from its start. The child takes the parent's folder over (through the
// environment) instead of making its own, so that what it does there is what the parent sees.
class SharedTempDir {
 public:
  SharedTempDir() {
    if (const char* inherited = std::getenv(kVariable)) {
      path_ = inherited;
      return;
    }
    own_ = std::make_unique<TempDir>();
    path_ = own_->Root();
    setenv(kVariable, path_.c_str(), 1);
  }
  SharedTempDir(const SharedTempDir&) = delete;
  SharedTempDir& operator=(const SharedTempDir&) = delete;
  ~SharedTempDir() {
    if (own_) unsetenv(kVariable);
  }

  std::string Path(const std::string& name) const { return (path_ / name).string(); }
  const std::filesystem::path& Root() const { return path_; }

 private:
  static constexpr const char* kVariable = "ZELTEST_SHARED_FOLDER";
  std::unique_ptr<TempDir> own_;
  std::filesystem::path path_;
};

// Creates (or extends) the database at `path` by running `sql`. With `collation`, a collating
// sequence of that name (comparing bytes) is known while `sql` runs, as a program's own is in
// that program: the host's SQLite lacks it when it reads the database.
inline void MakeDatabase(const std::string& path, const std::string& sql,
                         const char* collation = nullptr) {
  sqlite3* db = nullptr;
  if (sqlite3_open(path.c_str(), &db) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot create " + path);
  }
  auto compare = [](void*, int a_size, const void* a, int b_size, const void* b) {
    const int order = std::memcmp(a, b, static_cast<size_t>(std::min(a_size, b_size)));
    return order != 0 ? order : a_size - b_size;
  };
  if (collation &&
      sqlite3_create_collation(db, collation, SQLITE_UTF8, nullptr, compare) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot create the collating sequence");
  }
  char* error = nullptr;
  int rc = sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error);
  std::string why = error ? error : "";
  sqlite3_free(error);
  sqlite3_close(db);
  if (rc != SQLITE_OK) throw std::runtime_error("SQL failed: " + why);
}

inline std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void WriteFile(const std::string& path, const std::string& content) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << content;
}

inline unsigned FileMode(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) != 0) return 0;
  return static_cast<unsigned>(info.st_mode & 07777);
}

}  // namespace zeltest
