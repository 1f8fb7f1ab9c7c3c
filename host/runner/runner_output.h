// The output of a streamed run, all or nothing: the runner OUT.php and beside it its data
// folder OUT.data (the parts, a .htaccess that denies every request and an empty index.html).
// Everything is written into temporaries beside the targets, registered for removal when a
// signal ends the process, and put in place only when complete; an earlier runner and data
// folder are replaced whole, and a failure leaves them as they were.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "host/output/atomic_output.h"
#include "host/output/interrupt_cleanup.h"

// The data folder beside the runner `runner_path`: "out/shop.php" gives "out/shop.data".
std::string DataFolderOf(const std::string& runner_path);

class CZelRunnerOutput {
 public:
  // Makes the temporary data folder (mode 0700) beside `runner_path`. Throws CZelHostError
  // when it cannot be made, when `runner_path` ends with ".data" (it would name its own data
  // folder), or when OUT.data exists and is not a data folder (it holds anything but part
  // files, .htaccess and index.html): it is never replaced then.
  explicit CZelRunnerOutput(const std::string& runner_path);
  CZelRunnerOutput(const CZelRunnerOutput&) = delete;
  CZelRunnerOutput& operator=(const CZelRunnerOutput&) = delete;
  // Removes every temporary unless committed; never throws.
  ~CZelRunnerOutput();

  // The temporary data folder, into which the parts are written.
  const std::string& DataTempFolder() const { return temp_folder_; }
  // The data folder's name beside the runner: "shop.data".
  std::string DataFolderName() const;

  // Writes the runner's text into its temporary file (mode 0600) and the folder's .htaccess and
  // index.html, then puts the data folder and the runner in place: an earlier data folder is
  // exchanged with the new one in one step and then removed, an earlier runner replaced. Throws
  // CZelHostError naming the file; the targets are then as they were.
  void Commit(std::string_view runner_text);

 private:
  // Removes the temporary data folder and its files now.
  void RemoveTempFolder();

  std::string runner_path_;
  std::string data_path_;
  std::string temp_folder_;
  std::unique_ptr<CZelInterruptCleanup> temp_cleanup_;
  bool committed_ = false;
};
