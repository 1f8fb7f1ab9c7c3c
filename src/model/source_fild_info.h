// The framework's base of every column description; it adds nothing to the object info.
#pragma once

#include "model/object_info.h"

class CZelSourceFildInfo : public CZelObjectInfo {
 public:
  CZelSourceFildInfo() = default;
  // The int is not used.
  CZelSourceFildInfo(const CZelSourceFildInfo& other, int only_selected = 0)
      : CZelObjectInfo(other) {
    (void)only_selected;
  }

  CZelSourceFildInfo* Clone(int only_selected) const override = 0;
};
