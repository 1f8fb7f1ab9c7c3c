// The figures of a finished conversion, which the caller shows as its summary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct ZelConversionSummary {
  std::string output;  // the script's path
  int64_t tables = 0;
  int64_t rows = 0;
  int64_t views = 0;
  int64_t checks = 0;    // CHECK constraints written
  int64_t triggers = 0;  // triggers written
  int64_t bytes = 0;     // size of the script, or of the runner and its data parts
  // The runner format only: the data folder, its parts, and the access key (printed once).
  std::string data_folder;
  int64_t parts = 0;
  std::string access_key;
  double seconds = 0;
  int64_t warnings = 0;
  // The warnings' sentences of the conversion's reading and planning (what it leaves out or
  // changes, with the reason), as the runner's manifest carries them to its final report.
  std::vector<std::string> warning_sentences;
};
