/*
 * Accepts one engine name in any ASCII letter case and explains the refusal otherwise.
 */
#include "host/mapping/table_engine.h"

#include "host/base/ascii_case.h"

std::string EngineProblem(std::string_view engine) {
  if (EqualsAsciiNoCase(engine, kTableEngine)) return {};
  return "is not InnoDB, the one engine that tables are written with (InnoDB alone keeps the "
         "foreign keys)";
}
