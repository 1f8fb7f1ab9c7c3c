/*
 * Finds or builds a table under one mutex: a lookup scans the slots, and a miss inverts the
 * encoding's byte-to-unit table with the lock still held, so two threads never build at once.
 */
#include "data/reverse_table_cache.h"

#include <mutex>

#include "data/code_page_tables.h"

namespace zel {
namespace {

struct Slot {
  uint32_t encoding = 0;
  std::shared_ptr<const ReverseTable> table;
};

struct Cache {
  std::mutex mutex;
  std::array<Slot, 5> slots;
  size_t next = 0;
};

Cache& TheCache() {
  static Cache cache;
  return cache;
}

std::shared_ptr<const ReverseTable> Build(uint32_t encoding) {
  auto table = std::make_shared<ReverseTable>();
  table->fill('?');
  const char16_t* forward = ByteToUnicodeTable(encoding);
  for (unsigned b = 0; b < 256; ++b) {
    // A byte without a character has nothing to map from (its entry would land on U+0000).
    if (b == 0 || forward[b] != 0) (*table)[forward[b]] = static_cast<uint8_t>(b);
  }
  return table;
}

}  // namespace

std::shared_ptr<const ReverseTable> GetReverseTable(uint32_t encoding) {
  Cache& cache = TheCache();
  std::lock_guard<std::mutex> lock(cache.mutex);
  for (const Slot& slot : cache.slots) {
    // An empty slot also has encoding 0, so without the test of `table` a request for 0 could
    // return null.
    if (slot.table && slot.encoding == encoding) return slot.table;
  }
  Slot& slot = cache.slots[cache.next];
  // Build may throw, so it runs first: the slot then keeps its old table with its matching
  // encoding.
  slot.table = Build(encoding);
  slot.encoding = encoding;
  cache.next = (cache.next + 1) % cache.slots.size();
  return slot.table;
}

}  // namespace zel
