#include "host/convert/script_writer.h"

#include <algorithm>
#include <exception>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "data/encoding.h"
#include "data/mysql_recordset.h"
#include "data/sql_literal.h"
#include "data/utf8_literal.h"
#include "frame/exception.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/convert/auto_increment_writer.h"
#include "host/convert/insert_batcher.h"
#include "host/convert/parallel_rows.h"
#include "host/convert/row_format.h"
#include "host/convert/rule_writer.h"
#include "host/convert/statement_sink.h"
#include "host/plan/object_what.h"
#include "host/source/value_text.h"
#include "schema/mysql_foreign_key_info.h"
#include "schema/mysql_index_field_info.h"
#include "schema/mysql_index_info.h"
#include "schema/mysql_query.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/mysql_command.h"

namespace {

// The rows of a range that a worker formats: a few hundred kilobytes of text, so that the ranges
// in flight stay small.
constexpr int64_t kRowsPerRange = 2048;
// The formatted rows that the workers may hold ahead of the writer.
constexpr size_t kRowBytesInFlight = size_t{4} << 20;

// Puts a tagged value into the variant of a row.
void SetVariant(CZelVariant& variant, const ZelTaggedValue& value) {
  if (value.is_null) {
    variant.SetBinary(nullptr, 0, value.tag);
  } else if (value.tag == dtBinary) {
    // An empty value keeps a non-null pointer, so that it stays empty rather than NULL.
    variant.SetBinary(reinterpret_cast<const uint8_t*>(value.text.data()),
                      static_cast<uint32_t>(value.text.size()), dtBinary);
  } else {
    variant.SetString(value.text.c_str(), zel::kEncodingUtf8, value.tag);
  }
}

// Puts a source value into the variant of a row, tagged as TagValue tags it. A text or blob
// goes from SQLite's bytes straight into the variant, without a copy of its own on the way.
void SetVariant(CZelVariant& variant, const ZelSourceValue& value, ZelTargetKind kind) {
  if (value.storage != ZelStorageClass::kText && value.storage != ZelStorageClass::kBlob) {
    SetVariant(variant, TagValue(value, kind));
    return;
  }
  const DataTypes tag = ValueTag(value, kind);
  // An empty value keeps a non-null pointer, so that it stays empty rather than NULL.
  const char* bytes = value.bytes.empty() ? "" : value.bytes.data();
  if (tag == dtBinary) {
    variant.SetBinary(reinterpret_cast<const uint8_t*>(bytes),
                      static_cast<uint32_t>(value.bytes.size()), dtBinary);
  } else {
    // SQLite ends every text with a zero byte, and a text bound for a string holds none inside
    // (CheckValue), so the variant takes exactly the value's bytes.
    variant.SetString(bytes, zel::kEncodingUtf8, tag);
  }
}

// The field ids of `index`'s key in the order MySQL holds them, as the library's index writer
// writes them (CZelMySQLPHPIndexInfo::ColumnsInKeyOrder), each with whether the key takes the
// whole column.
std::vector<std::pair<ZelString, bool>> KeyColumns(const CZelIndexInfo& index) {
  std::vector<const CZelIndexFieldInfo*> ordered;
  if (const auto* mysql_index = dynamic_cast<const CZelMySQLPHPIndexInfo*>(&index)) {
    ordered = mysql_index->ColumnsInKeyOrder();
  } else {
    for (const auto& column : index.Columns) ordered.push_back(column.get());
  }
  std::vector<std::pair<ZelString, bool>> columns;
  for (const CZelIndexFieldInfo* column : ordered) {
    if (!column) continue;
    const auto* mysql_column = dynamic_cast<const CZelMySQLPHPIndexFieldInfo*>(column);
    columns.emplace_back(column->GetFieldID(),
                         mysql_column == nullptr || mysql_column->GetSubPart() == 0);
  }
  return columns;
}

// Whether `key`'s columns (field ids) begin `columns`, each taken whole.
bool BeginsWith(const std::vector<std::pair<ZelString, bool>>& columns,
                const std::vector<ZelString>& key) {
  if (key.size() > columns.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    if (columns[i].first != key[i] || !columns[i].second) return false;
  }
  return true;
}

std::vector<ZelString> KeyFields(const CZelForeignKeyInfo& key) {
  std::vector<ZelString> fields;
  for (const auto& pair : key.Columns) fields.push_back(pair ? pair->GetFieldID() : ZelString());
  return fields;
}

// The index that MySQL makes for `key` when CREATE TABLE holds it: named as the key, over its
// columns whole. Null when the server is left to decide: an index of the table begins with
// the key's columns (the server makes none), another foreign key of the table begins with them
// (the server keeps one index for both, as it chooses), or a column is auto-increment (the
// index writer would move it first).
std::unique_ptr<CZelMySQLPHPIndexInfo> ForeignKeyIndex(const CZelMySQLPHPTableInfo& table,
                                                       const CZelForeignKeyInfo& key) {
  const std::vector<ZelString> fields = KeyFields(key);
  for (const auto& index : table.Indexes) {
    if (index->GetSelected() && BeginsWith(KeyColumns(*index), fields)) return nullptr;
  }
  for (const auto& other : table.ForeignKeys) {
    if (other.get() == &key || !other->GetSelected()) continue;
    std::vector<std::pair<ZelString, bool>> columns;
    for (const ZelString& field : KeyFields(*other)) columns.emplace_back(field, true);
    if (BeginsWith(columns, fields)) return nullptr;
  }
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(key.GetName(), 0, 0, 0, u"");
  for (const ZelString& id : fields) {
    const CZelFieldInfo* field = table.GetFieldInfoByID(id);
    if (!field || field->GetAutoIncrement()) return nullptr;
    auto column = std::make_unique<CZelMySQLPHPIndexFieldInfo>(id, 1, field->GetNULLable(), 0);
    column->SetFieldName(field->GetName());
    index->Columns.push_back(std::move(column));
  }
  return index;
}

// Everything the writing of the script needs.
class CZelScriptWriter {
 public:
  CZelScriptWriter(const ZelConvertOptions& options, const ZelConversionPlan& plan,
                   ZelTargetDatabase& target, CZelSQLiteSource& source,
                   CZelConversionObserver& progress, ZelConversionSummary& summary,
                   CZelStatementSink& sink)
      : options_(options),
        plan_(plan),
        target_(target),
        source_(source),
        progress_(progress),
        summary_(summary),
        sink_(sink),
        threads_(ConversionThreads(options.threads)) {}

  // Writes the whole script after the header into the open `connection` and closes it.
  void Write(CZelMySQLPHPDatabaseConnection& connection, const ZelRunSettings& settings) {
    connection_ = &connection;
    what_ = "The output file " + Quoted(options_.output);
    try {
      sink_.BeforeFirstChange(connection);
      if (options_.drop_database) connection.DeleteDB(settings.database, 0);
      connection.NewDB(settings.database);
      connection.WriteLine(u"");
      table_set_.Create(&connection);
      command_.Create(&connection);
      session_ = SessionStatements(settings);
      WriteSessionStart();
      for (size_t t = 0; t < plan_.tables.size(); ++t) WriteTable(t);
      WriteWaitingKeys(true);
      WriteDeferredKeys();
      summary_.checks += WriteCheckConstraints(
          connection, command_, target_, what_, [this](const ZelAfterRowsStatement& check) {
            Step(ZelStepKind::kCheck, ManifestIndex(check.table), zel::ToUtf8(check.name));
          });
      summary_.triggers += WriteTriggers(
          connection, command_, target_, what_, [this](const ZelAfterRowsStatement& trigger) {
            Step(ZelStepKind::kTrigger, ManifestIndex(trigger.table), zel::ToUtf8(trigger.name));
          });
      WriteAutoIncrementCounters(
          connection, command_, plan_, target_, what_, [this](const CZelMySQLPHPTableInfo& table) {
            Step(ZelStepKind::kCounter, ManifestIndex(&table), zel::ToUtf8(table.GetName()));
          });
      WriteViews();
      what_ = "The output file " + Quoted(options_.output);
      WriteSessionEnd();
      connection.CloseFile();
    } catch (const CZelException& error) {
      progress_.Stop();
      throw CZelHostError(what_ + " cannot be written: " + LibraryReason(error) + ".");
    }
  }

 private:
  void Comment(const ZelString& text) {
    if (connection_->GetInsertComments()) connection_->WriteLine(u"// " + text);
  }

  // Before each statement: what it is, after a cut of the output where the sink makes one (a
  // new part begins with the session statements, so that it loads on its own).
  void Step(ZelStepKind kind, int64_t table = -1, std::string name = {}, int64_t rows = -1,
            int64_t done = -1) {
    if (sink_.NewPart()) WriteSession();
    sink_.Next(ZelStepMeta{kind, table, std::move(name), rows, done});
  }

  // The table's index in the manifest; -1 for one that is not there.
  int64_t ManifestIndex(const CZelTableInfo* table) const {
    const auto found = manifest_index_.find(table);
    return found == manifest_index_.end() ? -1 : found->second;
  }

  void WriteSession() {
    for (const std::string& statement : session_) {
      Step(ZelStepKind::kSession);
      command_.ExecuteSQL(zel::FromUtf8(statement) + u";");
    }
  }

  void WriteSessionStart() {
    Comment(u"Session: character set, no foreign-key checks until the end, backslash escapes.");
    WriteSession();
    connection_->WriteLine(u"");
  }

  void WriteSessionEnd() {
    Comment(u"Foreign-key checks on again.");
    Step(ZelStepKind::kSession);
    command_.ExecuteSQL(u"SET FOREIGN_KEY_CHECKS = 1;");
    connection_->WriteLine(u"");
  }

  void WriteTable(size_t t) {
    CZelMySQLPHPTableInfo& info = *target_.tables[t];
    if (!info.GetSelected() || !info.GetCopyStructure()) return;
    what_ = TableWhat(info);
    // The keys added after all rows are not part of CREATE TABLE, nor the indexes and foreign keys
    // that the sink adds after the table's rows (else the server would keep their indexes row by
    // row).
    std::unique_ptr<CZelMySQLPHPTableInfo> created(info.Clone(0));
    std::erase_if(created->ForeignKeys, [this](const auto& key) {
      return sink_.KeyAfterRows(*key) || target_.deferred_keys.count(key->GetID()) != 0;
    });
    std::erase_if(created->Indexes,
                  [&](const auto& index) { return sink_.IndexAfterRows(*created, *index); });
    table_index_ =
        sink_.AddTable(info, plan_.tables[t], info.GetCopyData() ? plan_.tables[t].rows : 0);
    manifest_index_[&info] = table_index_;
    Step(ZelStepKind::kTable, table_index_, zel::ToUtf8(info.GetName()));
    table_set_.AddTableEx(created.get(), 0);
    connection_->WriteLine(u"");
    ++summary_.tables;
    if (info.GetCopyData()) WriteRows(plan_.tables[t], info);
    sink_.EndTable();
    WriteIndexesAfterRows(info);
    created_tables_.insert(info.GetID());
    for (const auto& key : info.ForeignKeys) {
      if (key->GetSelected() && sink_.KeyAfterRows(*key) &&
          !target_.deferred_keys.count(key->GetID()))
        waiting_keys_.emplace_back(&info, key.get());
    }
    WriteWaitingKeys(false);
  }

  // The foreign keys that the sink adds after their table's rows, of the tables written so far
  // whose table they refer to exists (`all`: every one left), each as the index that MySQL would
  // make for it, when it makes one, and the key, so that the database is the one that CREATE
  // TABLE would give.
  void WriteWaitingKeys(bool all) {
    std::vector<std::pair<const CZelMySQLPHPTableInfo*, const CZelForeignKeyInfo*>> later;
    for (const auto& [info, key] : waiting_keys_) {
      if (!all && !created_tables_.count(key->GetRefTableID())) {
        later.emplace_back(info, key);
        continue;
      }
      CZelMySQLPHPTable table;
      table.Create(&table_set_, info->GetName());
      what_ = ForeignKeyWhat(*info, *key);
      if (std::unique_ptr<CZelMySQLPHPIndexInfo> index = ForeignKeyIndex(*info, *key)) {
        Step(ZelStepKind::kIndex, ManifestIndex(info), zel::ToUtf8(key->GetName()));
        table.AddIndexEx(index.get(), 0);
      }
      Step(ZelStepKind::kKey, ManifestIndex(info), zel::ToUtf8(key->GetName()));
      table.AddForeignKeyEx(key, 0);
      connection_->WriteLine(u"");
    }
    waiting_keys_ = std::move(later);
  }

  // The indexes that the sink adds after the table's rows, one ALTER TABLE each.
  void WriteIndexesAfterRows(const CZelMySQLPHPTableInfo& info) {
    CZelMySQLPHPTable table;
    for (const auto& index : info.Indexes) {
      if (!index->GetSelected() || !sink_.IndexAfterRows(info, *index)) continue;
      if (table.GetTableName().empty()) table.Create(&table_set_, info.GetName());
      what_ = IndexWhat(info, *index);
      Step(ZelStepKind::kIndex, table_index_, zel::ToUtf8(index->GetName()));
      table.AddIndexEx(index.get(), 0);
    }
    what_ = TableWhat(info);
  }

  void WriteRows(const ZelTablePlan& plan, const CZelMySQLPHPTableInfo& info) {
    std::vector<size_t> columns;  // the source columns of the written fields
    std::vector<ZelTargetKind> kinds;
    for (size_t c = 0; c < info.Fields.size(); ++c) {
      if (!info.Fields[c]->GetSelected()) continue;
      columns.push_back(c);
      kinds.push_back(plan.columns[c].kind);
    }
    CZelMySQLPHPTable table;
    table.Create(&table_set_, info.GetName());
    CZelMySQLPHPRecordset recordset;
    recordset.Create(&table, 0);
    // Both row writers write the recordset's head, so that the batches measure what is written.
    CZelInsertBatcher batcher(zel::ToUtf8(recordset.StatementHead()), options_.batch_rows,
                              options_.batch_bytes, options_.max_packet);
    progress_.BeginTable(zel::ToUtf8(info.GetName()), plan.rows);
    if (options_.library_rows) {
      WriteRecordsetRows(plan, columns, kinds, recordset, batcher);
    } else {
      WriteFormattedRows(plan, columns, kinds, recordset, batcher);
    }
    progress_.EndTable();
    connection_->WriteLine(u"");
  }

  [[noreturn]] void ThrowValueProblem(const ZelTablePlan& plan, ZelValueProblem problem,
                                      size_t column, int64_t row) {
    progress_.Stop();
    throw CZelHostError(
        DescribeValueProblem(problem, plan.source.name, plan.source.columns[column].name, row));
  }

  // A row whose INSERT alone passes the server's packet limit would stop the script there.
  void CheckRowAlone(const ZelTablePlan& plan, const CZelInsertBatcher& batcher, size_t row_bytes,
                     int64_t row) {
    if (batcher.FitsPacket(row_bytes)) return;
    progress_.Stop();
    throw CZelHostError("Row " + std::to_string(row) + " of the table " + Quoted(plan.source.name) +
                        " needs an INSERT of " + std::to_string(batcher.AloneBytes(row_bytes)) +
                        " bytes, more than the server's max_allowed_packet of " +
                        std::to_string(options_.max_packet) +
                        " bytes (--max-packet): raise the server's limit and --max-packet, "
                        "or leave the table's rows out.");
  }

  // Writes the INSERT of the batch that `batcher` holds, through `insert`, as a step of its own.
  template <typename Insert>
  void WriteBatch(const CZelInsertBatcher& batcher, Insert&& insert) {
    Step(ZelStepKind::kRows, table_index_, "", batcher.Rows(), batcher.Done());
    insert();
    progress_.Rows(batcher.Done() + batcher.Rows());
  }

  // The rows formatted straight into the statements' UTF-8 text.
  void WriteFormattedRows(const ZelTablePlan& plan, const std::vector<size_t>& columns,
                          const std::vector<ZelTargetKind>& kinds,
                          const CZelMySQLPHPRecordset& recordset, CZelInsertBatcher& batcher) {
    const std::vector<bool> current_time = recordset.CurrentTimeColumns();
    std::vector<CZelRowFormat::Column> format_columns;
    for (size_t i = 0; i < columns.size(); ++i) {
      format_columns.push_back(
          {static_cast<int>(columns[i]), kinds[i], i < current_time.size() && current_time[i]});
    }
    const CZelRowFormat format(std::move(format_columns), connection_->QueryContext());
    std::string statement;
    zel::AppendInContext(statement, batcher.Head(), format.Context());
    const size_t head_size = statement.size();
    CZelTableChecksum* checksum = sink_.Checksum();

    auto write = [&] {
      WriteBatch(batcher, [&] {
        statement += CZelInsertBatcher::kEnd;
        connection_->WriteFormattedQuery(statement);
        statement.resize(head_size);
      });
    };
    // The next row in reading order, its bytes as SQL text and its number.
    auto take = [&](std::string_view row, size_t row_bytes, int64_t number) {
      CheckRowAlone(plan, batcher, row_bytes, number);
      batcher.Take(
          row_bytes,
          [&](bool after_another) {
            if (after_another) statement += ',';
            statement += row;
            ++summary_.rows;
          },
          write);
    };

    const std::vector<ZelRowidRange> ranges = ParallelRanges(plan);
    if (ranges.size() > 1) {
      std::vector<CZelSQLiteSource*> connections{&source_};
      for (int i = 0; i + 1 < threads_ && i < source_.ReaderCount(); ++i) {
        connections.push_back(&source_.Reader(i));
      }
      CZelParallelRows parallel(std::move(connections), plan.source, format, checksum, ranges,
                                kRowBytesInFlight);
      int64_t before = 0;  // rows of the ranges before
      while (std::unique_ptr<ZelFormattedRows> rows = parallel.Next()) {
        size_t start = 0;
        for (size_t r = 0; r < rows->ends.size(); ++r) {
          take(std::string_view(rows->text).substr(start, rows->ends[r] - start),
               rows->sql_bytes[r], before + static_cast<int64_t>(r) + 1);
          start = rows->ends[r];
        }
        before += static_cast<int64_t>(rows->ends.size());
        if (rows->error) std::rethrow_exception(rows->error);
        if (rows->problem.problem != ZelValueProblem::kNone) {
          ThrowValueProblem(plan, rows->problem.problem, columns[rows->problem.column], before + 1);
        }
        if (checksum) checksum->Add(*rows->checksum);
        parallel.Recycle(std::move(rows));
      }
    } else {
      std::string row;
      std::unique_ptr<CZelSQLiteCursor> cursor = source_.OpenRows(plan.source);
      while (cursor->Next()) {
        row.clear();
        ZelRowProblem problem;
        const size_t row_bytes = format.AppendRow(row, *cursor, checksum, &problem);
        if (problem.problem != ZelValueProblem::kNone) {
          ThrowValueProblem(plan, problem.problem, columns[problem.column], cursor->RowNumber());
        }
        take(row, row_bytes, cursor->RowNumber());
      }
    }
    batcher.Finish(write);
  }

  // The rowid ranges that worker threads format a table's rows in; none (one thread reads) for
  // a small table, one that cannot be split, or a conversion on one thread.
  std::vector<ZelRowidRange> ParallelRanges(const ZelTablePlan& plan) {
    if (threads_ < 2 || source_.ReaderCount() == 0 || plan.rows < 2 * kRowsPerRange) return {};
    // Ranges of kRowsPerRange rows, and at least a few per thread (of 64 rows at the least),
    // so that a table of long rows keeps every thread busy too.
    const int64_t parts = std::max(plan.rows / kRowsPerRange,
                                   std::min<int64_t>(plan.rows / 64, int64_t{4} * threads_));
    return source_.SplitRowids(plan.source, static_cast<int>(std::min<int64_t>(parts, 1 << 20)));
  }

  // The rows through the library's recordset, as variants.
  void WriteRecordsetRows(const ZelTablePlan& plan, const std::vector<size_t>& columns,
                          const std::vector<ZelTargetKind>& kinds, CZelMySQLPHPRecordset& recordset,
                          CZelInsertBatcher& batcher) {
    const size_t field_count = columns.size();
    // Rows of a batch, kept for the next batches: memory grows with a batch, not the table.
    std::vector<std::unique_ptr<CZelVariant[]>> pool;
    std::vector<CZelVariant*> rows;
    // The values of the row being read, sized before the row joins a batch.
    std::vector<CZelVariant> current(field_count);

    auto write = [&] {
      WriteBatch(batcher, [&] {
        recordset.SetBulkRows(rows);
        recordset.Update(1);
        rows.clear();
      });
    };
    std::unique_ptr<CZelSQLiteCursor> cursor = source_.OpenRows(plan.source);
    while (cursor->Next()) {
      size_t row_bytes = CZelRowFormat::FrameBytes(field_count);
      for (size_t i = 0; i < field_count; ++i) {
        ZelSourceValue value = cursor->Value(static_cast<int>(columns[i]));
        ZelValueProblem problem = CheckValue(value, kinds[i]);
        if (problem != ZelValueProblem::kNone) {
          ThrowValueProblem(plan, problem, columns[i], cursor->RowNumber());
        }
        SetVariant(current[i], value, kinds[i]);
        row_bytes += zel::SqlLiteralBytes(current[i]);
        sink_.RowValue(i, value, kinds[i]);
      }
      sink_.EndRow();
      CheckRowAlone(plan, batcher, row_bytes, cursor->RowNumber());
      batcher.Take(
          row_bytes,
          [&](bool) {
            if (rows.size() == pool.size()) {
              pool.push_back(std::make_unique<CZelVariant[]>(field_count));
            }
            CZelVariant* row = pool[rows.size()].get();
            recordset.AddBulk(row);
            for (size_t i = 0; i < field_count; ++i) row[i] = std::move(current[i]);
            rows.push_back(row);
            ++summary_.rows;
          },
          write);
    }
    batcher.Finish(write);
  }

  // Foreign keys on their own table or closing a cycle: added once every row is in.
  void WriteDeferredKeys() {
    for (CZelMySQLPHPTableInfo* info : target_.tables) {
      if (!info->GetSelected() || !info->GetCopyStructure()) continue;
      for (const auto& key : info->ForeignKeys) {
        if (!key->GetSelected() || !target_.deferred_keys.count(key->GetID())) continue;
        what_ = ForeignKeyWhat(*info, *key);
        Step(ZelStepKind::kKey, manifest_index_[info], zel::ToUtf8(key->GetName()));
        CZelMySQLPHPTable table;
        table.Create(&table_set_, info->GetName());
        table.AddForeignKeyEx(key.get(), 0);
        connection_->WriteLine(u"");
      }
    }
  }

  void WriteViews() {
    target_.database->SortQueryInfos();
    // Writing a view resolves the names of the views it reads, and of those below them: each
    // looked up by a map and resolved once, so that a chain of views costs its length only.
    CZelDatabaseInfo::LookupScope lookups(*target_.database);
    for (const auto& query : target_.database->Queries) {
      if (!query->GetSelected()) continue;
      what_ = ViewWhat(*query);
      CZelMySQLPHPQuery view(static_cast<const CZelMySQLPHPQueryInfo*>(query.get()));
      view.SetDBConnection(connection_);
      Step(ZelStepKind::kView, -1, zel::ToUtf8(query->GetName()));
      view.Write();
      connection_->WriteLine(u"");
      ++summary_.views;
    }
  }

  const ZelConvertOptions& options_;
  const ZelConversionPlan& plan_;
  ZelTargetDatabase& target_;
  CZelSQLiteSource& source_;
  CZelConversionObserver& progress_;
  ZelConversionSummary& summary_;
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTableSet table_set_;
  CZelMySQLPHPCommand command_;
  std::string what_;  // the object being written, for an error
  CZelStatementSink& sink_;
  int threads_;  // the threads that read and format the rows
  std::vector<std::string> session_;
  int64_t table_index_ = -1;  // the current table's in the manifest
  std::map<const CZelTableInfo*, int64_t> manifest_index_;
  // The ids of the tables created so far, and the foreign keys that wait for the table they
  // refer to.
  std::set<ZelString> created_tables_;
  std::vector<std::pair<const CZelMySQLPHPTableInfo*, const CZelForeignKeyInfo*>> waiting_keys_;
};

}  // namespace

std::vector<std::string> SessionStatements(const ZelRunSettings& settings) {
  return {"SET NAMES " + ConnectionCharset(settings.charset), "SET FOREIGN_KEY_CHECKS = 0",
          "SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, "
          "','), ',NO_BACKSLASH_ESCAPES,', ','))"};
}

void WriteScript(CZelMySQLPHPDatabaseConnection& connection, const ZelRunSettings& settings,
                 const ZelConvertOptions& options, const ZelConversionPlan& plan,
                 ZelTargetDatabase& target, CZelSQLiteSource& source,
                 CZelConversionObserver& progress, ZelConversionSummary& summary,
                 CZelRunnerSteps* steps) {
  std::unique_ptr<CZelStatementSink> sink;
  if (steps) {
    sink = std::make_unique<CZelRunnerSink>(*steps);
  } else {
    sink = std::make_unique<CZelScriptSink>(options.min_server);
  }
  CZelScriptWriter writer(options, plan, target, source, progress, summary, *sink);
  writer.Write(connection, settings);
}
