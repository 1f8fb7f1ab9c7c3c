/*
 * Finds PHP once, then runs each script as a process of its own with fixed error settings; RunText
 * writes its text to a file and goes through RunFile, so both behave alike.
 */
#include "e2e/php_runner.h"

#include <fstream>
#include <stdexcept>
#include <vector>

namespace zel_e2e {

PhpRunner::PhpRunner() : php_(FindExecutable("php")) {
  if (php_.empty()) {
    throw std::runtime_error(
        "php not found on PATH (packages php-cli and php-mysql, installed by "
        "scripts/install-deps)");
  }
  scripts_ = std::make_unique<TempFolder>("zel-e2e-php-");
}

ProcessResult PhpRunner::RunFile(const std::string& script_path,
                                 const std::string& prepend_file) const {
  // With log_errors on as well, the command-line PHP could write a message to the error output
  // twice.
  std::vector<std::string> argv = {
      php_, "-d", "display_errors=stderr", "-d", "error_reporting=-1", "-d", "log_errors=0"};
  if (!prepend_file.empty()) {
    argv.push_back("-d");
    argv.push_back("auto_prepend_file=" + prepend_file);
  }
  argv.push_back("-f");
  argv.push_back(script_path);
  return RunProcess(argv, "", std::chrono::seconds(120));
}

ProcessResult PhpRunner::RunText(const std::string& script, const std::string& file_name,
                                 const std::string& prepend_file) const {
  const std::string path = folder() + "/" + file_name;
  {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << script;
    // Flushed and checked before PHP opens the file, so that a full disk shows as a write error
    // and not as a script cut short.
    if (!out.flush()) throw std::runtime_error("cannot write the script " + path);
  }
  return RunFile(path, prepend_file);
}

std::string PhpRunner::Version() const {
  ProcessResult result = RunProcess({php_, "--version"}, "", std::chrono::seconds(30));
  return result.out.substr(0, result.out.find('\n'));
}

}  // namespace zel_e2e
