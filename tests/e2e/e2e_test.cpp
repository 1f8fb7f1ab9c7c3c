/*
 * Empties the target database before each test and carries script texts to PHP. RunScript passes
 * its text through Fill first, and Rows reads the results back from the shared server. SetUp must
 * succeed beforehand, since ScriptPath, RunScript and Rows use the shared objects without a null
 * check.
 */
#include "e2e/e2e_test.h"

#include <fstream>
#include <sstream>

namespace zel_e2e {

void E2eTest::SetUp() {
  server_ = E2eEnvironment::server();
  if (server_ == nullptr || E2eEnvironment::php() == nullptr) {
    const std::string& why = E2eEnvironment::failure();
    // Without a newline, find gives npos and substr keeps the whole reason.
    GTEST_FAIL() << "End-to-end set-up failed (see above): " << why.substr(0, why.find('\n'));
  }
  ASSERT_NO_THROW(server_->ResetDatabase());
}

std::string E2eTest::ShimPath() { return std::string(ZEL_E2E_DIR) + "/mysql_shim.php"; }

std::string E2eTest::LoadScript(const std::string& name) {
  const std::string path = std::string(ZEL_E2E_DIR) + "/scripts/" + name;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    ADD_FAILURE() << "cannot read the script " << path;
    return "";
  }
  std::ostringstream text;
  text << in.rdbuf();
  return Fill(text.str());
}

std::string E2eTest::Fill(const std::string& script) {
  const std::string placeholder = "@PORT@";
  const std::string port =
      std::to_string(E2eEnvironment::server() ? E2eEnvironment::server()->port() : 0);
  std::string filled = script;
  // The search resumes behind the inserted digits: with port 3307 put in at 10, it goes on from
  // 14.
  for (size_t at = filled.find(placeholder); at != std::string::npos;
       at = filled.find(placeholder, at + port.size())) {
    filled.replace(at, placeholder.size(), port);
  }
  return filled;
}

std::string E2eTest::ScriptPath(const std::string& file_name) {
  return E2eEnvironment::php()->folder() + "/" + file_name;
}

ProcessResult E2eTest::RunScript(const std::string& script, const std::string& file_name) const {
  return E2eEnvironment::php()->RunText(Fill(script), file_name, ShimPath());
}

std::string E2eTest::Rows(const std::string& sql) const { return server_->Query(sql); }

}  // namespace zel_e2e
