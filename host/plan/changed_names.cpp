/*
 * Compares the name each table, column, index and view will be written with against its source
 * name and appends one warning per difference, each table followed by its own columns and indexes,
 * the views last.
 */
#include "host/plan/changed_names.h"

#include "host/base/sentence_text.h"

namespace {

// "The column \" a\" of the table \"t\" is written as \"a\", ...", by source names.
void WarnIfChanged(const CZelObjectInfo& object, const std::string& what,
                   std::vector<std::string>& warnings) {
  // Any difference counts, and the sentence always gives trimmed ends as the reason, so names
  // changed for another cause must not reach this check.
  if (object.GetName() == object.GetSrcName()) return;
  warnings.push_back(what + " is written as " + Quoted(object.GetName()) +
                     ": the names of the script lose the blanks, tabs and line breaks at their "
                     "ends.");
}

}  // namespace

void WarnChangedNames(const ZelTargetDatabase& target, std::vector<std::string>& warnings) {
  for (const auto& table : target.database->Tables) {
    const std::string table_what = "The table " + Quoted(table->GetSrcName());
    WarnIfChanged(*table, table_what, warnings);
    const std::string of_table = " of the table " + Quoted(table->GetSrcName());
    for (const auto& field : table->Fields) {
      WarnIfChanged(*field, "The column " + Quoted(field->GetSrcName()) + of_table, warnings);
    }
    for (const auto& index : table->Indexes) {
      // An index that serves as the primary key gets no warning.
      if (index->GetPrimaryKey()) continue;
      WarnIfChanged(*index, "The index " + Quoted(index->GetSrcName()) + of_table, warnings);
    }
  }
  for (const auto& query : target.database->Queries) {
    WarnIfChanged(*query, "The view " + Quoted(query->GetSrcName()), warnings);
  }
}
