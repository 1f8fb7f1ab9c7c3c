/*
 * Builds the subject of a sentence about one object of the target: each function quotes the names
 * it reads from the infos and adds neither verb nor full stop, which are left to the caller.
 */
#include "host/plan/object_what.h"

#include "host/base/sentence_text.h"

std::string TableWhat(const CZelTableInfo& table) { return "The table " + Quoted(table.GetName()); }

std::string FieldWhat(const CZelTableInfo& table, const CZelFieldInfo& field) {
  return "The column " + Quoted(field.GetName()) + " of the table " + Quoted(table.GetName());
}

std::string IndexWhat(const CZelTableInfo& table, const CZelIndexInfo& index) {
  // The flag decides, so the index's own name does not appear for a primary key.
  if (index.GetPrimaryKey()) return "The primary key of the table " + Quoted(table.GetName());
  return "The index " + Quoted(index.GetName()) + " of the table " + Quoted(table.GetName());
}

std::string ForeignKeyWhat(const CZelTableInfo& table, const CZelForeignKeyInfo& key) {
  return "The foreign key " + Quoted(key.GetName()) + " of the table " + Quoted(table.GetName());
}

std::string ViewWhat(const CZelQueryInfo& query) { return "The view " + Quoted(query.GetName()); }
