/*
 * Turns a tree of items into MySQL text. Operators have levels, and a child whose level is lower
 * than its place requires is put in parentheses, so that the tree's grouping survives in the text.
 * An expression's GetText walks down the first children, takes from Around what each level writes
 * before and after its first child, and joins these pieces; the other children are rendered
 * through Operand. A child's meaning depends on its position, so children must be added in the
 * order of the form, and a wrong count throws when the text is asked for, not when the item is
 * built.
 */
#include "host/views/view_items.h"

#include <stdexcept>

namespace {

// Above every operator's level and equal to the highest level a place requires, so an item of this
// level is never put in parentheses.
constexpr int kAtomLevel = 100;
const ZelString kBackquote = u"`";

// A name between the item's quotes, the closing quote doubled inside it.
ZelString Quote(const SelectItem& item, const ZelString& name) {
  // With backquotes, a`b becomes `a``b`. An empty closing quote leaves the name as it is, there
  // being nothing to double.
  ZelString close = item.GetQuoteClose();
  ZelString inner = close.empty() ? name : zel::ReplaceAll(name, close, close + close);
  return item.GetQuoteOpen() + inner + close;
}

int LevelOf(const SelectItem& item) {
  if (const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(&item)) {
    return expression->Level();
  }
  return kAtomLevel;
}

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

ZelString CZelViewColumnItem::GetText() const {
  ZelString table = GetTable().empty() ? GetSrcTable() : GetTable();
  ZelString field = GetField().empty() ? GetSrcField() : GetField();
  // Without a source field the item stands for a table, and its name is written alone, whatever
  // bare_ says.
  if (GetSrcField().empty()) return Quote(*this, table);
  if (bare_) return Quote(*this, field);
  ZelString qualifier = GetTableRef().empty() ? table : GetTableRef();
  // The star stays outside the quotes, since MySQL would read a quoted one as the name of a
  // column.
  if (GetSrcField() == u"*") {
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

CZelViewExpressionItem::~CZelViewExpressionItem() {
  // The children's own children are taken over before each child is freed, so that every item
  // below is freed without children and a chain of thousands of operands is no recursion of
  // destructors as deep.
  std::vector<std::unique_ptr<SelectItem>> pending = std::move(Children);
  while (!pending.empty()) {
    std::unique_ptr<SelectItem> item = std::move(pending.back());
    pending.pop_back();
    if (!item) continue;
    // Moving the grandchildren out first leaves `item` childless when it is freed at the end of
    // this turn, so its own destructor finds nothing to descend into.
    for (auto& child : item->Children) pending.push_back(std::move(child));
    item->Children.clear();
  }
}

CZelViewExpressionItem* CZelViewExpressionItem::Clone() const {
  return new CZelViewExpressionItem(*this);
}

// A higher level binds tighter. Level 0 is for forms that are no operands of an operator, such as
// an alias or a join; 5 is given to no form and serves Around as the bound just above comparisons.
int CZelViewExpressionItem::Level() const {
  ZelString op = GetOperator();
  switch (form_) {
    case Form::kInfix:
      if (op == u"OR") return 1;
      if (op == u"AND") return 2;
      if (op == u"+" || op == u"-") return 6;
      if (op == u"*" || op == u"/" || op == u"%" || op == u"DIV") return 7;
      // Any infix operator not named above lands here too, so a new one that ranks otherwise needs
      // its own line.
      return 4;  // comparisons, LIKE, <=>
    case Form::kPrefix:
      return op == u"NOT" ? 3 : 8;
    case Form::kPostfix:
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

// A `min_level` of 0 adds no parentheses, which suits places already delimited by commas or
// keywords. The child's GetText makes this the recursive path.
ZelString CZelViewExpressionItem::Operand(size_t index, int min_level) const {
  const SelectItem& child = *Children.at(index);
  ZelString text = child.GetText();
  return LevelOf(child) < min_level ? u"(" + text + u")" : text;
}

CZelViewExpressionItem::AroundFirst CZelViewExpressionItem::Around() const {
  const size_t count = Children.size();
  const ZelString op = GetOperator();
  // Operands of comparisons and of BETWEEN, IN and LIKE are put in parentheses when they are
  // comparisons or logical operations themselves: SQLite and MySQL rank these differently.
  constexpr int kAboveComparison = 5;
  AroundFirst around;
  switch (form_) {
    case Form::kInfix: {
      if (count < 2 || count > 3) Misfit("infix");
      int level = Level();
      around.min_level = level == 4 ? kAboveComparison : level;
      // The right operand of arithmetic must rank one level higher, as these operators group from
      // the left: a - (b - c) asks for 7, the inner minus has 6, and the parentheses stay, while
      // (a - b) - c becomes a - b - c. AND and OR accept their own level on both sides.
      int right = level == 4 ? kAboveComparison : (level >= 6 ? level + 1 : level);
      around.after = u" " + op + u" " + Operand(1, right);
      if (count == 3) around.after += u" ESCAPE " + Operand(2, kAboveComparison);
      return around;
    }
    case Form::kPrefix:
      if (count != 1) Misfit("prefix");
      // NOT gets its operand in parentheses also for servers that rank NOT high.
      around.before = op == u"NOT" ? u"NOT " : op;
      around.min_level = kAtomLevel;
      return around;
    case Form::kPostfix:
      if (count != 1) Misfit("postfix");
      around.min_level = Level() == 0 ? 0 : kAboveComparison;
      around.after = u" " + op;
      return around;
    case Form::kFunction: {
      bool separator = (flags_ & kSeparator) != 0;
      if (separator && count < 2) Misfit("function");
      size_t arguments = separator ? count - 1 : count;
      around.before = op + u"(";
      if ((flags_ & kDistinct) != 0) around.before += u"DISTINCT ";
      // With no first child to descend into, `leaf` tells GetText to stop here.
      if (arguments == 0) {
        around.leaf = true;
        around.after = u")";
        return around;
      }
      for (size_t i = 1; i < arguments; ++i) around.after += u"," + Operand(i, 0);
      if (separator) around.after += u" SEPARATOR " + Operand(count - 1, 0);
      around.after += u")";
      return around;
    }
    case Form::kCase: {
      bool has_operand = (flags_ & kHasOperand) != 0;
      bool has_else = (flags_ & kHasElse) != 0;
      size_t first = has_operand ? 1 : 0;
      size_t pairs_end = has_else ? count - 1 : count;
      // At least one WHEN/THEN pair is required. Operand, one pair and ELSE make 4 children:
      // `first` is 1, `pairs_end` 3, and the 2 between them form the pair. With no children and
      // kHasElse, `pairs_end` wraps around, but the count test throws before it is used.
      if (count < first + (has_else ? 1 : 0) + 2 || (pairs_end - first) % 2 != 0) Misfit("CASE");
      // The first child is the operand, or the first WHEN.
      around.before = has_operand ? u"CASE " : u"CASE WHEN ";
      if (!has_operand) around.after = u" THEN " + Operand(1, 0);
      for (size_t i = has_operand ? 1 : 2; i < pairs_end; i += 2) {
        around.after += u" WHEN " + Operand(i, 0) + u" THEN " + Operand(i + 1, 0);
      }
      if (has_else) around.after += u" ELSE " + Operand(count - 1, 0);
      around.after += u" END";
      return around;
    }
    case Form::kCast:
      if (count != 1) Misfit("CAST");
      around.before = u"CAST(";
      around.after = u" AS " + word_ + u")";
      return around;
    case Form::kBetween:
      if (count != 3) Misfit("BETWEEN");
      around.min_level = kAboveComparison;
      // A bound that is itself an AND has level 2 and gets parentheses; otherwise its AND would be
      // taken for the one between the bounds.
      around.after = ((flags_ & kNegated) ? u" NOT BETWEEN " : u" BETWEEN ") +
                     Operand(1, kAboveComparison) + u" AND " + Operand(2, kAboveComparison);
      return around;
    case Form::kIn:
      if (count < 2) Misfit("IN");
      around.min_level = kAboveComparison;
      around.after = (flags_ & kNegated) ? u" NOT IN (" : u" IN (";
      for (size_t i = 1; i < count; ++i) {
        if (i > 1) around.after += u",";
        around.after += Operand(i, 0);
      }
      around.after += u")";
      return around;
    case Form::kAlias:
      if (count != 1) Misfit("alias");
      around.after = u" AS " + Quote(*this, word_);
      return around;
    case Form::kJoin: {
      if (count < 2 || count > 3) Misfit("join");
      around.after = u" " + word_ + u" " + Operand(1, 0);
      if (count == 3) {
        const auto* constraint = dynamic_cast<const CZelViewExpressionItem*>(Children[2].get());
        bool is_using = constraint != nullptr && constraint->GetForm() == Form::kUsing;
        around.after += (is_using ? u" " : u" ON ") + Operand(2, 0);
      }
      return around;
    }
    case Form::kUsing:
      if (count == 0) Misfit("USING");
      around.before = u"USING (";
      for (size_t i = 1; i < count; ++i) around.after += u"," + Operand(i, 0);
      around.after += u")";
      return around;
    case Form::kConnector:
      if (count != 1) Misfit("connector");
      // No space is added after the word, so word_ must bring its own. An OR below gets
      // parentheses, a chain of AND does not.
      around.before = word_;
      around.min_level = 2;
      return around;
  }
  Misfit("unknown");
}

ZelString CZelViewExpressionItem::GetText() const {
  // The first children, one inside the other, are rendered in this one loop rather than each by
  // its own GetText: a chain of thousands of operands (a AND b AND ..., a + b + ..., the REPLACE
  // calls around a text whose letter case is changed) is no recursion as deep. Only the other
  // children recurse, as deep as the expression nests.
  std::vector<AroundFirst> levels;
  const SelectItem* bottom = this;
  while (const auto* expression = dynamic_cast<const CZelViewExpressionItem*>(bottom)) {
    levels.push_back(expression->Around());
    if (levels.back().leaf) break;
    // Around has thrown already if the form lacks its children, so a first child exists here.
    bottom = expression->Children[0].get();
    levels.back().parenthesized = LevelOf(*bottom) < levels.back().min_level;
  }
  const bool leaf = !levels.empty() && levels.back().leaf;
  ZelString text;
  for (const AroundFirst& level : levels) {
    text += level.before;
    if (level.parenthesized) text += u'(';
  }
  // `bottom` is now an item of another class. For a leaf it is the argumentless function itself,
  // whose GetText would call itself without end.
  if (!leaf) text += bottom->GetText();
  // Closing runs from the innermost level outwards. For (a OR b) AND c the loop above wrote "(",
  // then come a, " OR b", ")" and " AND c".
  for (auto level = levels.rbegin(); level != levels.rend(); ++level) {
    if (level->parenthesized) text += u')';
    text += level->after;
  }
  return text;
}

// The text is written as given and ranks as an atom, so one holding a bare operator would get no
// parentheses inside a larger expression.
std::unique_ptr<SelectItem> NewViewAtom(const ZelString& text) {
  auto atom = std::make_unique<SelectItem>();
  atom->SetKind(kSelectItemExpression);
  atom->SetText(text);
  atom->SetQuoteOpen(kBackquote);
  atom->SetQuoteClose(kBackquote);
  return atom;
}
