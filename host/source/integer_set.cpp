/*
 * A value splits into a block key, its upper 48 bits, and a bit number within the block, its lower
 * 16. Add charges the budget before it creates a block, and Release, Merge and the moves keep one
 * charge per block held. The blocks lie on the heap, so last_block_ stays valid when the map
 * grows.
 */
#include "host/source/integer_set.h"

#include <utility>

bool CZelMemoryBudget::Take(int64_t bytes) {
  int64_t left = left_.load(std::memory_order_relaxed);
  // A failed exchange loads the current amount into `left`, so the loop tests again with what
  // other threads have left.
  while (left >= bytes) {
    if (left_.compare_exchange_weak(left, left - bytes, std::memory_order_relaxed)) return true;
  }
  return false;
}

CZelIntegerSet::CZelIntegerSet(CZelIntegerSet&& other) noexcept
    : budget_(other.budget_), blocks_(std::move(other.blocks_)) {
  // The charge moves along with the blocks: a source that kept entries would give the same bytes
  // back twice.
  other.blocks_.clear();
  other.last_block_ = nullptr;
}

CZelIntegerSet& CZelIntegerSet::operator=(CZelIntegerSet&& other) noexcept {
  if (this != &other) {
    Release();
    budget_ = other.budget_;
    blocks_ = std::move(other.blocks_);
    other.blocks_.clear();
    other.last_block_ = nullptr;
    last_block_ = nullptr;
  }
  return *this;
}

CZelIntegerSet::~CZelIntegerSet() { Release(); }

void CZelIntegerSet::Release() {
  // Bytes counts the blocks, so the refund comes before they are cleared.
  if (budget_) budget_->Give(Bytes());
  blocks_.clear();
  last_block_ = nullptr;
}

bool CZelIntegerSet::Add(int64_t value) {
  const int64_t key = value >> kBlockShift;  // rounds down, also below zero
  if (!last_block_ || key != last_key_) {
    auto found = blocks_.find(key);
    if (found == blocks_.end()) {
      if (!budget_->Take(kBlockBytes)) return false;
      found = blocks_.emplace(key, std::make_unique<Block>()).first;
      found->second->fill(0);
    }
    last_key_ = key;
    last_block_ = found->second.get();
  }
  // The value -1 has key -1 and bit 65535; 65536 has key 1 and bit 0.
  const auto bit = static_cast<uint64_t>(value) & ((uint64_t{1} << kBlockShift) - 1);
  (*last_block_)[bit / 64] |= uint64_t{1} << (bit % 64);
  return true;
}

bool CZelIntegerSet::Contains(int64_t value) const {
  auto found = blocks_.find(value >> kBlockShift);
  if (found == blocks_.end()) return false;
  const auto bit = static_cast<uint64_t>(value) & ((uint64_t{1} << kBlockShift) - 1);
  return ((*found->second)[bit / 64] >> (bit % 64)) & 1;
}

void CZelIntegerSet::Merge(CZelIntegerSet&& other) {
  if (&other == this) return;
  // A block that only `other` has moves over with its charge; for one that both have, the bits are
  // joined and one charge is given back. Sets of 3 and 2 blocks sharing one key end as 4 blocks.
  for (auto& [key, block] : other.blocks_) {
    auto found = blocks_.find(key);
    if (found == blocks_.end()) {
      blocks_.emplace(key, std::move(block));
      continue;
    }
    for (size_t i = 0; i < block->size(); ++i) (*found->second)[i] |= (*block)[i];
    block.reset();
    other.budget_->Give(kBlockBytes);
  }
  other.blocks_.clear();
  other.last_block_ = nullptr;
}

bool CZelIntegerSet::IsSubsetOf(const CZelIntegerSet& other) const {
  for (const auto& [key, block] : blocks_) {
    auto found = other.blocks_.find(key);
    if (found == other.blocks_.end()) return false;  // a block holds at least one value
    for (size_t i = 0; i < block->size(); ++i) {
      if ((*block)[i] & ~(*found->second)[i]) return false;
    }
  }
  return true;
}
