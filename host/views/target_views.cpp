#include "host/views/target_views.h"

#include <map>

#include "host/base/sentence_text.h"
#include "host/plan/object_what.h"
#include "host/views/source_collations.h"
#include "host/views/view_reader.h"

namespace {

// Why the selected `query` cannot be written: it reads a table or view that is not written,
// or a column that is left out. Empty when it can. (The library's check of a query is not
// asked: it cannot find a view's computed columns, such as an alias of SUM(...), which MySQL
// finds fine.)
std::string LeftOutInput(const CZelQueryInfo& query, const CZelDatabaseInfo& database) {
  std::vector<const CZelTableInfo*> tables;
  for (const auto& [name, id] : query.SourceIDs) {
    if (name == u"*") continue;
    if (const CZelTableInfo* table = database.FindTableInfoByID(id)) {
      // A table must be selected and also have its structure copied, since a view needs the table
      // to exist on the server.
      if (!table->GetSelected() || !table->GetCopyStructure()) {
        return "it reads the table " + Quoted(table->GetSrcName()) + ", which is left out.";
      }
      tables.push_back(table);
    } else if (const CZelQueryInfo* view = database.FindQueryInfoByID(id)) {
      if (!view->GetSelected()) {
        return "it reads the view " + Quoted(view->GetSrcName()) + ", which is not written.";
      }
    } else {
      return "it reads " + Quoted(name) + ", which is not converted.";
    }
  }
  for (const auto& [key, column] : query.ColumnRefs) {
    const ZelString field_name = column->GetFieldName();
    if (field_name.empty() || field_name == u"*") continue;
    for (const CZelTableInfo* table : tables) {
      // A reference without a table name is tried against all the tables read, one with a name
      // against that table alone.
      if (!column->GetTableName().empty() &&
          !zel::EqualsNoCase(column->GetTableName(), table->GetSrcName())) {
        continue;
      }
      const CZelFieldInfo* field = table->GetFieldInfoBySrcName(field_name);
      if (field && !field->GetSelected()) {
        return "it reads the column " + Quoted(field->GetSrcName()) + " of the table " +
               Quoted(table->GetSrcName()) + ", which is left out.";
      }
    }
  }
  return "";
}

}  // namespace

void ReadTargetViews(ZelTargetDatabase& target, const ZelConversionPlan& plan,
                     std::vector<std::string>& warnings) {
  CZelDatabaseInfo& database = *target.database;
  CZelSourceCollations collations;
  for (const ZelTablePlan& table : plan.tables) AddSourceCollations(table.source, collations);
  std::map<const CZelQueryInfo*, std::string> failures;
  auto read_all = [&] {
    failures.clear();
    // Anew for each pass: the sort in between changes which of two views of one name is first.
    CZelViewSourceCache shared(database, &collations);
    for (auto& query : database.Queries) {
      std::string error;
      if (!ReadViewSql(zel::ToUtf8(query->GetSQL()), *query, database, error, &collations,
                       &shared)) {
        failures[query.get()] = error;
      }
    }
  };
  read_all();
  database.SortQueryInfos();
  read_all();
  for (auto& query : database.Queries) {
    auto failure = failures.find(query.get());
    if (failure == failures.end()) continue;
    warnings.push_back(ViewWhat(*query) + " is not written: " + failure->second);
    query->SetSelected(0);
  }
}

void LeaveOutUnfitViews(CZelDatabaseInfo& database, std::vector<std::string>& warnings) {
  // The sources of every view are looked up by ID: by maps (only selections change here).
  CZelDatabaseInfo::LookupScope lookups(database);
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& query : database.Queries) {
      if (!query->GetSelected()) continue;
      std::string reason = LeftOutInput(*query, database);
      if (reason.empty()) continue;
      warnings.push_back(ViewWhat(*query) + " is not written: " + reason);
      query->SetSelected(0);
      changed = true;
    }
  }
}
