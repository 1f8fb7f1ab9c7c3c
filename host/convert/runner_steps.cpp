/*
 * Gathers what the manifest says about each table while the script is written, and feeds the row
 * values into its checksum. For each table AddTable comes first, then RowValue and EndRow for its
 * rows unless the writer feeds Checksum itself, then EndTable. AddTable replaces the single
 * checksum object, so only the last table added can take rows.
 */
#include "host/convert/runner_steps.h"

#include "host/mapping/mysql_type_words.h"
#include "host/source/value_text.h"
#include "platform/text.h"
#include "script/script_quoting.h"

int64_t CZelRunnerSteps::AddTable(const CZelMySQLPHPTableInfo& info, const ZelTablePlan& plan,
                                  int64_t rows) {
  ZelManifestTable table;
  table.name = zel::ToUtf8(info.GetName());
  table.rows = rows;
  std::vector<std::string> names;
  std::vector<ZelChecksumColumn> exact;
  // Both lists count written columns only: with fields a, b and c and b left out, c has index 1,
  // the number RowValue expects.
  for (size_t c = 0; c < info.Fields.size() && c < plan.columns.size(); ++c) {
    if (!info.Fields[c]->GetSelected()) continue;
    names.push_back(zel::ToUtf8(info.Fields[c]->GetName()));
    exact.push_back(ChecksumColumnOf(plan.columns[c]));
  }
  // Verification goes in chunks of a primary key of one integer column.
  if (plan.primary_key) {
    std::vector<int> key = PrimaryKeyColumns(plan.source);
    if (key.size() == 1) {
      const size_t c = static_cast<size_t>(key[0]);
      if (c < info.Fields.size() && IntegerRank(plan.columns[c].type_word) >= 0) {
        table.order_key = zel::ToUtf8(zel::BackquoteIdentifier(info.Fields[c]->GetName()));
      }
    }
  }
  table.row_text = RowTextExpression(names, exact);
  checksum_ = std::make_unique<CZelTableChecksum>(exact);
  // The sum over no rows yet; EndTable replaces it.
  if (checksum_->HasExactColumns()) table.checksum = checksum_->Sum();
  table.number_sums = NumberSums(names, exact, *checksum_);
  tables_.push_back(std::move(table));
  return static_cast<int64_t>(tables_.size()) - 1;
}

void CZelRunnerSteps::RowValue(size_t column, const ZelSourceValue& value, ZelTargetKind kind) {
  // Leaves before a number is formatted for a column that the checksum does not count.
  if (!checksum_->Counts(column)) return;
  switch (value.storage) {
    case ZelStorageClass::kNull:
      // The flag keeps NULL apart from an empty text, as both carry no bytes.
      checksum_->Value(column, true, {});
      break;
    case ZelStorageClass::kText:
    case ZelStorageClass::kBlob:
      checksum_->Value(column, false, value.bytes);
      break;
    case ZelStorageClass::kInteger:
    case ZelStorageClass::kReal: {
      // The number's text as the INSERT holds it.
      char buffer[kNumberTextBytes];
      checksum_->Value(column, false, NumberText(value, kind, buffer));
      break;
    }
  }
}

void CZelRunnerSteps::EndTable() {
  // A checksum exists only once AddTable has run, so this test also ensures that tables_ has a
  // last element.
  if (checksum_ && checksum_->HasExactColumns()) tables_.back().checksum = checksum_->Sum();
  if (checksum_) {
    for (ZelNumberSum& sum : tables_.back().number_sums) sum.checksum = checksum_->Sum(sum.group);
  }
}
