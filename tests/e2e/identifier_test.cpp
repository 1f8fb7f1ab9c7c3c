// Table, column, index and foreign-key names that SQL, PHP or the script's comments could take
// for something else (blanks, backquotes, apostrophes, "?>", "//", line breaks, non-Latin
// letters, attempts to end the name and add a statement), written through the table set and
// the recordset in both identifier forms: exactly the intended objects and rows arrive, and
// nothing else runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "e2e/e2e_test.h"
#include "e2e/script_model.h"
#include "e2e/sql_text.h"
#include "frame/library.h"

namespace zel_e2e {
namespace {

struct TableNames {
  std::string table;
  std::vector<std::string> columns;  // the first one is the primary key
};

// Every name at most 64 characters, none ending in a blank (MariaDB's limits).
const std::vector<TableNames>& Tables() {
  static const std::vector<TableNames> tables = {
      {"plain_name", {"id", "value"}},
      {"order list", {"select", "first name", "it's"}},
      {"a`b ?> // c", {"x`y", "?>", "// c"}},
      {"Line\nbreak\r\n?><?php echo 'INJECTED'; ?>", {"col\numn", "tab\there", "*/ /*"}},
      {"\xD0\xA2\xD0\xB0\xD0\xB1\xD0\xBB\xD0\xB8\xD1\x86\xD0\xB0 \xE5\x90\x8D\xE5\x89\x8D",
       {"\xD0\x98\xD0\xBC\xD1\x8F", "\xE5\x90\x8D\xE5\x89\x8D", "\xC3\xA9migr\xC3\xA9"}},
      {"t` (a INT); CREATE TABLE `injected", {"a') ; echo 'INJECTED'; //", "b\\' OR 1 --x"}},
  };
  return tables;
}

// The rows of a query of one hexadecimal column, decoded and sorted.
std::vector<std::string> HexColumn(const std::string& rows) {
  std::vector<std::string> values;
  size_t start = 0;
  for (size_t end = rows.find('\n'); end != std::string::npos;
       start = end + 1, end = rows.find('\n', start)) {
    values.push_back(FromHex(rows.substr(start, end - start)));
  }
  std::sort(values.begin(), values.end());
  return values;
}

// A name as the page shows it: the script echoes it through htmlspecialchars (ENT_QUOTES).
std::string AsHtml(const std::string& text) {
  static const std::map<char, std::string> kReferences = {
      {'&', "&amp;"}, {'<', "&lt;"}, {'>', "&gt;"}, {'"', "&quot;"}, {'\'', "&#039;"}};
  std::string html;
  for (const char c : text) {
    const auto it = kReferences.find(c);
    html += it == kReferences.end() ? std::string(1, c) : it->second;
  }
  return html;
}

// The value of row `row` in column `column` of a table: the column's name, the row number
// and the table's name, so that a value that lands in the wrong place shows.
std::string CellValue(const TableNames& table, size_t column, int row) {
  return table.columns[column] + "|" + std::to_string(row) + "|" + table.table;
}

class IdentifierTest : public E2eTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(IdentifierTest, ExactlyTheIntendedObjectsAndRowsArrive) {
  const int backquotes = GetParam();
  const std::string path = ScriptPath("identifiers_" + std::to_string(backquotes) + ".php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    ScriptOptions options;
    options.backquotes = backquotes;
    OpenScript(connection, path, server_->port(), options);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    std::vector<std::unique_ptr<CZelMySQLPHPTableInfo>> infos;
    for (const TableNames& names : Tables()) {
      auto info = MakeTable(zel::FromUtf8(names.table));
      for (const std::string& column : names.columns) {
        AddField(*info, zel::FromUtf8(column), u"varchar(100)", 1);
      }
      info->Fields.front()->SetNULLable(0);
      AddIndex(*info, u"PRIMARY", 1, 0, {zel::FromUtf8(names.columns.front())});
      // An index and a foreign key on the table before, named like the table's last column.
      AddIndex(*info, zel::FromUtf8(names.columns.back()), 0, 0,
               {zel::FromUtf8(names.columns.back())});
      if (!infos.empty()) {
        const CZelMySQLPHPTableInfo& before = *infos.back();
        AddForeignKey(*info, zel::FromUtf8(names.columns.back() + " fk"), before,
                      {{zel::FromUtf8(names.columns.back()), before.Fields.front()->GetName()}},
                      faCascade, faCascade);
      }
      tables.AddTableEx(info.get(), 0);
      infos.push_back(std::move(info));
    }
    // Row 1 of each table by AddNew, rows 2 and 3 in one batch. The last column of a table
    // refers to the first column of the table before: its values are that column's values.
    for (size_t t = 0; t < Tables().size(); ++t) {
      const TableNames& names = Tables()[t];
      std::vector<ValueRow> rows;
      for (int row = 1; row <= 3; ++row) {
        ValueRow values;
        for (size_t column = 0; column < names.columns.size(); ++column) {
          const bool referring = t > 0 && column + 1 == names.columns.size();
          values.emplace_back(zel::FromUtf8(referring ? CellValue(Tables()[t - 1], 0, row)
                                                      : CellValue(names, column, row)),
                              dtString);
        }
        rows.push_back(std::move(values));
      }
      InsertRows(tables, zel::FromUtf8(names.table), {rows[0]}, /*bulk*/ false);
      InsertRows(tables, zel::FromUtf8(names.table), {rows[1], rows[2]}, /*bulk*/ true);
    }
    connection.CloseFile();
  }

  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  std::string expected_out = "Connecting to MySQL server.";
  for (const TableNames& names : Tables()) {
    expected_out += "Creating table `" + AsHtml(names.table) + "`.<BR>";
  }
  EXPECT_EQ(run.out, expected_out + "\n");

  // Exactly these databases, tables and columns.
  EXPECT_EQ(Rows("SELECT SCHEMA_NAME FROM information_schema.SCHEMATA WHERE SCHEMA_NAME NOT IN"
                 " ('information_schema', 'mysql', 'performance_schema', 'sys');"),
            "zel_e2e\n");
  std::vector<std::string> expected_tables;
  std::vector<std::string> expected_columns;
  for (const TableNames& names : Tables()) {
    expected_tables.push_back(names.table);
    for (size_t i = 0; i < names.columns.size(); ++i) {
      expected_columns.push_back(names.table + "\x01" + std::to_string(i + 1) + "\x01" +
                                 names.columns[i]);
    }
  }
  std::sort(expected_tables.begin(), expected_tables.end());
  std::sort(expected_columns.begin(), expected_columns.end());
  EXPECT_EQ(HexColumn(Rows("SELECT HEX(TABLE_NAME) FROM information_schema.TABLES"
                           " WHERE TABLE_SCHEMA = 'zel_e2e';")),
            expected_tables);
  EXPECT_EQ(HexColumn(Rows("SELECT HEX(CONCAT(TABLE_NAME, 0x01, ORDINAL_POSITION, 0x01,"
                           " COLUMN_NAME)) FROM information_schema.COLUMNS"
                           " WHERE TABLE_SCHEMA = 'zel_e2e';")),
            expected_columns);

  // The keys under their names, and every row in its place.
  for (size_t t = 0; t < Tables().size(); ++t) {
    const TableNames& names = Tables()[t];
    SCOPED_TRACE(names.table);
    const std::string table = MariaDbServer::SqlLiteral(names.table);
    std::vector<std::string> expected_keys = {"PRIMARY\x01" + names.columns.front(),
                                              names.columns.back() + "\x01" + names.columns.back()};
    std::sort(expected_keys.begin(), expected_keys.end());
    EXPECT_EQ(HexColumn(Rows(PreparedStatement(
                  "SELECT HEX(CONCAT(INDEX_NAME, 0x01, COLUMN_NAME))"
                  " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = 'zel_e2e'"
                  " AND TABLE_NAME = " +
                  table))),
              expected_keys);
    EXPECT_EQ(
        HexColumn(Rows(
            PreparedStatement("SELECT HEX(CONCAT(CONSTRAINT_NAME, 0x01, REFERENCED_TABLE_NAME))"
                              " FROM information_schema.REFERENTIAL_CONSTRAINTS"
                              " WHERE CONSTRAINT_SCHEMA = 'zel_e2e' AND TABLE_NAME = " +
                              table))),
        t == 0
            ? std::vector<std::string>{}
            : std::vector<std::string>{names.columns.back() + " fk\x01" + Tables()[t - 1].table});

    std::string select = "SELECT HEX(CONCAT_WS(0x01";
    for (const std::string& column : names.columns) select += ", " + Backquoted(column);
    select += ")) FROM " + Backquoted(names.table);
    std::vector<std::string> expected_rows;
    for (int row = 1; row <= 3; ++row) {
      std::string values;
      for (size_t column = 0; column < names.columns.size(); ++column) {
        if (column > 0) values += "\x01";
        const bool referring = t > 0 && column + 1 == names.columns.size();
        values += referring ? CellValue(Tables()[t - 1], 0, row) : CellValue(names, column, row);
      }
      expected_rows.push_back(values);
    }
    std::sort(expected_rows.begin(), expected_rows.end());
    EXPECT_EQ(HexColumn(Rows(PreparedStatement(select))), expected_rows);
  }
}

INSTANTIATE_TEST_SUITE_P(Forms, IdentifierTest, ::testing::Values(1, 0),
                         [](const ::testing::TestParamInfo<int>& info) {
                           return std::string(info.param ? "backquoted" : "bare");
                         });

}  // namespace
}  // namespace zel_e2e
