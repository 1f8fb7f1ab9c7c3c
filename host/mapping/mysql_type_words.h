// The MySQL column types that the mapping chooses from: the integer types with their ranges,
// the TEXT and BLOB words by size, and the limits of InnoDB's keys and MySQL's rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Longest texts of numbers in a text or binary column: an int64 and a shortest double.
constexpr int kIntegerTextChars = 20;
constexpr int kRealTextChars = 24;
// InnoDB's largest index key part and MySQL's row limit less a VARCHAR's length bytes.
constexpr int kMaxKeyBytes = 3072;
constexpr int kMaxVarBytes = 65532;
constexpr int kMaxRowBytes = 65535;
// DOUBLE holds every integer of at most this magnitude exactly.
constexpr int64_t kMaxExactInDouble = int64_t{1} << 53;

// An integer type: 0 TINYINT, 1 SMALLINT, 2 MEDIUMINT, 3 INT, 4 BIGINT.
struct ZelIntegerType {
  const char* word;
  int64_t min;
  int64_t max;  // of the unsigned form: capped at int64's, which is all SQLite holds
  int64_t unsigned_max;
};
extern const ZelIntegerType kIntegerTypes[5];

// Whether the integer type of `rank` (signed or not) holds every value from `min` to `max`.
bool FitsInteger(int rank, bool is_unsigned, int64_t min, int64_t max);
// The rank of an integer type word (BOOL counts as TINYINT), -1 for any other word.
int IntegerRank(const std::string& word);
// TINYTEXT to LONGTEXT and TINYBLOB to LONGBLOB.
bool IsTextOrBlobWord(const std::string& word);
// The smallest TEXT (or BLOB when `binary`) word that holds `bytes`, of rank `min_rank` at
// least (0 TINY, 1 plain, 2 MEDIUM, 3 LONG; TINY is never chosen).
const char* TextWordForBytes(size_t bytes, int min_rank, bool binary);
