// The page a person sees, read with a real browser (headless Chromium): the progress of a run
// interrupted half-way, the server's error text of a failed step (markup in it shows as text
// and runs nothing), and "Complete" with the counts per table once done. Names holding markup
// show as they are. The address as the host prints it, with the key after '#', opens the page;
// the page's own script runs the load to the end by requests of one step each.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "e2e/headless_browser.h"
#include "e2e/html_text.h"
#include "e2e/streamed_database.h"
#include "e2e/streamed_run_test.h"

namespace zel_e2e {
namespace {

class StreamedRunInBrowser : public StreamedRunTest {
 protected:
  // The document Chromium shows for `url`; fails the test when it cannot load it.
  std::string Dom(const std::string& url) {
    const ProcessResult dump = browser_.DumpDom(url);
    EXPECT_EQ(dump.exit_code, 0) << url << ": " << dump.Describe() << "\n" << dump.err;
    EXPECT_NE(dump.out.find("</html>"), std::string::npos) << url << ":\n" << dump.out;
    return dump.out;
  }
  std::string RunnerUrl() const {
    return "http://127.0.0.1:" + std::to_string(web_->port()) + output_.url_path;
  }

  HeadlessBrowser browser_;
};

TEST_F(StreamedRunInBrowser, ShowsProgressTheEscapedErrorAndComplete) {
  if (!browser_.available()) GTEST_SKIP() << "chromium is not installed (package chromium)";
  ASSERT_NO_FATAL_FAILURE(Convert({}, Runner::kCrashPoints));
  RunnerSession session = NewSession();
  ASSERT_TRUE(LoadPartOfTheBulkTable(session));
  web_->SetEnvironment("ZELMYSQLPHP_CRASH_AT", "");
  web_->Start();

  // Half-way: the first page shows each table's progress.
  const long long done = CountRows(kBulkTable);
  std::string text = VisibleText(Dom(RunnerUrl() + "?key=" + output_.key));
  const std::regex progress(std::string(kBulkTable) + "\\b[^0-9]*\\b" + std::to_string(done) +
                            " of " + std::to_string(kBulkRows) + "\\b");
  EXPECT_TRUE(std::regex_search(text, progress)) << text;
  EXPECT_NE(text.find(kMarkupNameTable), std::string::npos) << text;

  // A trigger on the server refuses the rows with markup in its error; after the failed request,
  // the browser's reload (a POST, made here by a page that posts by itself) gets the report.
  Rows(kRefusingTrigger);
  ASSERT_NE(VisibleText(session.Reload().response.body).find(kMarkupError), std::string::npos);
  const std::string post_page = work_->path() + "/reload.html";
  std::ofstream(post_page) << HeadlessBrowser::AutoPostPage(
      RunnerUrl(), {{"key", output_.key}, {"action", "run"}});
  const std::string failed = Dom("file://" + post_page);
  text = VisibleText(failed);
  EXPECT_NE(text.find(kMarkupError), std::string::npos) << text;
  EXPECT_NE(text.find(kBulkTable), std::string::npos) << text;
  // As an element, the DOM would hold the tag; as text, its "<" comes back as "&lt;".
  EXPECT_EQ(failed.find("<b id=\"zel-injected\""), std::string::npos)
      << "the error made an element";
  EXPECT_EQ(failed.find("<title>zel-injected"), std::string::npos) << "the error ran a script";

  // Fixed and run to the end: the page says "Complete" with the rows per table.
  Rows(kDropRefusingTrigger);
  session.Reload();
  ASSERT_TRUE(SaysComplete(session.RunToEnd().response.body));
  text = VisibleText(Dom(RunnerUrl() + "?key=" + output_.key));
  EXPECT_NE(text.find("Complete"), std::string::npos) << text;
  const std::string rows = std::to_string(kBulkRows);
  EXPECT_NE(text.find(std::string(kBulkTable) + " " + rows + " " + rows + " matches"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(kMarkupNameTable), std::string::npos) << text;
}

// The address as printed (the key after '#', which no request carries) opens the status page:
// its key page's script posts the key. Start (posted here by a page of the test, as a press of
// the button) runs one step; from there the page's script sends each next step itself and shows
// each answer in place, to Complete. PHP compresses every answer and may not be told otherwise
// (ini_set is disabled), and the browser takes gzip. Each request adds its lines to the log with
// the progress it left: one per step of kStepStatements statements, the progress going up to 100.
TEST_F(StreamedRunInBrowser, ThePageRunsTheLoadToCompleteFromTheAddressWithTheKeyAfterTheHash) {
  if (!browser_.available()) GTEST_SKIP() << "chromium is not installed (package chromium)";
  ASSERT_NO_FATAL_FAILURE(Convert());
  StartWebServer({"zlib.output_compression=1", "disable_functions=ini_set,set_time_limit"});

  const std::string status = Dom(RunnerUrl() + "#key=" + output_.key);
  EXPECT_NE(status.find("<form id=\"zel-next\" method=\"post\" action=\"shop.php\">"),
            std::string::npos)
      << status;
  EXPECT_NE(VisibleText(status).find("Every check passed"), std::string::npos) << status;
  EXPECT_EQ(CountRows(kBulkTable), -1) << "opening the page changed something";
  EXPECT_EQ(web_->Log().find(output_.key), std::string::npos)
      << "the key reached the server's log:\n"
      << web_->Log();

  const std::string start = work_->path() + "/start.html";
  std::ofstream(start) << HeadlessBrowser::AutoPostPage(RunnerUrl(),
                                                        {{"key", output_.key}, {"action", "run"}});
  const ProcessResult dump =
      browser_.DumpDom("file://" + start, std::chrono::minutes(10), std::chrono::minutes(10));
  ASSERT_EQ(dump.exit_code, 0) << dump.Describe() << "\n" << dump.err;
  const std::string& page = dump.out;
  EXPECT_NE(page.find("<div id=\"zel-page\" data-state=\"complete\" data-next=\"none\""),
            std::string::npos)
      << page;
  EXPECT_TRUE(SaysComplete(page)) << VisibleText(page);
  const std::string rows = std::to_string(kBulkRows);
  EXPECT_NE(VisibleText(page).find(std::string(kBulkTable) + " " + rows + " " + rows + " matches"),
            std::string::npos)
      << VisibleText(page);

  static const std::regex step(R"re(<div class="zel-step" data-percent="([0-9.]+)")re");
  std::vector<double> percents;
  for (auto it = std::sregex_iterator(page.begin(), page.end(), step); it != std::sregex_iterator();
       ++it) {
    percents.push_back(std::stod((*it)[1]));
  }
  const long long statements = DataStatements(output_);
  EXPECT_EQ(percents.size(), static_cast<size_t>(statements / kStepStatements + 1))
      << statements << " statements, " << kStepStatements << " a request";
  EXPECT_TRUE(std::is_sorted(percents.begin(), percents.end()))
      << ::testing::PrintToString(percents);
  ASSERT_FALSE(percents.empty());
  EXPECT_EQ(percents.back(), 100.0);
  EXPECT_GE(std::set<double>(percents.begin(), percents.end()).size(), 3u);
  EXPECT_EQ(Differences(), std::vector<std::string>{});
  EXPECT_EQ(web_->PhpMessages(), std::vector<std::string>{});
}

}  // namespace
}  // namespace zel_e2e
