#include "host/plan/target_verdicts.h"

#include "host/base/sentence_text.h"
#include "host/plan/object_what.h"
#include "schema/mysql_index_info.h"

// `what` opens the sentence and each case adds the rest: `The column "a" of the table "t"` with
// teAutoIncrementNotKey gives `The column "a" of the table "t" is AUTO_INCREMENT, but no index
// holds it.`
std::string DescribeVerdict(ZelTypeErrors verdict, const std::string& what) {
  switch (verdict) {
    case teSourceMissing:
      return what + " is missing in the source.";
    case teInvalidSymbols:
      return what + " has a name holding a character that names in these scripts cannot hold.";
    case teIndexFieldNotSelected:
      return what + " holds a column that is left out; leave the index out too.";
    case teForeignFieldNotSelected:
      return what + " joins a column that is left out; leave the foreign key out too.";
    case teForeignKeyCycle:
      return what + " closes a cycle of references.";
    case teNameTooLong:
      return what + " has a name longer than 64 characters.";
    case teSelfReference:
      return what + " refers to its own table.";
    case teSubPartMismatch:
      return what + " refers to a column that an index covers only in part.";
    case teNoReferencedIndex:
      return what + " refers to columns that no key or index of the referenced table holds.";
    case teAutoIncrementNotKey:
      return what + " is AUTO_INCREMENT, but no index holds it.";
    case teNotNullWithoutDefault:
      return what +
             " is left out, but it is NOT NULL without a default: MySQL will refuse "
             "the table's rows.";
    // A verdict without a case of its own still gets a sentence, with its number to look it up by.
    default:
      return what + (IsZelWarning(verdict) ? " has a warning" : " is judged wrong") +
             " by the library (verdict " + std::to_string(static_cast<int>(verdict)) + ").";
  }
}

namespace {

// The warning for an index whose key clause moves an auto-increment column to the front
// (CZelMySQLPHPIndexInfo::MovesToFront): MySQL wants such a column first in some index, and
// no index of its table begins with it.
void WarnIfReordered(const CZelTableInfo& table, const CZelIndexInfo& index,
                     std::vector<std::string>& warnings) {
  const auto* mysql_index = dynamic_cast<const CZelMySQLPHPIndexInfo*>(&index);
  if (mysql_index == nullptr) return;
  for (const auto& column : index.Columns) {
    if (column == nullptr || !mysql_index->MovesToFront(column->GetFieldID())) continue;
    const CZelFieldInfo* field = table.GetFieldInfoByID(column->GetFieldID());
    if (field == nullptr) continue;
    warnings.push_back(IndexWhat(table, index) + " is written with the column " +
                       Quoted(field->GetName()) +
                       " first: it is AUTO_INCREMENT, which MySQL wants first in some index of "
                       "its table, and no index of the table begins with it.");
  }
}

}  // namespace

std::vector<std::string> JudgeTarget(const ZelTargetDatabase& target,
                                     std::vector<std::string>& warnings) {
  std::vector<std::string> errors;
  auto judge = [&](ZelTypeErrors verdict, const std::string& what, bool errors_count) {
    if (verdict == teCorrect) return;
    if (IsZelWarning(verdict)) {
      warnings.push_back(DescribeVerdict(verdict, what));
    } else if (errors_count) {
      errors.push_back(DescribeVerdict(verdict, what));
    }
  };
  // The verdicts look tables up by ID and follow foreign keys from table to table: by maps,
  // and the cycles of the keys found once (CZelDatabaseInfo::LookupScope).
  CZelDatabaseInfo::LookupScope lookups(*target.database);
  judge(target.database->GetCorrect(), "The database " + Quoted(target.database->GetName()), true);
  for (const auto& table : target.database->Tables) {
    if (!table->GetSelected()) continue;
    judge(table->GetCorrect(), TableWhat(*table), true);
    if (table->GetCopyStructure() &&
        std::none_of(table->Fields.begin(), table->Fields.end(),
                     [](const auto& field) { return field->GetSelected() != 0; })) {
      errors.push_back(TableWhat(*table) +
                       " has no column left to write; leave the table out "
                       "too.");
    }
    // A column that is left out is judged too: its verdict may warn about the table's rows.
    for (const auto& field : table->Fields) {
      judge(field->GetCorrect(), FieldWhat(*table, *field), field->GetSelected() != 0);
    }
    for (const auto& index : table->Indexes) {
      if (!index->GetSelected()) continue;
      judge(index->GetCorrect(), IndexWhat(*table, *index), true);
      WarnIfReordered(*table, *index, warnings);
    }
    for (const auto& key : table->ForeignKeys) {
      if (!key->GetSelected()) continue;
      ZelTypeErrors verdict = key->GetCorrect();
      // The host adds such keys after every table and its rows.
      if (verdict == teSelfReference || verdict == teForeignKeyCycle) continue;
      judge(verdict, ForeignKeyWhat(*table, *key), true);
    }
  }
  return errors;
}
