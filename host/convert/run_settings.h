// The settings of one run: the command line's choices, and where it is silent those of the
// project file, in the form the library's script connection takes them.
#pragma once

#include <cstdint>
#include <string>

#include "host/convert/conversion_observer.h"
#include "host/convert/convert_options.h"
#include "host/project/project_file.h"
#include "platform/text.h"

struct ZelRunSettings {
  ZelString database;
  ZelString host;
  uint32_t port = 0;
  ZelString user;
  ZelString password;
  int line_feed_windows = 0;
  int backquotes = 1;
  int comments = 1;
  std::string charset;  // of every table
};

// The settings of `options`, with the project's connection and character set where the
// command line gives none (`project` may be null). Warns on `progress` when the project's
// tables have different character sets, and once when no password is known: neither the
// password file, the environment variable nor the project gives one. Throws CZelHostError,
// one sentence a line naming the project file, the object and the value, when the project's
// database name is one MySQL does not take or a table's character set is not one of MySQL's
// (the checks of --database and --charset).
ZelRunSettings MergeSettings(const ZelConvertOptions& options, const ZelProject* project,
                             CZelConversionObserver& progress);

// The character set of the connection: the script's text is UTF-8, so a UTF-8 character set
// of the tables is also the connection's, and any other one gets utf8mb4, from which the
// server converts into the tables' character set.
std::string ConnectionCharset(const std::string& table_charset);
