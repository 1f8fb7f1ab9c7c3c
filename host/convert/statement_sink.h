// Where the script writer's statements go, and all that tells the two output formats apart
// besides the framing and wrapping of each statement (which the connection does, in PHP or in
// plain SQL): the single PHP script, whose statements need nothing more, and the runner's data,
// where each statement has its metadata line, the data is cut into parts between statements,
// the manifest lists the tables (with the checksums of their rows), views, triggers and CHECK
// constraints, and indexes and foreign keys are added after a table's rows.
#pragma once

#include <cstddef>
#include <cstdint>

#include "host/convert/runner_steps.h"
#include "host/mapping/server_floor.h"
#include "host/plan/conversion_plan.h"
#include "host/runner/step_line.h"
#include "host/runner/table_checksum.h"
#include "host/source/sqlite_source.h"
#include "model/foreign_key_info.h"
#include "model/index_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "script/mysql_database_connection.h"

class CZelStatementSink {
 public:
  virtual ~CZelStatementSink() = default;

  // Writes what comes before the first statement that changes the server, after the header.
  virtual void BeforeFirstChange(CZelMySQLPHPDatabaseConnection& connection) = 0;

  // Called before each statement, first: whether the output is cut there, so that the statement
  // begins a new part, which must then open with the session statements (each one announced by
  // Next like any other) before the statement itself.
  virtual bool NewPart() = 0;
  // What the next statement is. A view's, a trigger's or a CHECK constraint's names the object.
  virtual void Next(const ZelStepMeta& meta) = 0;

  // A table with its structure, `rows` rows to come (0 without data), whose rows follow; returns
  // its index in the manifest (-1: there is none).
  virtual int64_t AddTable(const CZelMySQLPHPTableInfo& info, const ZelTablePlan& plan,
                           int64_t rows) = 0;
  // The checksum of the current table's rows, for row writers that feed it themselves; null when
  // there is none.
  virtual CZelTableChecksum* Checksum() = 0;
  // The value of written column `column` of the current row, and the end of the row.
  virtual void RowValue(size_t column, const ZelSourceValue& value, ZelTargetKind kind) = 0;
  virtual void EndRow() = 0;
  // Every row of the current table is written.
  virtual void EndTable() = 0;

  // Whether `index` of `table` is added after the table's rows, one ALTER TABLE each, instead of
  // in CREATE TABLE.
  virtual bool IndexAfterRows(const CZelMySQLPHPTableInfo& table,
                              const CZelIndexInfo& index) const = 0;
  // Whether foreign key `key` is added after its table's rows, once the table it refers to
  // exists, instead of in CREATE TABLE.
  virtual bool KeyAfterRows(const CZelForeignKeyInfo& key) const = 0;
};

// The single script: it checks the server first, and every index and key is in CREATE TABLE (but
// those that the writer adds after all rows anyway).
class CZelScriptSink : public CZelStatementSink {
 public:
  // `floor`, the oldest servers the script is for, must outlive the sink.
  explicit CZelScriptSink(const ZelServerFloor& floor) : floor_(floor) {}

  void BeforeFirstChange(CZelMySQLPHPDatabaseConnection& connection) override;
  bool NewPart() override { return false; }
  void Next(const ZelStepMeta&) override {}
  int64_t AddTable(const CZelMySQLPHPTableInfo&, const ZelTablePlan&, int64_t) override {
    return -1;
  }
  CZelTableChecksum* Checksum() override { return nullptr; }
  void RowValue(size_t, const ZelSourceValue&, ZelTargetKind) override {}
  void EndRow() override {}
  void EndTable() override {}
  bool IndexAfterRows(const CZelMySQLPHPTableInfo&, const CZelIndexInfo&) const override {
    return false;
  }
  bool KeyAfterRows(const CZelForeignKeyInfo&) const override { return false; }

 private:
  const ZelServerFloor& floor_;
};

// The runner's data, on a connection in plain SQL mode whose statements go into `steps`' parts.
// The runner checks the server among its own checks. A table's indexes other than its primary key
// (and those of an auto-increment column) come after its rows, as bulk loaders add them; so do its
// foreign keys, but those with RESTRICT or SET DEFAULT (MariaDB's ALTER TABLE that adds a foreign
// key in place records them as NO ACTION).
class CZelRunnerSink : public CZelStatementSink {
 public:
  // `steps` must outlive the sink.
  explicit CZelRunnerSink(CZelRunnerSteps& steps) : steps_(steps) {}

  void BeforeFirstChange(CZelMySQLPHPDatabaseConnection&) override {}
  bool NewPart() override;
  void Next(const ZelStepMeta& meta) override;
  int64_t AddTable(const CZelMySQLPHPTableInfo& info, const ZelTablePlan& plan,
                   int64_t rows) override {
    return steps_.AddTable(info, plan, rows);
  }
  CZelTableChecksum* Checksum() override { return steps_.Checksum(); }
  void RowValue(size_t column, const ZelSourceValue& value, ZelTargetKind kind) override {
    steps_.RowValue(column, value, kind);
  }
  void EndRow() override { steps_.EndRow(); }
  void EndTable() override { steps_.EndTable(); }
  bool IndexAfterRows(const CZelMySQLPHPTableInfo& table,
                      const CZelIndexInfo& index) const override;
  bool KeyAfterRows(const CZelForeignKeyInfo& key) const override;

 private:
  CZelRunnerSteps& steps_;
};
