/*
 * Copies a file's stream buffer whole into a string, in binary mode without newline translation.
 */
#include "e2e/file_text.h"

#include <fstream>
#include <sstream>

namespace zel_e2e {

std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace zel_e2e
