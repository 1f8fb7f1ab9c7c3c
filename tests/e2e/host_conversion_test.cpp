// The command-line host's conversion of SQLite databases, run by PHP against the private
// server: the bundled sample database and a generated one holding every storage class and
// the values that need care. Afterwards every table, column, row and value on the server
// equals the source (through the canonical dump of both sides), the indexes and foreign keys
// exist as mapped, and each view returns the same rows as in SQLite.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/generated_database.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/process_runner.h"
#include "e2e/source_comparison.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {
namespace {

struct ConversionCase {
  const char* name;
  // Makes the SQLite source at the path.
  void (*build)(const std::string& path);
  // Options beyond the connection's. Without --legacy-php the script brings its own mysql_*
  // functions and runs on the plain PHP; with it, the test shim supplies them.
  std::vector<std::string> options;
};

void PrintTo(const ConversionCase& c, std::ostream* os) { *os << c.name; }

void BuildSample(const std::string& path) { SqliteDatabase(path).Exec(ReadFile(ZEL_SAMPLE_SQL)); }

bool Has(const std::vector<std::string>& options, const std::string& option) {
  return std::find(options.begin(), options.end(), option) != options.end();
}

// Both sides of a conversion: the source's dump with its names as the target gets them, and
// the target's dump after the script has run.
struct Conversion {
  DatabaseDump from;
  DatabaseDump to;
  std::string warnings;  // what the host wrote to standard error
};

class HostConversion : public E2eTest {
 protected:
  // Builds the source of `c` and converts it with the host into `script` (by default the
  // script of `c`), dropping the database first unless the conversion appends.
  ProcessResult RunHost(const ConversionCase& c, const std::string& script = "") {
    const std::string folder = E2eEnvironment::php()->folder();
    const std::string source = SourcePath(c);
    const std::string password_file = folder + "/password";
    std::filesystem::remove(source);
    c.build(source);
    WritePasswordFile(password_file);

    std::vector<std::string> argv = HostConvertCommand(
        source, script.empty() ? ScriptPath(c) : script, *server_, password_file);
    // These cases run the single script; the runner has tests of its own.
    if (!Has(c.options, "--format")) {
      argv.push_back("--format");
      argv.push_back("script");
    }
    if (!Has(c.options, "--append")) argv.push_back("--drop-database");
    argv.insert(argv.end(), c.options.begin(), c.options.end());
    return RunProcess(argv);
  }
  static std::string SourcePath(const ConversionCase& c) {
    return E2eEnvironment::php()->folder() + "/" + c.name + ".db";
  }
  static std::string ScriptPath(const ConversionCase& c) {
    return E2eEnvironment::php()->folder() + "/" + c.name + ".php";
  }

  // Converts as RunHost, runs the script and dumps both sides. Fails the test when a step
  // fails.
  void Convert(const ConversionCase& c, Conversion& conversion) {
    ProcessResult convert = RunHost(c);
    ASSERT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << convert.err;
    conversion.warnings = convert.err;
    ASSERT_NO_FATAL_FAILURE(RunAndDump(c, conversion));
  }

  // Runs the script of `c` and dumps both sides.
  void RunAndDump(const ConversionCase& c, Conversion& conversion) {
    const std::string source = SourcePath(c);
    const std::string script = ScriptPath(c);
    const bool legacy = Has(c.options, "--legacy-php");
    ProcessResult run = E2eEnvironment::php()->RunFile(script, legacy ? ShimPath() : "");
    ASSERT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err;
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.out.find("Error:"), std::string::npos) << run.out;
    EXPECT_EQ(run.out.find("INJECTED"), std::string::npos) << run.out;

    conversion.from = SourceDump(source);
    conversion.to = TargetDump(*server_, conversion.from);
  }
};

class HostConversionTest : public HostConversion,
                           public ::testing::WithParamInterface<ConversionCase> {};

TEST_P(HostConversionTest, TablesRowsAndKeysEqualTheSource) {
  Conversion conversion;
  ASSERT_NO_FATAL_FAILURE(Convert(GetParam(), conversion));
  const DatabaseDump& from = conversion.from;
  const DatabaseDump& to = conversion.to;

  // Tables and columns, then every row and value.
  ASSERT_EQ(TableLines(to.tables), TableLines(from.tables)) << conversion.warnings;
  EXPECT_EQ(TableRowDifferences(from, to), std::vector<std::string>{});
  // Indexes and foreign keys as mapped.
  EXPECT_EQ(IndexLines(WithoutForeignKeyIndexes(to)), IndexLines(from.indexes))
      << conversion.warnings;
  EXPECT_EQ(ForeignKeyLines(to.foreign_keys),
            ForeignKeyLines(MappedForeignKeys(conversion.from, *server_)))
      << conversion.warnings;
}

TEST_P(HostConversionTest, ViewsReturnTheSameRows) {
  Conversion conversion;
  ASSERT_NO_FATAL_FAILURE(Convert(GetParam(), conversion));
  std::vector<std::string> names_from;
  std::vector<std::string> names_to;
  for (const DumpTable& view : conversion.from.views) names_from.push_back(view.name);
  for (const DumpTable& view : conversion.to.views) names_to.push_back(view.name);
  std::sort(names_from.begin(), names_from.end());
  ASSERT_EQ(names_to, names_from) << conversion.warnings;
  // The same rows, in the same order where the view orders. The engines compute differently
  // (SQLite adds decimals as doubles), so computed numbers may differ in their last digits.
  for (const DumpTable& view : conversion.from.views) {
    EXPECT_FALSE(view.rows.empty()) << view.name;  // the views of the tests all yield rows
    for (const DumpTable& target : conversion.to.views) {
      if (target.name != view.name) continue;
      EXPECT_EQ(target.columns, view.columns) << view.name;
      EXPECT_EQ(CompareRows(view, target, 1e-12), std::vector<std::string>{}) << view.name;
    }
  }
}

// A referenced key that holds a text ending in a blank is written as VARBINARY (MySQL's text
// comparison ignores trailing blanks); the referencing column, which holds the same texts, must
// follow it so that the foreign key can be written.
void BuildBinaryKeyReference(const std::string& path) {
  SqliteDatabase db(path);
  db.Exec(
      "CREATE TABLE parent (code TEXT PRIMARY KEY);"
      "CREATE TABLE child (id INTEGER PRIMARY KEY, code TEXT REFERENCES parent (code));"
      "INSERT INTO parent VALUES ('C '), ('C');"
      "INSERT INTO child VALUES (1, 'C '), (2, 'C');");
}

TEST_F(HostConversion, ForeignKeyOnAKeyWrittenAsBinaryIsKept) {
  Conversion conversion;
  ASSERT_NO_FATAL_FAILURE(
      Convert(ConversionCase{"binary_key_reference", BuildBinaryKeyReference, {}}, conversion));
  EXPECT_EQ(ForeignKeyLines(conversion.to.foreign_keys),
            std::vector<std::string>{
                "child (code) -> parent (code) ON DELETE NO ACTION ON UPDATE NO ACTION"})
      << conversion.warnings;
  EXPECT_EQ(TableRowDifferences(conversion.from, conversion.to), std::vector<std::string>{});
}

// A second conversion appended to the script of a first: the script creates and fills the
// tables and views of both.
TEST_F(HostConversion, AppendedConversionAddsToTheScript) {
  const ConversionCase first{"append_first", BuildSample, {}};
  const ConversionCase second{"append_second", BuildGeneratedDatabase, {"--append"}};
  ProcessResult convert = RunHost(first);
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  convert = RunHost(second, ScriptPath(first));
  ASSERT_EQ(convert.exit_code, 0) << convert.err;
  Conversion conversion;
  ASSERT_NO_FATAL_FAILURE(RunAndDump(first, conversion));
  DatabaseDump appended = SourceDump(SourcePath(second));
  DatabaseDump& from = conversion.from;
  from.tables.insert(from.tables.end(), appended.tables.begin(), appended.tables.end());
  from.views.insert(from.views.end(), appended.views.begin(), appended.views.end());
  EXPECT_EQ(TableLines(conversion.to.tables), TableLines(from.tables));
  EXPECT_EQ(TableRowDifferences(from, conversion.to), std::vector<std::string>{});
  EXPECT_EQ(TableLines(conversion.to.views), TableLines(from.views));
}

// A row whose INSERT is larger than the server's max_allowed_packet (16 MB on MariaDB, 4 MB on
// MySQL 5.6 to 5.7): the host must write it in a form the server takes or refuse it with an
// error naming the table, never write a statement that the server refuses.
void BuildLargeRow(const std::string& path) {
  SqliteDatabase db(path);
  db.Exec("CREATE TABLE large (id INTEGER PRIMARY KEY, b BLOB);");
  std::string blob(9000000, '\0');
  for (size_t i = 0; i < blob.size(); ++i) blob[i] = static_cast<char>(i * 7919 % 251);
  db.Insert("INSERT INTO large VALUES (?, ?);", {{Integer(1), Blob(blob)}});
}

TEST_F(HostConversion, RowLargerThanThePacketLimitArrivesOrIsRefused) {
  const ConversionCase c{"large_row", BuildLargeRow, {}};
  ProcessResult convert = RunHost(c);
  if (convert.exit_code != 0) {
    EXPECT_NE(convert.err.find("\"large\""), std::string::npos) << convert.err;
    return;
  }
  Conversion conversion;
  conversion.warnings = convert.err;
  ASSERT_NO_FATAL_FAILURE(RunAndDump(c, conversion));
  EXPECT_EQ(TableRowDifferences(conversion.from, conversion.to), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Host, HostConversionTest,
    ::testing::Values(ConversionCase{"sample", BuildSample, {}},
                      ConversionCase{"sample_legacy_php", BuildSample, {"--legacy-php"}},
                      ConversionCase{"generated", BuildGeneratedDatabase, {}},
                      ConversionCase{"generated_small_batches_bare_crlf_legacy_php",
                                     BuildGeneratedDatabase,
                                     {"--legacy-php", "--batch-rows", "3", "--batch-bytes", "5000",
                                      "--no-backquotes", "--crlf", "--no-comments"}}),
    [](const ::testing::TestParamInfo<ConversionCase>& info) {
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace zel_e2e
