// The server's lower case of the characters of the BMP that have one, as it folds names
// (identifier_folding.h): sorted by `from`.
#pragma once

#include <cstddef>

struct ZelIdentifierFold {
  char16_t from;
  char16_t to;
};

extern const ZelIdentifierFold kIdentifierFolds[];
extern const size_t kIdentifierFoldCount;
