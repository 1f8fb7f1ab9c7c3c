#include "host/cli/command.h"

#include <sstream>

#include "frame/library.h"
#include "host/base/host_error.h"
#include "host/cli/progress.h"
#include "host/convert/converter.h"
#include "platform/host_app.h"

namespace {

// Each line of `text` after the program's name.
void WriteErrorLines(std::ostream& err, const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    if (!line.empty()) err << "zelmysqlphp: " << line << "\n";
  }
  err.flush();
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

int RunZelMySQLPHP(int argc, const char* const* argv, std::ostream& out, std::ostream& err,
                   const ZelTerminal& terminal, const ZelEnvironment& environment,
                   const std::string& key_path) {
  ZelCommandLine line = ParseCommandLine(argc, argv, environment);
  if (!line.run) {
    out << line.standard_output;
    out.flush();
    err << line.standard_error;
    err.flush();
    return line.exit_status;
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
