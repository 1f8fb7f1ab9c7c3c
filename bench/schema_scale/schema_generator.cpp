#include "schema_scale/schema_generator.h"

#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "dataset/seeded_random.h"

namespace zel_bench {
namespace {

// A database file written from scratch in one transaction, closed at the end of its scope.
class Database {
 public:
  explicit Database(const std::string& path) : path_(path) {
    std::filesystem::remove(path);
    if (sqlite3_open(path.c_str(), &db_) != SQLITE_OK) Fail("open");
    Run("PRAGMA journal_mode = OFF");
    Run("PRAGMA synchronous = OFF");
    // The whole file in the page cache: a transaction of thousands of tables that spills its
    // pages to the file while it goes takes many times as long.
    Run("PRAGMA cache_size = -1048576");
    Run("BEGIN");
  }
  Database(const Database&) = delete;
  Database& operator=(const Database&) = delete;
  ~Database() { sqlite3_close(db_); }

  void Run(const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
      std::string text = message != nullptr ? message : "unknown error";
      sqlite3_free(message);
      throw std::runtime_error("cannot write " + path_ + ": " + text + " (" + sql + ")");
    }
  }
  void Commit() { Run("COMMIT"); }

 private:
  [[noreturn]] void Fail(const char* what) {
    throw std::runtime_error(std::string("cannot ") + what + " " + path_ + ": " +
                             (db_ != nullptr ? sqlite3_errmsg(db_) : "out of memory"));
  }

  std::string path_;
  sqlite3* db_ = nullptr;
};

std::string Numbered(const char* prefix, uint64_t number) {
  char name[32];
  std::snprintf(name, sizeof name, "%s%05llu", prefix, static_cast<unsigned long long>(number));
  return name;
}

}  // namespace

void WriteManyTables(const std::string& path, uint64_t tables, uint64_t seed) {
  CZelSeededRandom random(seed);
  Database db(path);
  for (uint64_t t = 0; t < tables; ++t) {
    const std::string name = Numbered("t", t);
    std::string sql = "CREATE TABLE " + name +
                      " (id INTEGER PRIMARY KEY, label TEXT NOT NULL, amount REAL, "
                      "created TEXT";
    const bool unique = random.Percent(33);
    if (unique) sql += ", code TEXT UNIQUE";
    const bool keyed = t > 0 && random.Percent(50);
    if (keyed) sql += ", parent INTEGER REFERENCES " + Numbered("t", random.Below(t)) + "(id)";
    sql += ")";
    db.Run(sql);
    db.Run("CREATE INDEX " + name + "_label ON " + name + " (label)");
    const int64_t rows = random.Between(0, 3);
    for (int64_t r = 1; r <= rows; ++r) {
      std::string row = "INSERT INTO " + name + " VALUES (" + std::to_string(r) + ", 'label " +
                        std::to_string(random.Below(1000)) + "', " +
                        std::to_string(random.Below(100000)) + ".25, '2024-0" +
                        std::to_string(random.Between(1, 9)) + "-1" +
                        std::to_string(random.Between(0, 9)) + "'";
      if (unique) row += ", 'c" + std::to_string(r) + "'";
      if (keyed) row += ", NULL";
      db.Run(row + ")");
    }
  }
  db.Commit();
}

void WriteViewChain(const std::string& path, uint64_t depth, uint64_t seed) {
  CZelSeededRandom random(seed);
  Database db(path);
  db.Run("CREATE TABLE base (id INTEGER PRIMARY KEY, amount INTEGER NOT NULL, label TEXT)");
  for (int r = 1; r <= 5; ++r) {
    db.Run("INSERT INTO base VALUES (" + std::to_string(r) + ", " +
           std::to_string(random.Below(1000)) + ", 'row " + std::to_string(r) + "')");
  }
  std::string below = "base";
  for (uint64_t v = 0; v < depth; ++v) {
    const std::string name = Numbered("v", v);
    // Its columns by name under a condition of its own. (Views that give a column computed or
    // through "*" between such views are not in the chain: the library's search of a view's
    // field through the views below it grows far faster than their number there.)
    const std::string select = "SELECT id, amount, label FROM " + below + " WHERE id > " +
                               std::to_string(random.Below(3)) + " OR amount < " +
                               std::to_string(random.Below(1000));
    db.Run("CREATE VIEW " + name + " AS " + select);
    below = name;
  }
  db.Commit();
}

}  // namespace zel_bench
