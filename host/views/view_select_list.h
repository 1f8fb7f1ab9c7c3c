// The select list of a view in MySQL: each result column as an item ("*", "table.*", a column,
// an expression under the name SQLite gives it), a text that DISTINCT or GROUP BY compares on its
// bytes given as its bytes, and the columns named as MySQL takes them (view_column_names.h).
#pragma once

#include <memory>
#include <vector>

#include "host/views/sql_select_parser.h"
#include "host/views/view_expressions.h"
#include "host/views/view_scope.h"
#include "query/select_item.h"

// The items of `view`'s select list, in order, with its sources read into `scope` and the
// grouped texts set in `writer`. Refuses (CZelSqlReadError) "*" without a FROM list, and
// DISTINCT over what MySQL tells apart otherwise than SQLite.
std::vector<std::unique_ptr<SelectItem>> BuildViewSelectList(const ZelSqlView& view,
                                                             CZelViewScope& scope,
                                                             CZelViewExpressionWriter& writer);
