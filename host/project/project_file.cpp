/*
 * Keeps a connection and a database as two sibling sections of one project file and rebuilds both
 * from it. The infos write and read their own contents; the functions here open the section they
 * work in and close it before the next. Saving fills the tree in memory first and writes it last,
 * while loading reads the whole file before an info is filled.
 */
#include "host/project/project_file.h"

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/project/json_project_store.h"
#include "schema/mysql_class_factory.h"

namespace {

// These names are part of the file format: LoadProject refuses a file that lacks either section.
constexpr char16_t kConnectionSection[] = u"Connection";
constexpr char16_t kDatabaseSection[] = u"Database";

// Loaded infos come without owner links; the readers of the take-over want them.
void LinkOwners(CZelDatabaseInfo& database) {
  for (auto& table : database.Tables) {
    table->SetDatabaseInfo(&database);
    for (auto& field : table->Fields) field->SetTableInfo(table.get());
    for (auto& index : table->Indexes) index->SetTableInfo(table.get());
    for (auto& key : table->ForeignKeys) key->SetTableInfo(table.get());
  }
  for (auto& query : database.Queries) query->SetDatabaseInfo(&database);
}

}  // namespace

void SaveProject(const std::string& path, const std::string& key_path,
                 const CZelMySQLPHPDatabaseConnectionInfo& connection,
                 const CZelMySQLPHPDatabaseInfo& database) {
  CZelJsonProjectStore store(key_path);
  store.OpenSection(kConnectionSection, 1);
  connection.Serialize(store);
  store.CloseSection();
  store.OpenSection(kDatabaseSection, 1);
  database.Serialize(store);
  store.CloseSection();
  // The file is touched only here, so a failure while serializing leaves an existing project as it
  // was.
  store.Save(path);
}

ZelProject LoadProject(const std::string& path, const std::string& key_path) {
  CZelJsonProjectStore store(key_path);
  store.Load(path);
  // Checked first because a missing section would otherwise read as defaults and pass for an empty
  // connection or database.
  if (!store.SectionExists(kConnectionSection) || !store.SectionExists(kDatabaseSection)) {
    throw CZelHostError("The project file " + Quoted(path) +
                        " holds no connection settings or no database.");
  }
  ZelProject project;
  project.connection = std::make_unique<CZelMySQLPHPDatabaseConnectionInfo>();
  store.OpenSection(kConnectionSection, 0);
  project.connection->UnSerialize(store);
  store.CloseSection();
  project.database = std::make_unique<CZelMySQLPHPDatabaseInfo>();
  CZelMySQLPHPClassFactory factory;
  store.OpenSection(kDatabaseSection, 0);
  project.database->UnSerialize(store, factory);
  store.CloseSection();
  LinkOwners(*project.database);
  return project;
}
