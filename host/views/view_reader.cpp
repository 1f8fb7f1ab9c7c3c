// From the syntax tree to the query model. The FROM list is looked up first (view_scope.h):
// each source is a table or a view of the target, with its columns by source and target name.
// Every column that the statement names is then bound to one source as SQLite binds it (an
// alias of the select list where SQLite allows one), so that a column reference always carries
// its real table as SrcTable and the name resolution finds its field. Each expression is
// written by the rules of view_expressions.h, the select list by view_select_list.h; FROM,
// WHERE, GROUP BY, ORDER BY and LIMIT here.
#include "host/views/view_reader.h"

#include <climits>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "host/views/mysql_forms.h"
#include "host/views/operand_rules.h"
#include "host/views/sql_select_parser.h"
#include "host/views/view_expressions.h"
#include "host/views/view_items.h"
#include "host/views/view_scope.h"
#include "host/views/view_select_list.h"
#include "mysqltypes/mysql_table_info.h"

namespace {

using Form = CZelViewExpressionItem::Form;
using Kind = ZelSqlExpr::Kind;
using ItemPtr = std::unique_ptr<SelectItem>;
using Clause = CZelViewExpressionWriter::Clause;

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }

[[noreturn]] void Refuse(const std::string& sentence) { throw CZelSqlReadError(sentence); }

// The character set of the target's tables: of the first MySQL table that names one.
std::string DefaultCharset(const CZelDatabaseInfo& target) {
  std::string charset = "utf8mb4";
  for (const auto& table : target.Tables) {
    if (const auto* mysql = dynamic_cast<const CZelMySQLPHPTableInfo*>(table.get())) {
      if (!mysql->GetCharSet().empty()) charset = zel::ToUtf8(mysql->GetCharSet());
      break;
    }
  }
  return charset;
}

class ViewBuilder {
 public:
  ViewBuilder(const ZelSqlView& view, std::string_view sql, const CZelQueryInfo& self,
              const CZelDatabaseInfo& target, const CZelSourceCollations* collations,
              CZelViewSourceCache* shared)
      : view_(view),
        select_(view.select),
        sql_(sql),
        scope_(target, self, collations, shared),
        writer_(sql, scope_, DefaultCharset(target)) {}

  void Build() {
    scope_.ReadSources(select_);
    scope_.ReadAliases(select_);
    writer_.SetGroupedTexts(GroupedTexts());
    select_items_ = BuildViewSelectList(view_, scope_, writer_);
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
    scope_.MoveInto(query);
  }

 private:
  size_t Visible() const { return scope_.Sources().size(); }

  // The plain text columns of GROUP BY (also by an alias of the select list): grouped on their
  // bytes, and given so in the select list.
  std::vector<ZelViewBinding> GroupedTexts() const {
    std::vector<ZelViewBinding> texts;
    for (const auto& expr : select_.group_by) {
      const ZelSqlExpr* column = ByPosition(*expr);
      if (column->kind == Kind::kColumn && column->table.empty() &&
          !scope_.Bind(*column, Visible())) {
        if (const ZelSqlExpr* aliased = scope_.FindAlias(column->name)) column = aliased;
      }
      if (column->kind != Kind::kColumn) continue;
      if (std::optional<ZelViewBinding> binding = scope_.Bind(*column, Visible())) {
        if (scope_.Column(*binding).value.kind == ZelViewClass::kText) texts.push_back(*binding);
      }
    }
    return texts;
  }

  // The expression of the select list that GROUP BY or ORDER BY names by its number (SQLite's
  // and MySQL's reading of an integer literal there), else `expr` itself.
  const ZelSqlExpr* ByPosition(const ZelSqlExpr& expr) const {
    if (expr.kind != Kind::kNumber ||
        expr.text.find_first_not_of("0123456789") != std::string::npos || expr.text.size() > 9) {
      return &expr;
    }
    const size_t position = std::stoul(expr.text);
    if (position < 1 || position > select_.columns.size()) return &expr;
    const ZelSqlResultColumn& column = select_.columns[position - 1];
    if (column.kind != ZelSqlResultColumn::Kind::kExpr) {
      RefuseUnfaithful("GROUP BY or ORDER BY the number of a \"*\" column",
                       "the kind of its values is not known here");
    }
    return column.expr.get();
  }

  // FROM list: the sources one by one when they are joined by commas only, else one join
  // item (MySQL ranks a comma below JOIN, so a comma inside joins is written CROSS JOIN).
  void BuildFromList() {
    bool joins = false;
    for (size_t i = 1; i < select_.from.size(); ++i) {
      const ZelSqlSource& source = select_.from[i];
      if (source.join != "," || source.on || !source.using_columns.empty()) joins = true;
    }
    const std::vector<ZelViewSource>& entries = scope_.Sources();
    ItemPtr chain;
    size_t next_using = 0;
    for (size_t i = 0; i < entries.size(); ++i) {
      const ZelSqlSource& source = select_.from[i];
      ItemPtr item = scope_.SourceItem(entries[i]);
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
        ItemPtr on = writer_.Build(*source.on, Clause::kOn, i + 1);
        RequireTruthValue(writer_.ValueOf(on), "ON");
        join->Children.push_back(std::move(on));
      } else if (!source.using_columns.empty()) {
        auto using_node = std::make_unique<CZelViewExpressionItem>(Form::kUsing, u"USING");
        for (size_t u = 0; u < source.using_columns.size(); ++u, ++next_using) {
          const auto& [left, right] = scope_.UsingBindings()[next_using];
          ZelString name = Wide(source.using_columns[u]);
          scope_.AddColumnRef(entries[left.entry].written, name);
          auto column = scope_.ColumnItem(right, name, true);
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
      ItemPtr part = writer_.Build(*parts[i], Clause::kWhere, Visible());
      RequireTruthValue(writer_.ValueOf(part), "WHERE");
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

  void BuildGroupTerm(const ZelSqlExpr& written) {
    const ZelSqlExpr& expr = *ByPosition(written);
    ItemPtr item = writer_.Build(
        expr, expr.kind == Kind::kColumn ? Clause::kGroupBy : Clause::kSelect, Visible());
    ZelViewValue value = writer_.ValueOf(item);
    if (value.kind == ZelViewClass::kText) {
      // Only a column: MySQL wants the select list to give the same expression as GROUP BY.
      const auto* column = dynamic_cast<const CZelViewColumnItem*>(item.get());
      if (column == nullptr) {
        RefuseUnfaithful("GROUP BY a text expression", "MySQL groups texts by their collation");
      }
      RequireUtf8(value);
      item = AsBytes(std::move(item));
    } else if (value.kind == ZelViewClass::kOther) {
      RefuseUnfaithful("GROUP BY " + KindName(value), "MySQL groups the values by their type");
    }
    group_by_items_.push_back(std::move(item));
  }

  void BuildOrderTerm(const ZelSqlOrderTerm& term) {
    const ZelSqlExpr& expr = *term.expr;
    ItemPtr item;
    // A name alone is first an alias of the select list, as SQLite reads ORDER BY.
    const ZelSqlExpr* aliased =
        expr.kind == Kind::kColumn && expr.table.empty() ? scope_.FindAlias(expr.name) : nullptr;
    if (aliased != nullptr) {
      item = writer_.Build(*aliased, Clause::kSelect, Visible());
    } else if (const ZelSqlExpr* named = ByPosition(expr); named != &expr) {
      // A column of the select list by its number: as the number, unless its values need a
      // form of their own (texts on their bytes), which then names the expression.
      ItemPtr target = writer_.Build(*named, Clause::kSelect, Visible());
      if (writer_.ValueOf(target).kind == ZelViewClass::kText) {
        item = std::move(target);
      } else {
        if (writer_.ValueOf(target).kind == ZelViewClass::kOther) {
          RefuseUnfaithful("ORDER BY " + KindName(writer_.ValueOf(target)),
                           "MySQL orders the values by their type");
        }
        item = writer_.Build(expr, Clause::kOrderBy, Visible());
      }
    } else {
      item = writer_.Build(expr, Clause::kOrderBy, Visible());
    }
    ZelViewValue value = writer_.ValueOf(item);
    if (value.kind == ZelViewClass::kText) {
      RequireUtf8(value);
      item = AsBytes(std::move(item));
    } else if (value.kind == ZelViewClass::kOther) {
      RefuseUnfaithful("ORDER BY " + KindName(value), "MySQL orders the values by their type");
    }
    if (!term.direction.empty()) {
      auto ordered = std::make_unique<CZelViewExpressionItem>(Form::kPostfix, Wide(term.direction));
      ordered->Children.push_back(std::move(item));
      item = std::move(ordered);
    }
    order_by_items_.push_back(std::move(item));
  }

  const ZelSqlView& view_;
  const ZelSqlSelect& select_;
  std::string_view sql_;
  CZelViewScope scope_;
  CZelViewExpressionWriter writer_;

  std::vector<ItemPtr> select_items_;
  std::vector<ItemPtr> from_items_;
  ItemPtr where_item_;
  std::vector<ItemPtr> group_by_items_;
  std::vector<ItemPtr> order_by_items_;
  int32_t limit_offset_ = 0;
  int32_t limit_count_ = 0;
};

}  // namespace

bool ReadViewSql(const std::string& sql, CZelQueryInfo& query, const CZelDatabaseInfo& target,
                 std::string& error, const CZelSourceCollations* collations,
                 CZelViewSourceCache* shared) {
  try {
    if (!zel::IsValidUtf8(sql)) Refuse("The view's SQL is not valid UTF-8.");
    ZelSqlView view = ParseSqlView(sql);
    ViewBuilder builder(view, sql, query, target, collations, shared);
    builder.Build();
    builder.MoveInto(query);
    if (shared != nullptr) shared->Forget(query);
    return true;
  } catch (const CZelSqlReadError& failure) {
    error = failure.what();
    return false;
  }
}
