/*
 * Finds one group of rows whose key values become equal after folding, by building a single
 * grouped query that SQLite runs. FindKeyDuplicate registers, for the duration of the call, one
 * SQL function per folded column; SQLite then calls FoldValue for the rows it groups and compares
 * the returned keys. The ZelKeyPart travels as the function's user data, so the caller's vector of
 * parts has to stay unchanged until the query is finished. The statement must be finalized before
 * the functions are removed, because SQLite refuses to delete a function while statements are
 * active.
 */
#include "host/source/key_duplicates.h"

#include <sqlite3.h>

#include "host/base/sentence_text.h"

namespace {

// The SQL function that folds one key column: texts into the blob of their folded key, other
// values as they are.
void FoldValue(sqlite3_context* context, int, sqlite3_value** values) {
  const auto& part = *static_cast<const ZelKeyPart*>(sqlite3_user_data(context));
  // value_fold takes precedence: it sees numbers and blobs too, whereas the plain fold further
  // down sees texts only.
  if (part.value_fold) {
    ZelSourceValue value;
    switch (sqlite3_value_type(values[0])) {
      case SQLITE_INTEGER:
        value.storage = ZelStorageClass::kInteger;
        value.integer = sqlite3_value_int64(values[0]);
        break;
      case SQLITE_FLOAT:
        value.storage = ZelStorageClass::kReal;
        value.real = sqlite3_value_double(values[0]);
        break;
      case SQLITE_TEXT:
      case SQLITE_BLOB: {
        const bool text = sqlite3_value_type(values[0]) == SQLITE_TEXT;
        value.storage = text ? ZelStorageClass::kText : ZelStorageClass::kBlob;
        const void* bytes = text ? static_cast<const void*>(sqlite3_value_text(values[0]))
                                 : sqlite3_value_blob(values[0]);
        // SQLite gives a null pointer for a zero-length blob, which becomes an empty view here.
        value.bytes =
            std::string_view(static_cast<const char*>(bytes),
                             bytes ? static_cast<size_t>(sqlite3_value_bytes(values[0])) : 0);
        break;
      }
      default:
        sqlite3_result_null(context);
        return;
    }
    const std::string key = part.value_fold(value);
    // A blob compares byte by byte, without a collation and with zero bytes counted.
    // SQLITE_TRANSIENT makes SQLite copy the key, which dies with this call.
    sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
    return;
  }
  const ZelTextFold fold = part.fold;
  if (sqlite3_value_type(values[0]) != SQLITE_TEXT) {
    sqlite3_result_value(context, values[0]);
    return;
  }
  const char* text = reinterpret_cast<const char*>(sqlite3_value_text(values[0]));
  const std::string key =
      fold(std::string_view(text ? text : "", static_cast<size_t>(sqlite3_value_bytes(values[0]))));
  sqlite3_result_blob(context, key.data(), static_cast<int>(key.size()), SQLITE_TRANSIENT);
}

// Registers the fold functions for one query and removes them again at the end of a scope.
class FoldFunctions {
 public:
  explicit FoldFunctions(sqlite3* db) : db_(db) {}
  FoldFunctions(const FoldFunctions&) = delete;
  FoldFunctions& operator=(const FoldFunctions&) = delete;
  ~FoldFunctions() {
    for (const auto& name : names_) {
      // Registering null callbacks under the same name, argument count and encoding deletes the
      // function.
      sqlite3_create_function_v2(db_, name.c_str(), 1, SQLITE_UTF8, nullptr, nullptr, nullptr,
                                 nullptr, nullptr);
    }
  }

  // The name of a new function applying the fold of `*part`, which must outlive this object.
  std::string Add(const ZelKeyPart* part) {
    // Numbered by functions registered so far, not by key column: if only the third column folds,
    // its function is zel_key_fold_0.
    std::string name = "zel_key_fold_" + std::to_string(names_.size());
    if (sqlite3_create_function_v2(db_, name.c_str(), 1, SQLITE_UTF8 | SQLITE_DETERMINISTIC,
                                   const_cast<ZelKeyPart*>(part), FoldValue, nullptr, nullptr,
                                   nullptr) != SQLITE_OK) {
      return {};
    }
    // Recorded only after success, so that the destructor removes just what was registered.
    names_.push_back(name);
    return name;
  }

 private:
  sqlite3* db_;
  std::vector<std::string> names_;
};

}  // namespace

std::optional<ZelKeyDuplicate> FindKeyDuplicate(CZelSQLiteSource& source,
                                                const ZelSourceTable& table,
                                                const std::vector<ZelKeyPart>& parts) {
  // With no parts there is no column to show, and parts[shown] below would read past the end.
  if (parts.empty()) return std::nullopt;
  const std::string what = "The keys of the table " + Quoted(table.name) + " cannot be checked";
  sqlite3* db = source.Handle();
  FoldFunctions functions(db);
  // Shown: the first folded column, else the first column, in its two extreme texts.
  size_t shown = 0;
  for (size_t i = 0; i < parts.size(); ++i) {
    if (parts[i].fold || parts[i].value_fold) {
      shown = i;
      break;
    }
  }
  const std::string shown_column = QuoteSQLiteName(parts[shown].column);
  std::string where, group;
  // For an unfolded column a and a folded column b this gives WHERE "a" IS NOT NULL AND "b" IS NOT
  // NULL GROUP BY "a" COLLATE BINARY, zel_key_fold_0("b").
  for (size_t i = 0; i < parts.size(); ++i) {
    const std::string column = QuoteSQLiteName(parts[i].column);
    where += (i ? " AND " : " WHERE ") + column + " IS NOT NULL";
    // Overrides a collation declared on the column: under NOCASE, 'A' and 'a' would otherwise fall
    // into one group.
    std::string key = column + " COLLATE BINARY";
    if (parts[i].fold || parts[i].value_fold) {
      std::string function = functions.Add(&parts[i]);
      if (function.empty()) throw source.Failed(what);
      key = function + "(" + column + ")";
    }
    group += (i ? ", " : " GROUP BY ") + key;
  }
  // If 'ABC' and 'abc' share a key, min gives 'ABC', max 'abc' and the count is 2; identical texts
  // give the same value twice.
  const std::string sql = "SELECT min(" + shown_column + " COLLATE BINARY), max(" + shown_column +
                          " COLLATE BINARY), count(*) FROM " + QuoteSQLiteName(table.name) + where +
                          group + " HAVING count(*) > 1 LIMIT 1";
  sqlite3_stmt* statement = nullptr;
  if (sqlite3_prepare_v2(db, sql.c_str(), static_cast<int>(sql.size()), &statement, nullptr) !=
      SQLITE_OK) {
    // The error is built before finalizing, since it reads the connection's last error.
    CZelSQLiteError error = source.Failed(what);
    sqlite3_finalize(statement);
    throw error;
  }
  std::optional<ZelKeyDuplicate> duplicate;
  int rc = sqlite3_step(statement);
  if (rc == SQLITE_ROW) {
    auto text = [statement](int column) {
      const unsigned char* bytes = sqlite3_column_text(statement, column);
      return bytes ? std::string(reinterpret_cast<const char*>(bytes),
                                 static_cast<size_t>(sqlite3_column_bytes(statement, column)))
                   : std::string();
    };
    // The texts are copied into strings here, as SQLite's pointers end with the statement.
    duplicate = ZelKeyDuplicate{text(0), text(1), sqlite3_column_int64(statement, 2)};
  } else if (rc != SQLITE_DONE) {
    CZelSQLiteError error = source.Failed(what);
    sqlite3_finalize(statement);
    throw error;
  }
  sqlite3_finalize(statement);
  return duplicate;
}
