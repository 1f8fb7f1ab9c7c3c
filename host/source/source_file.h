// The file a SQLite database is read from: a regular file, and nothing else. SQLite would wait
// for ever to open a named pipe that no one writes, and reads a character device such as
// /dev/null or /dev/zero as an empty database.
#pragma once

#include <optional>
#include <string>

// What keeps the file at `path` from being read as a database, as the end of a sentence that
// names it ("is a pipe, not a regular file; ..."), without the full stop; none for a regular
// file (also through a symbolic link) and for a path that names nothing (SQLite's opening then
// says why). Looks at the file's kind only: it neither opens the file nor waits for anything.
std::optional<std::string> SourceFileProblem(const std::string& path);
