// A set of 64-bit integers as a bitmap in blocks of 65,536 values, of which only the blocks
// that hold a value take memory, within a memory budget shared by many sets: the values of a
// column, gathered while it is scanned, that the check of a foreign key compares.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <unordered_map>

// Bytes that sets share, taken and given back from any thread.
class CZelMemoryBudget {
 public:
  explicit CZelMemoryBudget(int64_t bytes) : left_(bytes) {}
  CZelMemoryBudget(const CZelMemoryBudget&) = delete;
  CZelMemoryBudget& operator=(const CZelMemoryBudget&) = delete;

  // Takes `bytes`; false, with nothing taken, when fewer are left.
  bool Take(int64_t bytes);
  void Give(int64_t bytes) { left_.fetch_add(bytes, std::memory_order_relaxed); }
  int64_t Left() const { return left_.load(std::memory_order_relaxed); }

 private:
  std::atomic<int64_t> left_;
};

// Not safe for use by several threads at once; different sets are independent.
class CZelIntegerSet {
 public:
  // The memory of a block of values, its entry in the set's table included.
  static constexpr int64_t kBlockBytes = 8192 + 64;

  // An empty set whose blocks come out of `budget`. REQUIRES: `budget` outlives the set.
  explicit CZelIntegerSet(CZelMemoryBudget* budget) : budget_(budget) {}
  CZelIntegerSet(CZelIntegerSet&& other) noexcept;
  CZelIntegerSet& operator=(CZelIntegerSet&& other) noexcept;
  // Gives its memory back to the budget.
  ~CZelIntegerSet();

  // Adds `value`. False, with the set unchanged, when the value needs a new block and the
  // budget has not enough left for it.
  bool Add(int64_t value);
  bool Contains(int64_t value) const;
  // Takes every value of `other` in, which is left empty; needs no memory beyond what both
  // held, and gives back what the two sets held twice. REQUIRES: both sets have one budget.
  void Merge(CZelIntegerSet&& other);
  // Whether every value of this set is in `other`.
  bool IsSubsetOf(const CZelIntegerSet& other) const;
  bool Empty() const { return blocks_.empty(); }
  // The memory the set holds, in bytes taken from the budget.
  int64_t Bytes() const { return static_cast<int64_t>(blocks_.size()) * kBlockBytes; }

 private:
  static constexpr int kBlockShift = 16;
  using Block = std::array<uint64_t, (1 << kBlockShift) / 64>;

  void Release();

  CZelMemoryBudget* budget_;
  std::unordered_map<int64_t, std::unique_ptr<Block>> blocks_;  // by value >> kBlockShift
  // The block of the last value added: values of a column often come in runs.
  int64_t last_key_ = 0;
  Block* last_block_ = nullptr;
};
