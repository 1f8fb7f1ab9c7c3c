// The bytes that a column takes in an InnoDB index key, as MySQL counts them against its limits
// (server_floor.h): one column at most KeyPrefixBytes, all columns of an index together at most
// IndexBytes. The two length bytes of a VARCHAR are not counted.
#pragma once

#include "host/mapping/mapped_column.h"

// Whether the column's part of an index is as long as its length (texts and binary values),
// so that fitting its length or a prefix can shorten it; numbers, dates and times take a fixed
// size.
bool IsLengthKeyPart(const ZelMappedColumn& column);

// The bytes of the column's part of an index: `prefix` characters (bytes for binary columns)
// when it is not 0, else the whole column (its length in characters times `bytes_per_char` for
// texts). A TEXT or BLOB column without prefix, which no index takes whole, counts as larger
// than any limit.
int KeyPartBytes(const ZelMappedColumn& column, int prefix, int bytes_per_char);
