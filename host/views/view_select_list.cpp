#include "host/views/view_select_list.h"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <utility>

#include "host/views/mysql_forms.h"
#include "host/views/operand_rules.h"
#include "host/views/view_column_names.h"
#include "host/views/view_items.h"

namespace {

using ItemPtr = std::unique_ptr<SelectItem>;
using Kind = ZelSqlExpr::Kind;
using ResultKind = ZelViewResultColumn::Kind;

// MySQL's limit on the length of a view column's name.
constexpr size_t kMaxColumnNameLength = 64;

ZelString Wide(const std::string& utf8) { return zel::FromUtf8(utf8); }

// Whether the plain column `binding` of the select list is given as its bytes: a text that is
// grouped, or made distinct, on its bytes.
bool GivenAsBytes(const ZelSqlSelect& select, const CZelViewExpressionWriter& writer,
                  const ZelViewBinding& binding, const ZelViewValue& value) {
  if (value.kind == ZelViewClass::kOther && select.distinct) {
    RefuseUnfaithful("DISTINCT over " + KindName(value),
                     "MySQL tells the values apart by their type");
  }
  if (value.kind != ZelViewClass::kText) return false;
  bool bytes = select.distinct || writer.IsGroupedText(binding);
  if (bytes) RequireUtf8(value);
  return bytes;
}

// DISTINCT over the columns of a "*": only where no text and nothing of mixed kind is among
// them (a "*" cannot give a column as its bytes).
void DistinctStar(const ZelSqlSelect& select, const ZelViewSource& entry) {
  if (!select.distinct) return;
  for (const ZelViewSourceColumn& column : entry.columns) {
    if (column.selected &&
        (column.value.kind == ZelViewClass::kText || column.value.kind == ZelViewClass::kOther)) {
      RefuseUnfaithful("DISTINCT over \"*\" with " + KindName(column.value) + " among its columns",
                       "MySQL compares texts by their collation");
    }
  }
}

}  // namespace

std::vector<ItemPtr> BuildViewSelectList(const ZelSqlView& view, CZelViewScope& scope,
                                         CZelViewExpressionWriter& writer) {
  const ZelSqlSelect& select = view.select;
  const std::vector<ZelViewSource>& entries = scope.Sources();
  std::vector<ItemPtr> items;
  std::vector<ZelViewResultColumn> results;
  for (const ZelSqlResultColumn& column : select.columns) {
    ZelViewResultColumn result;
    switch (column.kind) {
      case ZelSqlResultColumn::Kind::kStar:
        if (entries.empty()) RefuseUnsupported("\"*\" without a FROM list");
        result.kind = ResultKind::kAllStar;
        for (const ZelViewSource& entry : entries) DistinctStar(select, entry);
        items.push_back(scope.StarItem(nullptr));
        break;
      case ZelSqlResultColumn::Kind::kTableStar: {
        result.kind = ResultKind::kTableStar;
        result.binding.entry = scope.QualifiedEntry(column.table, entries.size());
        DistinctStar(select, entries[result.binding.entry]);
        items.push_back(scope.StarItem(&entries[result.binding.entry]));
        break;
      }
      case ZelSqlResultColumn::Kind::kExpr: {
        const ZelSqlExpr& expr = *column.expr;
        if (expr.kind == Kind::kColumn) {
          if (std::optional<ZelViewBinding> binding = scope.Bind(expr, entries.size())) {
            const ZelViewSourceColumn& source_column = scope.Column(*binding);
            auto item = scope.ColumnItem(*binding, Wide(expr.name), !expr.table.empty());
            if (!GivenAsBytes(select, writer, *binding, source_column.value)) {
              result.kind = ResultKind::kColumn;
              result.binding = *binding;
              item->SetAlias(Wide(column.alias));
              items.push_back(std::move(item));
              break;
            }
            // A text grouped or made distinct on its bytes is given as its bytes, the same
            // expression as in GROUP BY, under the name the column has.
            result.name = column.alias.empty() ? source_column.target : Wide(column.alias);
            auto bytes = AliasItem(AsBytes(std::move(item)), result.name, writer.Span(expr));
            static_cast<CZelViewExpressionItem&>(*bytes).SetValue(
                ZelViewValue{ZelViewClass::kBinary, 64, ""});
            items.push_back(std::move(bytes));
            results.push_back(result);
            continue;
          }
        }
        ItemPtr item =
            writer.Build(expr, CZelViewExpressionWriter::Clause::kSelectList, entries.size());
        ZelViewValue value = writer.ValueOf(item);
        if (select.distinct) {
          if (value.kind == ZelViewClass::kText) {
            RequireUtf8(value);
            item = AsBytes(std::move(item));
            value = ZelViewValue{ZelViewClass::kBinary, 64, ""};
          } else if (value.kind == ZelViewClass::kOther) {
            RefuseUnfaithful("DISTINCT over " + KindName(value),
                             "MySQL tells the values apart by their type");
          }
        }
        // The name SQLite gives the column: its alias, else the expression as written. It
        // is kept as the alias, unless it is longer than MySQL allows or spans lines (MySQL
        // then makes up a name).
        result.name = column.alias.empty() ? writer.Span(expr) : Wide(column.alias);
        bool fits = result.name.size() <= kMaxColumnNameLength &&
                    std::none_of(result.name.begin(), result.name.end(),
                                 [](char16_t c) { return c < u' '; });
        if (!column.alias.empty() || fits) {
          item = AliasItem(std::move(item), result.name, writer.Span(expr));
        }
        if (auto* expression = dynamic_cast<CZelViewExpressionItem*>(item.get())) {
          expression->SetValue(value);
        }
        items.push_back(std::move(item));
        break;
      }
    }
    results.push_back(result);
  }
  NameViewColumns(results, view.column_names, scope, items);
  return items;
}
