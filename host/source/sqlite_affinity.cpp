/*
 * Maps a declared type to its affinity by searching the uppercased text for fragments, where the
 * first match wins.
 */
#include "host/source/sqlite_affinity.h"

#include <string>

#include "host/base/ascii_case.h"

ZelAffinity AffinityOf(std::string_view declared_type) {
  std::string upper = AsciiUpper(declared_type);
  auto has = [&](const char* part) { return upper.find(part) != std::string::npos; };
  // Tested first, so FLOATING POINT gives kInteger through its POINT.
  if (has("INT")) return ZelAffinity::kInteger;
  if (has("CHAR") || has("CLOB") || has("TEXT")) return ZelAffinity::kText;
  if (has("BLOB") || upper.empty()) return ZelAffinity::kBlob;
  if (has("REAL") || has("FLOA") || has("DOUB")) return ZelAffinity::kReal;
  return ZelAffinity::kNumeric;
}
