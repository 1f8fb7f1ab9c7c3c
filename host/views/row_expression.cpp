/*
 * Turns one SQLite expression into MySQL text by reading it twice. The first pass parses it alone,
 * so that a text holding more than an expression is refused, and walks its tree for what a single
 * row cannot have. The second puts the sources behind it as a FROM list and lets the view reader
 * translate the whole. The translated item then gives the column list and, last, the text.
 * Failures of both passes end as false with a message in `error`.
 */
#include "host/views/row_expression.h"

#include "host/base/ascii_case.h"
#include "host/source/sqlite_source.h"
#include "host/views/function_rules.h"
#include "host/views/sql_select_parser.h"
#include "host/views/view_items.h"
#include "host/views/view_reader.h"
#include "query/query_info.h"

namespace {

using Kind = ZelSqlExpr::Kind;

// Refuses what a row's expression cannot hold, as SQLite does in a CHECK or a trigger.
void CheckTree(const ZelSqlExpr& expr, const ZelRowExpressionRules& rules) {
  if (expr.kind == Kind::kFunction) {
    bool known = false;
    // The argument count matters: MAX(a) finds the aggregate rule and is refused, MAX(a, b) finds
    // GREATEST and passes. A function without a rule passes here and is left to the view reader.
    const ZelFunctionRule* rule = FindFunctionRule(AsciiUpper(expr.text), expr.args.size(), &known);
    if (rule != nullptr && rule->aggregate) {
      throw CZelSqlReadError("The aggregate function " + expr.text +
                             "() cannot be converted: the expression is one of a single row.");
    }
  }
  if (expr.kind == Kind::kCurrent && rules.deterministic) {
    throw CZelSqlReadError(expr.text +
                           " changes from one moment to the next, which MySQL does "
                           "not take in a CHECK constraint.");
  }
  // The depth of this recursion is bounded, since the parser refuses trees higher than 1000
  // levels.
  for (const auto& arg : expr.args) CheckTree(*arg, rules);
}

// Marks every column reference below `item` bare when asked, and lists them.
void CollectColumns(SelectItem& item, bool bare, std::vector<ZelExpressionColumn>& columns) {
  if (auto* column = dynamic_cast<CZelViewColumnItem*>(&item)) {
    if (bare) column->SetBare(true);
    ZelString source =
        column->GetTableRef().empty() ? column->GetSrcTable() : column->GetTableRef();
    columns.push_back(
        {source, column->GetField().empty() ? column->GetSrcField() : column->GetField()});
  }
  for (auto& child : item.Children) CollectColumns(*child, bare, columns);
}

}  // namespace

bool ReadRowExpression(const std::string& expression,
                       const std::vector<ZelExpressionSource>& sources,
                       const CZelDatabaseInfo& target, const CZelSourceCollations& collations,
                       const ZelRowExpressionRules& rules, ZelRowExpression& out,
                       std::string& error) {
  try {
    if (!zel::IsValidUtf8(expression)) throw CZelSqlReadError("The SQL is not valid UTF-8.");
    // The expression alone first: one expression, nothing of a statement around it.
    ZelSqlView alone = ParseSqlView("SELECT " + expression);
    // Text that runs on into a statement shows up in these fields: "a, b" gives two columns, "a b"
    // an alias, "a FROM t" a source. Without this test the FROM list added below would join with
    // what the text brought along.
    const ZelSqlSelect& select = alone.select;
    if (select.columns.size() != 1 || select.columns[0].kind != ZelSqlResultColumn::Kind::kExpr ||
        !select.columns[0].alias.empty() || select.distinct || select.all || !select.from.empty() ||
        select.where || !select.group_by.empty() || !select.order_by.empty() || select.has_limit) {
      throw CZelSqlReadError("The text is not one expression.");
    }
    CheckTree(*select.columns[0].expr, rules);
  } catch (const CZelSqlReadError& failure) {
    error = failure.what();
    return false;
  }
  // A line break before FROM: a comment at the end of the expression cannot reach it.
  std::string sql = "SELECT " + expression + "\n";
  // Several sources are joined by commas, giving for example FROM "t" AS "x", "t" AS "y"; with no
  // source there is no FROM at all.
  for (size_t i = 0; i < sources.size(); ++i) {
    sql += i ? ", " : "FROM ";
    sql += QuoteSQLiteName(sources[i].table);
    if (!sources[i].alias.empty()) sql += " AS " + QuoteSQLiteName(sources[i].alias);
  }
  CZelQueryInfo query;
  if (!ReadViewSql(sql, query, target, error, &collations)) return false;
  if (query.SelectItems.size() != 1) {
    error = "The text is not one expression.";
    return false;
  }
  SelectItem* item = query.SelectItems[0].get();
  // The name the view reader gives a select-list expression is no part of it.
  if (auto* expression_item = dynamic_cast<CZelViewExpressionItem*>(item);
      expression_item != nullptr &&
      expression_item->GetForm() == CZelViewExpressionItem::Form::kAlias) {
    // The alias form wraps the expression as its first child, so only that child is kept.
    item = expression_item->Children[0].get();
  } else if (auto* column = dynamic_cast<CZelViewColumnItem*>(item)) {
    column->SetAlias(u"");
  }
  out.columns.clear();
  // Must come before GetText: it sets the bare marks that the text is to be written with.
  CollectColumns(*item, rules.bare_columns, out.columns);
  out.text = item->GetText();
  return true;
}
