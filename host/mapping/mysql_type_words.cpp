/*
 * Keeps the integer ranges in one table indexed by rank, which the range test and the word lookup
 * share, and picks TEXT or BLOB words by size.
 */
#include "host/mapping/mysql_type_words.h"

#include <algorithm>

const ZelIntegerType kIntegerTypes[5] = {
    {"TINYINT", -128, 127, 255},
    {"SMALLINT", -32768, 32767, 65535},
    {"MEDIUMINT", -8388608, 8388607, 16777215},
    {"INT", INT32_MIN, INT32_MAX, 4294967295LL},
    {"BIGINT", INT64_MIN, INT64_MAX, INT64_MAX},
};

// `rank` must be 0 to 4, so a -1 from IntegerRank has to be sorted out first. Values from 0 to 200
// miss signed TINYINT (127) but fit the unsigned one (255).
bool FitsInteger(int rank, bool is_unsigned, int64_t min, int64_t max) {
  const ZelIntegerType& t = kIntegerTypes[rank];
  return is_unsigned ? (min >= 0 && max <= t.unsigned_max) : (min >= t.min && max <= t.max);
}

int IntegerRank(const std::string& word) {
  for (int r = 0; r < 5; ++r) {
    if (word == kIntegerTypes[r].word) return r;
  }
  return word == "BOOL" ? 0 : -1;
}

bool IsTextOrBlobWord(const std::string& word) {
  return word == "TINYTEXT" || word == "TEXT" || word == "MEDIUMTEXT" || word == "LONGTEXT" ||
         word == "TINYBLOB" || word == "BLOB" || word == "MEDIUMBLOB" || word == "LONGBLOB";
}

const char* TextWordForBytes(size_t bytes, int min_rank, bool binary) {
  static const char* kText[] = {"TEXT", "TEXT", "MEDIUMTEXT", "LONGTEXT"};
  static const char* kBlob[] = {"BLOB", "BLOB", "MEDIUMBLOB", "LONGBLOB"};
  // 70000 bytes give rank 2, MEDIUMTEXT; a larger `min_rank` raises that and must not pass 3, the
  // last entry.
  int rank = bytes <= 65535 ? 1 : bytes <= 16777215 ? 2 : 3;
  rank = std::max(rank, min_rank);
  return binary ? kBlob[rank] : kText[rank];
}
