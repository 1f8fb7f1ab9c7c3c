// The insert writer on one large row, a blob and a text (with apostrophes, backslashes, line
// feeds and letters of two, three and four UTF-8 bytes): the time to write its INSERT, and the
// memory it takes on top of the row, as the growth of the process's peak resident set (VmHWM)
// while it writes. peak_per_row is the peak of row and writer against the row's size: a writer
// that keeps no copy of the statement peaks at a little more than one row.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "data/encoding.h"
#include "data/mysql_recordset.h"
#include "data/variant.h"
#include "model/db_types.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/mysql_database_connection.h"

namespace {

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"); 0 when it cannot be read.
double StatusBytes(const std::string& field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.compare(0, field.size() + 1, field + ":") == 0) {
      return std::stod(line.substr(field.size() + 1)) * 1024;
    }
  }
  return 0;
}

// Starts the peak resident set anew at the current one.
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// A blob of `bytes` bytes of every value.
std::string MakeBlob(size_t bytes) {
  std::string blob(bytes, '\0');
  uint32_t seed = 1;
  for (char& byte : blob) {
    seed = seed * 1103515245u + 12345u;
    byte = static_cast<char>(seed >> 23);
  }
  return blob;
}

// A text of at most `bytes` bytes with characters that the literal and PHP escape.
std::string MakeText(size_t bytes) {
  const std::string unit =
      "O'Brien \"Bob\" \\ \n \xc3\x85ngstr\xc3\xb6m \xe4\xb8\x96\xe7\x95\x8c \xf0\x9f\x98\x80 ";
  std::string text;
  text.reserve(bytes);
  while (text.size() + unit.size() <= bytes) text += unit;
  return text;
}

// state.range(0) MB of blob and state.range(1) MB of text in one row of a two-column table,
// written as one INSERT as a host writes a batch (AddBulk, the values set into the host's row,
// Update).
void BM_LargeRowInsert(benchmark::State& state) {
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "zel_bench_large.php";
  double most = 0;
  double row_bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    {
      CZelMySQLPHPDatabaseConnection connection;
      connection.Create(zel::FromUtf8(path.string()), u"bench", u"localhost", 3306, u"bench", u"pw",
                        0, 1, 0, 1);
      CZelMySQLPHPTableSet tables;
      tables.Create(&connection);
      CZelMySQLPHPTableInfo info;
      info.SetName(u"big");
      const char16_t* const columns[2][2] = {{u"data", u"longblob"}, {u"note", u"longtext"}};
      for (const auto& column : columns) {
        auto field = std::make_unique<CZelMySQLPHPFieldInfo>(column[0], column[1], u"", u"", 1);
        field->SetTableInfo(&info);
        info.Fields.push_back(std::move(field));
      }
      tables.AddTableEx(&info, 0);
      CZelMySQLPHPTable table;
      table.Create(&tables, u"big");
      CZelMySQLPHPRecordset recordset;
      recordset.Create(&table, 0);
      CZelVariant row[2];
      recordset.AddBulk(row);
      {
        // The values' own copies only: the texts they are made from are gone before the row
        // is written, as in a host that reads them from its source.
        const std::string blob = MakeBlob(static_cast<size_t>(state.range(0)) * 1000000);
        row[0].SetBinary(reinterpret_cast<const uint8_t*>(blob.data()),
                         static_cast<uint32_t>(blob.size()), dtBinary);
        const std::string text = MakeText(static_cast<size_t>(state.range(1)) * 1000000);
        row[1].SetString(text.c_str(), zel::kEncodingUtf8, dtString);
        row_bytes = static_cast<double>(blob.size() + text.size());
      }
      recordset.SetBulkRows({row});
      ResetPeak();
      const double before = StatusBytes("VmRSS");
      state.ResumeTiming();
      recordset.Update(1);
      connection.CloseFile();
      state.PauseTiming();
      most = std::max(most, StatusBytes("VmHWM") - before);
    }
    std::filesystem::remove(path);
    state.ResumeTiming();
  }
  state.counters["row_MB"] = row_bytes / 1e6;
  state.counters["writer_peak_MB"] = most / 1e6;
  state.counters["peak_per_row"] = (row_bytes + most) / row_bytes;
}
BENCHMARK(BM_LargeRowInsert)
    ->Args({12, 8})
    ->Args({100, 60})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(2);

}  // namespace
