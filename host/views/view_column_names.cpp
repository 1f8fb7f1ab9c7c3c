/*
 * Settles the name of each view column and rewrites the select list where it must. NameViewColumns
 * lists the source and target names that the items give (OutputsOf) and looks for two target names
 * that are equal but for letter case. With no clash and no names from CREATE VIEW, the items stay
 * and just the stars' references go into the scope. Otherwise StarsWrittenOut replaces the stars,
 * which makes item i and output i the same column, and the last loop picks each name and sets it
 * as an alias where it differs from the target name.
 */
#include "host/views/view_column_names.h"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "host/views/mysql_forms.h"
#include "host/views/sql_tokenizer.h"
#include "host/views/view_items.h"

namespace {

using ItemPtr = std::unique_ptr<SelectItem>;
using ResultKind = ZelViewResultColumn::Kind;

// A column that the view gives, by source and target name.
struct OutputName {
  ZelString src;
  ZelString target;
};

// A name that SQLite made unique with ":N", without that suffix.
ZelString WithoutCounter(const ZelString& name) {
  // Only digits after the last colon count as a suffix: "id:2" gives "id", while "id:" and "id:x"
  // come back whole and "id:1:2" loses just ":2".
  size_t colon = name.rfind(u':');
  if (colon == ZelString::npos || colon + 1 == name.size()) return name;
  for (size_t i = colon + 1; i < name.size(); ++i) {
    if (name[i] < u'0' || name[i] > u'9') return name;
  }
  return name.substr(0, colon);
}

// The columns that `result`, whose item is `item`, gives.
std::vector<OutputName> OutputsOf(const ZelViewResultColumn& result, const SelectItem& item,
                                  const CZelViewScope& scope) {
  std::vector<OutputName> names;
  auto add_entry = [&names](const ZelViewSource& entry, bool skip_coalesced) {
    for (const ZelViewSourceColumn& column : entry.columns) {
      // StarsWrittenOut skips columns by these same two tests and walks sources and columns in the
      // same order; a change to one side alone would put aliases on the wrong items.
      if (!column.selected || (skip_coalesced && entry.IsCoalesced(column.src))) continue;
      names.push_back({column.src, column.target});
    }
  };
  switch (result.kind) {
    case ResultKind::kAllStar:
      for (const ZelViewSource& entry : scope.Sources()) add_entry(entry, true);
      break;
    case ResultKind::kTableStar:
      // "t.*" keeps the columns that USING merges, which a bare "*" leaves out, hence false here.
      add_entry(scope.Sources()[result.binding.entry], false);
      break;
    case ResultKind::kColumn: {
      const auto& column_item = static_cast<const CZelViewColumnItem&>(item);
      const ZelViewSourceColumn& column = scope.Column(result.binding);
      if (column_item.GetAlias().empty()) {
        names.push_back({column.src, column.target});
      } else {
        names.push_back({column_item.GetAlias(), column_item.GetAlias()});
      }
      break;
    }
    case ResultKind::kOther:
      names.push_back({result.name, result.name});
      break;
  }
  return names;
}

// Gives `item` the name `name`: as its alias, or under an alias.
void SetOutputName(ItemPtr& item, const ZelString& name) {
  if (auto* column = dynamic_cast<CZelViewColumnItem*>(item.get())) {
    column->SetAlias(name);
    return;
  }
  if (auto* expression = dynamic_cast<CZelViewExpressionItem*>(item.get());
      expression != nullptr && expression->GetForm() == CZelViewExpressionItem::Form::kAlias) {
    expression->SetWord(name);
    return;
  }
  // The text is read before the item is moved into its new alias, since `item` is empty after the
  // move.
  ZelString written = item->GetStoredText();
  item = AliasItem(std::move(item), name, written);
}

void AddStarColumnRef(const ZelViewResultColumn& result, CZelViewScope& scope) {
  if (result.kind == ResultKind::kAllStar) scope.AddColumnRef(u"", u"*");
  if (result.kind == ResultKind::kTableStar) {
    scope.AddColumnRef(scope.Sources()[result.binding.entry].written, u"*");
  }
}

// The items of `items` with each "*" replaced by its columns.
std::vector<ItemPtr> StarsWrittenOut(const std::vector<ZelViewResultColumn>& results,
                                     CZelViewScope& scope, std::vector<ItemPtr>& items) {
  std::vector<ItemPtr> written_out;
  const std::vector<ZelViewSource>& entries = scope.Sources();
  for (size_t i = 0; i < results.size(); ++i) {
    const ZelViewResultColumn& result = results[i];
    if (result.kind != ResultKind::kAllStar && result.kind != ResultKind::kTableStar) {
      // The item moves out of the caller's list, which NameViewColumns then overwrites with the
      // result.
      written_out.push_back(std::move(items[i]));
      continue;
    }
    for (size_t e = 0; e < entries.size(); ++e) {
      if (result.kind == ResultKind::kTableStar && e != result.binding.entry) continue;
      const ZelViewSource& entry = entries[e];
      for (size_t c = 0; c < entry.columns.size(); ++c) {
        const ZelViewSourceColumn& column = entry.columns[c];
        if (!column.selected) continue;
        if (result.kind == ResultKind::kAllStar && entry.IsCoalesced(column.src)) continue;
        written_out.push_back(scope.ColumnItem({e, c}, column.src, true));
      }
    }
  }
  return written_out;
}

}  // namespace

void NameViewColumns(const std::vector<ZelViewResultColumn>& results,
                     const std::vector<std::string>& column_names, CZelViewScope& scope,
                     std::vector<ItemPtr>& items) {
  std::vector<OutputName> outputs;
  for (size_t i = 0; i < results.size(); ++i) {
    // This has to run before the stars are written out: `results` and `items` match one to one
    // only until then.
    std::vector<OutputName> names = OutputsOf(results[i], *items[i], scope);
    outputs.insert(outputs.end(), names.begin(), names.end());
  }
  bool duplicates = false;
  // Target names are compared, as those are what MySQL sees: "id" and "ID" already clash.
  for (size_t i = 0; i < outputs.size() && !duplicates; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (zel::EqualsNoCase(outputs[i].target, outputs[j].target)) duplicates = true;
    }
  }
  if (!duplicates && column_names.empty()) {
    for (const ZelViewResultColumn& result : results) AddStarColumnRef(result, scope);
    return;
  }
  // Checked before `items` is touched; it also keeps column_names[i] in range in the loop below.
  if (!column_names.empty() && column_names.size() != outputs.size()) {
    throw CZelSqlReadError("The view names " + std::to_string(column_names.size()) +
                           " columns, but its SELECT gives " + std::to_string(outputs.size()) +
                           ".");
  }
  items = StarsWrittenOut(results, scope, items);
  std::vector<ZelString> used;
  for (size_t i = 0; i < outputs.size(); ++i) {
    ZelString name = outputs[i].target;
    if (!column_names.empty()) {
      name = zel::FromUtf8(column_names[i]);
    } else if (ContainsNoCase(used, name)) {
      // The search starts from the source name without its counter and passes over names already
      // given as well as names that later columns hold. For id, id, id the results are id, id:1,
      // id:2; for id, id, id:1 the second becomes id:2, because the third column keeps id:1.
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
    // The comparison is exact, so a CREATE VIEW name that differs from the target name in letter
    // case alone still becomes an alias.
    if (name != outputs[i].target) SetOutputName(items[i], name);
    used.push_back(name);
  }
}
