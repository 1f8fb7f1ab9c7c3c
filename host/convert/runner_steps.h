// What the script writer hands to the runner format besides its statements: the metadata line
// of each statement, the cut of the data into parts, the tables and views that the manifest
// lists, and the values of the rows for the tables' checksums. The single script has none.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "host/plan/conversion_plan.h"
#include "host/runner/data_part_writer.h"
#include "host/runner/manifest.h"
#include "host/runner/table_checksum.h"
#include "host/source/sqlite_source.h"
#include "mysqltypes/mysql_table_info.h"

class CZelRunnerSteps {
 public:
  // The statements go into `parts`, which must outlive this object.
  explicit CZelRunnerSteps(CZelDataPartWriter& parts) : parts_(parts) {}

  // Whether the current part is full, so that the next statement begins a new one: Cut, then
  // the session statements.
  bool PartFull() { return parts_.PartFull(); }
  void Cut() { parts_.Cut(); }
  // What the next statement is.
  void Next(const ZelStepMeta& meta) { parts_.Next(meta); }

  // A table with its structure joins the manifest: `rows` rows to come (0 without data), the
  // written columns and how they count in the checksum. Returns its index in the manifest.
  int64_t AddTable(const CZelMySQLPHPTableInfo& info, const ZelTablePlan& plan, int64_t rows);
  // The value of written column `column` of the current row of the last table added.
  void RowValue(size_t column, const ZelSourceValue& value, ZelTargetKind kind);
  void EndRow() { checksum_->EndRow(); }
  // The checksum of the last table added, for writers that feed it themselves.
  CZelTableChecksum* Checksum() { return checksum_.get(); }
  // The last table's rows are all written: its checksum is complete.
  void EndTable();
  void AddView(const std::string& name) { views_.push_back(name); }
  void AddTrigger(const std::string& name) { triggers_.push_back(name); }
  void AddCheck(const std::string& name) { checks_.push_back(name); }

  const std::vector<ZelManifestTable>& Tables() const { return tables_; }
  const std::vector<std::string>& Views() const { return views_; }
  const std::vector<std::string>& Triggers() const { return triggers_; }
  const std::vector<std::string>& Checks() const { return checks_; }

 private:
  CZelDataPartWriter& parts_;
  std::vector<ZelManifestTable> tables_;
  std::vector<std::string> views_;
  std::vector<std::string> triggers_;
  std::vector<std::string> checks_;
  std::unique_ptr<CZelTableChecksum> checksum_;  // of the last table added
};
