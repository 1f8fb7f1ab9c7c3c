// The text of a statement on its way into the script: either built whole in a growing buffer,
// which a writer starts with its first text and appends literals and its own texts to (it
// grows geometrically, so a statement of many rows costs amortised constant time per append),
// or handed piece by piece to a sink that writes each piece out as it comes, so that a
// statement of any size takes bounded memory.
#pragma once

#include <cstddef>
#include <string_view>

#include "platform/text.h"

namespace zel {

// The receiver of a statement's text in pieces, in order: the text is the concatenation of
// the pieces, however it was cut (a surrogate pair may be split between two pieces).
class StatementSink {
 public:
  virtual ~StatementSink() = default;
  // Takes the next piece, of any length. Throws what the receiver's writing throws.
  virtual void Put(ZelStringView piece) = 0;
  // Takes the next piece as well-formed UTF-8, cut between characters: the same text as Put of
  // its UTF-16 form, which is what the default does. Receivers that write UTF-8 take it as it is.
  virtual void PutUtf8(std::string_view piece);
};

class StatementBuffer {
 public:
  StatementBuffer() = default;
  // Starts the buffer with `first_text`. Throws CZelMySQLPHPException -3 when memory is short.
  explicit StatementBuffer(ZelStringView first_text);

  // Appends text. Every append throws CZelMySQLPHPException -3 ("Memory allocation error.")
  // when the buffer cannot grow, and then leaves the text as it was.
  void Append(ZelStringView text);
  void Append(char16_t c);
  // Adds `count` characters at the end and returns the first of them, for the caller to fill
  // all of them before the next operation on the buffer.
  char16_t* Extend(size_t count);

  ZelStringView View() const { return text_; }
  const ZelString& Text() const { return text_; }
  // Moves the text out; the buffer is empty afterwards.
  ZelString Take();
  size_t Size() const { return text_.size(); }
  void Clear() { text_.clear(); }

 private:
  ZelString text_;
};

}  // namespace zel
