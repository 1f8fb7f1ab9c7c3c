// The search of a key's values for rows that the target would take as one: each key column's
// values folded as the target compares them (a collation's weights, say), then grouped by
// SQLite over all rows. The grouping runs in SQLite's temporary B-trees, which the source keeps
// in files (temp_store = FILE): memory stays bounded however many rows the table has.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "host/source/sqlite_source.h"

// How the target compares a column's texts: a function giving for each text a key such that two
// texts are one for the target exactly when their keys are equal.
using ZelTextFold = std::string (*)(std::string_view text);

// One column of the key. Without a fold its values compare as SQLite stores them (storage class
// and bytes); with one, its texts compare by their folded keys and other values as stored.
struct ZelKeyPart {
  std::string column;
  ZelTextFold fold = nullptr;
  // When set, every value of the column (numbers and blobs too) compares by the key it gives,
  // and `fold` is not used: for columns whose values change type on the target (numbers
  // written as texts) or that an index covers in part.
  std::function<std::string(const ZelSourceValue& value)> value_fold;
};

// Two rows whose key values are one for the target: the texts of the first folded column (or of
// the first column) in the two rows, as SQLite gives them.
struct ZelKeyDuplicate {
  std::string first;
  std::string second;
  int64_t rows = 0;  // rows that share the key
};

// The first key value that two or more rows of `table` share once folded; rows with NULL in
// the key are left out (they never collide in a unique key). Throws CZelHostError naming the
// table when the rows cannot be read.
std::optional<ZelKeyDuplicate> FindKeyDuplicate(CZelSQLiteSource& source,
                                                const ZelSourceTable& table,
                                                const std::vector<ZelKeyPart>& parts);
