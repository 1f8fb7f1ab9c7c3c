/*
 * Builds the expression nodes that make MySQL compute what SQLite does, each node owning the item
 * it wraps. Items are handed over by unique_ptr, so the caller's pointer is empty after the call
 * and the returned item takes its place in the tree.
 */
#include "host/views/mysql_forms.h"

#include <utility>

#include "data/sql_literal.h"
#include "host/base/ascii_case.h"
#include "host/views/view_items.h"

namespace {

using Form = CZelViewExpressionItem::Form;
using ItemPtr = std::unique_ptr<SelectItem>;

// CAST(`item` AS `type`).
ItemPtr Cast(ItemPtr item, const ZelString& type) {
  auto cast = std::make_unique<CZelViewExpressionItem>(Form::kCast, u"CAST");
  cast->SetWord(type);
  cast->Children.push_back(std::move(item));
  return cast;
}

}  // namespace

ItemPtr AliasItem(ItemPtr operand, const ZelString& alias, const ZelString& written) {
  auto node = std::make_unique<CZelViewExpressionItem>(Form::kAlias, u"ALIAS");
  node->SetWord(alias);
  node->SetText(written);
  node->Children.push_back(std::move(operand));
  return node;
}

ItemPtr AsBytes(ItemPtr item) { return Cast(std::move(item), u"BINARY"); }

ItemPtr UnderBinaryCollation(ItemPtr item, const std::string& charset) {
  std::string upper = AsciiUpper(charset);
  // Any character set but utf8mb4, compared without regard to case, gets utf8_bin.
  std::string collation = upper == "UTF8MB4" ? "utf8mb4_bin" : "utf8_bin";
  auto collate = std::make_unique<CZelViewExpressionItem>(Form::kInfix, u"COLLATE");
  collate->Children.push_back(std::move(item));
  collate->Children.push_back(NewViewAtom(zel::FromUtf8(collation)));
  return collate;
}

ItemPtr AsciiCaseChanged(ItemPtr item, bool lower) {
  // Nests 26 REPLACE calls, the one for A innermost. Their order does not matter, because each
  // puts in a letter of the other case, which no later call looks for.
  for (char letter = 'A'; letter <= 'Z'; ++letter) {
    char from = lower ? letter : AsciiLower(letter);
    char to = lower ? AsciiLower(letter) : letter;
    auto replace = std::make_unique<CZelViewExpressionItem>(Form::kFunction, u"REPLACE");
    replace->Children.push_back(std::move(item));
    replace->Children.push_back(
        NewViewAtom(zel::SqlStringLiteral(zel::FromUtf8(std::string(1, from)))));
    replace->Children.push_back(
        NewViewAtom(zel::SqlStringLiteral(zel::FromUtf8(std::string(1, to)))));
    item = std::move(replace);
  }
  return item;
}

ItemPtr AsSigned(ItemPtr item, ZelViewValue& value) {
  if (!value.is_unsigned) return item;
  // The kind is changed along with the item, so a second call adds no second cast.
  value.is_unsigned = false;
  return Cast(std::move(item), u"SIGNED");
}

ItemPtr AsDecimal(ItemPtr item) { return Cast(std::move(item), u"DECIMAL(65,0)"); }

ItemPtr AsInteger(ItemPtr item) {
  // MySQL's CAST to SIGNED rounds, so 2.7 would give 3; truncated first, it gives 2, and -2.7
  // gives -2.
  auto truncate = std::make_unique<CZelViewExpressionItem>(Form::kFunction, u"TRUNCATE");
  truncate->Children.push_back(std::move(item));
  truncate->Children.push_back(NewViewAtom(u"0"));
  return Cast(std::move(truncate), u"SIGNED");
}
