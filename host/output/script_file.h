// The opening of the script on the temporary file of an atomic output, so that the script's
// header shows the output's own file name: not the temporary name, nor a folder of this
// machine.
#pragma once

#include <functional>

#include "host/output/atomic_output.h"
#include "platform/text.h"

// Calls `create` with the output's file name while that name, in a private folder beside the
// output that is then the working folder, is a symbolic link to the temporary file: `create`
// opens the script by that name (the library's connection Create); for a hidden temporary file
// the link names it in /proc. The folder is removed and the working folder restored afterwards,
// and on a signal that ends the process the folder and link go too. Throws CZelHostError naming the
// output file when the folder cannot be made, or when `create` throws the library's exception (its
// reason in the sentence).
void OpenScriptFile(const CZelAtomicOutput& output,
                    const std::function<void(const ZelString& file_name)>& create);
