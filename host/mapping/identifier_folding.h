// Names as MySQL and MariaDB compare them: column, index, constraint and trigger names (and
// table and view names where lower_case_table_names is set, which a script cannot know) are
// equal when their characters are equal after each is changed to its lower case by the
// server's case table of utf8mb3_general_ci, its collation of names. That table is not
// Unicode's full case folding: "Σx" and "σx" are one name, so are "Жa" and "жa", while "ß" and
// "ss" are two. The table is the server's own (identifier_fold_table.cpp says how it is made).
#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/text.h"

// The lower case of one character as the server folds names; itself when it has none (and for
// characters beyond U+FFFF, which names cannot hold).
char32_t FoldIdentifierCharacter(char32_t c);

// The name with every character folded: two names are one for the server when their folds are
// equal. A byte that is not part of well-formed UTF-8 stays as it is.
std::string FoldIdentifier(std::string_view utf8);
ZelString FoldIdentifier(ZelStringView name);

// The names of one namespace of the server (the columns of a table, the tables and views of a
// database, ...), each with the words that name its object in sentences.
class CZelIdentifierSpace {
 public:
  // Takes `name` (as it is written for MySQL, UTF-8) for the object that `what` names ("The
  // column \"a\" of the table \"t\""). Empty when no earlier name is one with it; else the
  // error sentence naming both objects: "... and the column \"x_y\" of the table \"t\" are
  // both written as \"x_y\".", or for names that differ in letter case only "... are written as
  // \"\u03a3x\" and \"\u03c3x\", which MySQL takes as one name: it compares names without
  // letter case."
  std::string Claim(std::string_view name, const std::string& what);

 private:
  struct Taken {
    std::string name;
    std::string what;
  };
  std::map<std::string, Taken> taken_;  // by folded name
};
