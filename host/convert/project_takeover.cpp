#include "host/convert/project_takeover.h"

#include <vector>

#include "host/base/sentence_text.h"
#include "host/plan/object_what.h"

void TakeOverProject(ZelTargetDatabase& target, const ZelProject& project,
                     const ZelConvertOptions& o, CZelConversionObserver& progress) {
  CZelDatabaseInfo& database = *target.database;
  std::vector<bool> views_before;
  for (auto& query : database.Queries) views_before.push_back(query->GetSelected() != 0);
  database.Configure(*project.database, kDBTypeMySQLPHP);
  for (size_t i = 0; i < database.Queries.size(); ++i) {
    const CZelQueryInfo& query = *database.Queries[i];
    if (views_before[i] && !query.GetSelected() &&
        !project.database->FindQueryInfoBySrcName(query.GetSrcName())) {
      progress.Warning(ViewWhat(query) + " is not in the project file " + Quoted(o.project) +
                       "; it is left out.");
    }
  }
  // Tables named with --tables are converted whatever the project says.
  for (const auto& name : o.tables) {
    if (CZelTableInfo* table = database.FindTableInfoBySrcName(zel::FromUtf8(name))) {
      if (!table->GetSelected()) table->SetSelected(1);
    }
  }
}

void ApplyTableOptions(ZelTargetDatabase& target, const ZelConvertOptions& o,
                       const ZelRunSettings& s) {
  for (CZelMySQLPHPTableInfo* table : target.tables) {
    if (o.given.count("engine")) table->SetTableType(zel::FromUtf8(o.engine));
    table->SetCharSet(zel::FromUtf8(s.charset));
    if (o.no_data) table->SetCopyData(0);
  }
}
