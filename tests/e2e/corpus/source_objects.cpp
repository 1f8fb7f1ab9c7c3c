#include "e2e/corpus/source_objects.h"

#include <sqlite3.h>

#include <memory>
#include <stdexcept>

namespace zel_e2e {

namespace {

// One word of SQL: a bare word, a quoted name (its text unquoted), a string, or one character.
struct Token {
  // Keeping bare words apart from quoted names and strings lets a column called "check" pass
  // without being taken for the keyword.
  enum class Kind { kWord, kName, kString, kOther };
  Kind kind;
  std::string text;
};

std::string Upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

// Comments and white space yield no token, so a CHECK that is commented out is not counted. A
// string or comment left open runs to the end of the text.
std::vector<Token> Tokens(const std::string& sql) {
  std::vector<Token> tokens;
  size_t i = 0;
  auto is_word = [](char c) {
    return isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '$' ||
           (static_cast<unsigned char>(c) >= 0x80);
  };
  while (i < sql.size()) {
    const char c = sql[i];
    if (isspace(static_cast<unsigned char>(c))) {
      ++i;
    } else if (c == '-' && i + 1 < sql.size() && sql[i + 1] == '-') {
      const size_t end = sql.find('\n', i);
      i = end == std::string::npos ? sql.size() : end + 1;
    } else if (c == '/' && i + 1 < sql.size() && sql[i + 1] == '*') {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string::npos ? sql.size() : end + 2;
    } else if (c == '\'' || c == '"' || c == '`' || c == '[') {
      const char close = c == '[' ? ']' : c;
      std::string text;
      size_t j = i + 1;
      for (; j < sql.size(); ++j) {
        if (sql[j] == close) {
          // A doubled quote is one quote of the text, as in 'it''s'. Square brackets have no such
          // escape, so the first ] ends the name.
          if (close != ']' && j + 1 < sql.size() && sql[j + 1] == close) {
            text += close;
            ++j;
            continue;
          }
          break;
        }
        text += sql[j];
      }
      tokens.push_back({c == '\'' ? Token::Kind::kString : Token::Kind::kName, text});
      i = j + 1;
    } else if (is_word(c)) {
      size_t j = i;
      while (j < sql.size() && is_word(sql[j])) ++j;
      tokens.push_back({Token::Kind::kWord, sql.substr(i, j - i)});
      i = j;
    } else {
      tokens.push_back({Token::Kind::kOther, std::string(1, c)});
      ++i;
    }
  }
  return tokens;
}

bool IsWord(const Token& token, const char* word) {
  return token.kind == Token::Kind::kWord && Upper(token.text) == word;
}

// Rows of a query as texts.
std::vector<std::vector<std::string>> Rows(sqlite3* db, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  char* error = nullptr;
  // Captures nothing, so that it converts to the C callback; the list travels through the void
  // pointer. A NULL value becomes an empty text, and returning 0 lets the query go on.
  auto collect = [](void* out, int columns, char** values, char**) {
    auto* list = static_cast<std::vector<std::vector<std::string>>*>(out);
    std::vector<std::string> row;
    for (int c = 0; c < columns; ++c) row.push_back(values[c] != nullptr ? values[c] : "");
    list->push_back(std::move(row));
    return 0;
  };
  if (sqlite3_exec(db, sql.c_str(), collect, &rows, &error) != SQLITE_OK) {
    // The message is copied before its buffer is freed.
    const std::string why = error != nullptr ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw std::runtime_error("SQLite failed on \"" + sql + "\": " + why);
  }
  return rows;
}

}  // namespace

// For (a INT CHECK (a > 0), CONSTRAINT c CHECK (a < 9)) the result is one check without a name and
// one named c.
std::vector<SourceCheck> ChecksOfTable(const std::string& table, const std::string& sql) {
  std::vector<SourceCheck> checks;
  const std::vector<Token> tokens = Tokens(sql);
  int depth = 0;
  std::string pending_name;  // the name of a CONSTRAINT clause right before
  for (size_t i = 0; i < tokens.size(); ++i) {
    const Token& token = tokens[i];
    if (token.kind == Token::Kind::kOther && token.text == "(") {
      ++depth;
      continue;
    }
    if (token.kind == Token::Kind::kOther && token.text == ")") {
      --depth;
      continue;
    }
    // Depth 1 is the table's own list of columns and constraints. Words outside it belong to the
    // head or the table options, and deeper ones to types and expressions.
    if (depth != 1) continue;
    if (IsWord(token, "CONSTRAINT") && i + 1 < tokens.size()) {
      // Stepping over the name keeps it from being read as a keyword itself.
      pending_name = tokens[++i].text;
      continue;
    }
    if (IsWord(token, "CHECK")) checks.push_back({table, pending_name});
    // Any other word ends the hold of the name: in CONSTRAINT u UNIQUE (a), CHECK (a > 0) the word
    // UNIQUE clears u, and the check stays unnamed.
    pending_name.clear();
  }
  return checks;
}

SourceObjects ReadSourceObjects(const std::string& path) {
  sqlite3* db = nullptr;
  // Opened read-only, a missing file is an error and is not created as an empty database.
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
    const std::string why = db != nullptr ? sqlite3_errmsg(db) : "out of memory";
    sqlite3_close(db);
    throw std::runtime_error("SQLite cannot open " + path + ": " + why);
  }
  std::unique_ptr<sqlite3, int (*)(sqlite3*)> closer(db, sqlite3_close);
  SourceObjects objects;
  for (const auto& row :
       Rows(db,
            "SELECT name, sql FROM sqlite_schema WHERE type = 'table' AND sql IS NOT NULL"
            " AND sql NOT LIKE 'CREATE VIRTUAL%' ORDER BY rowid;")) {
    for (SourceCheck& check : ChecksOfTable(row[0], row[1])) {
      objects.checks.push_back(std::move(check));
    }
  }
  for (const auto& row : Rows(
           db, "SELECT name, tbl_name FROM sqlite_schema WHERE type = 'trigger' ORDER BY rowid;")) {
    objects.triggers.push_back({row[0], row[1]});
  }
  // SQLite creates this table along with the first AUTOINCREMENT table. Querying it in a database
  // without one would make Rows throw.
  if (!Rows(db, "SELECT 1 FROM sqlite_schema WHERE name = 'sqlite_sequence';").empty()) {
    for (const auto& row : Rows(db, "SELECT name, seq FROM sqlite_sequence;")) {
      // A NULL counter arrives as an empty text, which std::stoll would refuse, so it is read as
      // 0.
      objects.sequences.push_back({row[0], std::stoll(row[1].empty() ? "0" : row[1])});
    }
  }
  return objects;
}

}  // namespace zel_e2e
