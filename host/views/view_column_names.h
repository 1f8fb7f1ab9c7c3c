// The names of a view's columns as MySQL takes them: MySQL refuses a view with two columns of
// one name, where SQLite names the later ones "name:1", "name:2", so those get SQLite's names as
// aliases, and a "*" that gives them is written out column by column; the names of CREATE VIEW
// v(a, b) become aliases the same way.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "host/views/view_scope.h"
#include "platform/text.h"
#include "query/select_item.h"

// What a result column of the select list gives.
struct ZelViewResultColumn {
  enum class Kind {
    kAllStar,    // "*": the columns of every source, those that USING gives away left out
    kTableStar,  // "entry.*": the columns of the source `binding.entry`
    kColumn,     // the column `binding`, under the alias of its item when it has one
    kOther,      // an expression, or a column given as its bytes, named `name`
  };
  Kind kind = Kind::kOther;
  ZelViewBinding binding{0, 0};  // kTableStar: entry only
  ZelString name;                // kOther: the name SQLite gives it
};

// Names the columns of the select list: `items` holds one item per entry of `results`, each as
// the select list built it (a kColumn entry a CZelViewColumnItem); `column_names` are the names
// that CREATE VIEW gives (empty: none). Where no two columns share a name and CREATE VIEW names
// none, `items` stays as it is and only the column reference of each "*" is recorded in
// `scope`; else each "*" is replaced by its columns, and a column whose name must change gets
// it as its alias. Refuses (CZelSqlReadError) a list of names of another length than the
// columns the SELECT gives.
void NameViewColumns(const std::vector<ZelViewResultColumn>& results,
                     const std::vector<std::string>& column_names, CZelViewScope& scope,
                     std::vector<std::unique_ptr<SelectItem>>& items);
