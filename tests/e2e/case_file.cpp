/*
 * Parses a case file line by line into a ConversionCaseFile and checks expected lines against
 * error output. The reader remembers the current section, which decides where each following line
 * goes, and throws on malformed input instead of returning a partial case. Lines collected under
 * warnings and errors keep their "= " or "! " prefix, which ErrorOutputHolds interprets later.
 */
#include "e2e/case_file.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace zel_e2e {

namespace {

// Removes the carriage return that getline leaves on CRLF lines; leading blanks stay because they
// may be part of an expected line.
std::string TrimRight(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) {
    text.pop_back();
  }
  return text;
}

std::vector<std::string> Words(const std::string& line) {
  std::vector<std::string> words;
  std::istringstream in(line);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

}  // namespace

ConversionCaseFile ReadCaseFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read the case file " + path);
  ConversionCaseFile file;
  file.path = path;
  file.name = std::filesystem::path(path).stem().string();
  std::string section;
  bool has_source = false;
  int number = 0;
  for (std::string raw; std::getline(in, raw);) {
    ++number;
    const std::string line = TrimRight(raw);
    // Captures `number` by reference, so the message names the current line. It always throws, so
    // nothing after a call to it runs.
    auto fail = [&](const std::string& why) {
      throw std::runtime_error(path + ":" + std::to_string(number) + ": " + why);
    };
    // This test precedes the source branch, so an SQL line with '@' in its first column would also
    // be read as a section header. A repeated section adds to what it already holds.
    if (!line.empty() && line[0] == '@') {
      section = line.substr(1);
      if (section == "source") {
        has_source = true;
      } else if (section == "errors") {
        file.fails = true;
      } else if (section != "options" && section != "warnings" && section != "expect") {
        fail("unknown section \"" + line + "\"");
      }
      continue;
    }
    if (section == "source") {
      // Handled before the skip below, so lines starting with '#' stay in the SQL.
      file.source += raw + "\n";  // the SQL as written, comments and blank lines included
      continue;
    }
    if (line.empty() || line[0] == '#') continue;
    if (section.empty()) fail("a line before the first section");
    if (section == "options") {
      // Splitting is on whitespace without quoting, so an option containing a space becomes two
      // arguments.
      for (const std::string& word : Words(line)) file.options.push_back(word);
    } else if (section == "warnings") {
      file.warnings.push_back(line);
    } else if (section == "errors") {
      file.errors.push_back(line);
    } else {
      file.expect.push_back(line);
    }
  }
  // Only the header is required; an empty source section passes.
  if (!has_source) throw std::runtime_error(path + ": the case has no @source section");
  return file;
}

std::vector<std::string> CaseFilesIn(const std::string& folder) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    if (entry.is_regular_file() && entry.path().extension() == ".case") {
      files.push_back(entry.path().string());
    }
  }
  // Directory iteration has no specified order, so sorting makes the sequence of cases repeatable.
  std::sort(files.begin(), files.end());
  return files;
}

// With empty output, a "! " line holds and the other two forms fail.
bool ErrorOutputHolds(const std::string& err, const std::string& expected) {
  const std::vector<std::string> lines = Lines(err);
  if (expected.rfind("! ", 0) == 0) {
    const std::string text = expected.substr(2);
    return std::none_of(lines.begin(), lines.end(), [&](const std::string& line) {
      return line.find(text) != std::string::npos;
    });
  }
  if (expected.rfind("= ", 0) == 0) {
    return std::find(lines.begin(), lines.end(), expected.substr(2)) != lines.end();
  }
  return std::any_of(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(expected) != std::string::npos;
  });
}

}  // namespace zel_e2e
