// A view's expressions in MySQL: each expression of the SELECT's syntax tree becomes the item
// that MySQL reads as SQLite reads the expression, knowing the kind of value it gives on both
// engines. Only the constructs of view_constructs.h are written, in the form that list gives
// (|| as CONCAT, IS as <=>, texts compared on their bytes, LIKE, lower() and upper() folding
// ASCII letters only, integer division as DIV, integers that may pass 64 bits as DECIMAL, CAST
// by SQLite's type affinity, SQLite-only functions onto MySQL's); every other construct is
// refused with a sentence naming it.
#pragma once

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "host/views/sql_select_parser.h"
#include "host/views/view_constructs.h"
#include "host/views/view_items.h"
#include "host/views/view_scope.h"
#include "platform/text.h"
#include "query/select_item.h"

class CZelViewExpressionWriter {
 public:
  // Where an expression stands, which decides what its bare names may name.
  enum class Clause {
    kSelectList,  // the select list: a text column grouped on its bytes stands there alone
    kSelect,      // names of the sources' columns only: an expression of the select list that
                  // another clause names, or an expression of GROUP BY
    kOn,          // an ON condition
    kWhere,       // WHERE, GROUP BY and ORDER BY: a bare name that names no column may be an
    kGroupBy,     // alias of the select list, whose expression then stands in (MySQL lets
    kOrderBy,     // WHERE not, and GROUP BY prefers a table's column)
  };

  // `sql` is the statement's text, which the syntax tree's offsets point into; `scope` binds
  // the names; a text whose character set is not known is of `default_charset`. `sql` and
  // `scope` must outlive the writer.
  CZelViewExpressionWriter(std::string_view sql, CZelViewScope& scope, std::string default_charset);

  // The item of `expr` in `clause`, whose names bind among the first `visible` sources; its
  // kind of value is ValueOf. Refuses (CZelSqlReadError) what MySQL would read otherwise.
  std::unique_ptr<SelectItem> Build(const ZelSqlExpr& expr, Clause clause, size_t visible);
  // The kind of value of an item that Build gave (or of one it built inside); kOther for any
  // other item.
  ZelViewValue ValueOf(const std::unique_ptr<SelectItem>& item) const;
  // The text of `expr` as the statement has it.
  ZelString Span(const ZelSqlExpr& expr) const;

  // The plain text columns that GROUP BY groups on their bytes, which the select list must
  // give as they are (not inside an expression outside an aggregate).
  void SetGroupedTexts(std::vector<ZelViewBinding> texts) { grouped_texts_ = std::move(texts); }
  bool IsGroupedText(const ZelViewBinding& binding) const;

 private:
  using ItemPtr = std::unique_ptr<SelectItem>;
  using Form = CZelViewExpressionItem::Form;

  // An expression node with the text of `written` (null: none).
  std::unique_ptr<CZelViewExpressionItem> NewExpression(Form form, const ZelString& op,
                                                        const ZelSqlExpr* written) const;
  ItemPtr Infix(const ZelString& op, ItemPtr left, ItemPtr right, const ZelSqlExpr* written) const;

  // Sets the kind of value of the item being built and hands the item back.
  ItemPtr Gives(ItemPtr item, ZelViewClass kind, int bits = 64, std::string charset = "");
  ItemPtr Gives(ItemPtr item, const ZelViewValue& value);

  // The character set of a text of the kind `value`.
  std::string CharsetOf(const ZelViewValue& value) const;
  // Two operands of `op` rewritten for their comparison (see ComparedAsBytes).
  void Comparable(ItemPtr& left, const ZelViewValue& a, ItemPtr& right, const ZelViewValue& b,
                  const std::string& op);
  // The first operand compared with each of the others (BETWEEN, IN, CASE x WHEN): texts as
  // binary strings, all of them.
  void CompareAll(std::vector<ItemPtr>& operands, const std::string& what);

  // The item of `expr` from its operands and arguments, each built by Build.
  ItemPtr BuildValue(const ZelSqlExpr& expr, Clause clause, size_t visible);
  // The item of `expr`, a link of a chain of operators (a binary operator but ||, IS NULL,
  // LIKE, BETWEEN, IN with a list), over `first`, the item of its first operand, built already.
  ItemPtr BuildLink(const ZelSqlExpr& expr, ItemPtr first, Clause clause, size_t visible);
  ItemPtr BuildCase(const ZelSqlExpr& expr, Clause clause, size_t visible);
  ItemPtr BuildColumn(const ZelSqlExpr& expr, Clause clause, size_t visible);
  ItemPtr BuildBinary(const ZelSqlExpr& expr, ItemPtr left, Clause clause, size_t visible);
  ItemPtr BuildConcatenation(const ZelSqlExpr& expr, Clause clause, size_t visible);
  // The arithmetic `expr` of the operands built already, of the kinds `a` and `b`.
  ItemPtr BuildArithmetic(const ZelSqlExpr& expr, ItemPtr left, ZelViewValue a, ItemPtr right,
                          ZelViewValue b);
  ItemPtr BuildLike(const ZelSqlExpr& expr, ItemPtr subject, Clause clause, size_t visible);
  ItemPtr BuildFunction(const ZelSqlExpr& expr, Clause clause, size_t visible);
  // The kind of value that the function `expr` (`name` in upper case, not LOWER or UPPER)
  // gives from the kinds `values` of its arguments `args`: refuses arguments that MySQL would
  // compute with otherwise than SQLite, and rewrites in `args` those that MySQL needs in
  // another form.
  ZelViewValue FunctionValue(const ZelSqlExpr& expr, const std::string& name,
                             std::vector<ItemPtr>& args, const std::vector<ZelViewValue>& values);
  ItemPtr BuildCast(const ZelSqlExpr& expr, Clause clause, size_t visible);

  std::string_view sql_;
  CZelViewScope& scope_;
  std::string default_charset_;
  std::vector<ZelViewBinding> grouped_texts_;
  std::map<const SelectItem*, ZelViewValue> values_;
  ZelViewValue value_;       // of the item being built
  int aggregate_depth_ = 0;  // aggregate functions open around the item being built
};
