// A map from text keys to values that keeps its entries in insertion order: walking it
// ("in map order") visits the entries in the order in which their keys were first added.
// Keys match exactly (callers fold case where a key is meant case-free). Lookups are
// linear, which suits the small maps of the model. The value may be move-only (for example
// std::unique_ptr, then the map owns what its entries point to).
#pragma once

#include <algorithm>
#include <utility>
#include <vector>

#include "platform/text.h"

template <typename V>
class CZelOrderedMap {
 public:
  using Entry = std::pair<ZelString, V>;
  using iterator = typename std::vector<Entry>::iterator;
  using const_iterator = typename std::vector<Entry>::const_iterator;

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  // The value under the key, or null when there is none. Valid until the map changes.
  V* Find(const ZelString& key) {
    for (auto& entry : entries_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  const V* Find(const ZelString& key) const {
    for (const auto& entry : entries_)
      if (entry.first == key) return &entry.second;
    return nullptr;
  }
  bool Contains(const ZelString& key) const { return Find(key) != nullptr; }
  // Replaces the value of an existing key in its place, or appends a new entry.
  void Set(const ZelString& key, V value) {
    if (V* found = Find(key)) {
      *found = std::move(value);
    } else {
      entries_.emplace_back(key, std::move(value));
    }
  }
  // The value under the key; a missing key is appended with a value-initialised value.
  V& operator[](const ZelString& key) {
    if (V* found = Find(key)) return *found;
    entries_.emplace_back(key, V());
    return entries_.back().second;
  }
  // Removes the entry of the key (the others keep their order); false if there is none.
  bool Remove(const ZelString& key) {
    auto it = std::find_if(entries_.begin(), entries_.end(),
                           [&key](const Entry& entry) { return entry.first == key; });
    if (it == entries_.end()) return false;
    entries_.erase(it);
    return true;
  }

 private:
  std::vector<Entry> entries_;
};
