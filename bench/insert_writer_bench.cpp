// The insert writer: rows per second and output bytes per second of single-row and bulk
// inserts of a six-column row (an integer, a text with quotes and non-Latin letters, a real,
// a date, a small blob and a NULL), and the cost of one batch as it grows, which must be
// linear in its rows.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "data/mysql_recordset.h"
#include "data/variant.h"
#include "frame/library.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/mysql_database_connection.h"

namespace {

constexpr int kColumns = 6;
using Row = std::array<CZelVariant, kColumns>;

// The script file of a benchmark, in the temporary folder.
std::filesystem::path ScriptPath(const std::string& name) {
  return std::filesystem::temp_directory_path() / ("zel_bench_" + name + ".php");
}

// One row of each benchmark: its values differ per row only in the integer.
Row MakeRow(int id) {
  static const uint8_t kBlob[16] = {0x00, 0x01, 0x7f, 0x80, 0xfe, 0xff, 0x10, 0x20,
                                    0x30, 0x40, 0x50, 0x60, 0x70, 0x27, 0x5c, 0x22};
  Row row;
  row[0].SetInt(id, dtNumber);
  row[1].SetWString(u"O'Brien \"Bob\" \u00c5ngstr\u00f6m \u0416\u0443\u043a \u4e16\u754c",
                    dtString);
  row[2].SetDouble(3.14159 * id, dtNumber);
  row[3].SetWString(u"2024-01-31 13:45:00", dtDateTime);
  row[4].SetBinary(kBlob, sizeof kBlob, dtBinary);
  row[5].SetBinary(nullptr, 0, dtString);
  return row;
}

// A script with one six-column table and a recordset opened on it. The file is started
// anew when it grows large, so that a long run does not fill the disk.
class InsertScript {
 public:
  explicit InsertScript(const std::string& name) : path_(ScriptPath(name)) { Open(); }
  ~InsertScript() {
    recordset_.reset();
    connection_.CloseFile();
    std::error_code ignored;
    std::filesystem::remove(path_, ignored);
  }

  CZelMySQLPHPRecordset& Rows() { return *recordset_; }
  uintmax_t Size() const { return std::filesystem::file_size(path_); }
  // Starts the file anew once it holds more than 256 MiB.
  void Trim(benchmark::State& state) {
    if (Size() < (uintmax_t{256} << 20)) return;
    state.PauseTiming();
    Open();
    state.ResumeTiming();
  }

 private:
  void Open() {
    recordset_.reset();
    connection_.Create(zel::FromUtf8(path_.string()), u"bench", u"localhost", 3306, u"bench", u"pw",
                       0, 1, 0, 1);
    connection_.NewDB(u"bench");
    tables_.Create(&connection_);
    CZelMySQLPHPTableInfo info;
    info.SetName(u"item");
    const char16_t* const columns[kColumns][2] = {{u"id", u"int"},       {u"name", u"varchar(100)"},
                                                  {u"price", u"double"}, {u"created", u"datetime"},
                                                  {u"data", u"blob"},    {u"note", u"varchar(20)"}};
    for (const auto& column : columns) {
      auto field = std::make_unique<CZelMySQLPHPFieldInfo>(column[0], column[1], u"", u"", 1);
      field->SetTableInfo(&info);
      info.Fields.push_back(std::move(field));
    }
    tables_.AddTableEx(&info, 0);
    table_.Create(&tables_, u"item");
    recordset_ = std::make_unique<CZelMySQLPHPRecordset>();
    recordset_->Create(&table_, 0);
  }

  std::filesystem::path path_;
  CZelMySQLPHPDatabaseConnection connection_;
  CZelMySQLPHPTableSet tables_;
  CZelMySQLPHPTable table_;
  std::unique_ptr<CZelMySQLPHPRecordset> recordset_;
};

// Writes `rows` rows one INSERT each, as a host does: AddNew, a value per field, Update.
void WriteSingleRows(CZelMySQLPHPRecordset& recordset, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    recordset.AddNew();
    for (int i = 0; i < kColumns; ++i) recordset.SetFieldValue(i, &row[i]);
    recordset.Update(1);
  }
}

// Writes the rows as one batch, as a host does: AddBulk per row, the values set into the row,
// the rows handed over, Update.
void WriteBatch(CZelMySQLPHPRecordset& recordset, const std::vector<Row>& values,
                std::vector<Row>& batch) {
  std::vector<CZelVariant*> pointers;
  pointers.reserve(batch.size());
  for (size_t r = 0; r < batch.size(); ++r) {
    recordset.AddBulk(batch[r].data());
    batch[r] = values[r];
    pointers.push_back(batch[r].data());
  }
  recordset.SetBulkRows(std::move(pointers));
  recordset.Update(1);
}

std::vector<Row> MakeRows(size_t count) {
  std::vector<Row> rows;
  rows.reserve(count);
  for (size_t i = 0; i < count; ++i) rows.push_back(MakeRow(static_cast<int>(i) + 1));
  return rows;
}

constexpr size_t kBatchRows = 1000;

void BM_SingleRowInserts(benchmark::State& state) {
  InsertScript script("single");
  const std::vector<Row> rows = MakeRows(kBatchRows);
  const uintmax_t before = script.Size();
  WriteSingleRows(script.Rows(), rows);
  const uintmax_t batch_bytes = script.Size() - before;
  for (auto _ : state) {
    WriteSingleRows(script.Rows(), rows);
    script.Trim(state);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatchRows));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(batch_bytes));
  state.counters["bytes_per_row"] = static_cast<double>(batch_bytes) / kBatchRows;
}
BENCHMARK(BM_SingleRowInserts)->Unit(benchmark::kMillisecond);

void BM_BulkInserts(benchmark::State& state) {
  InsertScript script("bulk");
  const std::vector<Row> rows = MakeRows(kBatchRows);
  std::vector<Row> batch(kBatchRows);
  const uintmax_t before = script.Size();
  WriteBatch(script.Rows(), rows, batch);
  const uintmax_t batch_bytes = script.Size() - before;
  for (auto _ : state) {
    WriteBatch(script.Rows(), rows, batch);
    script.Trim(state);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kBatchRows));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(batch_bytes));
  state.counters["bytes_per_row"] = static_cast<double>(batch_bytes) / kBatchRows;
}
BENCHMARK(BM_BulkInserts)->Unit(benchmark::kMillisecond);

// One batch of state.range(0) rows, its values set beforehand: the writer's own cost of
// building the multi-row statement and writing it.
void BM_BulkBatchSize(benchmark::State& state) {
  InsertScript script("batch");
  const size_t count = static_cast<size_t>(state.range(0));
  std::vector<Row> rows = MakeRows(count);
  std::vector<CZelVariant*> pointers;
  for (Row& row : rows) pointers.push_back(row.data());
  Row scratch;
  uintmax_t bytes = 0;
  for (auto _ : state) {
    const uintmax_t before = script.Size();
    script.Rows().AddBulk(scratch.data());
    script.Rows().SetBulkRows(pointers);
    script.Rows().Update(1);
    bytes += script.Size() - before;
    script.Trim(state);
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(count));
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BulkBatchSize)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace

int main(int argc, char** argv) {
  if (ZelMySQLPHPInit(u"") == 0) return 1;
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  ZelMySQLPHPDestroy();
  return 0;
}
