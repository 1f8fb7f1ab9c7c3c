// The data-driven conversion cases: each file of tests/e2e/cases (format in cases/README.md) is
// one test named after it. Its source is made with SQLite's C library, converted by the host
// with the case's options, and the script run by PHP on the private server. Then, beyond what
// the case expects, every case checks that nothing is lost without a word: each table and view
// that arrives holds the rows it holds in SQLite, and each one that does not arrive is named
// on standard error.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "e2e/case_file.h"
#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {
namespace {

std::string CasesFolder() { return std::string(ZEL_E2E_DIR) + "/cases"; }

std::vector<std::string> CaseNames() {
  std::vector<std::string> names;
  for (const std::string& path : CaseFilesIn(CasesFolder())) {
    names.push_back(std::filesystem::path(path).stem().string());
  }
  return names;
}

std::string Joined(const std::vector<std::string>& parts, const std::string& separator) {
  std::string joined;
  for (size_t i = 0; i < parts.size(); ++i) joined += (i > 0 ? separator : "") + parts[i];
  return joined;
}

// "row NAME: v1, v2" for each row of a table or view, values as DumpValue::Describe gives them.
std::vector<std::string> RowLines(const DumpTable& table) {
  std::vector<std::string> lines;
  for (const auto& row : table.rows) {
    std::vector<std::string> values;
    for (const DumpValue& value : row) values.push_back(value.Describe());
    lines.push_back("row " + table.name + ": " + Joined(values, ", "));
  }
  if (!table.ordered) std::sort(lines.begin(), lines.end());
  return lines;
}

// Every line that the target offers to an "@expect" line of the kinds table, view, index, key.
std::set<std::string> OfferedLines(const DatabaseDump& dump) {
  std::set<std::string> lines;
  for (const std::string& line : TableLines(dump.tables)) lines.insert("table " + line);
  for (const std::string& line : TableLines(dump.views)) lines.insert("view " + line);
  for (const std::string& line : IndexLines(dump.indexes)) lines.insert("index " + line);
  for (const std::string& line : ForeignKeyLines(dump.foreign_keys)) lines.insert("key " + line);
  return lines;
}

const DumpTable* FindTable(const DatabaseDump& dump, const std::string& name) {
  for (const auto* list : {&dump.tables, &dump.views}) {
    for (const DumpTable& table : *list) {
      if (table.name == name) return &table;
    }
  }
  return nullptr;
}

std::string QuotedName(const std::string& name) { return "\"" + name + "\""; }

// The rows of a query on the target, one line each, columns joined by " | ".
std::vector<std::string> QueryLines(const MariaDbServer& server, const std::string& sql) {
  std::vector<std::string> lines;
  std::string rows = server.Query(sql);
  size_t start = 0;
  while (start < rows.size()) {
    size_t end = rows.find('\n', start);
    if (end == std::string::npos) end = rows.size();
    std::string line = rows.substr(start, end - start);
    std::string shown;
    for (char c : line) shown += c == '\t' ? std::string(" | ") : std::string(1, c);
    lines.push_back(shown);
    start = end + 1;
  }
  return lines;
}

class ConversionCaseTest : public E2eTest, public ::testing::WithParamInterface<std::string> {
 protected:
  ProcessResult RunHost(const ConversionCaseFile& c, const std::string& source,
                        const std::string& script) {
    const std::string password_file = E2eEnvironment::php()->folder() + "/case_password";
    WritePasswordFile(password_file);
    std::vector<std::string> argv = HostConvertCommand(source, script, *server_, password_file);
    argv.push_back("--drop-database");
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    return RunProcess(argv);
  }

  // Checks the "@expect" lines against the target.
  void CheckExpected(const ConversionCaseFile& c, const DatabaseDump& to) {
    const std::set<std::string> offered = OfferedLines(to);
    std::map<std::string, std::vector<std::string>> rows;  // expected rows by object
    for (size_t i = 0; i < c.expect.size(); ++i) {
      const std::string& line = c.expect[i];
      const bool negated = line.rfind("! ", 0) == 0;
      const std::string body = negated ? line.substr(2) : line;
      if (body.rfind("row ", 0) == 0) {
        const size_t colon = body.find(": ");
        rows[body.substr(4, colon == std::string::npos ? std::string::npos : colon - 4)].push_back(
            body);
      } else if (body.rfind("empty ", 0) == 0) {
        rows[body.substr(6)];
      } else if (body.rfind("absent ", 0) == 0) {
        EXPECT_EQ(FindTable(to, body.substr(7)), nullptr) << line;
      } else if (body.rfind("query ", 0) == 0) {
        std::vector<std::string> wanted;
        while (i + 1 < c.expect.size() && c.expect[i + 1].rfind("=> ", 0) == 0) {
          wanted.push_back(c.expect[++i].substr(3));
        }
        EXPECT_EQ(QueryLines(*server_, body.substr(6)), wanted) << line;
      } else if (body.rfind("table ", 0) == 0 || body.rfind("view ", 0) == 0 ||
                 body.rfind("index ", 0) == 0 || body.rfind("key ", 0) == 0) {
        EXPECT_EQ(offered.count(body) > 0, !negated)
            << line << "\noffered:\n"
            << Joined({offered.begin(), offered.end()}, "\n");
      } else {
        ADD_FAILURE() << c.path << ": unknown @expect line: " << line;
      }
    }
    for (auto& [name, lines] : rows) {
      const DumpTable* table = FindTable(to, name);
      if (table == nullptr) {
        ADD_FAILURE() << "no table or view " << QuotedName(name) << " arrived";
        continue;
      }
      if (!table->ordered) std::sort(lines.begin(), lines.end());
      EXPECT_EQ(RowLines(*table), lines) << name;
    }
  }
};

TEST_P(ConversionCaseTest, ArrivesAsExpected) {
  const ConversionCaseFile c = ReadCaseFile(CasesFolder() + "/" + GetParam() + ".case");
  const std::string folder = E2eEnvironment::php()->folder();
  const std::string source = folder + "/case_" + c.name + ".db";
  const std::string script = folder + "/case_" + c.name + ".php";
  std::filesystem::remove(source);
  std::filesystem::remove(script);
  ASSERT_NO_THROW(SqliteDatabase(source).Exec(c.source)) << c.path;

  ProcessResult convert = RunHost(c, source, script);
  const std::string& err = convert.err;
  if (c.fails) {
    EXPECT_EQ(convert.exit_code, 1) << convert.Describe() << "\n" << err;
    for (const std::string& line : c.errors)
      EXPECT_TRUE(ErrorOutputHolds(err, line)) << line << "\n" << err;
    for (const std::string& line : c.warnings)
      EXPECT_TRUE(ErrorOutputHolds(err, line)) << line << "\n" << err;
    return;
  }
  ASSERT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << err;
  for (const std::string& line : c.warnings) {
    EXPECT_TRUE(ErrorOutputHolds(err, line)) << line << "\nstandard error:\n" << err;
  }

  // The host's default output, the runner, run to its end from PHP's command line.
  ProcessResult run = RunRunnerCommandLine(script, {"--drop-database"});
  ASSERT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err << "\n" << run.out;
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out.find("Error:"), std::string::npos) << run.out;

  DatabaseDump from = SqliteDatabase(source).Dump();
  std::set<std::string> ordered_views;
  for (const DumpTable& view : from.views) {
    if (view.ordered) ordered_views.insert(view.name);
  }
  const DatabaseDump to = DumpMariaDb(*server_, MariaDbServer::kDatabase, ordered_views);

  // What arrives holds the source's rows; what does not is named.
  for (const auto& [list, tolerance] :
       {std::pair{&from.tables, 0.0}, std::pair{&from.views, 1e-12}}) {
    for (const DumpTable& source_table : *list) {
      const DumpTable* target = FindTable(to, source_table.name);
      if (target == nullptr) {
        EXPECT_NE(err.find(QuotedName(source_table.name)), std::string::npos)
            << QuotedName(source_table.name) << " did not arrive and no warning names it:\n"
            << err;
        continue;
      }
      EXPECT_EQ(target->columns, source_table.columns) << source_table.name;
      EXPECT_EQ(CompareRows(source_table, *target, tolerance), std::vector<std::string>{})
          << source_table.name;
    }
  }
  CheckExpected(c, to);
}

INSTANTIATE_TEST_SUITE_P(Cases, ConversionCaseTest, ::testing::ValuesIn(CaseNames()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                           std::string name = info.param;
                           for (char& ch : name) {
                             if (!isalnum(static_cast<unsigned char>(ch))) ch = '_';
                           }
                           return name;
                         });

}  // namespace
}  // namespace zel_e2e
