// An owned byte block with terminating zeros, as a variant stores its data, its converted
// text and its extra data. "None" (no block) and "empty" (a block of length 0) differ.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

namespace zel {

class ByteBuffer {
 public:
  ByteBuffer() = default;
  ByteBuffer(ByteBuffer&&) noexcept = default;
  ByteBuffer& operator=(ByteBuffer&&) noexcept = default;

  // Replaces the block by `length` zero bytes followed by two terminating zero bytes. The
  // storage is 16-bit aligned so that wide text can be read through Units(). Returns false,
  // with no block left, when memory is short.
  bool Allocate(uint32_t length) {
    Reset();
    size_t units = (static_cast<size_t>(length) + 3) / 2;
    storage_.reset(new (std::nothrow) char16_t[units]());
    if (!storage_) return false;
    length_ = length;
    return true;
  }
  // Replaces the block by a copy of `length` bytes and the terminating zeros; a null `bytes`
  // leaves no block. Returns false, with no block left, when memory is short.
  bool Assign(const void* bytes, uint32_t length) {
    if (!bytes) {
      Reset();
      return true;
    }
    if (!Allocate(length)) return false;
    if (length) std::memcpy(Bytes(), bytes, length);
    return true;
  }
  // Cuts the length down to `length` (no more than the allocated one), with zeros after it.
  void Shrink(uint32_t length) {
    if (!storage_ || length > length_) return;
    std::memset(Bytes() + length, 0, length_ - length);
    length_ = length;
  }
  // No block.
  void Reset() {
    storage_.reset();
    length_ = 0;
  }

  bool IsNone() const { return !storage_; }
  uint32_t Length() const { return length_; }
  // The bytes (null for none); at least two zero bytes follow the length.
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(storage_.get()); }
  const uint8_t* Bytes() const { return reinterpret_cast<const uint8_t*>(storage_.get()); }
  // The block as wide text; only for data stored as UTF-16.
  char16_t* Units() { return storage_.get(); }
  const char16_t* Units() const { return storage_.get(); }

 private:
  std::unique_ptr<char16_t[]> storage_;
  uint32_t length_ = 0;
};

}  // namespace zel
