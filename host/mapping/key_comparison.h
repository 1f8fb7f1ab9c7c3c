// Values as a unique key of MySQL compares them in a mapped column: numbers written into a text
// column are their texts, texts and blobs in a binary column their bytes, an index that covers
// a prefix sees that prefix only, the binary collations of the Unicode character sets ignore
// blanks at the end (PAD SPACE), and the case-insensitive one folds letters
// (general_ci_collation.h). Two values SQLite keeps apart may so be one for MySQL, which would
// refuse the rows.
#pragma once

#include <string>

#include "host/mapping/mapped_column.h"
#include "host/source/sqlite_source.h"

// Whether MySQL may take two values of the column as one in a unique key that covers `prefix`
// characters (bytes for binary columns; 0 for all) of it and SQLite keeps apart, so that the
// key must be checked over its rows: a text column holding numbers, a binary column holding
// more than one storage class, a case-insensitive collation, or a prefix shorter than the
// longest value.
bool KeyMayJoinValues(const ZelMappedColumn& column, int prefix);

// The key of `value` (not NULL) in the column as a unique key that covers `prefix` of it
// compares it: two values of the column are one for that key exactly when their keys are
// equal. REQUIRES: the column is a text or binary column (IsLengthKeyPart).
std::string MySQLKeyOf(const ZelSourceValue& value, const ZelMappedColumn& column, int prefix);
