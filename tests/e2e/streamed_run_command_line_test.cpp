// The runner from PHP's command line (the operator's own shell, no key): it runs to the end in
// one process, printing "Complete" last and exiting with 0; and `php OUT.php --sql` prints the
// data's statements so that the mariadb client loads exactly what the runner loads.
#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

#include "e2e/source_comparison.h"
#include "e2e/streamed_run_test.h"

namespace zel_e2e {
namespace {

class StreamedRunCommandLine : public StreamedRunTest {};

TEST_F(StreamedRunCommandLine, RunsToCompleteWithEveryValueEqual) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  const ProcessResult run = RunRunnerCommandLine(output_.runner_path, {});
  ASSERT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err << "\n" << run.out;
  EXPECT_EQ(run.err, "");
  const size_t complete = run.out.rfind("Complete");
  ASSERT_NE(complete, std::string::npos) << run.out;
  // The report comes last: after the word, only its table and its closing lines.
  EXPECT_EQ(run.out.find("Verified", complete), std::string::npos) << run.out.substr(complete);
  // No tag: the report's sentences may name "<" as a character (the host's warnings do).
  std::smatch tag;
  EXPECT_FALSE(std::regex_search(run.out, tag, std::regex("<[A-Za-z!/]")))
      << "markup in the plain-text progress: " << tag.str() << " after "
      << run.out.substr(tag.position() < 200 ? 0 : tag.position() - 200, 200);
  EXPECT_EQ(Differences(), std::vector<std::string>{});
}

// The statements of --sql loaded by the mariadb client give the same database as the runner,
// views and awkward literals (quotes, backslashes, line breaks, "DELIMITER", ";" inside texts)
// included: both read the same statements out of the data.
TEST_F(StreamedRunCommandLine, SqlLoadedByTheClientEqualsTheRunnersLoad) {
  ASSERT_NO_FATAL_FAILURE(Convert());
  const ProcessResult sql = RunRunnerCommandLine(output_.runner_path, {"--sql"});
  ASSERT_EQ(sql.exit_code, 0) << sql.Describe() << "\n" << sql.err;
  EXPECT_EQ(sql.err, "");
  // SQL text from its first line on (the parts' PHP guard line is not part of it).
  EXPECT_EQ(sql.out.rfind("-- ZelCoreMySQLPHP data", 0), 0u) << sql.out.substr(0, 200);
  const ProcessResult load = server_->RunSql(sql.out, MariaDbServer::kDatabase);
  ASSERT_EQ(load.exit_code, 0) << load.Describe() << "\n" << load.err;
  const DatabaseDump by_client = TargetDump(*server_, *source_dump_);
  EXPECT_EQ(SourceDifferences(*source_dump_, by_client, *server_), std::vector<std::string>{});

  ASSERT_NO_THROW(server_->ResetDatabase());
  const ProcessResult run = RunRunnerCommandLine(output_.runner_path, {});
  ASSERT_EQ(run.exit_code, 0) << run.Describe() << "\n" << run.err;
  EXPECT_EQ(TargetDifferences(by_client, TargetDump(*server_, *source_dump_)),
            std::vector<std::string>{});
}

}  // namespace
}  // namespace zel_e2e
