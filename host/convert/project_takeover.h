// What a project file chose for the target (selections, names, table options), taken over
// before the command line's own choices, which win.
#pragma once

#include "host/convert/conversion_observer.h"
#include "host/convert/convert_options.h"
#include "host/convert/run_settings.h"
#include "host/plan/target_database.h"
#include "host/project/project_file.h"

// The project's choices, then those of the command line over them.: a view that the project does
// not know is left out with a warning, and the tables named with --tables are converted whatever
// the project says.
void TakeOverProject(ZelTargetDatabase& target, const ZelProject& project,
                     const ZelConvertOptions& o, CZelConversionObserver& progress);

// The command line's table options over everything.: the engine when given, the character set, and
// no rows with
// --no-data.
void ApplyTableOptions(ZelTargetDatabase& target, const ZelConvertOptions& o,
                       const ZelRunSettings& s);
