// One conversion of a SQLite database into the PHP script, driving the library the way a
// conversion host does: the connection's Create, DeleteDB and NewDB, the session set-up, the
// tables with their rows, the views, and the close; the script goes to a temporary file that
// replaces OUT.php only when it is complete.
#pragma once

#include <string>

#include "host/convert/conversion_observer.h"
#include "host/convert/conversion_summary.h"
#include "host/convert/convert_options.h"

// Runs the conversion that `options` describe, reporting warnings and progress on `progress`.
// `key_path` is the key file of the project's protected values (empty: the default one).
// Returns the figures of the summary, which the caller shows. Throws CZelHostError, whose text
// is one or more sentences, one a line, each naming the object concerned; OUT.php is then as
// it was and no temporary file is left. REQUIRES: the library is initialised
// (ZelMySQLPHPInit).
ZelConversionSummary ConvertDatabase(const ZelConvertOptions& options,
                                     CZelConversionObserver& progress,
                                     const std::string& key_path = "");
