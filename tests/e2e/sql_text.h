// Texts of the tests' own SQL: names in backquotes, bytes in hexadecimal, and statements that
// reach the server byte for byte.
#pragma once

#include <string>
#include <vector>

namespace zel_e2e {

// The name in backquotes, each backquote inside it doubled.
std::string Backquoted(const std::string& name);

// Two upper-case hexadecimal digits per byte, and back (FromHex ignores a trailing odd digit).
std::string ToHex(const std::string& bytes);
std::string FromHex(const std::string& hex);

// SQL that runs `sql` as a prepared statement handed over in hexadecimal, so that every byte of
// it (a carriage return too, which the command-line client reads as the end of a line) reaches
// the server unchanged. `sql` is one statement without its semicolon.
std::string PreparedStatement(const std::string& sql);

// The texts of `rows` (the client's canonical output, see MariaDbServer::RunSql): one entry
// per line, each line split at its tabs. The values must hold no tab, line feed or backslash
// (the client would have escaped them): numbers, hexadecimal digits and markers.
std::vector<std::vector<std::string>> SplitRows(const std::string& rows);

}  // namespace zel_e2e
