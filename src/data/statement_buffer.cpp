/*
 * Grows one string for a statement and turns a failed allocation into the library's exception.
 * Both Append forms write through Extend, which alone handles growth and failure.
 */
#include "data/statement_buffer.h"

#include <algorithm>
#include <new>
#include <stdexcept>
#include <utility>

#include "frame/exception.h"

namespace zel {

void StatementSink::PutUtf8(std::string_view piece) { Put(FromUtf8(piece)); }

StatementBuffer::StatementBuffer(ZelStringView first_text) { Append(first_text); }

char16_t* StatementBuffer::Extend(size_t count) {
  const size_t old_size = text_.size();
  try {
    // Subtracting keeps the check itself from overflowing, as `old_size + count` could.
    if (count > text_.max_size() - old_size) throw std::length_error("statement too long");
    const size_t needed = old_size + count;
    if (needed > text_.capacity()) {
      // With capacity 100, size 90 and count 20, 110 are needed and 200 are reserved.
      text_.reserve(std::max(needed, text_.capacity() * 2));
    }
    text_.resize(needed);
  } catch (const std::bad_alloc&) {
    throw CZelMySQLPHPException(kErrMemory);
  } catch (const std::length_error&) {
    throw CZelMySQLPHPException(kErrMemory);
  }
  return text_.data() + old_size;
}

void StatementBuffer::Append(ZelStringView text) {
  if (text.empty()) return;
  char16_t* out = Extend(text.size());
  // `text` must not view this buffer, since Extend may already have moved its characters.
  std::copy(text.begin(), text.end(), out);
}

void StatementBuffer::Append(char16_t c) { *Extend(1) = c; }

ZelString StatementBuffer::Take() {
  ZelString out = std::move(text_);
  // A moved-from string has unspecified contents.
  text_.clear();
  return out;
}

}  // namespace zel
