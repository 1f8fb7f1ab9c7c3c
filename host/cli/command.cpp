#include "host/cli/command.h"

#include <filesystem>
#include <sstream>

#include "frame/library.h"
#include "host/base/host_error.h"
#include "host/base/visible_text.h"
#include "host/cli/file_roles.h"
#include "host/cli/progress.h"
#include "host/convert/converter.h"
#include "host/runner/step_line.h"
#include "platform/host_app.h"

namespace {

// Each line of `text` after the program's name. Control characters within a line appear
// escaped, so that each sentence stays on its line and none acts on the terminal.
void WriteErrorLines(std::ostream& err, const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) err << "zelmysqlphp: " << VisibleText(line) << "\n";
  }
  err.flush();
}

// `text` with control characters escaped within each line; its line feeds stay.
std::string VisibleLines(const std::string& text) {
  std::string out;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    out += VisibleText(std::string_view(text).substr(start, end - start));
    if (end < text.size()) out += '\n';
    start = end + 1;
  }
  return out;
}

// The library is initialised for the run and released after it, also on failure.
class CZelLibrarySession {
 public:
  CZelLibrarySession() {
    zel::SetAppName(u"zelmysqlphp");
    initialised_ = ZelMySQLPHPInit(u"") != 0;
  }
  CZelLibrarySession(const CZelLibrarySession&) = delete;
  CZelLibrarySession& operator=(const CZelLibrarySession&) = delete;
  ~CZelLibrarySession() { ZelMySQLPHPDestroy(); }
  bool Initialised() const { return initialised_; }

 private:
  bool initialised_ = false;
};

}  // namespace

std::string OpenLine(const std::string& runner_path, const std::string& key) {
  const std::string name = VisibleText(std::filesystem::path(runner_path).filename().string());
  return "Open https://YOUR-WEB-SERVER/PATH/" +
         RawUrlEncode(std::filesystem::path(runner_path).filename().string()) + "#key=" + key +
         " in a browser, or run php " + name + " on the web server.";
}

int RunZelMySQLPHP(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const ZelTerminal& terminal, const ZelEnvironment& environment,
                   const std::string& key_path) {
  ZelCommandLine line = ParseCommandLine(argc, argv, environment);
  if (!line.run) {
    out << line.standard_output;
    out.flush();
    err << VisibleLines(line.standard_error);
    err.flush();
    return line.exit_status;
  }
  // Before the source is opened or anything is written: no output may replace a file that is
  // read or the other output.
  std::string conflict = FileRoleConflict(line.options, key_path);
  if (!conflict.empty()) {
    WriteErrorLines(err, conflict);
    return 2;
  }
  CZelProgress progress(err, terminal.is_terminal, line.options.quiet, terminal.width);
  for (const auto& warning : line.warnings) progress.Warning(warning);
  CZelLibrarySession library;
  if (!library.Initialised()) {
    WriteErrorLines(err, "The library's message table cannot be loaded.");
    return 1;
  }
  try {
    ZelConversionSummary summary = ConvertDatabase(line.options, progress, key_path);
    progress.Summary(summary);
    // The key is shown here only, also with --quiet: the runner keeps its hash alone.
    if (!summary.access_key.empty()) {
      out << OpenLine(line.options.output, summary.access_key) << "\n";
      out.flush();
    }
    return 0;
  } catch (const CZelHostError& error) {
    progress.Stop();
    WriteErrorLines(err, error.what());
  } catch (const std::bad_alloc&) {
    progress.Stop();
    WriteErrorLines(err, "The conversion ran out of memory.");
  }
  return 1;
}
