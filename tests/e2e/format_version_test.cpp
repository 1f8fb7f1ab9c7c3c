// The version of the data format: a data part whose first SQL line names another version than the
// runner reads is refused, before anything is written to the server, by --sql, and where a load
// resumes inside it, with a sentence that names the part and both versions; so is a manifest of
// another version. The part is edited after the conversion: its version alone (its size
// unchanged, its SHA-256 stale), or with the manifest's figures made to follow it, so that nothing
// but the version differs.
#include <gtest/gtest.h>
#include <zlib.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/sqlite_database.h"
#include "e2e/temp_folder.h"
#include "host/gunzip.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << bytes;
  ASSERT_TRUE(out.good()) << path;
}

// `text` as one gzip member.
std::string Gzip(const std::string& text) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&stream, text.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(text.data()));
  stream.avail_in = static_cast<uInt>(text.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

std::string Sha256Of(const std::string& path) {
  const ProcessResult sum = RunProcess({FindExecutable("sha256sum"), path});
  EXPECT_EQ(sum.exit_code, 0) << sum.Describe() << "\n" << sum.err;
  return sum.out.substr(0, sum.out.find(' '));
}

// The manifest's line in the runner's text replaced by `manifest`.
void RewriteManifest(const std::string& runner_path, const nlohmann::json& manifest) {
  std::string runner = ReadFile(runner_path);
  const std::string open = "<<<'ZELMANIFEST'\n";
  const size_t start = runner.find(open) + open.size();
  const size_t end = runner.find("\nZELMANIFEST", start);
  ASSERT_NE(end, std::string::npos) << runner_path;
  runner.replace(start, end - start, manifest.dump());
  WriteBytes(runner_path, runner);
}

struct EditCase {
  const char* name;
  bool compress;  // converted with compression: the part edited is one gzip member
  // The version that the part's first SQL line names after the edit; 1: the line without a
  // version, as the first version of the format wrote it.
  int format;
  // The manifest's bytes, sql_bytes and SHA-256 of the part follow the edit.
  bool manifest_follows;
};

void PrintTo(const EditCase& c, std::ostream* os) { *os << c.name; }

class FormatVersion : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<TempFolder>("zel-e2e-format-");
    password_file_ = work_->path() + "/password";
    WritePasswordFile(password_file_);
    source_ = work_->path() + "/source.db";
    SqliteDatabase db(source_);
    // Rows that compress well, in several parts; a trigger, made after every row.
    std::string sql =
        "CREATE TABLE item (id INTEGER PRIMARY KEY, note TEXT NOT NULL);"
        "CREATE TABLE log (id INTEGER PRIMARY KEY, item_id INTEGER);"
        "CREATE TRIGGER logged AFTER INSERT ON item BEGIN"
        " INSERT INTO log (item_id) VALUES (NEW.id); END;";
    for (int i = 1; i <= 300; ++i) {
      sql += "INSERT INTO item VALUES (" + std::to_string(i) + ", '" +
             std::string(80, static_cast<char>('a' + i % 26)) + "');";
    }
    db.Exec(sql);
  }

  // Converts the source into shop.php and shop.data beside it, with small parts.
  void Convert(bool compress) {
    const std::string folder = work_->path() + (compress ? "/gzip" : "/plain");
    fs::create_directory(folder);
    std::vector<std::string> options = {"--part-bytes", "4096", "--batch-rows", "20"};
    if (!compress) options.push_back("--no-compress");
    std::string why;
    const ProcessResult convert =
        ConvertForRunner(source_, folder, "shop", password_file_, options, *server_, output_, why);
    ASSERT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << convert.err << why;
    ASSERT_GE(output_.parts.size(), 2u) << "the source makes a single part";
  }

  // The version that the host wrote and the runner reads.
  int WrittenFormat() const { return output_.manifest["format"].get<int>(); }

  // Makes the first SQL line of part `index` (from 0) name the version `format` (1: the line
  // without a version, as the first version wrote it); with `manifest_follows`, the manifest's
  // bytes, sql_bytes and SHA-256 of the part are made to match it.
  void EditVersion(size_t index, int format, bool manifest_follows) {
    const std::string& path = output_.parts[index];
    const std::string written = "format " + std::to_string(WrittenFormat()) + ", ";
    const std::string edited = format == 1 ? "" : "format " + std::to_string(format) + ", ";
    const std::string file = ReadFile(path);
    const size_t exit_end = file.find('\n') + 1;
    const bool compressed = PartIsCompressed(path);
    std::string text = file.substr(exit_end);
    if (compressed) text = zeltest::Gunzip(text);
    const size_t at = text.find(written);
    ASSERT_LT(at, text.find('\n'))
        << "no \"" << written << "\" in the first line: " << text.substr(0, 200);
    text.replace(at, written.size(), edited);
    ASSERT_NO_FATAL_FAILURE(
        WriteBytes(path, file.substr(0, exit_end) + (compressed ? Gzip(text) : text)));
    if (manifest_follows) {
      nlohmann::json manifest = output_.manifest;
      auto& part = manifest["parts"][index];
      part["bytes"] = fs::file_size(path);
      part["sql_bytes"] = text.size();
      part["sha256"] = Sha256Of(path);
      ASSERT_NO_FATAL_FAILURE(RewriteManifest(output_.runner_path, manifest));
    }
  }

  // The refusal of part `index` (from 0) that names the version `format`.
  std::string Refusal(size_t index, int format) const {
    return "The data part shop.data/" + fs::path(output_.parts[index]).filename().string() +
           " has format " + std::to_string(format) + "; this runner reads format " +
           std::to_string(WrittenFormat()) + ": upload the data folder made with this script.";
  }

  // Tables on the target database: none when the runner wrote nothing.
  std::string TargetTables() const {
    return Rows("SELECT TABLE_NAME FROM information_schema.TABLES WHERE TABLE_SCHEMA = '" +
                std::string(MariaDbServer::kDatabase) + "'");
  }

  std::unique_ptr<TempFolder> work_;
  std::string password_file_;
  std::string source_;
  RunnerOutput output_;
};

class FormatVersionOfAPart : public FormatVersion,
                             public ::testing::WithParamInterface<EditCase> {};

TEST_P(FormatVersionOfAPart, IsRefusedNamingThePartAndBothVersionsBeforeAnyWrite) {
  const EditCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(Convert(c.compress));
  // The last part, so that the refusal is not of the first part read.
  const size_t index = output_.parts.size() - 1;
  const std::string path = output_.parts[index];
  ASSERT_EQ(PartIsCompressed(path), c.compress) << path;
  ASSERT_NE(c.format, WrittenFormat());
  ASSERT_NO_FATAL_FAILURE(EditVersion(index, c.format, c.manifest_follows));
  if (!c.manifest_follows) {
    ASSERT_EQ(fs::file_size(path), output_.manifest["parts"][index]["bytes"].get<size_t>());
  }

  const std::string sentence = Refusal(index, c.format);
  const ProcessResult run = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(run.exit_code, 1) << run.Describe() << "\n" << run.err << "\n" << run.out;
  EXPECT_NE(run.err.find(sentence), std::string::npos) << run.err;
  EXPECT_EQ(TargetTables(), "") << "the runner wrote to the server";

  // --sql reads the parts without a server: it refuses the part too, and prints none of it.
  const ProcessResult sql = RunRunnerCommandLine(output_.runner_path, {"--sql"});
  EXPECT_EQ(sql.exit_code, 1) << sql.Describe() << "\n" << sql.err;
  EXPECT_NE(sql.err.find(sentence), std::string::npos) << sql.err;
}

INSTANTIATE_TEST_SUITE_P(
    Format, FormatVersionOfAPart,
    ::testing::Values(
        // Its size as written; its SHA-256, which the checks before the first write do not
        // compute, no longer the manifest's.
        EditCase{"plain_version_alone", false, 3, false},
        // Nothing but the version differs from what the manifest says.
        EditCase{"plain_manifest_follows", false, 3, true},
        EditCase{"gzip_manifest_follows", true, 12, true},
        // A part of the first version, whose line has no version: an older host's data folder.
        EditCase{"first_version_without_its_number", false, 1, true}),
    [](const ::testing::TestParamInfo<EditCase>& info) { return std::string(info.param.name); });

// A part is checked wherever the load enters it, not only before the first write: here where
// the load resumes after a failed step, at the recorded place inside the part (plain or gzip).
class FormatVersionWhereTheLoadResumes : public FormatVersion,
                                         public ::testing::WithParamInterface<bool> {};

TEST_P(FormatVersionWhereTheLoadResumes, IsCheckedAndThePartAsWrittenCompletesTheLoad) {
  ASSERT_NO_FATAL_FAILURE(Convert(GetParam()));
  // A trigger of that name on another table: the trigger's step, after every row, fails.
  server_->Query(
      "CREATE TABLE other (a INT);"
      " CREATE TRIGGER logged BEFORE INSERT ON other FOR EACH ROW SET @zel_other = 1;");
  const ProcessResult failed = RunRunnerCommandLine(output_.runner_path, {});
  ASSERT_EQ(failed.exit_code, 1) << failed.Describe() << "\n" << failed.err << "\n" << failed.out;
  const std::string progress =
      "SELECT `state`, `step`, `part`, `offset`, `started`, `detail` FROM " +
      std::string(kProgressTable) + ";";
  const std::string recorded = Rows(progress);
  ASSERT_EQ(recorded.substr(0, recorded.find('\t')), "failed") << recorded;
  const size_t part = std::stoul(Rows("SELECT part FROM " + std::string(kProgressTable) + ";"));
  ASSERT_GE(part, 1u);
  ASSERT_LE(part, output_.parts.size());
  const std::string counts = "SELECT (SELECT COUNT(*) FROM item), (SELECT COUNT(*) FROM log);";
  const std::string loaded = Rows(counts);
  ASSERT_EQ(loaded, "300\t300\n");

  // The cause is gone, but the part where the load stands is now of another version.
  server_->Query("DROP TRIGGER logged;");
  const std::string part_bytes = ReadFile(output_.parts[part - 1]);
  const std::string runner_bytes = ReadFile(output_.runner_path);
  const int other = WrittenFormat() + 1;
  ASSERT_NO_FATAL_FAILURE(EditVersion(part - 1, other, true));
  const ProcessResult resumed = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(resumed.exit_code, 1) << resumed.Describe() << "\n" << resumed.err;
  EXPECT_NE(resumed.err.find(Refusal(part - 1, other)), std::string::npos) << resumed.err;
  // Nothing more was written: the progress row, the rows and the triggers are as they were.
  EXPECT_EQ(Rows(progress), recorded);
  EXPECT_EQ(Rows(counts), loaded);
  const std::string triggers = "SELECT TRIGGER_NAME FROM information_schema.TRIGGERS WHERE " +
                               std::string("TRIGGER_SCHEMA = '") + MariaDbServer::kDatabase + "';";
  EXPECT_EQ(Rows(triggers), "");

  // The part as written: the load resumes inside it and completes.
  ASSERT_NO_FATAL_FAILURE(WriteBytes(output_.parts[part - 1], part_bytes));
  ASSERT_NO_FATAL_FAILURE(WriteBytes(output_.runner_path, runner_bytes));
  const ProcessResult completed = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(completed.exit_code, 0) << completed.Describe() << "\n" << completed.err;
  EXPECT_EQ(Rows(counts), loaded);
  EXPECT_EQ(Rows(triggers), "logged\n");
}

INSTANTIATE_TEST_SUITE_P(Format, FormatVersionWhereTheLoadResumes, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "gzip" : "plain");
                         });

TEST_F(FormatVersion, AManifestOfAnotherVersionIsRefusedNamingBothVersions) {
  ASSERT_NO_FATAL_FAILURE(Convert(false));
  nlohmann::json manifest = output_.manifest;
  const int format = manifest["format"].get<int>();
  manifest["format"] = format + 1;
  ASSERT_NO_FATAL_FAILURE(RewriteManifest(output_.runner_path, manifest));
  const ProcessResult run = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(run.exit_code, 1) << run.Describe() << "\n" << run.err;
  EXPECT_NE(run.err.find("The manifest of this runner has format " + std::to_string(format + 1) +
                         "; this runner reads format " + std::to_string(format) +
                         ": convert again with zelmysqlphp."),
            std::string::npos)
      << run.err;
  EXPECT_EQ(TargetTables(), "");
}

}  // namespace
}  // namespace zel_e2e
