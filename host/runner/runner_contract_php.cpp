// Writes the runner's PHP constants of the host-runner contract (runner_contract.h) into the file
// named by its one argument: "<?php", a blank line, lines saying where it comes from, then one
// define() per entry of kRunnerContractPhp. Run by the build before the runner program is put
// together; exits with 1 and a sentence on standard error when the file cannot be written.
#include <cstdio>
#include <string>
#include <string_view>

#include "host/runner/runner_contract.h"

namespace {

// `text` as a PHP string literal: single-quoted when it holds only printable ASCII, else
// double-quoted with every other byte escaped, so that the file is plain ASCII whatever the text.
std::string PhpString(std::string_view text) {
  bool plain = true;
  for (char c : text) plain = plain && c >= 0x20 && c < 0x7f;
  std::string out;
  if (plain) {
    out += '\'';
    for (char c : text) {
      if (c == '\'' || c == '\\') out += '\\';
      out += c;
    }
    out += '\'';
    return out;
  }
  static const char kHex[] = "0123456789abcdef";
  out += '"';
  for (char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '"' || c == '\\' || c == '$') {
      out += '\\';
      out += c;
    } else if (b >= 0x20 && b < 0x7f) {
      out += c;
    } else {
      out += "\\x";
      out += kHex[b >> 4];
      out += kHex[b & 15];
    }
  }
  out += '"';
  return out;
}

// The define() of `constant`: on one line where it fits in kLineWidth, else its name and value
// on lines of their own, and a list's items one per line.
// (The texts are built by appending: GCC 12 warns falsely of -Wrestrict in Release builds for
// chains of operator+ on temporaries.)
std::string PhpDefine(const ZelPhpConstant& constant) {
  constexpr size_t kLineWidth = 100;
  std::string name = "'";
  name.append(constant.name).append("'");
  std::string value;
  bool list = false;
  switch (constant.type) {
    case ZelPhpConstant::Type::kNumber:
      value = std::to_string(constant.number);
      break;
    case ZelPhpConstant::Type::kText:
      value = PhpString(constant.text);
      break;
    case ZelPhpConstant::Type::kList:
      list = true;
      value = "array(\n";
      for (std::string_view item : constant.list) {
        value.append("        ").append(PhpString(item)).append(",\n");
      }
      value.append("    )");
      break;
  }
  std::string line = "define(";
  line.append(name).append(", ").append(value).append(");\n");
  if (!list && line.size() <= kLineWidth + 1) return line;
  std::string lines = "define(\n    ";
  lines.append(name).append(",\n    ").append(value).append("\n);\n");
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "Usage: %s OUTPUT.php\n", argv[0]);
    return 2;
  }
  std::string text =
      "<?php\n"
      "\n"
      "// The host-runner contract's constants, generated from host/runner/runner_contract.h by\n"
      "// the build; do not edit. host/runner/FORMAT.md describes the format.\n";
  for (const ZelPhpConstant& constant : kRunnerContractPhp) {
    text += PhpDefine(constant);
  }
  std::FILE* file = std::fopen(argv[1], "wb");
  bool written = file != nullptr && std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (file != nullptr && std::fclose(file) != 0) written = false;
  if (!written) {
    std::fprintf(stderr, "The PHP constants file %s cannot be written.\n", argv[1]);
    std::remove(argv[1]);
    return 1;
  }
  return 0;
}
