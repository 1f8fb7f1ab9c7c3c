// From the syntax tree to the query model. The FROM list is looked up first: each source is a
// table or a view of the target, with its columns by source and target name. Every column
// that the statement names is then bound to one source as SQLite binds it (an alias of the
// select list where SQLite allows one), so that a column reference always carries its real
// table as SrcTable and the name resolution finds its field. Each expression knows what its
// values are on both engines (view_constructs.h): only the constructs of that list are
// written, in the form it gives (|| as CONCAT, IS as <=>, texts compared on their bytes, LIKE,
// lower() and upper() folding ASCII letters only, integer division as DIV, integers that may
// pass 64 bits as DECIMAL, CAST by SQLite's type affinity, SQLite-only functions onto
// MySQL's); every other construct is refused with a sentence naming it.
#include "host/views/view_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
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
#include "host/views/view_constructs.h"
#include "host/views/sql_select_parser.h"
#include "host/views/view_items.h"
#include "model/field_info.h"
#include "model/table_info.h"
#include "mysqltypes/mysql_table_info.h"

namespace {

using Form = CZelViewExpressionItem::Form;
using Kind = ZelSqlExpr::Kind;
using ItemPtr = std::unique_ptr<SelectItem>;

// MySQL's limit on the length of a view column's name.
constexpr size_t kMaxColumnNameLength = 64;
// The bits of a count of rows: no SQLite database holds 2^48 rows.
constexpr int kCountBits = 49;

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
              const CZelDatabaseInfo& target, const CZelSourceCollations* collations)
      : view_(view), select_(view.select), sql_(sql), catalog_(target, self, collations) {
    for (const auto& table : target.Tables) {
      if (const auto* mysql = dynamic_cast<const CZelMySQLPHPTableInfo*>(table.get())) {
        if (!mysql->GetCharSet().empty()) default_charset_ = zel::ToUtf8(mysql->GetCharSet());
        break;
      }
    }
  }

  void Build() {
    ReadSources();
    for (const auto& column : select_.columns) {
      if (column.kind == ZelSqlResultColumn::Kind::kExpr && !column.alias.empty()) {
        aliases_.emplace_back(Wide(column.alias), column.expr.get());
      }
    }
    FindGroupedTexts();
    BuildSelectList();
    BuildFromList();
    if (select_.where) BuildWhere();
    for (const auto& expr : select_.group_by) BuildGroupTerm(*expr);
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
      for (const ZelViewValue& value : {left_column.value, right_target.value}) {
        if (!IsNumber(value) && value.kind != ZelViewClass::kDate) {
          Unfaithful("USING of " + KindName(value), "MySQL compares texts by their collation");
        }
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

  // Expressions. Each built item has the kind of value it gives (ValueOf): the rules of the
  // list of constructs (view_constructs.h) decide from the kinds of the operands whether and
  // how a construct is written.
  ItemPtr BuildExpr(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    ItemPtr item = BuildValue(expr, clause, visible);
    values_[item.get()] = value_;
    return item;
  }

  ZelViewValue ValueOf(const ItemPtr& item) const {
    auto found = values_.find(item.get());
    return found == values_.end() ? ZelViewValue{} : found->second;
  }

  // Sets the value of the item being built and hands it back.
  ItemPtr Gives(ItemPtr item, ZelViewClass kind, int bits = 64, std::string charset = "") {
    value_ = ZelViewValue{kind, bits, std::move(charset)};
    return item;
  }
  ItemPtr Gives(ItemPtr item, const ZelViewValue& value) {
    value_ = value;
    return item;
  }

  static bool IsNumber(const ZelViewValue& v) {
    return v.kind == ZelViewClass::kInteger || v.kind == ZelViewClass::kReal ||
           v.kind == ZelViewClass::kNumber || v.kind == ZelViewClass::kNull;
  }
  static bool IsTextual(const ZelViewValue& v) {
    return v.kind == ZelViewClass::kText || v.kind == ZelViewClass::kNull;
  }
  static std::string KindName(const ZelViewValue& v) {
    switch (v.kind) {
      case ZelViewClass::kNull:
        return "NULL";
      case ZelViewClass::kInteger:
        return v.bits > 64 ? "an integer that may pass 64 bits" : "an integer";
      case ZelViewClass::kReal:
        return "a real";
      case ZelViewClass::kNumber:
        return "a number that SQLite may hold as an integer or a real";
      case ZelViewClass::kText:
        return "a text";
      case ZelViewClass::kDate:
        return "a date or time";
      case ZelViewClass::kBinary:
        return "the bytes of a text";
      case ZelViewClass::kOther:
        break;
    }
    return "a value of mixed or unknown kind";
  }

  // Refuses a construct that is not on the list: "<what> cannot be converted (<why>)."
  [[noreturn]] static void Unfaithful(const std::string& what, const std::string& why) {
    std::string sentence = what + " cannot be converted (" + why + ").";
    sentence[0] = AsciiUpper(sentence[0]);
    Refuse(sentence);
  }

  // MySQL's text of `item` as a binary string: its bytes, compared byte by byte.
  ItemPtr AsBytes(ItemPtr item) {
    auto cast = NewExpression(Form::kCast, u"CAST", nullptr);
    cast->SetWord(u"BINARY");
    cast->Children.push_back(std::move(item));
    return cast;
  }

  // `item` under the binary collation of its character set, for LIKE and INSTR, which work on
  // characters.
  ItemPtr UnderBinaryCollation(ItemPtr item, const ZelViewValue& value) {
    std::string charset = value.charset.empty() ? default_charset_ : value.charset;
    std::string upper = AsciiUpper(charset);
    std::string collation = upper == "UTF8MB4" ? "utf8mb4_bin" : "utf8_bin";
    auto collate = NewExpression(Form::kInfix, u"COLLATE", nullptr);
    collate->Children.push_back(std::move(item));
    collate->Children.push_back(NewViewAtom(Wide(collation)));
    return collate;
  }

  // The text with its ASCII letters lowered (or raised) and no other: SQLite's lower() and
  // upper(). MySQL's REPLACE matches case-sensitively; one per letter.
  ItemPtr AsciiCase(ItemPtr item, bool lower) {
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      char from = lower ? letter : AsciiLower(letter);
      char to = lower ? AsciiLower(letter) : letter;
      auto replace = NewExpression(Form::kFunction, u"REPLACE", nullptr);
      replace->Children.push_back(std::move(item));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(Wide(std::string(1, from)))));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(Wide(std::string(1, to)))));
      item = std::move(replace);
    }
    return item;
  }

  // A text of MySQL's that holds SQLite's bytes: of a UTF-8 character set.
  void RequireUtf8(const ZelViewValue& value) const {
    if (value.kind == ZelViewClass::kText && !value.charset.empty() &&
        !IsUtf8Charset(value.charset)) {
      Unfaithful("A text of the character set " + value.charset + " in an expression",
                 "SQLite compares the bytes of UTF-8");
    }
  }

  // Whether two operands can be compared as SQLite compares them, and then whether on the bytes
  // of texts: numbers with numbers, dates with dates of the same type, texts (and the bytes of
  // texts) as binary strings. Refuses any other pair.
  bool ComparedAsBytes(const ZelViewValue& a, const ZelViewValue& b, const std::string& op) const {
    if (a.kind == ZelViewClass::kNull || b.kind == ZelViewClass::kNull) return false;
    if (IsNumber(a) && IsNumber(b)) return false;
    auto texty = [](const ZelViewValue& v) {
      return v.kind == ZelViewClass::kText || v.kind == ZelViewClass::kBinary;
    };
    if (texty(a) && texty(b)) {
      RequireUtf8(a);
      RequireUtf8(b);
      return true;
    }
    if (a.kind == ZelViewClass::kDate && b.kind == ZelViewClass::kDate && a.charset == b.charset)
      return false;
    Unfaithful(op + " of " + KindName(a) + " with " + KindName(b),
               "MySQL compares them otherwise than SQLite");
  }

  // Two operands rewritten for their comparison (see ComparedAsBytes).
  void Comparable(ItemPtr& left, const ZelViewValue& a, ItemPtr& right, const ZelViewValue& b,
                  const std::string& op) {
    if (!ComparedAsBytes(a, b, op)) return;
    if (a.kind == ZelViewClass::kText) left = AsBytes(std::move(left));
    if (b.kind == ZelViewClass::kText) right = AsBytes(std::move(right));
  }

  // An operand used as true or false: a number (SQLite reads a text as the number it starts
  // with, MySQL otherwise).
  void TruthValue(const ItemPtr& item, const std::string& where) const {
    ZelViewValue value = ValueOf(item);
    if (!IsNumber(value)) {
      Unfaithful(KindName(value) + " used as true or false in " + where,
                 "MySQL reads it otherwise than SQLite");
    }
  }

  // An operand of arithmetic: a number.
  void Arithmetic(const ZelViewValue& value, const std::string& op) const {
    if (!IsNumber(value)) {
      Unfaithful(KindName(value) + " as an operand of " + op,
                 "MySQL reads texts as numbers otherwise than SQLite");
    }
  }

  // An operand of a text function or of ||: a text, an integer that 64 bits hold (both engines
  // write it in decimal) or a date (the same text); not a real, which SQLite writes as "1.0".
  void TextOperand(const ZelViewValue& value, const std::string& where) const {
    bool fits = IsTextual(value) || value.kind == ZelViewClass::kDate ||
                (value.kind == ZelViewClass::kInteger && value.bits <= 64);
    if (!fits) {
      Unfaithful(KindName(value) + " as text in " + where,
                 "SQLite and MySQL write numbers other than integers differently");
    }
  }

  // The kind that CASE, coalesce() and the like give from the kinds of their results.
  static std::optional<ZelViewValue> Join(const ZelViewValue& a, const ZelViewValue& b) {
    if (a.kind == ZelViewClass::kNull) return b;
    if (b.kind == ZelViewClass::kNull) return a;
    if (a.kind == b.kind && a.kind != ZelViewClass::kOther &&
        (a.kind != ZelViewClass::kDate || a.charset == b.charset)) {
      ZelViewValue joined = a;
      joined.bits = std::max(a.bits, b.bits);
      if (joined.charset.empty()) joined.charset = b.charset;
      return joined;
    }
    if (IsNumber(a) && IsNumber(b)) return ZelViewValue{ZelViewClass::kNumber, 64, ""};
    return std::nullopt;
  }

  ZelViewValue JoinAll(const std::vector<ZelViewValue>& values, const std::string& where) const {
    ZelViewValue joined{ZelViewClass::kNull, 1, ""};
    for (const ZelViewValue& value : values) {
      std::optional<ZelViewValue> next = Join(joined, value);
      if (!next) {
        Unfaithful(where + " of " + KindName(joined) + " and " + KindName(value),
                   "MySQL gives the values one type, SQLite keeps each as it is");
      }
      joined = *next;
    }
    return joined;
  }

  // Bits of a signed integer that hold the decimal `text`, or 0 when 64 bits do not.
  static int LiteralBits(const std::string& text) {
    errno = 0;
    char* end = nullptr;
    long long value = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0') return 0;
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    int bits = 1;
    while (magnitude > 0) {
      ++bits;
      magnitude >>= 1;
    }
    return bits;
  }

  ItemPtr BuildValue(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    switch (expr.kind) {
      case Kind::kColumn:
        return BuildColumn(expr, clause, visible);
      case Kind::kNumber: {
        if (expr.text.find_first_of(".eE") == std::string::npos) {
          int bits = LiteralBits(expr.text);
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
        ItemPtr operand = BuildExpr(*expr.args[0], clause, visible);
        ZelViewValue value = ValueOf(operand);
        if (expr.op == "+") return Gives(std::move(operand), value);  // a no-op in both
        if (expr.op == "NOT") {
          TruthValue(operand, "NOT");
        } else {
          Arithmetic(value, "unary -");
          operand = Signed(std::move(operand), value);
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
        return BuildBinary(expr, clause, visible);
      case Kind::kIsNull: {
        auto item =
            NewExpression(Form::kPostfix, expr.negated ? u"IS NOT NULL" : u"IS NULL", &expr);
        item->Children.push_back(BuildExpr(*expr.args[0], clause, visible));
        return Gives(std::move(item), ZelViewClass::kInteger, 2);
      }
      case Kind::kLike:
        return BuildLike(expr, clause, visible);
      case Kind::kBetween:
      case Kind::kIn: {
        // An empty list is allowed by SQLite and is false (true when negated) for every value.
        if (expr.kind == Kind::kIn && expr.args.size() == 1) {
          return Gives(NewViewAtom(expr.negated ? u"TRUE" : u"FALSE"), ZelViewClass::kInteger, 2);
        }
        bool between = expr.kind == Kind::kBetween;
        auto item = NewExpression(between ? Form::kBetween : Form::kIn,
                                  between ? u"BETWEEN" : u"IN", &expr);
        if (expr.negated) item->SetFlags(CZelViewExpressionItem::kNegated);
        std::vector<ItemPtr> operands;
        for (const auto& arg : expr.args) operands.push_back(BuildExpr(*arg, clause, visible));
        CompareAll(operands, between ? "BETWEEN" : "IN");
        for (auto& operand : operands) item->Children.push_back(std::move(operand));
        return Gives(std::move(item), ZelViewClass::kInteger, 2);
      }
      case Kind::kFunction:
        return BuildFunction(expr, clause, visible);
      case Kind::kCase:
        return BuildCase(expr, clause, visible);
      case Kind::kCast:
        return BuildCast(expr, clause, visible);
    }
    Refuse("Syntax error.");
  }

  // The first operand compared with each of the others (BETWEEN, IN, CASE x WHEN): texts as
  // binary strings, all of them.
  void CompareAll(std::vector<ItemPtr>& operands, const std::string& what) {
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

  // An operand of arithmetic, an UNSIGNED column taken as signed: MySQL computes with unsigned
  // operands unsigned and stops where the result is below 0, SQLite's integers are signed.
  ItemPtr Signed(ItemPtr item, ZelViewValue& value) {
    if (!value.is_unsigned) return item;
    value.is_unsigned = false;
    auto cast = NewExpression(Form::kCast, u"CAST", nullptr);
    cast->SetWord(u"SIGNED");
    cast->Children.push_back(std::move(item));
    return cast;
  }

  ItemPtr AsDecimal(ItemPtr item) {
    auto cast = NewExpression(Form::kCast, u"CAST", nullptr);
    cast->SetWord(u"DECIMAL(65,0)");
    cast->Children.push_back(std::move(item));
    return cast;
  }

  ItemPtr BuildCase(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    auto item = NewExpression(Form::kCase, u"CASE", &expr);
    int32_t flags = 0;
    if (expr.has_operand) flags |= CZelViewExpressionItem::kHasOperand;
    if (expr.has_else) flags |= CZelViewExpressionItem::kHasElse;
    item->SetFlags(flags);
    std::vector<ItemPtr> args;
    for (const auto& arg : expr.args) args.push_back(BuildExpr(*arg, clause, visible));
    size_t first = expr.has_operand ? 1 : 0;
    size_t pairs_end = expr.has_else ? args.size() - 1 : args.size();
    std::vector<ZelViewValue> results;
    for (size_t i = first + 1; i < pairs_end; i += 2) results.push_back(ValueOf(args[i]));
    if (expr.has_else) results.push_back(ValueOf(args.back()));
    ZelViewValue value = JoinAll(results, "CASE");
    if (expr.has_operand) {
      // The operand and the WHEN values, compared as CompareAll does, then put back.
      std::vector<ItemPtr> compared;
      compared.push_back(std::move(args[0]));
      for (size_t i = first; i < pairs_end; i += 2) compared.push_back(std::move(args[i]));
      CompareAll(compared, "CASE");
      args[0] = std::move(compared[0]);
      for (size_t i = first, c = 1; i < pairs_end; i += 2, ++c) args[i] = std::move(compared[c]);
    } else {
      for (size_t i = first; i < pairs_end; i += 2) TruthValue(args[i], "CASE WHEN");
    }
    for (auto& arg : args) item->Children.push_back(std::move(arg));
    return Gives(std::move(item), value);
  }

  ItemPtr BuildColumn(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    if (std::optional<Binding> binding = Bind(expr, visible)) {
      ZelViewValue value = entries_[binding->entry].columns[binding->column].value;
      if (in_select_list_ && aggregate_depth_ == 0 && IsGroupedText(*binding)) {
        // GROUP BY names its bytes; MySQL (ONLY_FULL_GROUP_BY) refuses the column itself.
        Unfaithful("The grouped text column " + Quoted(expr.name) +
                       " inside an expression of the select list",
                   "it is grouped on its bytes, which the select list must give as they are");
      }
      return Gives(ColumnItem(*binding, Wide(expr.name), !expr.table.empty()), value);
    }
    if (clause == Clause::kWhere || clause == Clause::kGroupBy || clause == Clause::kOrderBy) {
      // SQLite lets these clauses name a column of the select list by its alias; MySQL lets
      // WHERE not, and GROUP BY prefers a table's column: the aliased expression stands in.
      if (const ZelSqlExpr* aliased = FindAlias(expr.name)) {
        ItemPtr item = BuildExpr(*aliased, Clause::kSelect, entries_.size());
        return Gives(std::move(item), ValueOf(item));
      }
    }
    // SQLite reads a double-quoted name that names no column as a string.
    if (expr.quoted) {
      return Gives(NewViewAtom(zel::SqlStringLiteral(Wide(expr.name))), ZelViewClass::kText);
    }
    Refuse("The column " + Quoted(expr.name) + " is not found in the tables that the view reads.");
  }

  ItemPtr BuildBinary(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    if (expr.op == "||") {
      // MySQL reads || as OR: concatenation becomes CONCAT (NULL if any operand is NULL, as
      // in SQLite).
      std::vector<const ZelSqlExpr*> operands;
      CollectOperands(expr, "||", operands);
      auto item = NewExpression(Form::kFunction, u"CONCAT", &expr);
      ZelViewValue value{ZelViewClass::kText, 64, ""};
      for (const ZelSqlExpr* operand : operands) {
        ItemPtr built = BuildExpr(*operand, clause, visible);
        ZelViewValue operand_value = ValueOf(built);
        if (operand_value.kind == ZelViewClass::kBinary) {
          value.kind = ZelViewClass::kBinary;
        } else {
          TextOperand(operand_value, "||");
        }
        if (value.charset.empty()) value.charset = operand_value.charset;
        item->Children.push_back(std::move(built));
      }
      return Gives(std::move(item), value);
    }
    ItemPtr left = BuildExpr(*expr.args[0], clause, visible);
    ItemPtr right = BuildExpr(*expr.args[1], clause, visible);
    ZelViewValue a = ValueOf(left);
    ZelViewValue b = ValueOf(right);
    const std::string& op = expr.op;
    if (op == "AND" || op == "OR") {
      TruthValue(left, op);
      TruthValue(right, op);
      return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr),
                   ZelViewClass::kInteger, 2);
    }
    if (op == "=" || op == "<>" || op == "<" || op == "<=" || op == ">" || op == ">=" ||
        op == "IS" || op == "IS NOT") {
      Comparable(left, a, right, b, op == "IS" || op == "IS NOT" ? "IS" : "A comparison");
      if (op == "IS" || op == "IS NOT") {
        // SQLite's IS compares NULL as a value: MySQL's <=>.
        ItemPtr equal = Infix(u"<=>", std::move(left), std::move(right), &expr);
        if (op == "IS") return Gives(std::move(equal), ZelViewClass::kInteger, 2);
        auto negation = NewExpression(Form::kPrefix, u"NOT", &expr);
        negation->Children.push_back(std::move(equal));
        return Gives(std::move(negation), ZelViewClass::kInteger, 2);
      }
      return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr),
                   ZelViewClass::kInteger, 2);
    }
    Arithmetic(a, op);
    Arithmetic(b, op);
    left = Signed(std::move(left), a);
    right = Signed(std::move(right), b);
    const bool integers = (a.kind == ZelViewClass::kInteger || a.kind == ZelViewClass::kNull) &&
                          (b.kind == ZelViewClass::kInteger || b.kind == ZelViewClass::kNull);
    if (op == "/") {
      if (integers) {
        // SQLite divides integers as integers, MySQL's / gives a decimal: DIV (both cut the
        // fraction off towards zero and give NULL for a division by zero). Only the smallest
        // BIGINT divided by -1 passes 64 bits, where MySQL would stop.
        bool divisor_safe = expr.args[1]->kind == Kind::kNumber && b.kind == ZelViewClass::kInteger;
        if (a.bits > 64 || (a.bits == 64 && !divisor_safe)) {
          Unfaithful("A division of " + KindName(a) + " by an integer that may be -1",
                     "SQLite turns the one quotient beyond 64 bits into a real, MySQL stops");
        }
        return Gives(Infix(u"DIV", std::move(left), std::move(right), &expr),
                     ZelViewClass::kInteger, a.bits);
      }
      if (a.kind == ZelViewClass::kReal || b.kind == ZelViewClass::kReal) {
        return Gives(Infix(u"/", std::move(left), std::move(right), &expr), ZelViewClass::kReal);
      }
      Unfaithful("A division of " + KindName(a) + " by " + KindName(b),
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
        Unfaithful("Integer arithmetic beyond 200 bits", "MySQL's DECIMAL holds 65 digits");
      }
      // Beyond 64 bits SQLite goes on in reals, MySQL would stop: computed as DECIMAL.
      if (bits > 64 && a.bits <= 64 && b.bits <= 64) left = AsDecimal(std::move(left));
      return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr),
                   ZelViewClass::kInteger, bits);
    }
    ZelViewClass kind = (a.kind == ZelViewClass::kReal || b.kind == ZelViewClass::kReal)
                            ? ZelViewClass::kReal
                            : ZelViewClass::kNumber;
    return Gives(Infix(Wide(op), std::move(left), std::move(right), &expr), kind);
  }

  // A number cut to an integer as SQLite's CAST(x AS INTEGER) does.
  ItemPtr AsInteger(ItemPtr item) {
    auto truncate = NewExpression(Form::kFunction, u"TRUNCATE", nullptr);
    truncate->Children.push_back(std::move(item));
    truncate->Children.push_back(NewViewAtom(u"0"));
    auto cast = NewExpression(Form::kCast, u"CAST", nullptr);
    cast->SetWord(u"SIGNED");
    cast->Children.push_back(std::move(truncate));
    return cast;
  }

  ItemPtr BuildLike(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    // SQLite's LIKE folds the case of ASCII letters only: the subject's are lowered by
    // REPLACE, the pattern's here, and the two compared under the binary collation, where
    // every other character matches only itself.
    ItemPtr subject = BuildExpr(*expr.args[0], clause, visible);
    ZelViewValue value = ValueOf(subject);
    if (!IsTextual(value)) {
      Unfaithful("LIKE of " + KindName(value), "MySQL turns it into a text otherwise than SQLite");
    }
    RequireUtf8(value);
    auto item = NewExpression(Form::kInfix, expr.negated ? u"NOT LIKE" : u"LIKE", &expr);
    item->Children.push_back(UnderBinaryCollation(AsciiCase(std::move(subject), true), value));
    const ZelSqlExpr& pattern = *expr.args[1];
    if (expr.args.size() == 3) {
      const ZelSqlExpr& escape = *expr.args[2];
      if (pattern.kind != Kind::kString || escape.kind != Kind::kString ||
          std::any_of(escape.text.begin(), escape.text.end(),
                      [](char c) { return std::isalpha(static_cast<unsigned char>(c)); })) {
        Unfaithful("LIKE with ESCAPE other than a literal pattern and a character that is no letter",
                   "its letters are folded");
      }
      item->Children.push_back(NewViewAtom(zel::SqlStringLiteral(Wide(AsciiLower(pattern.text)))));
      item->Children.push_back(BuildExpr(escape, clause, visible));
    } else if (pattern.kind == Kind::kString) {
      // Without ESCAPE SQLite has no escape character and MySQL has the backslash: doubled,
      // a backslash of the pattern matches itself in MySQL too.
      item->Children.push_back(NewViewAtom(
          zel::SqlStringLiteral(zel::ReplaceAll(Wide(AsciiLower(pattern.text)), u"\\", u"\\\\"))));
    } else {
      ItemPtr built = BuildExpr(pattern, clause, visible);
      ZelViewValue pattern_value = ValueOf(built);
      if (!IsTextual(pattern_value)) {
        Unfaithful("A LIKE pattern of " + KindName(pattern_value),
                   "MySQL turns it into a text otherwise than SQLite");
      }
      RequireUtf8(pattern_value);
      auto replace = NewExpression(Form::kFunction, u"REPLACE", &pattern);
      replace->Children.push_back(std::move(built));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\")));
      replace->Children.push_back(NewViewAtom(zel::SqlStringLiteral(u"\\\\")));
      item->Children.push_back(AsciiCase(std::move(replace), true));
    }
    return Gives(std::move(item), ZelViewClass::kInteger, 2);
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
    if (name == "GROUP_CONCAT" || name == "STRING_AGG") {
      Unfaithful("The function " + expr.text + "()",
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
      args.push_back(BuildExpr(*expr.args[i], clause, visible));
      values.push_back(ValueOf(args.back()));
    }
    if (rule->aggregate) --aggregate_depth_;
    const std::string written = expr.text + "()";
    auto numbers = [&]() {
      for (const ZelViewValue& value : values) Arithmetic(value, written);
    };
    auto texts = [&]() {
      for (const ZelViewValue& value : values) TextOperand(value, written);
    };
    ZelViewValue result{ZelViewClass::kReal, 64, ""};
    if (name == "COUNT") {
      ZelViewValue value = values[0];
      if (expr.distinct && value.kind == ZelViewClass::kText) {
        RequireUtf8(value);
        args[0] = AsBytes(std::move(args[0]));
      } else if (expr.distinct && !IsNumber(value) && value.kind != ZelViewClass::kDate &&
                 value.kind != ZelViewClass::kBinary) {
        Unfaithful("count(DISTINCT) of " + KindName(value),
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
        Unfaithful(written + " of " + KindName(values[0]),
                   "MySQL orders texts by their collation");
      }
      result = values[0];
    } else if (name == "MIN" || name == "MAX") {
      numbers();
      result = JoinAll(values, written);
    } else if (name == "COALESCE" || name == "IFNULL") {
      result = JoinAll(values, written);
    } else if (name == "NULLIF") {
      Comparable(args[0], values[0], args[1], values[1], written);
      result = values[0];
    } else if (name == "IIF") {
      TruthValue(args[0], written);
      result = JoinAll({values[1], values[2]}, written);
    } else if (name == "LOWER" || name == "UPPER") {
      texts();
      ItemPtr changed = AsciiCase(std::move(args[0]), name == "LOWER");
      return Gives(std::move(changed), ZelViewClass::kText, 64, values[0].charset);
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
          Unfaithful(written + " with a position or length other than a literal integer from " +
                         std::to_string(least),
                     "SQLite counts a position of 0 or below and a negative length otherwise");
        }
      }
      result = {ZelViewClass::kText, 64, values[0].charset};
    } else if (name == "INSTR") {
      texts();
      args[0] = UnderBinaryCollation(std::move(args[0]), values[0]);
      result = {ZelViewClass::kInteger, 33, ""};
    } else if (name == "ROUND") {
      // MySQL rounds reals half to even, SQLite away from zero; an integer stays itself.
      if (values[0].kind != ZelViewClass::kInteger && values[0].kind != ZelViewClass::kNull) {
        Unfaithful("round() of " + KindName(values[0]),
                   "MySQL rounds a half of a double to even, SQLite away from zero");
      }
      if (count == 2 && (expr.args[1]->kind != Kind::kNumber ||
                         values[1].kind != ZelViewClass::kInteger ||
                         std::stoll(expr.args[1]->text) < 0)) {
        Unfaithful("round() to other digits than a literal integer from 0",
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
    for (auto& arg : args) item->Children.push_back(std::move(arg));
    if (name == "TRUNC") item->Children.push_back(NewViewAtom(u"0"));
    return Gives(std::move(item), result);
  }

  ItemPtr BuildCast(const ZelSqlExpr& expr, Clause clause, size_t visible) {
    ItemPtr operand = BuildExpr(*expr.args[0], clause, visible);
    ZelViewValue value = ValueOf(operand);
    auto cast = [&](const ZelString& type, ItemPtr inner) {
      auto item = NewExpression(Form::kCast, u"CAST", &expr);
      item->SetWord(type);
      item->Children.push_back(std::move(inner));
      return item;
    };
    auto numbers_only = [&]() {
      if (!IsNumber(value)) {
        Unfaithful("CAST of " + KindName(value) + " to " + expr.type,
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
        TextOperand(value, "CAST to " + expr.type);
        return Gives(cast(u"CHAR", std::move(operand)), ZelViewClass::kText, 64, value.charset);
      case ZelAffinity::kBlob:
        if (value.kind != ZelViewClass::kBinary) TextOperand(value, "CAST to " + expr.type);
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
          for (size_t e = 0; e < entries_.size(); ++e) DistinctStar(e);
          select_items_.push_back(StarItem(nullptr));
          break;
        case ZelSqlResultColumn::Kind::kTableStar: {
          result.kind = ResultColumn::Kind::kTableStar;
          result.binding.entry = QualifiedEntry(column.table, entries_.size());
          DistinctStar(result.binding.entry);
          select_items_.push_back(StarItem(&entries_[result.binding.entry]));
          break;
        }
        case ZelSqlResultColumn::Kind::kExpr: {
          const ZelSqlExpr& expr = *column.expr;
          if (expr.kind == Kind::kColumn) {
            if (std::optional<Binding> binding = Bind(expr, entries_.size())) {
              const ZelViewSourceColumn& source_column =
                  entries_[binding->entry].columns[binding->column];
              auto item = ColumnItem(*binding, Wide(expr.name), !expr.table.empty());
              if (!GivenAsBytes(*binding, source_column.value)) {
                result.kind = ResultColumn::Kind::kColumn;
                result.binding = *binding;
                item->SetAlias(Wide(column.alias));
                select_items_.push_back(std::move(item));
                break;
              }
              // A text grouped or made distinct on its bytes is given as its bytes, the same
              // expression as in GROUP BY, under the name the column has.
              result.name = column.alias.empty() ? source_column.target : Wide(column.alias);
              auto bytes = Alias(AsBytes(std::move(item)), result.name, Span(expr));
              static_cast<CZelViewExpressionItem&>(*bytes).SetValue(
                  ZelViewValue{ZelViewClass::kBinary, 64, ""});
              select_items_.push_back(std::move(bytes));
              results.push_back(result);
              continue;
            }
          }
          in_select_list_ = true;
          ItemPtr item = BuildExpr(expr, Clause::kSelect, entries_.size());
          in_select_list_ = false;
          ZelViewValue value = ValueOf(item);
          if (select_.distinct) {
            if (value.kind == ZelViewClass::kText) {
              RequireUtf8(value);
              item = AsBytes(std::move(item));
              value = ZelViewValue{ZelViewClass::kBinary, 64, ""};
            } else if (value.kind == ZelViewClass::kOther) {
              Unfaithful("DISTINCT over " + KindName(value),
                         "MySQL tells the values apart by their type");
            }
          }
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
          if (auto* expression = dynamic_cast<CZelViewExpressionItem*>(item.get())) {
            expression->SetValue(value);
          }
          select_items_.push_back(std::move(item));
          break;
        }
      }
      results.push_back(result);
    }
    NameColumns(results);
  }

  // Whether the plain column `binding` of the select list is given as its bytes: a text that is
  // grouped, or made distinct, on its bytes.
  bool IsGroupedText(const Binding& binding) const {
    return std::any_of(grouped_texts_.begin(), grouped_texts_.end(), [&](const Binding& b) {
      return b.entry == binding.entry && b.column == binding.column;
    });
  }

  bool GivenAsBytes(const Binding& binding, const ZelViewValue& value) {
    if (value.kind == ZelViewClass::kOther && select_.distinct) {
      Unfaithful("DISTINCT over " + KindName(value), "MySQL tells the values apart by their type");
    }
    if (value.kind != ZelViewClass::kText) return false;
    bool bytes = select_.distinct || IsGroupedText(binding);
    if (bytes) RequireUtf8(value);
    return bytes;
  }

  // DISTINCT over the columns of a "*": only where no text and nothing of mixed kind is among
  // them (a "*" cannot give a column as its bytes).
  void DistinctStar(size_t entry) const {
    if (!select_.distinct) return;
    for (const ZelViewSourceColumn& column : entries_[entry].columns) {
      if (column.selected &&
          (column.value.kind == ZelViewClass::kText || column.value.kind == ZelViewClass::kOther)) {
        Unfaithful("DISTINCT over \"*\" with " + KindName(column.value) + " among its columns",
                   "MySQL compares texts by their collation");
      }
    }
  }

  // The plain text columns of GROUP BY (also by an alias of the select list): grouped on their
  // bytes, and given so in the select list.
  void FindGroupedTexts() {
    for (const auto& expr : select_.group_by) {
      const ZelSqlExpr* column = ByPosition(*expr);
      if (column->kind == Kind::kColumn && column->table.empty() && !Bind(*column, entries_.size())) {
        if (const ZelSqlExpr* aliased = FindAlias(column->name)) column = aliased;
      }
      if (column->kind != Kind::kColumn) continue;
      if (std::optional<Binding> binding = Bind(*column, entries_.size())) {
        if (entries_[binding->entry].columns[binding->column].value.kind == ZelViewClass::kText) {
          grouped_texts_.push_back(*binding);
        }
      }
    }
  }

  // The expression of the select list that GROUP BY or ORDER BY names by its number (SQLite's
  // and MySQL's reading of an integer literal there), else `expr` itself.
  const ZelSqlExpr* ByPosition(const ZelSqlExpr& expr) const {
    if (expr.kind != Kind::kNumber || expr.text.find_first_not_of("0123456789") != std::string::npos ||
        expr.text.size() > 9) {
      return &expr;
    }
    const size_t position = std::stoul(expr.text);
    if (position < 1 || position > select_.columns.size()) return &expr;
    const ZelSqlResultColumn& column = select_.columns[position - 1];
    if (column.kind != ZelSqlResultColumn::Kind::kExpr) {
      Unfaithful("GROUP BY or ORDER BY the number of a \"*\" column",
                 "the kind of its values is not known here");
    }
    return column.expr.get();
  }

  void BuildGroupTerm(const ZelSqlExpr& written) {
    const ZelSqlExpr& expr = *ByPosition(written);
    ItemPtr item = BuildExpr(expr, expr.kind == Kind::kColumn ? Clause::kGroupBy : Clause::kSelect,
                             entries_.size());
    ZelViewValue value = ValueOf(item);
    if (value.kind == ZelViewClass::kText) {
      // Only a column: MySQL wants the select list to give the same expression as GROUP BY.
      const auto* column = dynamic_cast<const CZelViewColumnItem*>(item.get());
      if (column == nullptr) {
        Unfaithful("GROUP BY a text expression", "MySQL groups texts by their collation");
      }
      RequireUtf8(value);
      item = AsBytes(std::move(item));
    } else if (value.kind == ZelViewClass::kOther) {
      Unfaithful("GROUP BY " + KindName(value), "MySQL groups the values by their type");
    }
    group_by_items_.push_back(std::move(item));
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
        ItemPtr on = BuildExpr(*source.on, Clause::kOn, i + 1);
        TruthValue(on, "ON");
        join->Children.push_back(std::move(on));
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
      TruthValue(part, "WHERE");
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
    } else if (const ZelSqlExpr* named = ByPosition(expr); named != &expr) {
      // A column of the select list by its number: as the number, unless its values need a
      // form of their own (texts on their bytes), which then names the expression.
      ItemPtr target = BuildExpr(*named, Clause::kSelect, entries_.size());
      if (ValueOf(target).kind == ZelViewClass::kText) {
        item = std::move(target);
      } else {
        if (ValueOf(target).kind == ZelViewClass::kOther) {
          Unfaithful("ORDER BY " + KindName(ValueOf(target)),
                     "MySQL orders the values by their type");
        }
        item = BuildExpr(expr, Clause::kOrderBy, entries_.size());
      }
    } else {
      item = BuildExpr(expr, Clause::kOrderBy, entries_.size());
    }
    ZelViewValue value = ValueOf(item);
    if (value.kind == ZelViewClass::kText) {
      RequireUtf8(value);
      item = AsBytes(std::move(item));
    } else if (value.kind == ZelViewClass::kOther) {
      Unfaithful("ORDER BY " + KindName(value), "MySQL orders the values by their type");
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
  std::vector<Binding> grouped_texts_;
  std::string default_charset_ = "utf8mb4";
  std::map<const SelectItem*, ZelViewValue> values_;
  ZelViewValue value_;  // of the item being built
  bool in_select_list_ = false;  // building an expression of the select list
  int aggregate_depth_ = 0;      // aggregate functions open around the item being built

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
                 std::string& error, const CZelSourceCollations* collations) {
  try {
    if (!zel::IsValidUtf8(sql)) Refuse("The view's SQL is not valid UTF-8.");
    ZelSqlView view = ParseSqlView(sql);
    ViewBuilder builder(view, sql, query, target, collations);
    builder.Build();
    builder.MoveInto(query);
    return true;
  } catch (const CZelSqlReadError& failure) {
    error = failure.what();
    return false;
  }
}
