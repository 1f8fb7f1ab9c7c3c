// The row formatter, on several threads, writes every byte that the library's recordset writes
// on one: the single script and the runner's data (decompressed), for the generated databases
// and the source of every conversion case.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e/case_file.h"
#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/generated_database.h"
#include "e2e/host_command.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/sqlite_database.h"
#include "e2e/streamed_database.h"
#include "e2e/temp_folder.h"
#include "host/gunzip.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;

// Every occurrence of `from` in `text` replaced by `to`.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  if (from.empty()) return text;
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
  return text;
}

// What a runner conversion wrote, without what differs from run to run (the conversion id, the
// time, the access key's digest, the compressed bytes): the manifest and each part's SQL text.
std::string RunnerText(const RunnerOutput& output) {
  nlohmann::json manifest = output.manifest;
  const std::string id = manifest.value("conversion", "");
  for (const char* field : {"conversion", "created", "key_sha256"}) manifest.erase(field);
  for (auto& part : manifest["parts"]) {
    for (const char* field : {"bytes", "sha256", "chunk_sha256"}) part.erase(field);
  }
  std::string text = manifest.dump(1) + "\n";
  for (const std::string& path : output.parts) {
    const std::string file = ReadFile(path);
    const size_t first_line = file.find('\n') + 1;
    std::string sql = file.substr(first_line);
    if (sql.starts_with("\x1f\x8b")) sql = zeltest::Gunzip(sql);
    text += "== " + fs::path(path).filename().string() + "\n" + sql;
  }
  return Replaced(text, id, "ID");
}

class RowWriterIdentity : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    work_ = std::make_unique<TempFolder>("zel-identity-");
    password_file_ = work_->path() + "/password";
    WritePasswordFile(password_file_);
  }

  // The single script of `source`, or the failure's description.
  std::string Script(const std::string& source, const std::string& name,
                     const std::vector<std::string>& options) {
    const std::string output = work_->path() + "/" + name + ".php";
    std::vector<std::string> argv = HostConvertCommand(source, output, *server_, password_file_);
    argv.insert(argv.end(), {"--format", "script"});
    argv.insert(argv.end(), options.begin(), options.end());
    const ProcessResult result = RunProcess(argv);
    if (!result.Succeeded()) return "failed: " + result.err;
    return ReadFile(output);
  }

  std::string Runner(const std::string& source, const std::string& name,
                     const std::vector<std::string>& options) {
    const std::string folder = work_->path() + "/" + name;
    fs::create_directory(folder);
    RunnerOutput output;
    std::string why;
    const ProcessResult result =
        ConvertForRunner(source, folder, "out", password_file_, options, *server_, output, why);
    if (!result.Succeeded()) return "failed: " + result.err + why;
    return RunnerText(output);
  }

  // Converts `source` both ways, in both formats, with `options` (small batches and parts, so
  // that the cut of batches and parts is compared as well).
  void ExpectSameBytes(const std::string& source, const std::string& label,
                       std::vector<std::string> options) {
    options.insert(options.end(), {"--batch-rows", "37", "--part-bytes", "65536"});
    std::vector<std::string> reference = options;
    reference.insert(reference.end(), {"--library-rows", "--threads", "1"});
    std::vector<std::string> formatted = options;
    formatted.insert(formatted.end(), {"--threads", "4"});
    const std::string script = Script(source, label + "-ref", reference);
    EXPECT_EQ(Script(source, label + "-fast", formatted), script) << label;
    const std::string runner = Runner(source, label + "-ref", reference);
    EXPECT_EQ(Runner(source, label + "-fast", formatted), runner) << label;
    // Both ways fail alike; a case that fails compares little.
    if (script.starts_with("failed")) return;
    EXPECT_FALSE(runner.starts_with("failed")) << label << runner;
  }

  std::unique_ptr<TempFolder> work_;
  std::string password_file_;
};

TEST_F(RowWriterIdentity, GeneratedDatabasesGiveTheRecordsetsBytes) {
  const std::string generated = work_->path() + "/generated.db";
  BuildGeneratedDatabase(generated);
  ExpectSameBytes(generated, "generated", {});
  ExpectSameBytes(generated, "generated-crlf", {"--crlf", "--no-backquotes"});
  const std::string streamed = work_->path() + "/streamed.db";
  BuildStreamedDatabase(streamed, 20000, 300);
  ExpectSameBytes(streamed, "streamed", {});
}

TEST_F(RowWriterIdentity, EveryCaseSourceGivesTheRecordsetsBytes) {
  for (const std::string& path : CaseFilesIn(std::string(ZEL_E2E_DIR) + "/cases")) {
    const ConversionCaseFile file = ReadCaseFile(path);
    const std::string name = fs::path(path).stem().string();
    const std::string source = work_->path() + "/" + name + ".db";
    {
      SqliteDatabase db(source);
      db.Exec(file.source);
    }
    ExpectSameBytes(source, name, file.options);
  }
}

}  // namespace
}  // namespace zel_e2e
