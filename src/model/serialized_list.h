// Saving and loading of an owned list as one sub-section of the open section per element,
// named by a prefix and a running number from 1 ("Field1", "Field2", ...). A reader ignores
// the names and takes every sub-section in the order the store lists them.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "model/class_factory.h"
#include "model/serializer.h"
#include "platform/text.h"

namespace zel {

// Writes each element of `list` in order into a sub-section opened with create 1, named by
// `name_template` (one "%d") filled with the element's number from 1; `save(element)` writes
// the element while its sub-section is open.
template <typename T, typename Save>
void SaveSectionList(CZelSerializer& serializer, const std::vector<std::unique_ptr<T>>& list,
                     ZelStringView name_template, Save save) {
  int number = 1;
  for (const auto& element : list) {
    serializer.OpenSection(Format(name_template, {number++}), 1);
    save(*element);
    serializer.CloseSection();
  }
}

// The same, each element writing itself with its Serialize.
template <typename T>
void SaveSectionList(CZelSerializer& serializer, const std::vector<std::unique_ptr<T>>& list,
                     ZelStringView name_template) {
  SaveSectionList(serializer, list, name_template,
                  [&serializer](const T& element) { element.Serialize(serializer); });
}

// Appends one element per sub-section of the open section, in the store's order. For each,
// `make()` gives a new element (which the list takes over) or null, and then that sub-section
// is skipped (a kind the factory does not know); `load(element)` reads the element while its
// sub-section, opened with create 0, is open.
template <typename T, typename Make, typename Load>
void LoadSectionList(CZelSerializer& serializer, std::vector<std::unique_ptr<T>>& list, Make make,
                     Load load) {
  for (const ZelString& name : serializer.GetSectionNames()) {
    std::unique_ptr<T> element(make());
    if (element == nullptr) continue;
    serializer.OpenSection(name, 0);
    load(*element);
    serializer.CloseSection();
    list.push_back(std::move(element));
  }
}

// The same, each element reading itself with its UnSerialize and `factory`.
template <typename T, typename Make>
void LoadSectionList(CZelSerializer& serializer, CZelClassFactory& factory,
                     std::vector<std::unique_ptr<T>>& list, Make make) {
  LoadSectionList(serializer, list, make, [&serializer, &factory](T& element) {
    element.UnSerialize(serializer, factory);
  });
}

}  // namespace zel
