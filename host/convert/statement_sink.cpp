#include "host/convert/statement_sink.h"

#include "host/convert/server_check_lines.h"
#include "platform/text.h"
#include "schema/mysql_foreign_key_info.h"

void CZelScriptSink::BeforeFirstChange(CZelMySQLPHPDatabaseConnection& connection) {
  WriteServerCheck(connection, floor_);
}

bool CZelRunnerSink::NewPart() {
  if (!steps_.PartFull()) return false;
  steps_.Cut();
  return true;
}

void CZelRunnerSink::Next(const ZelStepMeta& meta) {
  steps_.Next(meta);
  // The manifest lists the objects that the runner reports on by name.
  switch (meta.kind) {
    case ZelStepKind::kView:
      steps_.AddView(meta.name);
      break;
    case ZelStepKind::kTrigger:
      steps_.AddTrigger(meta.name);
      break;
    case ZelStepKind::kCheck:
      steps_.AddCheck(meta.name);
      break;
    default:
      break;
  }
}

bool CZelRunnerSink::IndexAfterRows(const CZelMySQLPHPTableInfo& table,
                                    const CZelIndexInfo& index) const {
  // The primary key stays in CREATE TABLE, and so does any index of an auto-increment column
  // (MySQL wants that column in a key at once).
  if (index.GetPrimaryKey()) return false;
  for (const auto& column : index.Columns) {
    const CZelFieldInfo* field = column ? table.GetFieldInfoByID(column->GetFieldID()) : nullptr;
    if (field && field->GetAutoIncrement()) return false;
  }
  return true;
}

bool CZelRunnerSink::KeyAfterRows(const CZelForeignKeyInfo& key) const {
  const auto* mysql_key = dynamic_cast<const CZelMySQLPHPForeignKeyInfo*>(&key);
  if (!mysql_key) return false;
  for (ForeignActions action : {mysql_key->GetActionDelete(), mysql_key->GetActionUpdate()}) {
    if (action == faRestrict || action == faSetDefault) return false;
  }
  return true;
}
