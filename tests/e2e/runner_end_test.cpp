// The end of a load on a web server: the Complete page names what the conversion left out (a
// view that reads a table left out by --tables) with the host's own sentence and counts only
// what is there, as the command line's final report does; the key holder's removal, confirmed,
// deletes the runner, its data folder and the progress table, and without its confirmation
// nothing; --delete-after happens on a later request where the request that completed the load
// stopped after its completion mark.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/host_command.h"
#include "e2e/html_text.h"
#include "e2e/php_web_server.h"
#include "e2e/runner_output.h"
#include "e2e/runner_session.h"
#include "e2e/sqlite_database.h"
#include "e2e/temp_folder.h"

namespace zel_e2e {
namespace {

namespace fs = std::filesystem;

constexpr const char* kProgressTable = "zelmysqlphp_progress";

class RunnerEnd : public E2eTest {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    if (HasFatalFailure()) return;
    work_ = std::make_unique<TempFolder>("zel-e2e-end-");
    password_file_ = work_->path() + "/password";
    WritePasswordFile(password_file_);
    source_ = work_->path() + "/source.db";
    SqliteDatabase db(source_);
    db.Exec(
        "CREATE TABLE kept (id INTEGER PRIMARY KEY, note TEXT);"
        "CREATE TABLE gone (id INTEGER PRIMARY KEY);"
        "INSERT INTO kept VALUES (1, 'a'), (2, 'b'), (3, NULL);"
        "CREATE VIEW kept_notes AS SELECT note FROM kept;"
        "CREATE VIEW gone_ids AS SELECT id FROM gone;");
  }

  void TearDown() override { web_.reset(); }

  // Converts the table kept alone (the view gone_ids reads the table left out) into
  // site/shop.php and site/shop.data, then `options`.
  void Convert(const std::vector<std::string>& options = {}) {
    const std::string folder = work_->path() + "/site";
    fs::create_directory(folder);
    std::vector<std::string> all = {"--tables", "kept"};
    all.insert(all.end(), options.begin(), options.end());
    std::string why;
    const ProcessResult convert =
        ConvertForRunner(source_, folder, "shop", password_file_, all, *server_, output_, why);
    ASSERT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << convert.err << why;
  }

  // The host's sentence on the view it left out, as the manifest carries it.
  std::string LeftOutSentence() const {
    for (const auto& warning : output_.manifest["warnings"]) {
      const std::string sentence = warning.get<std::string>();
      if (sentence.find("gone_ids") != std::string::npos) return sentence;
    }
    ADD_FAILURE() << "no warning on gone_ids in the manifest: " << output_.manifest["warnings"];
    return "";
  }

  RunnerSession NewSession() {
    if (!web_) {
      web_ = std::make_unique<PhpWebServer>(output_.folder);
      web_->Start();
    }
    return RunnerSession(*web_, output_.url_path, output_.key);
  }

  // The manifest's line in the runner replaced by `manifest`.
  void RewriteManifest(const nlohmann::json& manifest) {
    std::string runner = ReadFile(output_.runner_path);
    const std::string open = "<<<'ZELMANIFEST'\n";
    const size_t start = runner.find(open) + open.size();
    const size_t end = runner.find("\nZELMANIFEST", start);
    ASSERT_NE(end, std::string::npos) << output_.runner_path;
    runner.replace(start, end - start, manifest.dump());
    std::ofstream out(output_.runner_path, std::ios::binary | std::ios::trunc);
    out << runner;
    ASSERT_TRUE(out.good()) << output_.runner_path;
  }

  bool ProgressTableExists() const {
    return !Rows(std::string("SELECT 1 FROM information_schema.TABLES WHERE TABLE_NAME = '") +
                 kProgressTable + "' AND TABLE_SCHEMA = DATABASE();")
                .empty();
  }

  std::unique_ptr<TempFolder> work_;
  std::string password_file_;
  std::string source_;
  RunnerOutput output_;
  std::unique_ptr<PhpWebServer> web_;
};

// The host says on its terminal what it left out; the Complete page, in the browser and on the
// command line, names it with the same sentence and counts the one view there is, never "every
// view"; first of all it says that the script, which holds the password, and its data must go.
TEST_F(RunnerEnd, TheCompletePageNamesTheViewLeftOut) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  const std::string sentence = LeftOutSentence();
  EXPECT_NE(output_.host_output.find(sentence), std::string::npos) << output_.host_output;
  EXPECT_EQ(output_.manifest["views"], nlohmann::json({"kept_notes"}));
  RunnerSession session = NewSession();
  const RunnerPage& end = session.RunToEnd();
  ASSERT_EQ(end.response.status, 200) << end.response.Describe();
  const std::string page = VisibleText(end.response.body);
  ASSERT_NE(page.find("Complete"), std::string::npos) << page;
  EXPECT_NE(page.find(sentence), std::string::npos) << page;
  EXPECT_EQ(page.find("every view"), std::string::npos) << page;
  EXPECT_NE(page.find("the 1 view, 0 triggers and 0 checks of this conversion are there; the "
                      "conversion left out or changed"),
            std::string::npos)
      << page;
  EXPECT_NE(page.find("This script (shop.php) holds the MySQL password"), std::string::npos)
      << page;
  EXPECT_NE(end.response.body.find("<form id=\"zel-remove\""), std::string::npos);
  EXPECT_EQ(Rows("SELECT TABLE_NAME FROM information_schema.VIEWS WHERE TABLE_SCHEMA = "
                 "DATABASE();"),
            "kept_notes\n");

  const ProcessResult command_line = RunRunnerCommandLine(output_.runner_path, {});
  EXPECT_EQ(command_line.exit_code, 0) << command_line.Describe() << "\n" << command_line.err;
  EXPECT_NE(command_line.out.find(sentence), std::string::npos) << command_line.out;
  EXPECT_NE(command_line.out.find("delete shop.php and the folder shop.data"), std::string::npos)
      << command_line.out;
}

// The removal without its confirmation does nothing; confirmed with the progress record, it
// leaves nothing of the load on the web server and no progress table (no other conversion has
// a row there), while the loaded tables stay.
TEST_F(RunnerEnd, TheRemovalDeletesTheRunnerItsDataAndTheProgressTable) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  RunnerSession session = NewSession();
  ASSERT_NE(VisibleText(session.RunToEnd().response.body).find("Complete"), std::string::npos);
  ASSERT_TRUE(ProgressTableExists());

  const RunnerPage& unconfirmed =
      session.Post({{"key", output_.key}, {"action", "remove"}, {"drop_progress", "1"}});
  EXPECT_EQ(unconfirmed.response.status, 400) << unconfirmed.response.Describe();
  EXPECT_TRUE(fs::exists(output_.runner_path));
  EXPECT_TRUE(fs::exists(output_.data_folder));
  EXPECT_TRUE(ProgressTableExists());

  const RunnerPage& removed = session.Post({{"key", output_.key},
                                            {"action", "remove"},
                                            {"confirm_remove", "1"},
                                            {"drop_progress", "1"}});
  EXPECT_EQ(removed.response.status, 200) << removed.response.Describe();
  EXPECT_NE(
      VisibleText(removed.response.body).find("nothing of this load is left on the web server"),
      std::string::npos)
      << VisibleText(removed.response.body);
  EXPECT_FALSE(fs::exists(output_.runner_path));
  EXPECT_FALSE(fs::exists(output_.data_folder));
  EXPECT_TRUE(fs::is_empty(output_.folder)) << "files left beside the runner";
  EXPECT_FALSE(ProgressTableExists());
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM kept;"), "3\n");
}

// --delete-after, with the request that completed the load stopped after its completion mark
// and before the deletion (its runner as far as it got: a manifest without delete_after): the
// next request that finds the load complete, the status page, deletes the runner and its data.
TEST_F(RunnerEnd, DeleteAfterHappensOnTheNextRequest) {
  ASSERT_NO_FATAL_FAILURE(Convert({"--delete-after"}));
  ASSERT_EQ(output_.manifest["delete_after"], true);
  nlohmann::json stopped = output_.manifest;
  stopped["delete_after"] = false;
  ASSERT_NO_FATAL_FAILURE(RewriteManifest(stopped));
  RunnerSession session = NewSession();
  ASSERT_NE(VisibleText(session.RunToEnd().response.body).find("Complete"), std::string::npos);
  ASSERT_TRUE(fs::exists(output_.runner_path));

  ASSERT_NO_FATAL_FAILURE(RewriteManifest(output_.manifest));
  RunnerSession next = NewSession();
  const RunnerPage& later = next.Open();
  EXPECT_EQ(later.response.status, 200) << later.response.Describe();
  EXPECT_NE(VisibleText(later.response.body)
                .find("Deleted this script and its data folder shop.data, as asked."),
            std::string::npos)
      << VisibleText(later.response.body);
  EXPECT_FALSE(fs::exists(output_.runner_path));
  EXPECT_FALSE(fs::exists(output_.data_folder));
}

}  // namespace
}  // namespace zel_e2e
