// From the syntax tree to the query model. The FROM list is looked up first: each source is a
// table or a view of the target, with its columns by source and target name. Every column
// that the statement names is then bound to one source as SQLite binds it (an alias of the
// select list where SQLite allows one), so that a column reference always carries its real
// table as SrcTable and the name resolution finds its field. What MySQL would read otherwise
// than SQLite is rewritten (|| as CONCAT, IS as <=>, LIKE without ESCAPE with its backslashes
// doubled, CAST by SQLite's type affinity, SQLite-only functions onto MySQL's), and what has
// no faithful rewriting is refused.
#include "host/views/view_reader.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "data/sql_literal.h"
#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"
#include "host/source/sqlite_affinity.h"
#include "host/views/function_rules.h"
#include "host/views/source_catalog.h"
#include "host/views/sql_select_parser.h"
#include "host/views/view_items.h"
#include "model/field_info.h"
#include "model/table_info.h"

namespace {

using Form = CZelViewExpressionItem::Form;
using Kind = ZelSqlExpr::Kind;
using ItemPtr = std::unique_ptr<SelectItem>;

// MySQL's limit on the length of a view column's name.
constexpr size_t kMaxColumnNameLength = 64;

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }
std::string Utf8(const ZelString& text) { return zel::ToUtf8(text); }

[[noreturn]] void Refuse(const std::string& sentence) { throw CZelSqlReadError(sentence); }

// A column of the FROM list: source and column index.
struct Binding {
  size_t entry;
  size_t column;
};

// What a result column of the select list gives.
struct ResultColumn {
  enum class Kind { kAllStar, kTableStar, kColumn, kOther };
  Kind kind = Kind::kOther;
  Binding binding{0, 0};  // kTableStar: entry only
  ZelString name;         // kOther: the name SQLite gives it
};

// A column that the view gives, by source and target name.
struct OutputName {
  ZelString src;
  ZelString target;
};

// A name that SQLite made unique with ":N", without that suffix.
ZelString WithoutCounter(const ZelString& name) {
  size_t colon = name.rfind(u':');
  if (colon == ZelString::npos || colon + 1 == name.size()) return name;
  for (size_t i = colon + 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return name;
  }
  return name.substr(0, colon);
}

void CollectOperands(const ZelSqlExpr& expr, const char* op, std::vector<const ZelSqlExpr*>& out) {
  if (expr.kind == Kind::kBinary && expr.op == op) {
    CollectOperands(*expr.args[0], op, out);
    CollectOperands(*expr.args[1], op, out);
  } else {
    out.push_back(&expr);
  }
}

class ViewBuilder {
 public:
  ViewBuilder(const ZelSqlView& view, std::string_view sql, const CZelQueryInfo& self,
              const CZelDatabaseInfo& target)
      : view_(view), select_(view.select), sql_(sql), catalog_(target, self) {}

  void Build() {
    ReadSources();
    for (const auto& column : select_.columns) {
      if (column.kind == ZelSqlResultColumn::Kind::kExpr && !column.alias.empty()) {
        aliases_.emplace_back(Wide(column.alias), column.expr.get());
      }
    }
    BuildSelectList();
    BuildFromList();
    if (select_.where) BuildWhere();
    for (const auto& expr : select_.group_by) {
      group_by_items_.push_back(BuildExpr(*expr, Clause::kGroupBy, entries_.size()));
    }
    for (const auto& term : select_.order_by) BuildOrderTerm(term);
    if (select_.has_limit) {
      if (select_.limit > INT32_MAX || select_.offset > INT32_MAX) {
        Refuse("A LIMIT or OFFSET beyond 2147483647 cannot be converted.");
      }
      // SQLite reads a negative count as no limit and a negative offset as 0.
      limit_count_ = select_.limit < 0 ? INT32_MAX : static_cast<int32_t>(select_.limit);
      limit_offset_ = select_.offset < 0 ? 0 : static_cast<int32_t>(select_.offset);
    }
  }

  void MoveInto(CZelQueryInfo& query) {
    query.SetSQL(Wide(std::string(sql_)));
    query.SetSelectMode(select_.distinct ? kSelectModeDistinct
                        : select_.all    ? kSelectModeAll
                                         : kSelectModeNone);
    if (select_.has_limit) query.SetLimit(limit_offset_, limit_count_);
    query.SelectItems = std::move(select_items_);
    query.FromItems = std::move(from_items_);
    query.WhereItem = std::move(where_item_);
    query.GroupByItems = std::move(group_by_items_);
    query.OrderByItems = std::move(order_by_items_);
    query.SourceIDs = std::move(source_ids_);
    query.ColumnRefs = std::move(column_refs_);
  }

 private:
  enum class Clause { kSelect, kOn, kWhere, kGroupBy, kOrderBy };

  // Sources.
  void ReadSources() {
    for (const ZelSqlSource& source : select_.from) {
      ZelString name = Wide(source.table);
      if (catalog_.IsSelf(name)) Refuse("The view reads itself.");
      ZelViewSource entry = catalog_.MakeEntry(name, name, Wide(source.alias));
      if (entry.info == nullptr) {
        Refuse("The view reads " + Quoted(source.table) +
               ", which is not among the target's tables and views.");
      }
      if (entry.info->GetSelected() == 0) {
        Refuse("The view reads " + Quoted(source.table) +
               ", which is not selected for the target.");
      }
      if (!source_ids_.Contains(entry.src_name))
        source_ids_.Set(entry.src_name, entry.info->GetID());
      entries_.push_back(std::move(entry));
      ReadUsing(source, entries_.size() - 1);
    }
  }

  // Checks USING against the columns of both sides and marks the right side's columns as
  // given to the left.
  void ReadUsing(const ZelSqlSource& source, size_t right) {
    if (source.using_columns.empty()) return;
    if (source.join.rfind("RIGHT", 0) == 0) Unsupported("RIGHT JOIN with USING");
    for (const std::string& written : source.using_columns) {
      ZelString name = Wide(written);
      std::optional<size_t> right_column = entries_[right].Find(name);
      if (!right_column) {
        Refuse("The USING column " + Quoted(written) + " is not a column of " +
               Quoted(source.table) + ".");
      }
      std::vector<Binding> left;
      for (size_t i = 0; i < right; ++i) {
        if (auto column = entries_[i].Find(name); column && !entries_[i].IsCoalesced(name)) {
          left.push_back({i, *column});
        }
      }
      if (left.empty()) {
        Refuse("The USING column " + Quoted(written) + " is not a column of the tables before " +
               Quoted(source.table) + ".");
      }
      if (left.size() > 1) Refuse("The USING column " + Quoted(written) + " is ambiguous.");
      const ZelViewSourceColumn& left_column = entries_[left[0].entry].columns[left[0].column];
      const ZelViewSourceColumn& right_target = entries_[right].columns[*right_column];
      if (!zel::EqualsNoCase(left_column.target, right_target.target)) {
        Refuse("The USING column " + Quoted(written) +
               " has different names in the target's tables (" + Utf8(left_column.target) +
               " and " + Utf8(right_target.target) + ").");
      }
      if (!left_column.selected || !right_target.selected) {
        Refuse("The USING column " + Quoted(written) + " is not selected for the target.");
      }
      using_bindings_.push_back({left[0], Binding{right, *right_column}});
      entries_[right].coalesced.push_back(name);
    }
  }

  [[noreturn]] static void Unsupported(const std::string& what) {
    Refuse(what + " cannot be converted.");
  }

  // Column binding as SQLite does it, among the first `visible` sources.
  std::optional<Binding> Bind(const ZelSqlExpr& column, size_t visible) const {
    ZelString name = Wide(column.name);
    if (!column.table.empty()) {
      Binding binding{QualifiedEntry(column.table, visible), 0};
      std::optional<size_t> found = entries_[binding.entry].Find(name);
      if (!found) {
        Refuse("The column " + Quoted(column.table + "." + column.name) +
               " is not found in the tables that the view reads.");
      }
      binding.column = *found;
      return binding;
    }
    std::vector<Binding> candidates;
    for (size_t i = 0; i < visible; ++i) {
      if (auto found = entries_[i].Find(name); found && !entries_[i].IsCoalesced(name)) {
        candidates.push_back({i, *found});
      }
    }
    if (candidates.size() > 1) Refuse("The column " + Quoted(column.name) + " is ambiguous.");
    if (candidates.empty()) return std::nullopt;
    return candidates[0];
  }

  size_t QualifiedEntry(const std::string& qualifier, size_t visible) const {
    ZelString wide = Wide(qualifier);
    std::vector<size_t> found;
    for (size_t i = 0; i < visible; ++i) {
      if (entries_[i].Answers(wide)) found.push_back(i);
    }
    if (found.empty()) Refuse(Quoted(qualifier) + " is not a table of the view's FROM list.");
    if (found.size() > 1) Refuse(Quoted(qualifier) + " is ambiguous in the view's FROM list.");
    return found[0];
  }

  const ZelSqlExpr* FindAlias(const std::string& name) const {
    ZelString wide = Wide(name);
    for (const auto& [alias, expr] : aliases_) {
      if (zel::EqualsNoCase(alias, wide)) return expr;
    }
    return nullptr;
  }

  // Column references.
  void AddColumnRef(const ZelString& table, const ZelString& field) {
    ZelString key = zel::ToLower(table + u"." + field);
    if (!column_refs_.Contains(key))
      column_refs_.Set(key, std::make_unique<CFieldObject>(table, field));
  }

  std::unique_ptr<CZelViewColumnItem> ColumnItem(const Binding& binding, const ZelString& written,
                                                 bool qualified) {
    const ZelViewSource& entry = entries_[binding.entry];
    const ZelViewSourceColumn& column = entry.columns[binding.column];
    if (!column.selected) {
      Refuse("The column " + Quoted(Utf8(entry.written) + "." + Utf8(written)) +
             " is not selected for the target.");
    }
    auto item = std::make_unique<CZelViewColumnItem>();
    item->SetSrcTable(entry.src_name);
    item->SetSrcField(written);
    // The name under which the source stands in the FROM list when it is not the table's own
    // target name: its alias, or the view's target name (the name resolution gives a column
    // of a view the view's source name).
    bool is_view = dynamic_cast<const CZelQueryInfo*>(entry.info) != nullptr;
    item->SetTableRef(entry.alias.empty() && is_view ? entry.info->GetName() : entry.alias);
    item->SetTable(entry.info->GetName());
    item->SetField(column.target);
    AddColumnRef(qualified ? entry.written : ZelString(), written);
    return item;
  }

  std::unique_ptr<CZelViewColumnItem> StarItem(const ZelViewSource* entry) {
    auto item = std::make_unique<CZelViewColumnItem>();
    item->SetSrcField(u"*");
    if (entry != nullptr) {
      item->SetSrcTable(entry->src_name);
      item->SetTableRef(entry->alias);
      item->SetTable(entry->info->GetName());
    }
    ItemPtr star = NewViewAtom(u"*");
    item->Children.push_back(std::move(star));
    return item;
  }

  // The source as a FROM item: the table, under its alias when it has one.
  ItemPtr SourceItem(const ZelViewSource& entry) {
    auto table = std::make_unique<CZelViewColumnItem>();
    table->SetSrcTable(entry.src_name);
    table->SetTable(entry.info->GetName());
    if (entry.alias.empty()) return table;
    return Alias(std::move(table), entry.alias, entry.written + u" " + entry.alias);
  }

  // Expressions.
  ZelString Span(const ZelSqlExpr& expr) const {
    return Wide(std::string(sql_.substr(expr.begin, expr.end - expr.begin)));
  }

  std::unique_ptr<CZelViewExpressionItem> NewExpression(Form form, const ZelString& op,
                                                        const ZelSqlExpr* written) {
    auto item = std::make_unique<CZelViewExpressionItem>(form, op);
    if (written != nullptr) item->SetText(Span(*written));
    return item;
  }

  ItemPtr Alias(ItemPtr operand, const ZelString& alias, const ZelString& written) {
    auto node = std::make_unique<CZelViewExpressionItem>(Form::kAlias, u"ALIAS");
    node->SetWord(alias);
    node->SetText(written);
    node->Children.push_back(std::move(operand));
    return node;
  }

  ItemPtr Infix(const ZelString& op, ItemPtr left, ItemPtr right, const ZelSqlExpr* written) {
    auto item = NewExpression(Form::kInfix, op, written);
    item->Children.push_back(std::move(left));
    item->Children.push_back(std::move(right));
    return item;
  }

  ItemPtr BuildExpr(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    switch (expr.kind) {
      case Kind::kColumn:
        return BuildColumn(expr, clause, visible);
      case Kind::kNumber:
        return NewViewAtom(Wide(expr.text));
      case Kind::kString:
        return NewViewAtom(zel::SqlStringLiteral(Wide(expr.text)));
      case Kind::kBlob:
        return NewViewAtom(u"X'" + Wide(expr.text) + u"'");
      case Kind::kNull:
        return NewViewAtom(u"NULL");
      case Kind::kTrue:
        return NewViewAtom(u"TRUE");
      case Kind::kFalse:
        return NewViewAtom(u"FALSE");
      case Kind::kCurrent: {
        // SQLite gives the current time in UTC.
        std::string name = expr.text == "CURRENT_DATE"   ? "UTC_DATE"
                           : expr.text == "CURRENT_TIME" ? "UTC_TIME"
                                                         : "UTC_TIMESTAMP";
        return NewExpression(Form::kFunction, Wide(name), &expr);
      }
      case Kind::kStar:
        Refuse("Syntax error near \"*\".");
      case Kind::kUnary: {
        ItemPtr operand = BuildExpr(*expr.args[0], clause, visible);
        if (expr.op == "+") return operand;  // a no-op in both
        auto item = NewExpression(Form::kPrefix, Wide(expr.op), &expr);
        item->Children.push_back(std::move(operand));
        return item;
      }
      case Kind::kBinary:
        return BuildBinary(expr, clause, visible);
      case Kind::kIsNull: {
        auto item =
            NewExpression(Form::kPostfix, expr.negated ? u"IS NOT NULL" : u"IS NULL", &expr);
        item->Children.push_back(BuildExpr(*expr.args[0], clause, visible));
        return item;
      }
      case Kind::kLike:
        return BuildLike(expr, clause, visible);
      case Kind::kBetween: {
        auto item = NewExpression(Form::kBetween, u"BETWEEN", &expr);
        if (expr.negated) item->SetFlags(CZelViewExpressionItem::kNegated);
        for (const auto& arg : expr.args)
          item->Children.push_back(BuildExpr(*arg, clause, visible));
        return item;
      }
      case Kind::kIn: {
        // An empty list is allowed by SQLite and is false (true when negated) for every value.
        if (expr.args.size() == 1) return NewViewAtom(expr.negated ? u"TRUE" : u"FALSE");
        auto item = NewExpression(Form::kIn, u"IN", &expr);
        if (expr.negated) item->SetFlags(CZelViewExpressionItem::kNegated);
        for (const auto& arg : expr.args)
          item->Children.push_back(BuildExpr(*arg, clause, visible));
        return item;
      }
      case Kind::kFunction:
        return BuildFunction(expr, clause, visible);
      case Kind::kCase: {
        auto item = NewExpression(Form::kCase, u"CASE", &expr);
        int32_t flags = 0;
        if (expr.has_operand) flags |= CZelViewExpressionItem::kHasOperand;
        if (expr.has_else) flags |= CZelViewExpressionItem::kHasElse;
        item->SetFlags(flags);
        for (const auto& arg : expr.args)
          item->Children.push_back(BuildExpr(*arg, clause, visible));
        return item;
      }
      case Kind::kCast:
        return BuildCast(expr, clause, visible);
    }
    Refuse("Syntax error.");
  }

  ItemPtr BuildColumn(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    if (std::optional<Binding> binding = Bind(expr, visible)) {
      return ColumnItem(*binding, Wide(expr.name), !expr.table.empty());
    }
    if (clause == Clause::kWhere || clause == Clause::kGroupBy || clause == Clause::kOrderBy) {
      // SQLite lets these clauses name a column of the select list by its alias; MySQL lets
      // WHERE not, and GROUP BY prefers a table's column: the aliased expression stands in.
      if (const ZelSqlExpr* aliased = FindAlias(expr.name)) {
        return BuildExpr(*aliased, Clause::kSelect, entries_.size());
      }
    }
    // SQLite reads a double-quoted name that names no column as a string.
    if (expr.quoted) return NewViewAtom(zel::SqlStringLiteral(Wide(expr.name)));
    Refuse("The column " + Quoted(expr.name) + " is not found in the tables that the view reads.");
  }

  ItemPtr BuildBinary(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    if (expr.op == "||") {
      // MySQL reads || as OR: concatenation becomes CONCAT (NULL if any operand is NULL, as
      // in SQLite).
      std::vector<const ZelSqlExpr*> operands;
      CollectOperands(expr, "||", operands);
      auto item = NewExpression(Form::kFunction, u"CONCAT", &expr);
      for (const ZelSqlExpr* operand : operands) {
        item->Children.push_back(BuildExpr(*operand, clause, visible));
      }
      return item;
    }
    ItemPtr left = BuildExpr(*expr.args[0], clause, visible);
    ItemPtr right = BuildExpr(*expr.args[1], clause, visible);
    if (expr.op == "/" && IsInteger(*expr.args[0], visible) && IsInteger(*expr.args[1], visible)) {
      // SQLite divides integers as integers, MySQL's / gives a decimal: DIV (both cut the
      // fraction off towards zero and give NULL for a division by zero).
      return Infix(u"DIV", std::move(left), std::move(right), &expr);
    }
    if (expr.op == "IS" || expr.op == "IS NOT") {
      // SQLite's IS compares NULL as a value: MySQL's <=>.
      ItemPtr equal = Infix(u"<=>", std::move(left), std::move(right), &expr);
      if (expr.op == "IS") return equal;
      auto negation = NewExpression(Form::kPrefix, u"NOT", &expr);
      negation->Children.push_back(std::move(equal));
      return negation;
    }
    return Infix(Wide(expr.op), std::move(left), std::move(right), &expr);
  }

  // Whether SQLite computes the expression as an integer, as far as the types of the target's
  // columns tell.
  bool IsInteger(const ZelSqlExpr& expr, size_t visible) const {
    auto all_integer = [&]() {
      return std::all_of(expr.args.begin(), expr.args.end(),
                         [&](const ZelSqlExprPtr& arg) { return IsInteger(*arg, visible); });
    };
    switch (expr.kind) {
      case Kind::kNumber:
        return expr.text.find_first_of(".eE") == std::string::npos;
      case Kind::kColumn: {
        std::optional<Binding> binding = Bind(expr, visible);
        return binding && entries_[binding->entry].columns[binding->column].integer;
      }
      case Kind::kUnary:
        return expr.op != "NOT" && all_integer();
      case Kind::kBinary:
        return (expr.op == "+" || expr.op == "-" || expr.op == "*" || expr.op == "/" ||
                expr.op == "%") &&
               all_integer();
      case Kind::kCast:
        return AffinityOf(expr.type) == ZelAffinity::kInteger;
      case Kind::kFunction: {
        std::string name = AsciiUpper(expr.text);
        if (name == "COUNT" || name == "LENGTH" || name == "INSTR") return true;
        return (name == "ABS" || name == "SUM" || name == "MIN" || name == "MAX") &&
               !expr.args.empty() && all_integer();
      }
      default:
        return false;
    }
  }

  ItemPtr BuildLike(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    auto item = NewExpression(Form::kInfix, expr.negated ? u"NOT LIKE" : u"LIKE", &expr);
    item->Children.push_back(BuildExpr(*expr.args[0], clause, visible));
    const ZelSqlExpr& pattern = *expr.args[1];
    if (expr.args.size() == 3) {
      item->Children.push_back(BuildExpr(pattern, clause, visible));
      item->Children.push_back(BuildExpr(*expr.args[2], clause, visible));
    } else if (pattern.kind == Kind::kString) {
      // Without ESCAPE SQLite has no escape character and MySQL has the backslash: doubled,
      // a backslash of the pattern matches itself in MySQL too.
      item->Children.push_back(
          NewViewAtom(zel::SqlStringLiteral(zel::ReplaceAll(Wide(pattern.text), u"\\", u"\\\\"))));
    } else {
      auto replace = NewExpression(Form::kFunction, u"REPLACE", &pattern);
      replace->Children.push_back(BuildExpr(pattern, clause, visible));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\")));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\\\")));
      item->Children.push_back(std::move(replace));
    }
    return item;
  }

  ItemPtr BuildFunction(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    std::string name = AsciiUpper(expr.text);
    size_t count = expr.args.size();
    bool known = false;
    const ZelFunctionRule* rule = FindFunctionRule(name, count, &known);
    if (rule == nullptr) {
      if (known) {
        Unsupported("The function " + expr.text + "() with " + std::to_string(count) +
                    (count == 1 ? " argument" : " arguments"));
      }
      Unsupported("The function " + expr.text + "()");
    }
    bool star = count == 1 && expr.args[0]->kind == Kind::kStar;
    if (star && name != "COUNT") Refuse("Syntax error near \"*\".");
    if (expr.distinct && (!rule->aggregate || count != 1 || star)) {
      Unsupported("DISTINCT in " + expr.text + "()");
    }
    auto item = NewExpression(Form::kFunction, Wide(rule->mysql), &expr);
    if (expr.distinct) item->SetFlags(CZelViewExpressionItem::kDistinct);
    if (name == "COUNT" && (count == 0 || star)) {
      item->Children.push_back(NewViewAtom(u"*"));
      return item;
    }
    bool separator = (name == "GROUP_CONCAT" && count == 2) || name == "STRING_AGG";
    for (size_t i = 0; i < count; ++i) {
      if (separator && i == 1) {
        if (expr.args[1]->kind != Kind::kString) {
          Unsupported("A separator of " + expr.text + "() other than a string literal");
        }
        item->SetFlags(item->GetFlags() | CZelViewExpressionItem::kSeparator);
      }
      item->Children.push_back(BuildExpr(*expr.args[i], clause, visible));
    }
    if (name == "TRUNC") item->Children.push_back(NewViewAtom(u"0"));
    return item;
  }

  ItemPtr BuildCast(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    ItemPtr operand = BuildExpr(*expr.args[0], clause, visible);
    auto cast = [&](const ZelString& type, ItemPtr value) {
      auto item = NewExpression(Form::kCast, u"CAST", &expr);
      item->SetWord(type);
      item->Children.push_back(std::move(value));
      return item;
    };
    switch (AffinityOf(expr.type)) {
      case ZelAffinity::kInteger: {
        // SQLite cuts the fraction off where MySQL's CAST would round it.
        auto truncate = NewExpression(Form::kFunction, u"TRUNCATE", nullptr);
        truncate->Children.push_back(std::move(operand));
        truncate->Children.push_back(NewViewAtom(u"0"));
        return cast(u"SIGNED", std::move(truncate));
      }
      case ZelAffinity::kText:
        return cast(u"CHAR", std::move(operand));
      case ZelAffinity::kBlob:
        return cast(u"BINARY", std::move(operand));
      case ZelAffinity::kReal:
        // A double in every MySQL version (CAST to DOUBLE came with MySQL 8.0.17).
        return Infix(u"+", std::move(operand), NewViewAtom(u"0e0"), &expr);
      case ZelAffinity::kNumeric:
        break;
    }
    Unsupported("CAST to " + expr.type);
  }

  // Select list.
  void BuildSelectList() {
    std::vector<ResultColumn> results;
    for (const ZelSqlResultColumn& column : select_.columns) {
      ResultColumn result;
      switch (column.kind) {
        case ZelSqlResultColumn::Kind::kStar:
          if (entries_.empty()) Unsupported("\"*\" without a FROM list");
          result.kind = ResultColumn::Kind::kAllStar;
          select_items_.push_back(StarItem(nullptr));
          break;
        case ZelSqlResultColumn::Kind::kTableStar: {
          result.kind = ResultColumn::Kind::kTableStar;
          result.binding.entry = QualifiedEntry(column.table, entries_.size());
          select_items_.push_back(StarItem(&entries_[result.binding.entry]));
          break;
        }
        case ZelSqlResultColumn::Kind::kExpr: {
          const ZelSqlExpr& expr = *column.expr;
          if (expr.kind == Kind::kColumn) {
            if (std::optional<Binding> binding = Bind(expr, entries_.size())) {
              result.kind = ResultColumn::Kind::kColumn;
              result.binding = *binding;
              auto item = ColumnItem(*binding, Wide(expr.name), !expr.table.empty());
              item->SetAlias(Wide(column.alias));
              select_items_.push_back(std::move(item));
              break;
            }
          }
          ItemPtr item = BuildExpr(expr, Clause::kSelect, entries_.size());
          // The name SQLite gives the column: its alias, else the expression as written. It
          // is kept as the alias, unless it is longer than MySQL allows or spans lines (MySQL
          // then makes up a name).
          result.name = column.alias.empty() ? Span(expr) : Wide(column.alias);
          bool fits = result.name.size() <= kMaxColumnNameLength &&
                      std::none_of(result.name.begin(), result.name.end(),
                                   [](char16_t c) { return c < u' '; });
          if (!column.alias.empty() || fits) {
            item = Alias(std::move(item), result.name, Span(expr));
          }
          select_items_.push_back(std::move(item));
          break;
        }
      }
      results.push_back(result);
    }
    NameColumns(results);
  }

  // The columns that result column `result` gives.
  std::vector<OutputName> OutputsOf(const ResultColumn& result, size_t index) const {
    std::vector<OutputName> names;
    auto add_entry = [&names](const ZelViewSource& entry, bool skip_coalesced) {
      for (const ZelViewSourceColumn& column : entry.columns) {
        if (!column.selected || (skip_coalesced && entry.IsCoalesced(column.src))) continue;
        names.push_back({column.src, column.target});
      }
    };
    switch (result.kind) {
      case ResultColumn::Kind::kAllStar:
        for (const ZelViewSource& entry : entries_) add_entry(entry, true);
        break;
      case ResultColumn::Kind::kTableStar:
        add_entry(entries_[result.binding.entry], false);
        break;
      case ResultColumn::Kind::kColumn: {
        const auto& item = static_cast<const CZelViewColumnItem&>(*select_items_[index]);
        const ZelViewSourceColumn& column =
            entries_[result.binding.entry].columns[result.binding.column];
        if (item.GetAlias().empty()) {
          names.push_back({column.src, column.target});
        } else {
          names.push_back({item.GetAlias(), item.GetAlias()});
        }
        break;
      }
      case ResultColumn::Kind::kOther:
        names.push_back({result.name, result.name});
        break;
    }
    return names;
  }

  // MySQL refuses a view with two columns of one name, where SQLite names the later ones
  // "name:1", "name:2": those get SQLite's names as aliases, a "*" that gives them is written
  // out column by column. The column names of CREATE VIEW v(a, b) become aliases the same way.
  void NameColumns(const std::vector<ResultColumn>& results) {
    std::vector<OutputName> outputs;
    std::vector<std::vector<OutputName>> per_result;
    for (size_t i = 0; i < results.size(); ++i) {
      per_result.push_back(OutputsOf(results[i], i));
      outputs.insert(outputs.end(), per_result.back().begin(), per_result.back().end());
    }
    bool duplicates = false;
    for (size_t i = 0; i < outputs.size() && !duplicates; ++i) {
      for (size_t j = 0; j < i; ++j) {
        if (zel::EqualsNoCase(outputs[i].target, outputs[j].target)) duplicates = true;
      }
    }
    if (!duplicates && view_.column_names.empty()) {
      for (size_t i = 0; i < results.size(); ++i) AddStarColumnRef(results[i]);
      return;
    }
    if (!view_.column_names.empty() && view_.column_names.size() != outputs.size()) {
      Refuse("The view names " + std::to_string(view_.column_names.size()) +
             " columns, but its SELECT gives " + std::to_string(outputs.size()) + ".");
    }
    // Each "*" written out.
    std::vector<ItemPtr> items;
    for (size_t i = 0; i < results.size(); ++i) {
      const ResultColumn& result = results[i];
      if (result.kind != ResultColumn::Kind::kAllStar &&
          result.kind != ResultColumn::Kind::kTableStar) {
        items.push_back(std::move(select_items_[i]));
        continue;
      }
      for (size_t e = 0; e < entries_.size(); ++e) {
        if (result.kind == ResultColumn::Kind::kTableStar && e != result.binding.entry) continue;
        const ZelViewSource& entry = entries_[e];
        for (size_t c = 0; c < entry.columns.size(); ++c) {
          const ZelViewSourceColumn& column = entry.columns[c];
          if (!column.selected) continue;
          if (result.kind == ResultColumn::Kind::kAllStar && entry.IsCoalesced(column.src))
            continue;
          items.push_back(ColumnItem({e, c}, column.src, true));
        }
      }
    }
    select_items_ = std::move(items);
    std::vector<ZelString> used;
    for (size_t i = 0; i < outputs.size(); ++i) {
      ZelString name = outputs[i].target;
      if (!view_.column_names.empty()) {
        name = Wide(view_.column_names[i]);
      } else if (ContainsNoCase(used, name)) {
        ZelString base = WithoutCounter(outputs[i].src);
        for (int n = 1;; ++n) {
          name = base + u":" + zel::ToText(n);
          bool taken = ContainsNoCase(used, name) ||
                       std::any_of(outputs.begin(), outputs.end(), [&name](const OutputName& o) {
                         return zel::EqualsNoCase(o.target, name);
                       });
          if (!taken) break;
        }
      }
      if (name != outputs[i].target) SetOutputName(i, name);
      used.push_back(name);
    }
  }

  void SetOutputName(size_t index, const ZelString& name) {
    ItemPtr& item = select_items_[index];
    if (auto* column = dynamic_cast<CZelViewColumnItem*>(item.get())) {
      column->SetAlias(name);
      return;
    }
    if (auto* expression = dynamic_cast<CZelViewExpressionItem*>(item.get());
        expression != nullptr && expression->GetForm() == Form::kAlias) {
      expression->SetWord(name);
      return;
    }
    ZelString written = item->GetStoredText();
    item = Alias(std::move(item), name, written);
  }

  void AddStarColumnRef(const ResultColumn& result) {
    if (result.kind == ResultColumn::Kind::kAllStar) AddColumnRef(u"", u"*");
    if (result.kind == ResultColumn::Kind::kTableStar) {
      AddColumnRef(entries_[result.binding.entry].written, u"*");
    }
  }

  // FROM list: the sources one by one when they are joined by commas only, else one join
  // item (MySQL ranks a comma below JOIN, so a comma inside joins is written CROSS JOIN).
  void BuildFromList() {
    bool joins = false;
    for (size_t i = 1; i < select_.from.size(); ++i) {
      const ZelSqlSource& source = select_.from[i];
      if (source.join != "," || source.on || !source.using_columns.empty()) joins = true;
    }
    ItemPtr chain;
    size_t next_using = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      const ZelSqlSource& source = select_.from[i];
      ItemPtr item = SourceItem(entries_[i]);
      if (!joins) {
        from_items_.push_back(std::move(item));
        continue;
      }
      if (i == 0) {
        chain = std::move(item);
        continue;
      }
      bool constrained = source.on || !source.using_columns.empty();
      ZelString word =
          source.join == "," ? (constrained ? u"JOIN" : u"CROSS JOIN") : Wide(source.join);
      auto join = std::make_unique<CZelViewExpressionItem>(Form::kJoin, word);
      join->SetWord(word);
      join->Children.push_back(std::move(chain));
      join->Children.push_back(std::move(item));
      if (source.on) {
        join->Children.push_back(BuildExpr(*source.on, Clause::kOn, i + 1));
      } else if (!source.using_columns.empty()) {
        auto using_node = std::make_unique<CZelViewExpressionItem>(Form::kUsing, u"USING");
        for (size_t u = 0; u < source.using_columns.size(); ++u, ++next_using) {
          const auto& [left, right] = using_bindings_[next_using];
          ZelString name = Wide(source.using_columns[u]);
          AddColumnRef(entries_[left.entry].written, name);
          auto column = ColumnItem(right, name, true);
          column->SetBare(true);
          using_node->Children.push_back(std::move(column));
        }
        join->Children.push_back(std::move(using_node));
      } else if (source.join.find("LEFT") == 0 || source.join.find("RIGHT") == 0) {
        // SQLite allows an outer join without a condition, MySQL does not.
        join->Children.push_back(NewViewAtom(u"TRUE"));
      }
      chain = std::move(join);
    }
    if (chain) from_items_.push_back(std::move(chain));
  }

  // WHERE: the parts joined by AND at the top become the children, the later ones carrying
  // " AND " before them.
  void BuildWhere() {
    std::vector<const ZelSqlExpr*> parts;
    CollectOperands(*select_.where, "AND", parts);
    where_item_ = NewViewAtom(u"");
    for (size_t i = 0; i < parts.size(); ++i) {
      ItemPtr part = BuildExpr(*parts[i], Clause::kWhere, entries_.size());
      if (parts.size() > 1) {
        auto connector =
            std::make_unique<CZelViewExpressionItem>(Form::kConnector, i == 0 ? u"" : u"AND");
        connector->SetWord(i == 0 ? u"" : u" AND ");
        connector->Children.push_back(std::move(part));
        part = std::move(connector);
      }
      where_item_->Children.push_back(std::move(part));
    }
  }

  void BuildOrderTerm(const ZelSqlOrderTerm& term) {
    const ZelSqlExpr& expr = *term.expr;
    ItemPtr item;
    // A name alone is first an alias of the select list, as SQLite reads ORDER BY.
    const ZelSqlExpr* aliased =
        expr.kind == Kind::kColumn && expr.table.empty() ? FindAlias(expr.name) : nullptr;
    if (aliased != nullptr) {
      item = BuildExpr(*aliased, Clause::kSelect, entries_.size());
    } else {
      item = BuildExpr(expr, Clause::kOrderBy, entries_.size());
    }
    if (!term.direction.empty()) {
      auto ordered = NewExpression(Form::kPostfix, Wide(term.direction), nullptr);
      ordered->Children.push_back(std::move(item));
      item = std::move(ordered);
    }
    order_by_items_.push_back(std::move(item));
  }

  const ZelSqlView& view_;
  const ZelSqlSelect& select_;
  std::string_view sql_;
  CZelViewSourceCatalog catalog_;
  std::vector<ZelViewSource> entries_;
  std::vector<std::pair<Binding, Binding>> using_bindings_;  // left and right, in FROM order
  std::vector<std::pair<ZelString, const ZelSqlExpr*>> aliases_;

  std::vector<ItemPtr> select_items_;
  std::vector<ItemPtr> from_items_;
  ItemPtr where_item_;
  std::vector<ItemPtr> group_by_items_;
  std::vector<ItemPtr> order_by_items_;
  CZelOrderedMap<ZelString> source_ids_;
  CZelOrderedMap<std::unique_ptr<CFieldObject>> column_refs_;
  int32_t limit_offset_ = 0;
  int32_t limit_count_ = 0;
};

}  // namespace

bool ReadViewSql(const std::string& sql, CZelQueryInfo& query, const CZelDatabaseInfo& target,
                 std::string& error) {
  try {
    if (!zel::IsValidUtf8(sql)) Refuse("The view's SQL is not valid UTF-8.");
    ZelSqlView view = ParseSqlView(sql);
    ViewBuilder builder(view, sql, query, target);
    builder.Build();
    builder.MoveInto(query);
    return true;
  } catch (const CZelSqlReadError& failure) {
    error = failure.what();
    return false;
  }
}
