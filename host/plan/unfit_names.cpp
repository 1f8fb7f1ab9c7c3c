/*
 * Makes target names fit for the script and finds the clashes that result. ReplaceUnfitNames walks
 * the selected tables with their columns, indexes and foreign keys, then the views; it fits each
 * name through FitName and then claims the fitted name in an identifier space. Changed names
 * become warnings, clashes become returned errors, and a last pass carries new table names into
 * the foreign keys.
 */
#include "host/plan/unfit_names.h"

#include "host/base/sentence_text.h"
#include "host/mapping/identifier_folding.h"
#include "host/plan/object_what.h"

// Each unfit character is replaced on its own and the replacement is not scanned again: with the
// symbol ` and the replacement _, "a``b" becomes "a__b". An empty replacement drops the character.
ZelString FitName(const CZelDatabaseInfo& database, const ZelString& name) {
  const ZelString symbols = database.GetGarbageSymbols();
  const ZelString replacement = database.GetGarbageReplace();
  ZelString fitted;
  for (char16_t c : name) {
    if (symbols.find(c) != ZelString::npos) {
      fitted += replacement;
    } else {
      fitted += c;
    }
  }
  return fitted;
}

std::vector<std::string> ReplaceUnfitNames(ZelTargetDatabase& target,
                                           std::vector<std::string>& warnings) {
  CZelDatabaseInfo& database = *target.database;
  const ZelString symbols = database.GetGarbageSymbols();
  const std::string shown = zel::ToUtf8(symbols);
  std::vector<std::string> errors;

  // Gives `object` a fit name; `what` names it before the change.
  auto fit = [&](CZelObjectInfo& object, const std::string& what) {
    const ZelString name = object.GetName();
    const ZelString fitted = FitName(database, name);
    if (fitted == name) return;
    object.SetName(fitted);
    warnings.push_back(what + " is written as " + Quoted(object.GetName()) +
                       ": names in these scripts cannot hold any of the characters " + shown + ".");
  };
  // Reports two objects that get one name for MySQL; `what` names the object by its source
  // names.
  auto unique = [&errors](CZelIdentifierSpace& space, const ZelString& name,
                          const std::string& what) {
    // The name claimed must be the fitted one: if ` becomes _, "a`b" and "a_b" clash only after
    // fitting. An error does not stop the walk, so one run reports all clashes.
    std::string error = space.Claim(zel::ToUtf8(name), what);
    if (!error.empty()) errors.push_back(error);
  };
  auto source_what = [](const char* kind, const CZelObjectInfo& object,
                        const CZelTableInfo* table) {
    std::string what = std::string("The ") + kind + " " + Quoted(object.GetSrcName());
    if (table) what += " of the table " + Quoted(table->GetSrcName());
    return what;
  };

  // Tables and views share one space, as they do in a MySQL database, and foreign key names are
  // compared across all tables.
  CZelIdentifierSpace relations, keys;
  for (auto& table : database.Tables) {
    if (!table->GetSelected()) continue;
    fit(*table, TableWhat(*table));
    unique(relations, table->GetName(), source_what("table", *table, nullptr));
    // Made anew for each table, since columns and indexes of different tables may share names.
    CZelIdentifierSpace columns, indexes;
    for (auto& field : table->Fields) {
      if (!field->GetSelected()) continue;
      fit(*field, FieldWhat(*table, *field));
      unique(columns, field->GetName(), source_what("column", *field, table.get()));
    }
    for (auto& index : table->Indexes) {
      if (!index->GetSelected()) continue;
      fit(*index, IndexWhat(*table, *index));
      // The primary key is fitted but claims no name.
      if (!index->GetPrimaryKey()) {
        unique(indexes, index->GetName(), source_what("index", *index, table.get()));
        // MySQL keeps the name PRIMARY (in any letter case) for the primary key.
        if (FoldIdentifier(ZelStringView(index->GetName())) == u"primary") {
          errors.push_back(source_what("index", *index, table.get()) + " is written as " +
                           Quoted(index->GetName()) +
                           ", the name MySQL keeps for the primary "
                           "key, which it refuses for another index.");
        }
      }
    }
    for (auto& key : table->ForeignKeys) {
      if (!key->GetSelected()) continue;
      fit(*key, ForeignKeyWhat(*table, *key));
      unique(keys, key->GetName(), source_what("foreign key", *key, table.get()));
    }
  }
  for (auto& query : database.Queries) {
    if (!query->GetSelected()) continue;
    fit(*query, ViewWhat(*query));
    unique(relations, query->GetName(), source_what("view", *query, nullptr));
  }
  // A referenced table's new name goes into the keys that refer to it.
  for (auto& table : database.Tables) {
    // Needs its own pass: a key may refer to a table later in the list, renamed only by then. A
    // key whose table is not found keeps its name.
    for (auto& key : table->ForeignKeys) {
      if (CZelTableInfo* parent = database.FindTableInfoByID(key->GetRefTableID())) {
        key->SetRefTableName(parent->GetName());
      }
    }
  }
  return errors;
}
