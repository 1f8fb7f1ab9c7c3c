// The failure of the command-line host: one clear sentence that names the object concerned
// (a file, a table, a column, a row or an option), shown to the user as it stands.
#pragma once

#include <stdexcept>
#include <string>

class CZelHostError : public std::runtime_error {
 public:
  // `sentence` is UTF-8 text ending with a full stop.
  explicit CZelHostError(const std::string& sentence) : std::runtime_error(sentence) {}
};
