// This driver's query info: the framework's query model assembled into MySQL SELECT text,
// from which the view writer creates a view.
#pragma once

#include "query/query_info.h"

class CZelMySQLPHPQueryInfo : public CZelQueryInfo {
 public:
  CZelMySQLPHPQueryInfo() = default;
  // The query-info copy; `only_selected` is not used by a query.
  CZelMySQLPHPQueryInfo(const CZelMySQLPHPQueryInfo& other, int only_selected = 0);
  ~CZelMySQLPHPQueryInfo() override;

  // DBTypes 4.
  DBTypes GetDBType() const override;
  // A new CZelMySQLPHPQueryInfo made by the copy constructor; the caller owns it.
  CZelMySQLPHPQueryInfo* Clone(int only_selected) const override;

  // Resolves the names (ResolveNames), then assembles "SELECT ", the select mode ("ALL ",
  // "DISTINCT ", "DISTINCTROW "), the select items joined by ",", " FROM " with the FROM
  // items, " WHERE " with the WHERE item's children (they carry their own connecting words),
  // " GROUP BY " and " ORDER BY " with their items joined by ",", and " LIMIT offset,count"
  // when the query has a limit. Empty clauses are left out; items render with their own
  // quotes (GetText).
  ZelString BuildQuerySQL() override;
};
