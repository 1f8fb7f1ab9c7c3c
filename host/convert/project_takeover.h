// What a project file chose for the target (selections, names, table options), taken over
// before the command line's own choices, which win. A project file is input from outside:
// every value taken from it passes the checks that the command line's values pass.
#pragma once

#include "host/convert/conversion_observer.h"
#include "host/convert/convert_options.h"
#include "host/convert/run_settings.h"
#include "host/plan/target_database.h"
#include "host/project/project_file.h"

// The project's choices, then those of the command line over them: a view that the project does
// not know is left out with a warning, and the tables named with --tables are converted whatever
// the project says. Throws CZelHostError, one sentence a line, each naming the project file, the
// object and the value, when a name that the project gives a table, column, index, foreign key
// or view is one MySQL does not take (CheckMySQLName), when a table's engine (TableType) is not
// InnoDB (unless --engine is given; a table without one gets the command line's), or when the
// project would change the characters that names cannot hold.
void TakeOverProject(ZelTargetDatabase& target, const ZelProject& project,
                     const ZelConvertOptions& o, CZelConversionObserver& progress);

// The command line's table options over everything: the engine when given, the character set,
// and no rows with --no-data.
void ApplyTableOptions(ZelTargetDatabase& target, const ZelConvertOptions& o,
                       const ZelRunSettings& s);
