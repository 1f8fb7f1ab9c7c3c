// The files of one conversion by their roles, and the rule among them: nothing the command
// writes (the script, the project file to save) is a file it reads (the source database, the
// project file taken over, the password file, the key file of protected values) or another
// file it writes. Otherwise the script would replace the source database, or one output the
// other. With the runner format no other file of the command may lie in the runner's data
// folder, which is replaced whole.
#pragma once

#include <string>

#include "host/convert/convert_options.h"

// The sentence that refuses the first output that is an input or another output, naming both
// roles and the output's path ("The output file \"shop.db\" is the source database; choose
// another output."), or an empty text when every file has one role. Files are compared by
// identity (SameFile), before anything is read or written. `key_path` is the key file of
// protected values; empty means CZelSecretBox::DefaultKeyPath(), left out when that is unknown.
// A file in the runner's data folder is refused first, with a sentence naming it and the folder.
std::string FileRoleConflict(const ZelConvertOptions& options, const std::string& key_path);
