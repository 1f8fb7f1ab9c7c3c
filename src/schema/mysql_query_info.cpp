/*
 * Renders the framework's query model as one MySQL SELECT. BuildQuerySQL resolves names first and
 * then appends the clauses in the order SQL requires, with JoinTexts turning each item list into
 * text.
 */
#include "schema/mysql_query_info.h"

namespace {

using ItemList = std::vector<std::unique_ptr<SelectItem>>;

// The renderings of the items, each after `separator` but the first.
ZelString JoinTexts(const ItemList& items, const ZelString& separator) {
  ZelString text;
  bool first = true;
  for (const auto& item : items) {
    // A null item leaves no separator behind, but an item with empty text still counts: the texts
    // "" and "b" join to ",b".
    if (!item) continue;
    if (!first) text += separator;
    text += item->GetText();
    first = false;
  }
  return text;
}

}  // namespace

CZelMySQLPHPQueryInfo::CZelMySQLPHPQueryInfo(const CZelMySQLPHPQueryInfo& other, int only_selected)
    : CZelQueryInfo(other, only_selected) {}

CZelMySQLPHPQueryInfo::~CZelMySQLPHPQueryInfo() = default;

DBTypes CZelMySQLPHPQueryInfo::GetDBType() const { return kDBTypeMySQLPHP; }

CZelMySQLPHPQueryInfo* CZelMySQLPHPQueryInfo::Clone(int only_selected) const {
  return new CZelMySQLPHPQueryInfo(*this, only_selected);
}

ZelString CZelMySQLPHPQueryInfo::BuildQuerySQL() {
  ResolveNames();
  ZelString sql = u"SELECT ";
  switch (GetSelectMode()) {
    case kSelectModeAll:
      sql += u"ALL ";
      break;
    case kSelectModeDistinct:
      sql += u"DISTINCT ";
      break;
    case kSelectModeDistinctRow:
      sql += u"DISTINCTROW ";
      break;
    default:
      break;
  }
  sql += JoinTexts(SelectItems, u",");
  if (!FromItems.empty()) sql += u" FROM " + JoinTexts(FromItems, u",");
  // The children are tested as well as the item, since a WHERE item without children would leave a
  // bare keyword.
  if (WhereItem && !WhereItem->Children.empty()) {
    sql += u" WHERE " + JoinTexts(WhereItem->Children, ZelString());
  }
  if (!GroupByItems.empty()) sql += u" GROUP BY " + JoinTexts(GroupByItems, u",");
  if (!OrderByItems.empty()) sql += u" ORDER BY " + JoinTexts(OrderByItems, u",");
  if (HasLimit() != 0) {
    int32_t offset = 0;
    int32_t count = 0;
    GetLimit(offset, count);
    // MySQL reads the offset first: offset 10 and count 5 give " LIMIT 10,5".
    sql += zel::Format(u" LIMIT %d,%d", {offset, count});
  }
  return sql;
}
