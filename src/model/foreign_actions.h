// The referential action of a foreign key on update or delete of the referenced row.
#pragma once

#include <cstdint>

enum ForeignActions : int32_t {
  faNoAction = 0,
  faRestrict = 1,
  faCascade = 2,
  faSetNull = 3,
  faSetDefault = 4,
};
