/*
 * Reads the contents of a MariaDB database back as a DatabaseDump: tables and views with their
 * rows, indexes and foreign keys. The structure comes from information_schema first; the rows are
 * then fetched with one SELECT per table or view, built from the column list gathered before.
 * Names travel in hexadecimal and are decoded here, so a tab or line break in a name cannot be
 * taken for the end of a value or row. The primary keys found among the indexes give each table
 * its key columns before its rows are sorted.
 */
#include "e2e/mariadb_dump.h"

#include <algorithm>
#include <map>

#include "e2e/sql_text.h"

namespace zel_e2e {

namespace {

// Takes DATA_TYPE, which is the bare type name: a column declared int(11) arrives as "int", and a
// bool column as "tinyint".
bool IsNumberType(const std::string& data_type) {
  static const std::set<std::string> kNumbers = {"tinyint", "smallint", "mediumint", "int",
                                                 "bigint",  "decimal",  "float",     "double"};
  return kNumbers.count(data_type) > 0;
}

// The number flag decides whether ReadRows fetches the column as decimal text or as hexadecimal
// bytes.
struct Column {
  std::string name;
  bool number = false;
};

// The rows of a query of information_schema whose text columns the query gives in hexadecimal.
std::vector<std::vector<std::string>> Select(const MariaDbServer& server, const std::string& sql) {
  return SplitRows(server.Query(PreparedStatement(sql), ""));
}

// Needs at least one column, since an empty list would leave a SELECT with nothing to select.
DumpTable ReadRows(const MariaDbServer& server, const std::string& database,
                   const std::string& name, const std::vector<Column>& columns) {
  DumpTable table;
  table.name = name;
  std::string select = "SELECT ";
  for (size_t i = 0; i < columns.size(); ++i) {
    table.columns.push_back(columns[i].name);
    const std::string column = Backquoted(columns[i].name);
    if (i > 0) select += ", ";
    // A leading tag keeps NULL, numbers and bytes apart: NULL arrives as "N", 12.5 as "#12.5" and
    // the text it's as "x69742773". An empty text is "x", so no value is empty and value[0] below
    // can be read.
    select +=
        "IF(" + column + " IS NULL, 'N', CONCAT(" +
        (columns[i].number ? "'#', CAST(" + column + " AS CHAR)" : "'x', HEX(" + column + ")") +
        "))";
  }
  select += " FROM " + Backquoted(database) + "." + Backquoted(name);
  for (const auto& values : Select(server, select)) {
    std::vector<DumpValue> row;
    for (const std::string& value : values) {
      if (value == "N") {
        row.push_back(DumpValue::Null());
      } else if (value[0] == '#') {
        row.push_back(DumpValue::Number(CanonicalNumber(value.substr(1))));
      } else {
        row.push_back(DumpValue::Bytes(FromHex(value.substr(1))));
      }
    }
    table.rows.push_back(std::move(row));
  }
  return table;
}

}  // namespace

// Views named in ordered_views are marked as ordered in the result.
DatabaseDump DumpMariaDb(const MariaDbServer& server, const std::string& database,
                         const std::set<std::string>& ordered_views) {
  const std::string schema = MariaDbServer::SqlLiteral(database);
  DatabaseDump dump;

  std::map<std::string, std::string> types;  // table name -> TABLE_TYPE
  for (const auto& row : Select(server,
                                "SELECT HEX(TABLE_NAME), TABLE_TYPE FROM information_schema.TABLES"
                                " WHERE TABLE_SCHEMA = " +
                                    schema)) {
    types[FromHex(row[0])] = row[1];
  }
  std::map<std::string, std::vector<Column>> columns;
  for (const auto& row :
       Select(server,
              "SELECT HEX(TABLE_NAME), HEX(COLUMN_NAME), DATA_TYPE FROM information_schema.COLUMNS"
              " WHERE TABLE_SCHEMA = " +
                  schema + " ORDER BY TABLE_NAME, ORDINAL_POSITION")) {
    columns[FromHex(row[0])].push_back(Column{FromHex(row[1]), IsNumberType(row[2])});
  }

  std::map<std::string, DumpIndex> indexes;  // by table and index name
  for (const auto& row :
       Select(server,
              "SELECT HEX(TABLE_NAME), HEX(INDEX_NAME), NON_UNIQUE, HEX(COLUMN_NAME),"
              " IFNULL(COLLATION, 'A') FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = " +
                  schema + " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX")) {
    const std::string table = FromHex(row[0]);
    const std::string name = FromHex(row[1]);
    // The first row of an index creates its entry and later rows add columns in SEQ_IN_INDEX
    // order. The zero byte keeps table "ab" with index "c" apart from table "a" with index "bc".
    DumpIndex& index = indexes[table + '\0' + name];
    index.table = table;
    index.name = name;
    index.primary = name == "PRIMARY";
    index.unique = row[2] == "0";
    index.columns.push_back(FromHex(row[3]) + (row[4] == "D" ? " DESC" : ""));
  }
  for (auto& entry : indexes) dump.indexes.push_back(std::move(entry.second));

  for (const auto& row :
       Select(server,
              "SELECT HEX(k.TABLE_NAME), HEX(k.CONSTRAINT_NAME), HEX(k.COLUMN_NAME),"
              " HEX(k.REFERENCED_TABLE_NAME), HEX(k.REFERENCED_COLUMN_NAME), r.DELETE_RULE,"
              " r.UPDATE_RULE FROM information_schema.KEY_COLUMN_USAGE k"
              " JOIN information_schema.REFERENTIAL_CONSTRAINTS r"
              " ON r.CONSTRAINT_SCHEMA = k.CONSTRAINT_SCHEMA AND r.TABLE_NAME = k.TABLE_NAME"
              " AND r.CONSTRAINT_NAME = k.CONSTRAINT_NAME"
              " WHERE k.TABLE_SCHEMA = " +
                  schema +
                  " AND k.REFERENCED_TABLE_NAME IS NOT NULL"
                  " ORDER BY k.TABLE_NAME, k.CONSTRAINT_NAME, k.ORDINAL_POSITION")) {
    const std::string table = FromHex(row[0]);
    const std::string name = FromHex(row[1]);
    // A key on several columns gives one row per column. The ORDER BY puts these rows together, so
    // comparing with the last key is enough to tell when a new one starts.
    if (dump.foreign_keys.empty() || dump.foreign_keys.back().table != table ||
        dump.foreign_keys.back().name != name) {
      dump.foreign_keys.push_back(
          DumpForeignKey{table, name, {}, FromHex(row[3]), {}, row[5], row[6]});
    }
    dump.foreign_keys.back().columns.push_back(FromHex(row[2]));
    dump.foreign_keys.back().referenced_columns.push_back(FromHex(row[4]));
  }

  for (const auto& [name, type] : types) {
    DumpTable table = ReadRows(server, database, name, columns[name]);
    if (type == "VIEW") {
      table.ordered = ordered_views.count(name) > 0;
      SortRows(table);
      dump.views.push_back(std::move(table));
      continue;
    }
    // Follows the order of the index, not of the table: for columns a, b, c and a primary key (c,
    // a) the key becomes {2, 0}. It must be filled before SortRows is called.
    for (const DumpIndex& index : dump.indexes) {
      if (index.table != name || !index.primary) continue;
      for (const std::string& column : index.columns) {
        for (size_t i = 0; i < table.columns.size(); ++i) {
          if (table.columns[i] == column) table.key.push_back(i);
        }
      }
    }
    SortRows(table);
    dump.tables.push_back(std::move(table));
  }
  // Drops the progress table and its indexes, so that the dump holds neither.
  auto progress = [](const auto& entry) { return entry.table == kProgressTable; };
  dump.tables.erase(std::remove_if(dump.tables.begin(), dump.tables.end(),
                                   [](const DumpTable& t) { return t.name == kProgressTable; }),
                    dump.tables.end());
  dump.indexes.erase(std::remove_if(dump.indexes.begin(), dump.indexes.end(), progress),
                     dump.indexes.end());
  return dump;
}

}  // namespace zel_e2e
