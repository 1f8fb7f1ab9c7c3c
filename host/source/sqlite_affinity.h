// SQLite's column affinity, from a declared type (or the type of a CAST) by SQLite's own
// rules: INT gives INTEGER; CHAR, CLOB or TEXT give TEXT; BLOB or no type at all give BLOB;
// REAL, FLOA or DOUB give REAL; anything else, a type of blanks only among them, NUMERIC.
#pragma once

#include <string_view>

enum class ZelAffinity { kInteger, kText, kBlob, kReal, kNumeric };

ZelAffinity AffinityOf(std::string_view declared_type);
