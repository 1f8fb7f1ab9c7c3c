// Reading a file whole: the scripts, runners and data parts that the tests compare.
#pragma once

#include <string>

namespace zel_e2e {

// The bytes of the file at `path`, unchanged; empty when it cannot be read (the comparison that
// follows then shows what is missing).
std::string ReadFile(const std::string& path);

}  // namespace zel_e2e
