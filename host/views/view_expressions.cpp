#include "host/views/view_expressions.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <optional>
#include <utility>

#include "data/sql_literal.h"
#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/source/sqlite_affinity.h"
#include "host/views/function_rules.h"
#include "host/views/mysql_forms.h"
#include "host/views/operand_rules.h"

namespace {

using Form = CZelViewExpressionItem::Form;
using ItemPtr = std::unique_ptr<SelectItem>;
using Kind = ZelSqlExpr::Kind;

// The bits of a count of rows: no SQLite database holds 2^48 rows.
constexpr int kCountBits = 49;

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }

[[noreturn]] void Refuse(const std::string& sentence) { throw CZelSqlReadError(sentence); }

}  // namespace

CZelViewExpressionWriter::CZelViewExpressionWriter(std::string_view sql, CZelViewScope& scope,
                                                   std::string default_charset)
    : sql_(sql), scope_(scope), default_charset_(std::move(default_charset)) {}

namespace {

// An operator whose first operand the parser's loop over a chain gives (a AND b AND c is
// (a AND b) AND c): every binary operator, IS NULL, LIKE, BETWEEN and IN with a list. A chain
// of them is built in one loop. Concatenation collects its operands itself, and IN () builds no
// operand.
bool IsChainLink(const ZelSqlExpr& expr) {
  switch (expr.kind) {
    case Kind::kBinary:
      return expr.op != "||";
    case Kind::kIsNull:
    case Kind::kLike:
    case Kind::kBetween:
      return true;
    case Kind::kIn:
      return expr.args.size() > 1;
    default:
      return false;
  }
}

}  // namespace

// Each built item has the kind of value it gives (ValueOf): the rules of the list of constructs
// (view_constructs.h) decide from the kinds of the operands whether and how a construct is
// written. A chain of operators is built from its innermost first operand outwards, each link
// over the item of the one before, in the order in which a recursion would build them: the
// chain costs no recursion, however long. Build recurses only into the other operands and
// arguments, as deep as the parser did.
ItemPtr CZelViewExpressionWriter::Build(const ZelSqlExpr& expr, Clause clause, size_t visible) {
  std::vector<const ZelSqlExpr*> links;
  const ZelSqlExpr* first = &expr;
  while (IsChainLink(*first)) {
    links.push_back(first);
    first = first->args[0].get();
  }
  ItemPtr item = BuildValue(*first, clause, visible);
  values_[item.get()] = value_;
  for (auto link = links.rbegin(); link != links.rend(); ++link) {
    // Only the outermost link's text as written is kept (the name of an unnamed column of the
    // select list): each link's text holds the whole chain before it, and all of them would
    // grow with the square of the chain's length.
    if (link != links.rbegin()) {
      if (auto* expression = dynamic_cast<CZelViewExpressionItem*>(item.get())) {
        expression->SetText(u"");
      }
    }
    item = BuildLink(**link, std::move(item), clause, visible);
    values_[item.get()] = value_;
  }
  return item;
}

ItemPtr CZelViewExpressionWriter::BuildLink(const ZelSqlExpr& expr, ItemPtr first, Clause clause,
                                            size_t visible) {
  switch (expr.kind) {
    case Kind::kBinary:
      return BuildBinary(expr, std::move(first), clause, visible);
    case Kind::kIsNull: {
      auto item = NewExpression(Form::kPostfix, expr.negated ? u"IS NOT NULL" : u"IS NULL", &expr);
      item->Children.push_back(std::move(first));
      return Gives(std::move(item), ZelViewClass::kInteger, 2);
    }
    case Kind::kLike:
      return BuildLike(expr, std::move(first), clause, visible);
    case Kind::kBetween:
    case Kind::kIn: {
      bool between = expr.kind == Kind::kBetween;
      auto item =
          NewExpression(between ? Form::kBetween : Form::kIn, between ? u"BETWEEN" : u"IN", &expr);
      if (expr.negated) item->SetFlags(CZelViewExpressionItem::kNegated);
      std::vector<ItemPtr> operands;
      operands.push_back(std::move(first));
      for (size_t i = 1; i < expr.args.size(); ++i) {
        operands.push_back(Build(*expr.args[i], clause, visible));
      }
      CompareAll(operands, between ? "BETWEEN" : "IN");
      for (auto& operand : operands) item->Children.push_back(std::move(operand));
      return Gives(std::move(item), ZelViewClass::kInteger, 2);
    }
    default:
      Refuse("Syntax error.");
  }
}

ZelViewValue CZelViewExpressionWriter::ValueOf(const ItemPtr& item) const {
  auto found = values_.find(item.get());
  return found == values_.end() ? ZelViewValue{} : found->second;
}

ZelString CZelViewExpressionWriter::Span(const ZelSqlExpr& expr) const {
  return Wide(std::string(sql_.substr(expr.begin, expr.end - expr.begin)));
}

bool CZelViewExpressionWriter::IsGroupedText(const ZelViewBinding& binding) const {
  return std::any_of(grouped_texts_.begin(), grouped_texts_.end(), [&](const ZelViewBinding& b) {
    return b.entry == binding.entry && b.column == binding.column;
  });
}

std::unique_ptr<CZelViewExpressionItem> CZelViewExpressionWriter::NewExpression(
    Form form, const ZelString& op, const ZelSqlExpr* written) const {
  auto item = std::make_unique<CZelViewExpressionItem>(form, op);
  if (written != nullptr) item->SetText(Span(*written));
  return item;
}

ItemPtr CZelViewExpressionWriter::Infix(const ZelString& op, ItemPtr left, ItemPtr right,
                                        const ZelSqlExpr* written) const {
  auto item = NewExpression(Form::kInfix, op, written);
  item->Children.push_back(std::move(left));
  item->Children.push_back(std::move(right));
  return item;
}

ItemPtr CZelViewExpressionWriter::Gives(ItemPtr item, ZelViewClass kind, int bits,
                                        std::string charset) {
  value_ = ZelViewValue{kind, bits, std::move(charset)};
  return item;
}

ItemPtr CZelViewExpressionWriter::Gives(ItemPtr item, const ZelViewValue& value) {
  value_ = value;
  return item;
}

std::string CZelViewExpressionWriter::CharsetOf(const ZelViewValue& value) const {
  return value.charset.empty() ? default_charset_ : value.charset;
}

void CZelViewExpressionWriter::Comparable(ItemPtr& left, const ZelViewValue& a, ItemPtr& right,
                                          const ZelViewValue& b, const std::string& op) {
  if (!ComparedAsBytes(a, b, op)) return;
  if (a.kind == ZelViewClass::kText) left = AsBytes(std::move(left));
  if (b.kind == ZelViewClass::kText) right = AsBytes(std::move(right));
}

ItemPtr CZelViewExpressionWriter::BuildValue(const ZelSqlExpr& expr, Clause clause,
                                             size_t visible) {
  switch (expr.kind) {
    case Kind::kColumn:
      return BuildColumn(expr, clause, visible);
    case Kind::kNumber: {
      if (expr.text.find_first_of(".eE") == std::string::npos) {
        int bits = IntegerLiteralBits(expr.text);
        // Beyond 64 bits SQLite reads a real, MySQL an exact DECIMAL: the same number.
        if (bits == 0) return Gives(NewViewAtom(Wide(expr.text)), ZelViewClass::kNumber);
        return Gives(NewViewAtom(Wide(expr.text)), ZelViewClass::kInteger, bits);
      }
      // MySQL reads 1.5 as a DECIMAL, 1.5e0 as a double, as SQLite reads both.
      std::string text = expr.text;
      if (text.find_first_of("eE") == std::string::npos) text += "e0";
      return Gives(NewViewAtom(Wide(text)), ZelViewClass::kReal);
    }
    case Kind::kString:
      return Gives(NewViewAtom(zel::SqlStringLiteral(Wide(expr.text))), ZelViewClass::kText);
    case Kind::kBlob:
      return Gives(NewViewAtom(u"X'" + Wide(expr.text) + u"'"), ZelViewClass::kOther);
    case Kind::kNull:
      return Gives(NewViewAtom(u"NULL"), ZelViewClass::kNull, 1);
    case Kind::kTrue:
      return Gives(NewViewAtom(u"TRUE"), ZelViewClass::kInteger, 2);
    case Kind::kFalse:
      return Gives(NewViewAtom(u"FALSE"), ZelViewClass::kInteger, 2);
    case Kind::kCurrent: {
      // SQLite gives the current time in UTC.
      std::string name = expr.text == "CURRENT_DATE"   ? "UTC_DATE"
                         : expr.text == "CURRENT_TIME" ? "UTC_TIME"
                                                       : "UTC_TIMESTAMP";
      std::string type = expr.text == "CURRENT_DATE"   ? "DATE"
                         : expr.text == "CURRENT_TIME" ? "TIME"
                                                       : "DATETIME";
      return Gives(NewExpression(Form::kFunction, Wide(name), &expr), ZelViewClass::kDate, 64,
                   type);
    }
    case Kind::kStar:
      Refuse("Syntax error near \"*\".");
    case Kind::kUnary: {
      ItemPtr operand = Build(*expr.args[0], clause, visible);
      ZelViewValue value = ValueOf(operand);
      if (expr.op == "+") return Gives(std::move(operand), value);  // a no-op in both
      if (expr.op == "NOT") {
        RequireTruthValue(ValueOf(operand), "NOT");
      } else {
        RequireArithmetic(value, "unary -");
        operand = AsSigned(std::move(operand), value);
        // The negation of a literal is a literal: only -(-2^63) passes 64 bits.
        if (value.kind == ZelViewClass::kInteger && expr.args[0]->kind != Kind::kNumber) {
          value.bits += 1;
          if (value.bits > 64 && value.bits - 1 <= 64) operand = AsDecimal(std::move(operand));
        }
      }
      auto item = NewExpression(Form::kPrefix, Wide(expr.op), &expr);
      item->Children.push_back(std::move(operand));
      if (expr.op == "NOT") return Gives(std::move(item), ZelViewClass::kInteger, 2);
      return Gives(std::move(item), value);
    }
    case Kind::kBinary:
      if (expr.op == "||") return BuildConcatenation(expr, clause, visible);
      return BuildLink(expr, Build(*expr.args[0], clause, visible), clause, visible);
    case Kind::kIn:
      // An empty list is allowed by SQLite and is false (true when negated) for every value.
      if (expr.args.size() == 1) {
        return Gives(NewViewAtom(expr.negated ? u"TRUE" : u"FALSE"), ZelViewClass::kInteger, 2);
      }
      [[fallthrough]];
    case Kind::kIsNull:
    case Kind::kLike:
    case Kind::kBetween:
      return BuildLink(expr, Build(*expr.args[0], clause, visible), clause, visible);
    case Kind::kFunction:
      return BuildFunction(expr, clause, visible);
    case Kind::kCase:
      return BuildCase(expr, clause, visible);
    case Kind::kCast:
      return BuildCast(expr, clause, visible);
  }
  Refuse("Syntax error.");
}

void CZelViewExpressionWriter::CompareAll(std::vector<ItemPtr>& operands, const std::string& what) {
  const ZelViewValue first = ValueOf(operands[0]);
  bool bytes = false;
  for (size_t i = 1; i < operands.size(); ++i) {
    if (ComparedAsBytes(first, ValueOf(operands[i]), what)) bytes = true;
  }
  if (!bytes) return;
  for (auto& operand : operands) {
    ZelViewValue value = ValueOf(operand);
    if (value.kind == ZelViewClass::kText) operand = AsBytes(std::move(operand));
  }
}

ItemPtr CZelViewExpressionWriter::BuildCase(const ZelSqlExpr& expr, Clause clause, size_t visible) {
  auto item = NewExpression(Form::kCase, u"CASE", &expr);
  int32_t flags = 0;
  if (expr.has_operand) flags |= CZelViewExpressionItem::kHasOperand;
  if (expr.has_else) flags |= CZelViewExpressionItem::kHasElse;
  item->SetFlags(flags);
  std::vector<ItemPtr> args;
  for (const auto& arg : expr.args) args.push_back(Build(*arg, clause, visible));
  size_t first = expr.has_operand ? 1 : 0;
  size_t pairs_end = expr.has_else ? args.size() - 1 : args.size();
  std::vector<ZelViewValue> results;
  for (size_t i = first + 1; i < pairs_end; i += 2) results.push_back(ValueOf(args[i]));
  if (expr.has_else) results.push_back(ValueOf(args.back()));
  ZelViewValue value = JoinAllValues(results, "CASE");
  if (expr.has_operand) {
    // The operand and the WHEN values, compared as CompareAll does, then put back.
    std::vector<ItemPtr> compared;
    compared.push_back(std::move(args[0]));
    for (size_t i = first; i < pairs_end; i += 2) compared.push_back(std::move(args[i]));
    CompareAll(compared, "CASE");
    args[0] = std::move(compared[0]);
    for (size_t i = first, c = 1; i < pairs_end; i += 2, ++c) args[i] = std::move(compared[c]);
  } else {
    for (size_t i = first; i < pairs_end; i += 2) RequireTruthValue(ValueOf(args[i]), "CASE WHEN");
  }
  for (auto& arg : args) item->Children.push_back(std::move(arg));
  return Gives(std::move(item), value);
}

ItemPtr CZelViewExpressionWriter::BuildColumn(const ZelSqlExpr& expr, Clause clause,
                                              size_t visible) {
  if (std::optional<ZelViewBinding> binding = scope_.Bind(expr, visible)) {
    ZelViewValue value = scope_.Column(*binding).value;
    if (clause == Clause::kSelectList && aggregate_depth_ == 0 && IsGroupedText(*binding)) {
      // GROUP BY names its bytes; MySQL (ONLY_FULL_GROUP_BY) refuses the column itself.
      RefuseUnfaithful("The grouped text column " + Quoted(expr.name) +
                           " inside an expression of the select list",
                       "it is grouped on its bytes, which the select list must give as they are");
    }
    return Gives(scope_.ColumnItem(*binding, Wide(expr.name), !expr.table.empty()), value);
  }
  if (clause == Clause::kWhere || clause == Clause::kGroupBy || clause == Clause::kOrderBy) {
    // SQLite lets these clauses name a column of the select list by its alias; MySQL lets
    // WHERE not, and GROUP BY prefers a table's column: the aliased expression stands in.
    if (const ZelSqlExpr* aliased = scope_.FindAlias(expr.name)) {
      ItemPtr item = Build(*aliased, Clause::kSelect, scope_.Sources().size());
      const ZelViewValue value = ValueOf(item);
      return Gives(std::move(item), value);
    }
  }
  // SQLite reads a double-quoted name that names no column as a string.
  if (expr.quoted) {
    return Gives(NewViewAtom(zel::SqlStringLiteral(Wide(expr.name))), ZelViewClass::kText);
  }
  Refuse("The column " + Quoted(expr.name) + " is not found in the tables that the view reads.");
}

ItemPtr CZelViewExpressionWriter::BuildBinary(const ZelSqlExpr& expr, ItemPtr left, Clause clause,
                                              size_t visible) {
  ItemPtr right = Build(*expr.args[1], clause, visible);
  ZelViewValue a = ValueOf(left);
  ZelViewValue b = ValueOf(right);
  const std::string& op = expr.op;
  if (op == "AND" || op == "OR") {
    RequireTruthValue(ValueOf(left), op);
    RequireTruthValue(ValueOf(right), op);
    return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr), ZelViewClass::kInteger,
                 2);
  }
  if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=" || op == "IS" ||
      op == "IS NOT") {
    Comparable(left, a, right, b, op == "IS" || op == "IS NOT" ? "IS" : "A comparison");
    if (op == "IS" || op == "IS NOT") {
      // SQLite's IS compares NULL as a value: MySQL's <=>.
      ItemPtr equal = Infix(u"<=>", std::move(left), std::move(right), &expr);
      if (op == "IS") return Gives(std::move(equal), ZelViewClass::kInteger, 2);
      auto negation = NewExpression(Form::kPrefix, u"NOT", &expr);
      negation->Children.push_back(std::move(equal));
      return Gives(std::move(negation), ZelViewClass::kInteger, 2);
    }
    return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr), ZelViewClass::kInteger,
                 2);
  }
  return BuildArithmetic(expr, std::move(left), a, std::move(right), b);
}

ItemPtr CZelViewExpressionWriter::BuildConcatenation(const ZelSqlExpr& expr, Clause clause,
                                                     size_t visible) {
  // MySQL reads || as OR: concatenation becomes CONCAT (NULL if any operand is NULL, as in
  // SQLite).
  std::vector<const ZelSqlExpr*> operands;
  CollectOperands(expr, "||", operands);
  auto item = NewExpression(Form::kFunction, u"CONCAT", &expr);
  ZelViewValue value{ZelViewClass::kText, 64, ""};
  for (const ZelSqlExpr* operand : operands) {
    ItemPtr built = Build(*operand, clause, visible);
    ZelViewValue operand_value = ValueOf(built);
    if (operand_value.kind == ZelViewClass::kBinary) {
      value.kind = ZelViewClass::kBinary;
    } else {
      RequireTextOperand(operand_value, "||");
    }
    if (value.charset.empty()) value.charset = operand_value.charset;
    item->Children.push_back(std::move(built));
  }
  return Gives(std::move(item), value);
}

ItemPtr CZelViewExpressionWriter::BuildArithmetic(const ZelSqlExpr& expr, ItemPtr left,
                                                  ZelViewValue a, ItemPtr right, ZelViewValue b) {
  const std::string& op = expr.op;
  RequireArithmetic(a, op);
  RequireArithmetic(b, op);
  left = AsSigned(std::move(left), a);
  right = AsSigned(std::move(right), b);
  const bool integers = (a.kind == ZelViewClass::kInteger || a.kind == ZelViewClass::kNull) &&
                        (b.kind == ZelViewClass::kInteger || b.kind == ZelViewClass::kNull);
  if (op == "/") {
    if (integers) {
      // SQLite divides integers as integers, MySQL's / gives a decimal: DIV (both cut the
      // fraction off towards zero and give NULL for a division by zero). Only the smallest
      // BIGINT divided by -1 passes 64 bits, where MySQL would stop.
      bool divisor_safe = expr.args[1]->kind == Kind::kNumber && b.kind == ZelViewClass::kInteger;
      if (a.bits > 64 || (a.bits == 64 && !divisor_safe)) {
        RefuseUnfaithful("A division of " + KindName(a) + " by an integer that may be -1",
                         "SQLite turns the one quotient beyond 64 bits into a real, MySQL stops");
      }
      return Gives(Infix(u"DIV", std::move(left), std::move(right), &expr), ZelViewClass::kInteger,
                   a.bits);
    }
    if (a.kind == ZelViewClass::kReal || b.kind == ZelViewClass::kReal) {
      return Gives(Infix(u"/", std::move(left), std::move(right), &expr), ZelViewClass::kReal);
    }
    RefuseUnfaithful("A division of " + KindName(a) + " by " + KindName(b),
                     "SQLite divides integers as integers, MySQL as decimals");
  }
  if (op == "%") {
    // SQLite takes both operands as integers first, cutting the fraction off.
    int bits = std::max(1, b.bits);
    if (!integers) {
      if (a.kind != ZelViewClass::kInteger) left = AsInteger(std::move(left));
      if (b.kind != ZelViewClass::kInteger) right = AsInteger(std::move(right));
      return Gives(Infix(u"%", std::move(left), std::move(right), &expr), ZelViewClass::kNumber);
    }
    return Gives(Infix(u"%", std::move(left), std::move(right), &expr), ZelViewClass::kInteger,
                 bits);
  }
  if (integers) {
    int bits = op == "*" ? a.bits + b.bits : std::max(a.bits, b.bits) + 1;
    if (bits > 200) {
      RefuseUnfaithful("Integer arithmetic beyond 200 bits", "MySQL's DECIMAL holds 65 digits");
    }
    // Beyond 64 bits SQLite goes on in reals, MySQL would stop: computed as DECIMAL.
    if (bits > 64 && a.bits <= 64 && b.bits <= 64) left = AsDecimal(std::move(left));
    return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr), ZelViewClass::kInteger,
                 bits);
  }
  ZelViewClass kind = (a.kind == ZelViewClass::kReal || b.kind == ZelViewClass::kReal)
                          ? ZelViewClass::kReal
                          : ZelViewClass::kNumber;
  return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr), kind);
}

ItemPtr CZelViewExpressionWriter::BuildLike(const ZelSqlExpr& expr, ItemPtr subject, Clause clause,
                                            size_t visible) {
  // SQLite's LIKE folds the case of ASCII letters only: the subject's are lowered by
  // REPLACE, the pattern's here, and the two compared under the binary collation, where
  // every other character matches only itself.
  ZelViewValue value = ValueOf(subject);
  if (!IsTextual(value)) {
    RefuseUnfaithful("LIKE of " + KindName(value),
                     "MySQL turns it into a text otherwise than SQLite");
  }
  RequireUtf8(value);
  auto item = NewExpression(Form::kInfix, expr.negated ? u"NOT LIKE" : u"LIKE", &expr);
  item->Children.push_back(
      UnderBinaryCollation(AsciiCaseChanged(std::move(subject), true), CharsetOf(value)));
  const ZelSqlExpr& pattern = *expr.args[1];
  if (expr.args.size() == 3) {
    const ZelSqlExpr& escape = *expr.args[2];
    if (pattern.kind != Kind::kString || escape.kind != Kind::kString ||
        std::any_of(escape.text.begin(), escape.text.end(),
                    [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
      RefuseUnfaithful(
          "LIKE with ESCAPE other than a literal pattern and a character that is no letter",
          "its letters are folded");
    }
    item->Children.push_back(NewViewAtom(zel::SqlStringLiteral(Wide(AsciiLower(pattern.text)))));
    item->Children.push_back(Build(escape, clause, visible));
  } else if (pattern.kind == Kind::kString) {
    // Without ESCAPE SQLite has no escape character and MySQL has the backslash: doubled,
    // a backslash of the pattern matches itself in MySQL too.
    item->Children.push_back(NewViewAtom(
        zel::SqlStringLiteral(zel::ReplaceAll(Wide(AsciiLower(pattern.text)), u"\\", u"\\\\"))));
  } else {
    ItemPtr built = Build(pattern, clause, visible);
    ZelViewValue pattern_value = ValueOf(built);
    if (!IsTextual(pattern_value)) {
      RefuseUnfaithful("A LIKE pattern of " + KindName(pattern_value),
                       "MySQL turns it into a text otherwise than SQLite");
    }
    RequireUtf8(pattern_value);
    auto replace = NewExpression(Form::kFunction, u"REPLACE", &pattern);
    replace->Children.push_back(std::move(built));
    replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\")));
    replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\\\")));
    item->Children.push_back(AsciiCaseChanged(std::move(replace), true));
  }
  return Gives(std::move(item), ZelViewClass::kInteger, 2);
}

ItemPtr CZelViewExpressionWriter::BuildFunction(const ZelSqlExpr& expr, Clause clause,
                                                size_t visible) {
  std::string name = AsciiUpper(expr.text);
  size_t count = expr.args.size();
  bool known = false;
  const ZelFunctionRule* rule = FindFunctionRule(name, count, &known);
  if (rule == nullptr) {
    if (known) {
      RefuseUnsupported("The function " + expr.text + "() with " + std::to_string(count) +
                        (count == 1 ? " argument" : " arguments"));
    }
    RefuseUnsupported("The function " + expr.text + "()");
  }
  bool star = count == 1 && expr.args[0]->kind == Kind::kStar;
  if (star && name != "COUNT") Refuse("Syntax error near \"*\".");
  if (expr.distinct && (!rule->aggregate || count != 1 || star)) {
    RefuseUnsupported("DISTINCT in " + expr.text + "()");
  }
  if (name == "GROUP_CONCAT" || name == "STRING_AGG") {
    RefuseUnfaithful("The function " + expr.text + "()",
                     "MySQL cuts its result at group_concat_max_len, 1024 bytes by default, and "
                     "joins the values in an order of its own");
  }
  auto item = NewExpression(Form::kFunction, Wide(rule->mysql), &expr);
  if (expr.distinct) item->SetFlags(CZelViewExpressionItem::kDistinct);
  if (name == "COUNT" && (count == 0 || star)) {
    item->Children.push_back(NewViewAtom(u"*"));
    return Gives(std::move(item), ZelViewClass::kInteger, kCountBits);
  }
  if (name == "PI") return Gives(NewViewAtom(u"3.141592653589793e0"), ZelViewClass::kReal);
  std::vector<ItemPtr> args;
  std::vector<ZelViewValue> values;
  if (rule->aggregate) ++aggregate_depth_;
  for (size_t i = 0; i < count; ++i) {
    args.push_back(Build(*expr.args[i], clause, visible));
    values.push_back(ValueOf(args.back()));
  }
  if (rule->aggregate) --aggregate_depth_;
  if (name == "LOWER" || name == "UPPER") {
    for (const ZelViewValue& value : values) RequireTextOperand(value, expr.text + "()");
    ItemPtr changed = AsciiCaseChanged(std::move(args[0]), name == "LOWER");
    return Gives(std::move(changed), ZelViewClass::kText, 64, values[0].charset);
  }
  const ZelViewValue result = FunctionValue(expr, name, args, values);
  for (auto& arg : args) item->Children.push_back(std::move(arg));
  if (name == "TRUNC") item->Children.push_back(NewViewAtom(u"0"));
  return Gives(std::move(item), result);
}

ZelViewValue CZelViewExpressionWriter::FunctionValue(const ZelSqlExpr& expr,
                                                     const std::string& name,
                                                     std::vector<ItemPtr>& args,
                                                     const std::vector<ZelViewValue>& values) {
  size_t count = args.size();
  const std::string written = expr.text + "()";
  auto numbers = [&]() {
    for (const ZelViewValue& value : values) RequireArithmetic(value, written);
  };
  auto texts = [&]() {
    for (const ZelViewValue& value : values) RequireTextOperand(value, written);
  };
  ZelViewValue result{ZelViewClass::kReal, 64, ""};
  if (name == "COUNT") {
    ZelViewValue value = values[0];
    if (expr.distinct && value.kind == ZelViewClass::kText) {
      RequireUtf8(value);
      args[0] = AsBytes(std::move(args[0]));
    } else if (expr.distinct && !IsNumber(value) && value.kind != ZelViewClass::kDate &&
               value.kind != ZelViewClass::kBinary) {
      RefuseUnfaithful("count(DISTINCT) of " + KindName(value),
                       "MySQL tells the values apart by the column's type");
    }
    result = {ZelViewClass::kInteger, kCountBits, ""};
  } else if (name == "SUM") {
    numbers();
    result = values[0].kind == ZelViewClass::kInteger
                 ? ZelViewValue{ZelViewClass::kInteger, 64, ""}
                 : ZelViewValue{values[0].kind == ZelViewClass::kReal ? ZelViewClass::kReal
                                                                      : ZelViewClass::kNumber,
                                64, ""};
  } else if (name == "AVG") {
    // MySQL averages integers and decimals as decimals of four more digits: as doubles.
    numbers();
    args[0] = Infix(u"+", std::move(args[0]), NewViewAtom(u"0e0"), nullptr);
  } else if ((name == "MIN" || name == "MAX") && count == 1) {
    if (!IsNumber(values[0]) && values[0].kind != ZelViewClass::kDate) {
      RefuseUnfaithful(written + " of " + KindName(values[0]),
                       "MySQL orders texts by their collation");
    }
    result = values[0];
  } else if (name == "MIN" || name == "MAX") {
    numbers();
    result = JoinAllValues(values, written);
  } else if (name == "COALESCE" || name == "IFNULL") {
    result = JoinAllValues(values, written);
  } else if (name == "NULLIF") {
    Comparable(args[0], values[0], args[1], values[1], written);
    result = values[0];
  } else if (name == "IIF") {
    RequireTruthValue(ValueOf(args[0]), written);
    result = JoinAllValues({values[1], values[2]}, written);
  } else if (name == "LENGTH") {
    texts();
    result = {ZelViewClass::kInteger, 33, ""};
  } else if (name == "TRIM" || name == "LTRIM" || name == "RTRIM" || name == "REPLACE") {
    texts();
    result = {ZelViewClass::kText, 64, values[0].charset};
  } else if (name == "SUBSTR" || name == "SUBSTRING") {
    // SQLite and MySQL agree from a position of 1 or more for a length that is not negative.
    texts();
    for (size_t i = 1; i < count; ++i) {
      const ZelSqlExpr& arg = *expr.args[i];
      int64_t least = i == 1 ? 1 : 0;
      if (arg.kind != Kind::kNumber || values[i].kind != ZelViewClass::kInteger ||
          std::stoll(arg.text) < least) {
        RefuseUnfaithful(written + " with a position or length other than a literal integer from " +
                             std::to_string(least),
                         "SQLite counts a position of 0 or below and a negative length otherwise");
      }
    }
    result = {ZelViewClass::kText, 64, values[0].charset};
  } else if (name == "INSTR") {
    texts();
    args[0] = UnderBinaryCollation(std::move(args[0]), CharsetOf(values[0]));
    result = {ZelViewClass::kInteger, 33, ""};
  } else if (name == "ROUND") {
    // MySQL rounds reals half to even, SQLite away from zero; an integer stays itself.
    if (values[0].kind != ZelViewClass::kInteger && values[0].kind != ZelViewClass::kNull) {
      RefuseUnfaithful("round() of " + KindName(values[0]),
                       "MySQL rounds a half of a double to even, SQLite away from zero");
    }
    if (count == 2 &&
        (expr.args[1]->kind != Kind::kNumber || values[1].kind != ZelViewClass::kInteger ||
         std::stoll(expr.args[1]->text) < 0)) {
      RefuseUnfaithful("round() to other digits than a literal integer from 0",
                       "SQLite takes a negative number of digits as 0");
    }
    result = {ZelViewClass::kNumber, 64, ""};
  } else if (name == "ABS") {
    numbers();
    result = values[0];
  } else if (name == "SIGN" || name == "CEIL" || name == "CEILING" || name == "FLOOR" ||
             name == "TRUNC" || name == "MOD") {
    numbers();
    result = values[0].kind == ZelViewClass::kInteger && name != "MOD"
                 ? values[0]
                 : ZelViewValue{ZelViewClass::kNumber, 64, ""};
  } else {
    // The functions of doubles: exp(), ln(), the logarithms, pow(), sqrt(), the
    // trigonometric ones, degrees(), radians().
    numbers();
  }
  return result;
}

ItemPtr CZelViewExpressionWriter::BuildCast(const ZelSqlExpr& expr, Clause clause, size_t visible) {
  ItemPtr operand = Build(*expr.args[0], clause, visible);
  ZelViewValue value = ValueOf(operand);
  auto cast = [&](const ZelString& type, ItemPtr inner) {
    auto item = NewExpression(Form::kCast, u"CAST", &expr);
    item->SetWord(type);
    item->Children.push_back(std::move(inner));
    return item;
  };
  auto numbers_only = [&]() {
    if (!IsNumber(value)) {
      RefuseUnfaithful("CAST of " + KindName(value) + " to " + expr.type,
                       "MySQL reads the number a text starts with otherwise than SQLite");
    }
  };
  switch (AffinityOf(expr.type)) {
    case ZelAffinity::kInteger: {
      numbers_only();
      // SQLite cuts the fraction off where MySQL's CAST would round it.
      ItemPtr truncated = AsInteger(std::move(operand));
      auto* outer = static_cast<CZelViewExpressionItem*>(truncated.get());
      outer->SetText(Span(expr));
      return Gives(std::move(truncated), ZelViewClass::kInteger, 64);
    }
    case ZelAffinity::kText:
      RequireTextOperand(value, "CAST to " + expr.type);
      return Gives(cast(u"CHAR", std::move(operand)), ZelViewClass::kText, 64, value.charset);
    case ZelAffinity::kBlob:
      if (value.kind != ZelViewClass::kBinary) RequireTextOperand(value, "CAST to " + expr.type);
      // A blob of SQLite's: compared with texts otherwise than MySQL's binary strings.
      return Gives(cast(u"BINARY", std::move(operand)), ZelViewClass::kOther);
    case ZelAffinity::kReal:
      numbers_only();
      // A double in every MySQL version (CAST to DOUBLE came with MySQL 8.0.17).
      return Gives(Infix(u"+", std::move(operand), NewViewAtom(u"0e0"), &expr),
                   ZelViewClass::kReal);
    case ZelAffinity::kNumeric:
      break;
  }
  RefuseUnsupported("CAST to " + expr.type);
}
