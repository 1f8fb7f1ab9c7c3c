// The host-runner contract: the PHP constants that the build generates for the runner hold the
// header's values, as PHP itself reads the generated file; the first SQL line that the host
// writes is the one the runner builds from those constants; the library's framing uses the
// contract's words.
#include "host/runner/runner_contract.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "frame/library.h"
#include "host/runner/data_part_file.h"
#include "script/statement_framing.h"

namespace {

// What PHP makes of a constant: its type and value.
struct PhpValue {
  std::string type;                // "integer", "string" or "array"
  std::string text;                // the string, or the integer's decimal text
  std::vector<std::string> items;  // the array's strings
};

std::string FromHex(const std::string& hex) {
  std::string bytes;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
  }
  return bytes;
}

// The output of `php -r CODE` run after `require FILE` of the generated constants, or nothing
// (with `ran` false) when there is no PHP to run.
std::string RunPhp(const std::string& code, bool& ran) {
  const std::string command = "php -n -r " + std::string("'require \"") + ZEL_RUNNER_CONTRACT_PHP +
                              "\"; " + code + "' 2>&1";
  ran = false;
  if (std::system("command -v php >/dev/null 2>&1") != 0) return "";
  std::FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return "";
  std::string out;
  char buffer[4096];
  for (size_t got; (got = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, got);
  ran = ::pclose(pipe) == 0;
  EXPECT_TRUE(ran) << command << "\n" << out;
  return out;
}

// Every constant that the generated file defines, as PHP reads it: one line per constant,
// "NAME TYPE HEX[,HEX...]".
std::map<std::string, PhpValue> GeneratedConstants(bool& ran) {
  const std::string out = RunPhp(
      "foreach (get_defined_constants(true)[\"user\"] as $n => $v) {"
      " echo $n, \" \", gettype($v), \" \","
      " is_array($v) ? implode(\",\", array_map(\"bin2hex\", $v)) : bin2hex((string)$v), \"\\n\"; "
      "}",
      ran);
  std::map<std::string, PhpValue> constants;
  std::istringstream lines(out);
  for (std::string line; std::getline(lines, line);) {
    const size_t type_at = line.find(' ');
    const size_t hex_at = line.find(' ', type_at + 1);
    if (type_at == std::string::npos || hex_at == std::string::npos) {
      ADD_FAILURE() << "PHP printed " << line;
      continue;
    }
    PhpValue& value = constants[line.substr(0, type_at)];
    value.type = line.substr(type_at + 1, hex_at - type_at - 1);
    const std::string hex = line.substr(hex_at + 1);
    if (value.type == "array") {
      std::istringstream items(hex);
      for (std::string item; std::getline(items, item, ',');) value.items.push_back(FromHex(item));
    } else {
      value.text = FromHex(hex);
    }
  }
  return constants;
}

TEST(RunnerContractTest, TheGeneratedPhpConstantsHoldTheHeadersValues) {
  bool ran = false;
  const std::map<std::string, PhpValue> php = GeneratedConstants(ran);
  if (!ran) GTEST_SKIP() << "php is not installed (package php-cli, group e2e)";
  std::map<std::string, int> expected_names;
  for (const ZelPhpConstant& constant : kRunnerContractPhp) {
    const std::string name(constant.name);
    ++expected_names[name];
    auto found = php.find(name);
    ASSERT_NE(found, php.end()) << name << " is missing from the generated file";
    const PhpValue& value = found->second;
    switch (constant.type) {
      case ZelPhpConstant::Type::kNumber:
        EXPECT_EQ(value.type, "integer") << name;
        EXPECT_EQ(value.text, std::to_string(constant.number)) << name;
        break;
      case ZelPhpConstant::Type::kText:
        EXPECT_EQ(value.type, "string") << name;
        EXPECT_EQ(value.text, constant.text) << name;
        break;
      case ZelPhpConstant::Type::kList:
        EXPECT_EQ(value.type, "array") << name;
        EXPECT_EQ(value.items, std::vector<std::string>(constant.list.begin(), constant.list.end()))
            << name;
        break;
    }
  }
  // Nothing else, and no name twice (a second define() would fail in the runner).
  EXPECT_EQ(php.size(), expected_names.size());
  for (const auto& [name, count] : expected_names) EXPECT_EQ(count, 1) << name;
}

// The first SQL line that the host writes is the one the runner expects, built from the
// generated constants; a reader finds this format's version in it by the version prefix.
TEST(RunnerContractTest, TheHostsFirstSqlLineIsTheOneTheRunnerBuildsAndCarriesTheVersion) {
  const struct {
    const char* conversion;
    int64_t part, parts;
  } cases[] = {
      {"0123456789abcdef0123456789abcdef", 1, 1},
      {"ffffffffffffffffffffffffffffffff", 12, 3456},
  };
  for (const auto& c : cases) {
    bool ran = false;
    const std::string expected = RunPhp(
        "echo strtr(ZEL_PART_HEAD_LINE, array(\"{format}\" => ZEL_FORMAT,"
        " \"{conversion}\" => \"" +
            std::string(c.conversion) + "\", \"{part}\" => " + std::to_string(c.part) +
            ", \"{parts}\" => " + std::to_string(c.parts) + "));",
        ran);
    if (!ran) GTEST_SKIP() << "php is not installed (package php-cli, group e2e)";
    const std::string line = DataPartHeadLine(c.conversion, c.part, c.parts);
    EXPECT_EQ(line, expected);
    ASSERT_TRUE(line.starts_with(kPartHeadVersionPrefix)) << line;
    const std::string rest = line.substr(kPartHeadVersionPrefix.size());
    EXPECT_EQ(rest.substr(0, rest.find(',')), std::to_string(kFormatVersion)) << line;
  }
}

// The line as a person reads it, and a value that looks like a field is never filled in.
TEST(RunnerContractTest, TheFirstSqlLineNamesVersionConversionAndPart) {
  EXPECT_EQ(DataPartHeadLine("0123456789abcdef0123456789abcdef", 2, 10),
            "-- ZelCoreMySQLPHP data, format 2, conversion 0123456789abcdef0123456789abcdef, "
            "part 2 of 10");
  EXPECT_EQ(DataPartHeadLine("{part}{parts}", 1, 1),
            "-- ZelCoreMySQLPHP data, format 2, conversion {part}{parts}, part 1 of 1");
}

// The library frames a statement that holds ";" with the contract's command and sets the
// default delimiter back after it, as the runner's reader expects.
TEST(RunnerContractTest, TheLibrarysFramingUsesTheContractsDelimiterWords) {
  ZelMySQLPHPInit(u"");
  const std::string framed = zel::ToUtf8(zel::FrameStatement(
      u"CREATE TRIGGER t BEFORE INSERT ON a FOR EACH ROW BEGIN SET @x = 1; END", u"\n"));
  ZelMySQLPHPDestroy();
  const std::string command = std::string(kDelimiterCommand) + " ";
  EXPECT_TRUE(framed.starts_with(command)) << framed;
  EXPECT_TRUE(framed.ends_with("\n" + command + std::string(kDefaultDelimiter) + "\n")) << framed;
  EXPECT_EQ(zel::ToUtf8(zel::FrameStatement(u"SELECT 1", u"\n")),
            "SELECT 1" + std::string(kDefaultDelimiter) + "\n");
}

}  // namespace
