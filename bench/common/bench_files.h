// The files and programs of the benchmark programs: writing a file whole, the size of an output
// folder, and the programs they run, found on PATH. A file is read whole with the end-to-end
// tests' zel_e2e::ReadFile (e2e/file_text.h).
#pragma once

#include <cstdint>
#include <string>

namespace zel_bench {

// Writes `text` as the whole of the file at `path`. Throws std::runtime_error when it cannot.
void WriteFile(const std::string& path, const std::string& text);

// The bytes of the regular files in `folder` and below.
uint64_t FolderBytes(const std::string& folder);

// The path of the program `name`: `name` itself when it holds a slash, otherwise the program of
// that name on PATH. Throws std::runtime_error when it is not an executable file; the message
// then names the group of scripts/install-deps that installs it, `install_group`, if given.
std::string ProgramPath(const std::string& name, const std::string& install_group = "");

}  // namespace zel_bench
