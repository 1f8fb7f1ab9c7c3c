#include "host/convert/project_takeover.h"

#include <unordered_map>
#include <vector>

#include "host/base/ascii_case.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/mapping/mysql_names.h"
#include "host/mapping/table_engine.h"
#include "host/plan/object_what.h"

namespace {

// The sentences about values of the project file that the target cannot take.
class CZelProjectChecks {
 public:
  explicit CZelProjectChecks(const std::string& path)
      : file_("In the project file " + Quoted(path) + ", ") {}

  // The name that the project gave `object`, a `kind` ("table", "column", ...) of the table
  // `owner` (empty for a table or view), each by its source name. The name is the value:
  // shown as it stands, or the object by its source name when the name is empty.
  void Name(const CZelObjectInfo& object, const char* kind, const CZelObjectInfo* owner) {
    const std::string name = zel::ToUtf8(object.GetName());
    const std::string owner_name = owner ? zel::ToUtf8(owner->GetSrcName()) : std::string();
    if (name.empty()) {
      Add(std::string("the ") + kind + " " + Quoted(object.GetSrcName()) +
          (owner ? " of the table " + Quoted(owner_name) : "") +
          " is given an empty name, which MySQL does not take.");
      return;
    }
    std::string error = CheckMySQLName(name, kind, owner_name);
    if (error.empty()) return;
    error[0] = AsciiLower(error[0]);  // after "In the project file ..., "
    Add(error);
  }

  void Add(const std::string& sentence) { errors_.push_back(file_ + sentence); }

  // Throws CZelHostError with every sentence, one a line, when there is any.
  void Throw() const {
    if (!errors_.empty()) throw CZelHostError(JoinLines(errors_));
  }

 private:
  std::string file_;
  std::vector<std::string> errors_;
};

}  // namespace

void TakeOverProject(ZelTargetDatabase& target, const ZelProject& project,
                     const ZelConvertOptions& o, CZelConversionObserver& progress) {
  CZelDatabaseInfo& database = *target.database;
  CZelProjectChecks checks(o.project);

  // The characters that names cannot hold, and their replacement, are this host's rule, not a
  // choice of the project: a project may only repeat them (or leave them out).
  const ZelString symbols = database.GetGarbageSymbols();
  const ZelString replacement = database.GetGarbageReplace();
  const ZelString project_symbols = project.database->GetGarbageSymbols();
  const ZelString project_replacement = project.database->GetGarbageReplace();
  if ((!project_symbols.empty() && project_symbols != symbols) ||
      (!project_replacement.empty() && project_replacement != replacement)) {
    checks.Add("the characters that names cannot hold (GarbageSymbols " + Quoted(project_symbols) +
               ") and their replacement (GarbageReplace " + Quoted(project_replacement) +
               ") are not this host's (" + Quoted(symbols) + " and " + Quoted(replacement) +
               "), which a project cannot change.");
    checks.Throw();
  }

  // The names before the take-over: only a name that the project changed is checked here (the
  // others were checked when planning).
  std::unordered_map<const CZelObjectInfo*, ZelString> names_before;
  auto remember = [&names_before](const CZelObjectInfo& object) {
    names_before.emplace(&object, object.GetName());
  };
  for (const auto& table : database.Tables) {
    remember(*table);
    for (const auto& field : table->Fields) remember(*field);
    for (const auto& index : table->Indexes) remember(*index);
    for (const auto& key : table->ForeignKeys) remember(*key);
  }
  for (const auto& query : database.Queries) remember(*query);

  std::vector<bool> views_before;
  for (auto& query : database.Queries) views_before.push_back(query->GetSelected() != 0);
  database.Configure(*project.database, kDBTypeMySQLPHP);
  database.SetGarbageSymbols(symbols);
  database.SetGarbageReplace(replacement);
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

  // Every name the project gave a written object passes MySQL's rules, as the command line's.
  auto changed = [&names_before](const CZelObjectInfo& object) {
    auto before = names_before.find(&object);
    return before == names_before.end() || before->second != object.GetName();
  };
  for (const auto& table : database.Tables) {
    if (!table->GetSelected()) continue;
    if (changed(*table)) checks.Name(*table, "table", nullptr);
    for (const auto& field : table->Fields) {
      if (field->GetSelected() && changed(*field)) checks.Name(*field, "column", table.get());
    }
    for (const auto& index : table->Indexes) {
      if (index->GetSelected() && !index->GetPrimaryKey() && changed(*index)) {
        checks.Name(*index, "index", table.get());
      }
    }
    for (const auto& key : table->ForeignKeys) {
      if (key->GetSelected() && changed(*key)) checks.Name(*key, "foreign key", table.get());
    }
  }
  for (const auto& query : database.Queries) {
    if (query->GetSelected() && changed(*query)) checks.Name(*query, "view", nullptr);
  }

  // The engine of each table the project knows, unless --engine gives every table its own:
  // InnoDB, the one the tables are written with; a table without one keeps the command line's.
  if (!o.given.count("engine")) {
    for (CZelMySQLPHPTableInfo* table : target.tables) {
      if (!project.database->FindTableInfoBySrcName(table->GetSrcName())) continue;
      const std::string engine = zel::ToUtf8(table->GetTableType());
      if (engine.empty()) {
        table->SetTableType(zel::FromUtf8(o.engine));
      } else if (std::string problem = EngineProblem(engine); !problem.empty()) {
        checks.Add("the table " + Quoted(table->GetSrcName()) + " has the engine " +
                   Quoted(engine) + ", which " + problem + ".");
      } else {
        table->SetTableType(zel::FromUtf8(std::string(kTableEngine)));
      }
    }
  }
  checks.Throw();
}

void ApplyTableOptions(ZelTargetDatabase& target, const ZelConvertOptions& o,
                       const ZelRunSettings& s) {
  for (CZelMySQLPHPTableInfo* table : target.tables) {
    if (o.given.count("engine")) table->SetTableType(zel::FromUtf8(o.engine));
    table->SetCharSet(zel::FromUtf8(s.charset));
    if (o.no_data) table->SetCopyData(0);
  }
}
