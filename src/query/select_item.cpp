#include "query/select_item.h"

#include <stdexcept>

#include "query/query_info.h"

namespace {

// `name` between the two quotes, each closing quote inside it doubled as SQL reads a quote
// inside a quoted name (so a name holding one cannot end its quotes early); without a closing
// quote the name stands as it is.
ZelString Quoted(const ZelString& open, const ZelString& name, const ZelString& close) {
  // With quotes [ and ], the name a]b becomes [a]]b]. An opening quote inside the name is not
  // doubled.
  return open + (close.empty() ? name : zel::ReplaceAll(name, close, close + close)) + close;
}

}  // namespace

SelectItem::SelectItem(const SelectItem& other)
    : flag_(other.flag_),
      operator_(other.operator_),
      number_(other.number_),
      text_(other.text_),
      kind_(other.kind_),
      is_infix_(other.is_infix_),
      quote_open_(other.quote_open_),
      quote_close_(other.quote_close_),
      resolved_(other.resolved_) {
  Children.reserve(other.Children.size());
  for (const auto& child : other.Children) {
    // The virtual Clone keeps the child's class, where copying through the base would cut it down
    // to a SelectItem. The reserve above means no reallocation can fail before the new vector
    // element owns the raw pointer.
    Children.emplace_back(child->Clone());
  }
}

SelectItem::~SelectItem() = default;

SelectItem* SelectItem::Clone() const { return new SelectItem(*this); }

ZelString SelectItem::GetText() const { return text_; }

ZelString SelectItem::GetExpression() const {
  if (is_infix_ != 0) {
    if (Children.empty()) {
      throw std::invalid_argument("infix select item without operands");
    }
    return zel::Format(u"%s %s %s",
                       {Children.front()->GetText(), operator_, Children.back()->GetText()});
  }
  ZelString arguments;
  for (size_t i = 0; i < Children.size(); ++i) {
    if (i > 0) arguments += u',';
    arguments += Children[i]->GetText();
  }
  return zel::Format(u"%s(%s)", {operator_, arguments});
}

SelectItemField::SelectItemField() {
  SetKind(kSelectItemField);
  alias_.clear();
}

SelectItemField::SelectItemField(const SelectItemField& other)
    : SelectItem(other),
      src_table_(other.src_table_),
      src_field_(other.src_field_),
      table_(other.table_),
      field_(other.field_),
      table_ref_(other.table_ref_),
      field_ref_(other.field_ref_),
      alias_(other.alias_),
      schema_(other.schema_) {}

SelectItemField::~SelectItemField() = default;

SelectItemField* SelectItemField::Clone() const { return new SelectItemField(*this); }

ZelString SelectItemField::GetText() const {
  const ZelString q1 = GetQuoteOpen();
  const ZelString q2 = GetQuoteClose();
  // A column name takes precedence: the children are looked at only when it is empty.
  if (!field_.empty()) {
    if (table_.empty()) return Quoted(q1, field_, q2);
    return Quoted(q1, table_, q2) + u"." + Quoted(q1, field_, q2);
  }
  // No column: a table alone, "table.*" or "*" after the first child's text.
  if (!table_.empty()) {
    if (Children.empty()) return Quoted(q1, table_, q2);
    if (Children.front()->GetStoredText() == u"*") return Quoted(q1, table_, q2) + u".*";
    // A table whose first child is something other than "*" renders as nothing, not as the table
    // name.
    return ZelString();
  }
  if (!Children.empty() && Children.front()->GetStoredText() == u"*") return u"*";
  return ZelString();
}

SelectItemSubQuery::SelectItemSubQuery() { SetKind(kSelectItemSubQuery); }

// The copy owns a separate query, so replacing or deleting one leaves the other's pointer valid.
SelectItemSubQuery::SelectItemSubQuery(const SelectItemSubQuery& other)
    : SelectItem(other), query_(other.query_ ? other.query_->Clone(0) : nullptr) {}

SelectItemSubQuery::~SelectItemSubQuery() = default;

SelectItemSubQuery* SelectItemSubQuery::Clone() const { return new SelectItemSubQuery(*this); }

// Pointers obtained from GetQuery before this call dangle afterwards; passing null leaves the item
// without a query.
void SelectItemSubQuery::SetQuery(std::unique_ptr<CZelQueryInfo> query) {
  query_ = std::move(query);
}

SelectItemUnion::SelectItemUnion() { SetKind(kSelectItemUnion); }

SelectItemUnion::SelectItemUnion(const SelectItemUnion& other)
    : SelectItem(other), query_(other.query_ ? other.query_->Clone(0) : nullptr) {}

SelectItemUnion::~SelectItemUnion() = default;

SelectItemUnion* SelectItemUnion::Clone() const { return new SelectItemUnion(*this); }

void SelectItemUnion::SetQuery(std::unique_ptr<CZelQueryInfo> query) { query_ = std::move(query); }
