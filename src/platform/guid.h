// GUID text in registry form, the run-time identity of the metadata infos.
#pragma once

#include "platform/text.h"

namespace zel {

// A new random (version 4) GUID as 38 characters: braces around groups of 8-4-4-4-12
// upper-case hexadecimal digits. The bits come from the system's random source.
// Returns false and leaves `out` unchanged when that source fails.
bool NewGuidText(ZelString& out);

}  // namespace zel
