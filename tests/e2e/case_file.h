// The data-driven conversion cases of tests/e2e/cases: one file per case holding the SQLite
// source, the host's options, the warnings or errors expected and what must arrive on the
// server, in the lines of the canonical dump (see cases/README.md for the format).
#pragma once

#include <string>
#include <vector>

namespace zel_e2e {

struct ConversionCaseFile {
  std::string name;  // the file name without ".case"
  std::string path;
  std::vector<std::string> options;  // host arguments after the connection's
  std::string source;                // SQL that makes the SQLite source
  // Lines that standard error must hold: a substring of one line, or with "= " a whole line;
  // with "! " a substring that no line may hold.
  std::vector<std::string> warnings;
  // Set by an "@errors" section: the conversion must fail (status 1) and standard error hold
  // each line as `warnings` does; nothing is run then.
  bool fails = false;
  std::vector<std::string> errors;
  // The lines of the "@expect" section, as written.
  std::vector<std::string> expect;
};

// Reads a case file. Throws std::runtime_error naming the file and the line for a line outside
// every section, an unknown section, or a case without a source.
ConversionCaseFile ReadCaseFile(const std::string& path);

// The case files of `folder` (every "*.case"), sorted by name.
std::vector<std::string> CaseFilesIn(const std::string& folder);

// Whether standard error `err` holds the expected line (see `warnings`).
bool ErrorOutputHolds(const std::string& err, const std::string& expected);

}  // namespace zel_e2e
