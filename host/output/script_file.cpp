/*
 * Lets a callback create the script under its final file name while the data goes to the temporary
 * file. It makes a private folder holding a link of that name, enters it, runs the callback, then
 * returns and removes both. The working folder belongs to the whole process, so no other thread
 * may rely on relative paths meanwhile.
 */
#include "host/output/script_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>

#include "frame/exception.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/output/interrupt_cleanup.h"

void OpenScriptFile(const CZelAtomicOutput& output,
                    const std::function<void(const ZelString& file_name)>& create) {
  namespace fs = std::filesystem;
  fs::path target(output.TargetPath());
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = target.filename().string();
  std::string templ = (folder / ("." + name + ".open-XXXXXX")).string();
  std::string link;
  // Declared outside the block so that the registrations outlive the signal hold and last until
  // remove_folder.
  std::optional<CZelInterruptCleanup> folder_cleanup, link_cleanup;
  {
    CZelSignalHold hold;  // no signal between the making of the folder and its registration
    if (!::mkdtemp(templ.data())) {
      throw CZelHostError("No temporary folder can be made beside the output file " +
                          Quoted(output.TargetPath()) + ": " + ErrnoReason(errno) + ".");
    }
    // For "out/shop.sql" the link is "out/.shop.sql.open-XXXXXX/shop.sql", with the X's filled in
    // by mkdtemp.
    link = (fs::path(templ) / name).string();
    try {
      folder_cleanup.emplace(templ, true);
      link_cleanup.emplace(link);
    } catch (...) {
      ::rmdir(templ.c_str());
      throw;
    }
  }
  auto remove_folder = [&] {
    CZelSignalHold hold;  // removed and forgotten in one step
    ::unlink(link.c_str());
    ::rmdir(templ.c_str());
    link_cleanup.reset();
    folder_cleanup.reset();
  };
  // A relative link target would be resolved from the link's own folder, so the path is made
  // absolute, and before the working folder changes.
  std::string temp_absolute = fs::absolute(output.TempPath()).string();
  int here = -1;
  if (::symlink(temp_absolute.c_str(), link.c_str()) != 0 ||
      (here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 || ::chdir(templ.c_str()) != 0) {
    int error = errno;
    if (here >= 0) ::close(here);
    remove_folder();
    throw CZelHostError("The output file " + Quoted(output.TargetPath()) +
                        " cannot be prepared: " + ErrnoReason(error) + ".");
  }
  // The failure is kept as text, so that the working folder is restored and the link removed
  // before it is thrown.
  std::string failure;
  try {
    create(zel::FromUtf8(name));
  } catch (const CZelException& error) {
    failure = "The output file " + Quoted(output.TargetPath()) +
              " cannot be written: " + LibraryReason(error) + ".";
  }
  // Back to the caller's working folder; without it no relative path would be right.
  int back = ::fchdir(here);
  int error = errno;
  ::close(here);
  // templ and link may be relative to the caller's working folder, so this comes after the return
  // to it.
  remove_folder();
  if (back != 0) {
    throw CZelHostError("The working folder cannot be entered again: " + ErrnoReason(error) + ".");
  }
  if (!failure.empty()) throw CZelHostError(failure);
}
