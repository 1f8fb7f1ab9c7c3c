// Lookup in an owned list of infos: the first entry, in list order, whose ID, name or source
// name equals a text without regard to case.
#pragma once

#include <memory>
#include <vector>

#include "model/object_info.h"
#include "platform/text.h"

namespace zel {

// The first element of `list` whose `reader` (for example &CZelObjectInfo::GetSrcName, called
// through the virtual table) equals `text` without regard to case; null if none. The result
// stays owned by the list.
template <typename T>
T* FindInfoBy(const std::vector<std::unique_ptr<T>>& list, const ZelString& text,
              ZelString (CZelObjectInfo::*reader)() const) {
  for (const auto& item : list)
    if (EqualsNoCase(((*item).*reader)(), text)) return item.get();
  return nullptr;
}

}  // namespace zel
