// Runs PHP scripts with the command-line PHP (php-cli), optionally with a file prepended to each
// script (php -d auto_prepend_file=FILE), and hands back the exit status and both outputs.
#pragma once

#include <memory>
#include <string>

#include "e2e/process_runner.h"
#include "e2e/temp_folder.h"

namespace zel_e2e {

class PhpRunner {
 public:
  // Finds `php`. Throws std::runtime_error when it is not installed.
  PhpRunner();

  // Runs the script file. PHP's own warnings and errors go to the error output, so the
  // output holds only what the script echoes. `prepend_file`, when not empty, is loaded before
  // the script. The run is killed after 120 s.
  ProcessResult RunFile(const std::string& script_path, const std::string& prepend_file = "") const;
  // Writes `script` to a file of its own named `file_name` in this runner's temporary folder
  // and runs it as RunFile does.
  ProcessResult RunText(const std::string& script, const std::string& file_name,
                        const std::string& prepend_file = "") const;
  // The runner's own temporary folder, where RunText writes its scripts.
  const std::string& folder() const { return scripts_->path(); }
  // The text of `php --version`, first line.
  std::string Version() const;

 private:
  std::string php_;
  std::unique_ptr<TempFolder> scripts_;
};

}  // namespace zel_e2e
