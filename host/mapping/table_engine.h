// The engine of the tables: the library writes every table with ENGINE=InnoDB, the engine
// that keeps foreign keys, so a value from outside (the command line, a project file) may
// name that one alone.
#pragma once

#include <string>
#include <string_view>

// The one engine the library writes tables with (ENGINE=InnoDB): InnoDB alone keeps the
// foreign keys.
inline constexpr std::string_view kTableEngine = "InnoDB";

// Empty when `engine` is InnoDB (ASCII letter case ignored); else why it cannot be, as the end
// of a sentence that names the value: "is not InnoDB, the one engine that tables are written
// with (InnoDB alone keeps the foreign keys)".
std::string EngineProblem(std::string_view engine);
