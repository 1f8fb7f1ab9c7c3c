/*
 * Finds a file that one command would use in two roles and words the refusal. FileRoleConflict
 * collects the paths that were given into outputs and inputs, checks the runner's data folder
 * first, and then compares each output with the inputs and with the outputs before it. It returns
 * at the first conflict, so the order in which files are added decides which sentence the user
 * sees.
 */
#include "host/cli/file_roles.h"

#include <filesystem>
#include <vector>

#include "host/base/ascii_case.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/output/file_identity.h"
#include "host/project/secret_box.h"
#include "host/runner/runner_output.h"

namespace {

// A file of the command and what it is, as a sentence names it.
struct FileRole {
  std::string path;
  const char* role;
};

std::string KeyFile(const std::string& key_path) {
  if (!key_path.empty()) return key_path;
  try {
    return CZelSecretBox::DefaultKeyPath();
  } catch (const CZelHostError&) {
    return "";  // no key file is known, so none can be overwritten
  }
}

std::string Conflict(const FileRole& output, const FileRole& other) {
  std::string sentence = std::string(output.role) + " " + Quoted(output.path) + " is " +
                         other.role + "; choose another output.";
  // Roles are kept with a small letter because the same text also stands inside a sentence; here
  // it opens one.
  sentence[0] = AsciiUpper(sentence[0]);
  return sentence;
}

}  // namespace

std::string FileRoleConflict(const ZelConvertOptions& options, const std::string& key_path) {
  std::vector<FileRole> outputs, inputs;
  auto add = [](std::vector<FileRole>& files, const std::string& path, const char* role) {
    // A file that was not given has an empty path and gets no entry, so that empty paths never
    // meet in the comparisons below.
    if (!path.empty()) files.push_back({path, role});
  };
  add(outputs, options.output, "the output file");
  add(outputs, options.save_project, "the project file to save");
  add(inputs, options.source, "the source database");
  add(inputs, options.project, "the project file taken over");
  add(inputs, options.password_file, "the password file");
  add(inputs, KeyFile(key_path), "the key file of protected values");

  // The runner's data folder is replaced whole: no other file of the command may be in it.
  if (options.format == ZelOutputFormat::kRunner && !options.output.empty()) {
    const std::string data = DataFolderOf(options.output);
    std::vector<FileRole> others(inputs);
    // The runner itself is outputs[0], since its path is not empty here and it was added first;
    // only the files after it are checked.
    others.insert(others.end(), outputs.begin() + 1, outputs.end());
    for (const FileRole& other : others) {
      std::filesystem::path folder = std::filesystem::path(other.path).parent_path();
      // A bare name such as shop.db has an empty parent path and lies in the current folder, hence
      // the dot.
      if (SameFile(folder.empty() ? std::string(".") : folder.string(), data)) {
        std::string sentence = std::string(other.role) + " " + Quoted(other.path) +
                               " is in the data folder " + Quoted(data) +
                               " of the runner, which is replaced whole; choose another output.";
        sentence[0] = AsciiUpper(sentence[0]);
        return sentence;
      }
    }
  }

  for (size_t i = 0; i < outputs.size(); ++i) {
    CZelFileIdentity output(outputs[i].path);
    for (const FileRole& input : inputs) {
      if (output == CZelFileIdentity(input.path)) return Conflict(outputs[i], input);
    }
    // Only earlier outputs are looked at, so a pair is compared once: a project file (i = 1) that
    // equals the script (j = 0) is refused as the project file to save.
    for (size_t j = 0; j < i; ++j) {
      if (output == CZelFileIdentity(outputs[j].path)) return Conflict(outputs[i], outputs[j]);
    }
  }
  return "";
}
