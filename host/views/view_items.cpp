/*
 * Turns a tree of view items into MySQL text. GetText of an expression item takes the text of each
 * child through Operand, which adds parentheses when the child binds more loosely than its place
 * allows, and joins the parts as the item's form demands. Operator, word, flags and children must
 * be in place before that call, because they decide the keywords and which child plays which part.
 * Where a form needs a certain number of children, a wrong number throws std::invalid_argument.
 * Column items write quoted names, and they rank as atoms like every item that is not an
 * expression.
 */
#include "host/views/view_items.h"

#include <stdexcept>

namespace {

// Higher than any operator's level (8 at most), so a place that asks for this level puts every
// operator in parentheses.
constexpr int kAtomLevel = 100;
const ZelString kBackquote = u"`";

// A name between the item's quotes, the closing quote doubled inside it.
ZelString Quote(const SelectItem& item, const ZelString& name) {
  ZelString close = item.GetQuoteClose();
  // The name a`b gets two backquotes between a and b. With no closing quote there is nothing to
  // double, and the name is kept as it is.
  ZelString inner = close.empty() ? name : zel::ReplaceAll(name, close, close + close);
  return item.GetQuoteOpen() + inner + close;
}

int LevelOf(const SelectItem& item) {
  if (const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(&item)) {
    return expression->Level();
  }
  return kAtomLevel;
}

// Being noreturn, it lets GetText end in a call to it without returning a value.
[[noreturn]] void Misfit(const char* form) {
  throw std::invalid_argument(std::string("view item without the children of its form: ") + form);
}

}  // namespace

CZelViewColumnItem::CZelViewColumnItem() {
  SetQuoteOpen(kBackquote);
  SetQuoteClose(kBackquote);
}

CZelViewColumnItem::~CZelViewColumnItem() = default;

CZelViewColumnItem* CZelViewColumnItem::Clone() const { return new CZelViewColumnItem(*this); }

// Target names are preferred and source names fill in where they are empty, yet the source names
// alone decide the shape: a table, a star or a column. With reference u, field name and alias n
// the text is `u`.`name` AS `n`.
ZelString CZelViewColumnItem::GetText() const {
  ZelString table = GetTable().empty() ? GetSrcTable() : GetTable();
  ZelString field = GetField().empty() ? GetSrcField() : GetField();
  // Without a source field the item stands for a table, and only its name is written.
  if (GetSrcField().empty()) return Quote(*this, table);
  // Returns before the qualifier and the alias are looked at, so a bare column carries neither.
  if (bare_) return Quote(*this, field);
  // The reference goes before the table's name, since MySQL no longer accepts that name once FROM
  // gives the table an alias.
  ZelString qualifier = GetTableRef().empty() ? table : GetTableRef();
  if (GetSrcField() == u"*") {
    // A star is never given an alias, which MySQL would not take.
    return GetSrcTable().empty() ? ZelString(u"*") : Quote(*this, qualifier) + u".*";
  }
  ZelString text = qualifier.empty() ? Quote(*this, field)
                                     : Quote(*this, qualifier) + u"." + Quote(*this, field);
  if (!GetAlias().empty()) text += u" AS " + Quote(*this, GetAlias());
  return text;
}

CZelViewExpressionItem::CZelViewExpressionItem(Form form, const ZelString& op) : form_(form) {
  SetKind(kSelectItemExpression);
  SetOperator(op);
  SetIsInfix(form == Form::kInfix ? 1 : 0);
  SetQuoteOpen(kBackquote);
  SetQuoteClose(kBackquote);
}

CZelViewExpressionItem::~CZelViewExpressionItem() = default;

CZelViewExpressionItem* CZelViewExpressionItem::Clone() const {
  return new CZelViewExpressionItem(*this);
}

// How tightly the item binds, higher being tighter. Level 5 belongs to no operator: it is the
// bound that parts comparisons (4) from arithmetic (6 and 7).
int CZelViewExpressionItem::Level() const {
  ZelString op = GetOperator();
  switch (form_) {
    case Form::kInfix:
      if (op == u"OR") return 1;
      if (op == u"AND") return 2;
      if (op == u"+" || op == u"-") return 6;
      if (op == u"*" || op == u"/" || op == u"%" || op == u"DIV") return 7;
      // Any infix operator not named above also lands here, and so gets the cautious parentheses
      // of a comparison.
      return 4;  // comparisons, LIKE, <=>
    case Form::kPrefix:
      return op == u"NOT" ? 3 : 8;
    case Form::kPostfix:
      // ASC and DESC mark a sort term and rank lowest; other postfix operators, such as IS NULL,
      // rank with the comparisons.
      return (op == u"ASC" || op == u"DESC") ? 0 : 4;
    case Form::kBetween:
    case Form::kIn:
      return 4;
    case Form::kFunction:
    case Form::kCase:
    case Form::kCast:
      return kAtomLevel;
    case Form::kAlias:
    case Form::kJoin:
    case Form::kUsing:
    case Form::kConnector:
      return 0;
  }
  return 0;
}

// A child of exactly min_level stays bare; only a lower one gets parentheses. An index past the
// last child throws std::out_of_range.
ZelString CZelViewExpressionItem::Operand(size_t index, int min_level) const {
  const SelectItem& child = *Children.at(index);
  ZelString text = child.GetText();
  return LevelOf(child) < min_level ? u"(" + text + u")" : text;
}

ZelString CZelViewExpressionItem::GetText() const {
  const size_t count = Children.size();
  const ZelString op = GetOperator();
  // Operands of comparisons and of BETWEEN, IN and LIKE are put in parentheses when they are
  // comparisons or logical operations themselves: SQLite and MySQL rank these differently.
  constexpr int kAboveComparison = 5;
  switch (form_) {
    case Form::kInfix: {
      if (count < 2 || count > 3) Misfit("infix");
      int level = Level();
      int left = level == 4 ? kAboveComparison : level;
      // The right side of arithmetic must bind tighter than the operator: a - (b - c) keeps its
      // parentheses because 6 is below 7, while (a - b) - c becomes a - b - c. AND and OR give the
      // same result in either grouping, so an equal level stays bare.
      int right = level == 4 ? kAboveComparison : (level >= 6 ? level + 1 : level);
      ZelString text = Operand(0, left) + u" " + op + u" " + Operand(1, right);
      // The third child is the escape character of a LIKE.
      if (count == 3) text += u" ESCAPE " + Operand(2, kAboveComparison);
      return text;
    }
    case Form::kPrefix:
      if (count != 1) Misfit("prefix");
      // NOT gets its operand in parentheses also for servers that rank NOT high.
      return op == u"NOT" ? u"NOT " + Operand(0, kAtomLevel) : op + Operand(0, kAtomLevel);
    case Form::kPostfix:
      if (count != 1) Misfit("postfix");
      // A sort term may be any expression as it stands, but a comparison before IS NULL is written
      // (a = b) IS NULL.
      return Operand(0, Level() == 0 ? 0 : kAboveComparison) + u" " + op;
    case Form::kFunction: {
      bool separator = (flags_ & kSeparator) != 0;
      // The last child is the separator, so at least one argument must come before it.
      if (separator && count < 2) Misfit("function");
      size_t arguments = separator ? count - 1 : count;
      // No blank before the parenthesis: by default MySQL does not recognise some built-in
      // functions, COUNT among them, when one stands there.
      ZelString text = op + u"(";
      if ((flags_ & kDistinct) != 0) text += u"DISTINCT ";
      for (size_t i = 0; i < arguments; ++i) {
        if (i > 0) text += u",";
        text += Operand(i, 0);
      }
      if (separator) text += u" SEPARATOR " + Operand(count - 1, 0);
      return text + u")";
    }
    case Form::kCase: {
      bool has_operand = (flags_ & kHasOperand) != 0;
      bool has_else = (flags_ & kHasElse) != 0;
      size_t first = has_operand ? 1 : 0;
      // With an ELSE but no children this subtraction wraps around; the test of count on the next
      // line throws before the result is used.
      size_t pairs_end = has_else ? count - 1 : count;
      // At least one WHEN and THEN pair is required. An operand, two pairs and an ELSE make 6
      // children: pairs_end is 5, and the 4 from index 1 on divide into pairs.
      if (count < first + (has_else ? 1 : 0) + 2 || (pairs_end - first) % 2 != 0) Misfit("CASE");
      ZelString text = u"CASE";
      if (has_operand) text += u" " + Operand(0, 0);
      for (size_t i = first; i < pairs_end; i += 2) {
        text += u" WHEN " + Operand(i, 0) + u" THEN " + Operand(i + 1, 0);
      }
      if (has_else) text += u" ELSE " + Operand(count - 1, 0);
      return text + u" END";
    }
    case Form::kCast:
      if (count != 1) Misfit("CAST");
      return u"CAST(" + Operand(0, 0) + u" AS " + word_ + u")";
    case Form::kBetween:
      if (count != 3) Misfit("BETWEEN");
      // A bound that is itself an AND needs its parentheses, or its AND would be confused with the
      // one that belongs to BETWEEN.
      return Operand(0, kAboveComparison) +
             ((flags_ & kNegated) ? u" NOT BETWEEN " : u" BETWEEN ") +
             Operand(1, kAboveComparison) + u" AND " + Operand(2, kAboveComparison);
    case Form::kIn: {
      // The tested value and at least one list entry: MySQL does not accept an empty IN ().
      if (count < 2) Misfit("IN");
      ZelString text =
          Operand(0, kAboveComparison) + ((flags_ & kNegated) ? u" NOT IN (" : u" IN (");
      for (size_t i = 1; i < count; ++i) {
        if (i > 1) text += u",";
        text += Operand(i, 0);
      }
      return text + u")";
    }
    case Form::kAlias:
      if (count != 1) Misfit("alias");
      return Operand(0, 0) + u" AS " + Quote(*this, word_);
    case Form::kJoin: {
      if (count < 2 || count > 3) Misfit("join");
      ZelString text = Operand(0, 0) + u" " + word_ + u" " + Operand(1, 0);
      if (count == 3) {
        // A USING child writes its own keyword, while any other third child is a condition that
        // needs ON before it.
        const auto* constraint = dynamic_cast<const CZelViewExpressionItem*>(Children[2].get());
        bool is_using = constraint != nullptr && constraint->GetForm() == Form::kUsing;
        text += (is_using ? u" " : u" ON ") + Operand(2, 0);
      }
      return text;
    }
    case Form::kUsing: {
      if (count == 0) Misfit("USING");
      ZelString text = u"USING (";
      for (size_t i = 0; i < count; ++i) {
        if (i > 0) text += u",";
        text += Operand(i, 0);
      }
      return text + u")";
    }
    case Form::kConnector:
      if (count != 1) Misfit("connector");
      // Nothing is put between word_ and the operand, so word_ must bring its own blank. Level 2
      // leaves an AND bare and puts an OR in parentheses, as is needed when the operand follows an
      // AND.
      return word_ + Operand(0, 2);
  }
  Misfit("unknown");
}

// The text is taken as an atom and never gets parentheses, so it must hold together by itself: a +
// b passed here and multiplied by c would read a + b * c.
std::unique_ptr<SelectItem> NewViewAtom(const ZelString& text) {
  auto atom = std::make_unique<SelectItem>();
  atom->SetKind(kSelectItemExpression);
  atom->SetText(text);
  atom->SetQuoteOpen(kBackquote);
  atom->SetQuoteClose(kBackquote);
  return atom;
}
