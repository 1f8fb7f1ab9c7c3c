// The corpus: SQLite databases that real programs make (Subversion, Fossil, GDAL, NSS,
// SpatiaLite, Chromium), made at test time by the program itself through the makers in
// tests/e2e/corpus, their empty tables filled with seeded rows, converted by the host and run
// by PHP on the private server. The checks are those that hold for any version of the
// programs: the conversion completes and the script runs to its end; every table and view
// either arrives with every row and value of the source or is named on the host's standard
// error; and so does every index, foreign key, trigger and CHECK constraint of the tables that
// arrive, and the numbering of every AUTOINCREMENT table. A database whose program is not
// installed is skipped (scripts/install-deps corpus installs them all).
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "e2e/corpus/seeded_rows.h"
#include "e2e/corpus/source_objects.h"
#include "e2e/e2e_test.h"
#include "e2e/host_command.h"
#include "e2e/mariadb_dump.h"
#include "e2e/process_runner.h"
#include "e2e/runner_output.h"
#include "e2e/sql_text.h"
#include "e2e/sqlite_database.h"

namespace zel_e2e {
namespace {

// The seed of the rows that fill the empty tables.
constexpr uint64_t kFillSeed = 20261224;

// The host's options beyond the connection's, the same for every database of the corpus.
const std::vector<std::string> kHostOptions = {};

struct CorpusDatabase {
  const char* name;
  // The maker in tests/e2e/corpus, run as `sh MAKER FOLDER OUT.db ARGUMENTS...`.
  const char* maker;
  std::vector<std::string> arguments;
  // The programs that the maker runs.
  std::vector<std::string> programs;
  // A SQLite extension that the program's triggers need while the empty tables are filled;
  // empty for none.
  const char* extension;
};

void PrintTo(const CorpusDatabase& database, std::ostream* os) { *os << database.name; }

const CorpusDatabase kCorpus[] = {
    // Composite text keys, long paths in unique keys, triggers, views with sub-queries,
    // foreign keys, AUTOINCREMENT.
    {"subversion_wc", "subversion_working_copy.sh", {}, {"svnadmin", "svn"}, ""},
    // Many foreign keys without column lists, CHECKs with typeof(), blobs, an FTS5 table whose
    // content is a view of functions plain SQLite lacks, with its shadow tables.
    {"fossil_repository", "fossil_repository.sh", {}, {"fossil"}, ""},
    // Composite text keys, named foreign keys, triggers with RAISE(ABORT), triggers that call
    // GDAL's functions or read other tables, R*Tree virtual tables with shadow tables,
    // AUTOINCREMENT, PNG tiles.
    {"geopackage", "geopackage.sh", {}, {"ogr2ogr", "gdal_create"}, ""},
    // Tables of over a hundred untyped columns holding blobs, indexes on blob columns, a
    // primary key that is also UNIQUE.
    {"nss_cert9", "nss_database.sh", {"cert9.db"}, {"certutil"}, ""},
    {"nss_key4", "nss_database.sh", {"key4.db"}, {"certutil"}, ""},
    // CHECK constraints, some two hundred triggers, views with UNION, virtual tables whose
    // modules plain SQLite lacks, R*Tree indexes, AUTOINCREMENT with deleted rows.
    {"spatialite", "spatialite_database.sh", {}, {"spatialite"}, "mod_spatialite"},
    // AUTOINCREMENT tables, LONGVARCHAR and BOOLEAN columns, a text primary key that is also
    // UNIQUE, many indexes.
    {"chromium_history", "chromium_profile.sh", {"History"}, {"chromium"}, ""},
    // A unique index over six text and number columns, far beyond InnoDB's key bytes if each
    // text became a VARCHAR(255).
    {"chromium_cookies", "chromium_profile.sh", {"Cookies"}, {"chromium"}, ""},
    // Some forty tables of forms, addresses and search engines, composite keys, blobs.
    {"chromium_web_data", "chromium_profile.sh", {"Web Data"}, {"chromium"}, ""},
};

std::string Quoted(const std::string& name) { return "\"" + name + "\""; }

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}

// How many lines hold every one of `parts`.
size_t LinesNaming(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
  return static_cast<size_t>(
      std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
        return std::all_of(parts.begin(), parts.end(), [&](const std::string& part) {
          return line.find(part) != std::string::npos;
        });
      }));
}

bool Named(const std::vector<std::string>& lines, const std::vector<std::string>& parts) {
  return LinesNaming(lines, parts) > 0;
}

// Whether a line holds every one of `parts` and says that it is left out or not written.
bool NamedAsLeftOut(const std::vector<std::string>& lines, std::vector<std::string> parts) {
  parts.push_back("left out");
  if (Named(lines, parts)) return true;
  parts.back() = "not written";
  return Named(lines, parts);
}

// Sorts the rows of a table or view so that a source and its target come in one order where a
// column mixes storage classes that the target holds as one (SQLite's numbers and texts in one
// column become texts on MySQL, and SortRows orders numbers before texts): a text that reads as
// a number sorts as that number.
void SortAlike(DumpTable& table) {
  if (table.ordered) return;
  auto key_of = [](const DumpValue& value) {
    if (value.kind() == DumpValue::Kind::kBytes) {
      const std::string number = CanonicalNumber(value.text());
      if (!number.empty()) return "#" + number;
    }
    return value.SortKey();
  };
  std::vector<std::pair<std::vector<std::string>, size_t>> keys;
  for (size_t i = 0; i < table.rows.size(); ++i) {
    std::vector<std::string> key;
    for (size_t column : table.key) key.push_back(key_of(table.rows[i][column]));
    for (const DumpValue& value : table.rows[i]) key.push_back(key_of(value));
    keys.emplace_back(std::move(key), i);
  }
  std::stable_sort(keys.begin(), keys.end());
  std::vector<std::vector<DumpValue>> sorted;
  for (const auto& entry : keys) sorted.push_back(table.rows[entry.second]);
  table.rows = std::move(sorted);
}

const DumpTable* Find(const std::vector<DumpTable>& tables, const std::string& name) {
  for (const DumpTable& table : tables) {
    if (table.name == name) return &table;
  }
  return nullptr;
}

// Whether the target's action carries the source's, as the host maps them: SET NULL and SET
// DEFAULT may become SET NULL or NO ACTION (see the README), the others stay.
bool ActionCarried(const std::string& source, const std::string& target) {
  if (source == target) return true;
  return (source == "SET NULL" || source == "SET DEFAULT") &&
         (target == "SET NULL" || target == "NO ACTION");
}

// Rows of a query whose columns are all given in hexadecimal, decoded.
std::vector<std::vector<std::string>> HexRows(const MariaDbServer& server, const std::string& sql) {
  std::vector<std::vector<std::string>> rows = SplitRows(server.Query(sql));
  for (auto& row : rows) {
    for (std::string& value : row) value = FromHex(value);
  }
  return rows;
}

class CorpusTest : public E2eTest, public ::testing::WithParamInterface<CorpusDatabase> {
 protected:
  std::string folder_;
  std::string source_;
  std::string script_;
  std::vector<std::string> warnings_;  // the lines of the host's standard error
  DatabaseDump from_;
  DatabaseDump to_;
  std::map<std::string, int> arrived_;
  std::map<std::string, int> named_;

  // Makes the database with its program and fills its empty tables.
  void Make(const CorpusDatabase& database) {
    folder_ = E2eEnvironment::php()->folder() + "/corpus_" + database.name;
    std::filesystem::remove_all(folder_);
    std::filesystem::create_directories(folder_ + "/work");
    source_ = folder_ + "/" + database.name + ".db";
    script_ = folder_ + "/" + database.name + ".php";
    std::vector<std::string> argv = {"sh", std::string(ZEL_E2E_DIR) + "/corpus/" + database.maker,
                                     folder_ + "/work", source_};
    argv.insert(argv.end(), database.arguments.begin(), database.arguments.end());
    ProcessResult made = RunProcess(argv, "", std::chrono::seconds(300));
    ASSERT_EQ(made.exit_code, 0) << database.maker << ": " << made.Describe() << "\n" << made.err;
    SeededFill fill;
    ASSERT_NO_THROW(fill = FillEmptyTables(source_, kFillSeed, database.extension));
    std::cout << database.name << ": " << fill.filled.size() << " empty tables filled";
    if (!fill.still_empty.empty()) {
      std::cout << "; still empty, every row refused:";
      for (const std::string& name : fill.still_empty) std::cout << " " << name;
    }
    std::cout << "\n";
  }

  // Converts the database with the host, runs the script and dumps both sides.
  void ConvertAndRun() {
    const std::string password_file = folder_ + "/password";
    WritePasswordFile(password_file);
    std::vector<std::string> argv = HostConvertCommand(source_, script_, *server_, password_file);
    argv.push_back("--drop-database");
    argv.insert(argv.end(), kHostOptions.begin(), kHostOptions.end());
    ProcessResult convert = RunProcess(argv, "", std::chrono::seconds(300));
    ASSERT_EQ(convert.exit_code, 0) << convert.Describe() << "\n" << convert.err;
    warnings_ = Lines(convert.err);

    // The host's default output, the runner, run to its end from PHP's command line.
    ProcessResult run = RunRunnerCommandLine(script_, {"--drop-database"});
    ASSERT_EQ(run.exit_code, 0) << run.Describe() << "\n"
                                << run.err << "\n"
                                << run.out.substr(run.out.size() > 4000 ? run.out.size() - 4000
                                                                        : 0);
    EXPECT_EQ(run.err, "");
    const size_t error = run.out.find("Error:");
    ASSERT_EQ(error, std::string::npos)
        << run.out.substr(error == std::string::npos ? 0 : error, 2000);

    from_ = SqliteDatabase(source_).Dump();
    std::set<std::string> ordered_views;
    for (const DumpTable& view : from_.views) {
      if (view.ordered) ordered_views.insert(view.name);
    }
    to_ = DumpMariaDb(*server_, MariaDbServer::kDatabase, ordered_views);
  }

  // The warnings, for the messages of failed checks.
  std::string Warnings() const {
    std::string text = "standard error of the host:\n";
    for (const std::string& line : warnings_) text += line + "\n";
    return text;
  }

  // What arrived and what was left out (and must be named), by kind, for the test's log.
  void PrintSummary(const std::string& name) const {
    std::cout << name << ": arrived";
    for (const auto& [kind, count] : arrived_) std::cout << " " << count << " " << kind;
    std::cout << "; left out";
    for (const auto& [kind, count] : named_) std::cout << " " << count << " " << kind;
    std::cout << "\n";
  }

  bool Arrived(const std::string& table) const { return Find(to_.tables, table) != nullptr; }

  // Each table and view arrives with the source's columns, rows and values, or is named.
  void CheckTablesAndViews() {
    for (const auto& [kind, sources, targets, tolerance] :
         {std::tuple{"table", &from_.tables, &to_.tables, 0.0},
          std::tuple{"view", &from_.views, &to_.views, 1e-12}}) {
      for (const DumpTable& source : *sources) {
        const DumpTable* target = Find(*targets, source.name);
        if (target == nullptr) {
          ++named_[kind];
          EXPECT_TRUE(NamedAsLeftOut(warnings_, {Quoted(source.name)}))
              << "The " << kind << " " << Quoted(source.name)
              << " did not arrive and no warning names it as left out.\n"
              << Warnings();
          continue;
        }
        if (target->columns != source.columns) {
          ADD_FAILURE() << "The " << kind << " " << Quoted(source.name)
                        << " arrived with other columns.";
          continue;
        }
        DumpTable source_rows = source;
        DumpTable target_rows = *target;
        target_rows.key = source.key;
        SortAlike(source_rows);
        SortAlike(target_rows);
        EXPECT_EQ(CompareRows(source_rows, target_rows, tolerance), std::vector<std::string>{})
            << kind << " " << Quoted(source.name);
        ++arrived_[kind];
      }
    }
  }

  // Each index of a table that arrived arrives on the same columns (a unique one as a unique or
  // primary key, the primary key as a primary or unique key), or is named.
  void CheckIndexes() {
    for (const DumpIndex& index : from_.indexes) {
      if (!Arrived(index.table)) continue;
      const bool arrived =
          std::any_of(to_.indexes.begin(), to_.indexes.end(), [&](const DumpIndex& target) {
            return target.table == index.table && target.columns == index.columns &&
                   (!index.unique || target.unique || target.primary);
          });
      ++(arrived ? arrived_ : named_)["index"];
      if (arrived) continue;
      const std::vector<std::string> naming =
          index.primary ? std::vector<std::string>{"primary key", Quoted(index.table)}
                        : std::vector<std::string>{Quoted(index.name)};
      EXPECT_TRUE(Named(warnings_, naming))
          << "The " << (index.primary ? "primary key" : "index " + Quoted(index.name))
          << " of the table " << Quoted(index.table)
          << " did not arrive and no warning names it as left out.\n"
          << Warnings();
    }
  }

  // Each foreign key of a table that arrived arrives with its actions as mapped, or a warning
  // names the foreign key with its table and columns.
  void CheckForeignKeys() {
    for (const DumpForeignKey& key : from_.foreign_keys) {
      if (!Arrived(key.table)) continue;
      const bool arrived = std::any_of(
          to_.foreign_keys.begin(), to_.foreign_keys.end(), [&](const DumpForeignKey& target) {
            return target.table == key.table && target.columns == key.columns &&
                   target.referenced_table == key.referenced_table &&
                   target.referenced_columns == key.referenced_columns &&
                   ActionCarried(key.on_delete, target.on_delete) &&
                   ActionCarried(key.on_update, target.on_update);
          });
      ++(arrived ? arrived_ : named_)["foreign key"];
      if (arrived) continue;
      std::vector<std::string> naming = {"foreign key", Quoted(key.table)};
      std::vector<std::string> by_columns = naming;
      for (const std::string& column : key.columns) by_columns.push_back(Quoted(column));
      naming.push_back("_ibfk_");
      EXPECT_TRUE(NamedAsLeftOut(warnings_, by_columns) || NamedAsLeftOut(warnings_, naming))
          << "The foreign key " << ForeignKeyLines({key}).front()
          << " did not arrive and no warning names it as left out.\n"
          << Warnings();
    }
  }

  // Each trigger arrives by its name or is named.
  void CheckTriggers(const SourceObjects& objects) {
    std::set<std::string> written;
    for (const auto& row : HexRows(*server_,
                                   "SELECT HEX(TRIGGER_NAME) FROM information_schema.TRIGGERS"
                                   " WHERE TRIGGER_SCHEMA = DATABASE()")) {
      written.insert(row.at(0));
    }
    for (const SourceTrigger& trigger : objects.triggers) {
      ++(written.count(trigger.name) ? arrived_ : named_)["trigger"];
      if (written.count(trigger.name)) continue;
      EXPECT_TRUE(NamedAsLeftOut(warnings_, {"trigger", Quoted(trigger.name)}))
          << "The trigger " << Quoted(trigger.name) << " of the table " << Quoted(trigger.table)
          << " did not arrive and no warning names it as left out.\n"
          << Warnings();
    }
  }

  // The CHECK constraints of each table that arrived: as many arrive or are named as left out
  // as the table has; a named one arrives by its name or is named.
  void CheckChecks(const SourceObjects& objects) {
    std::map<std::string, std::set<std::string>> written;  // by table
    for (const auto& row :
         HexRows(*server_,
                 "SELECT HEX(TABLE_NAME), HEX(CONSTRAINT_NAME) FROM"
                 " information_schema.CHECK_CONSTRAINTS WHERE CONSTRAINT_SCHEMA = DATABASE()")) {
      written[row.at(0)].insert(row.at(1));
    }
    std::map<std::string, size_t> in_source;
    for (const SourceCheck& check : objects.checks) {
      if (!Arrived(check.table)) continue;
      ++in_source[check.table];
      if (check.name.empty() || written[check.table].count(check.name)) continue;
      EXPECT_TRUE(NamedAsLeftOut(warnings_, {"CHECK constraint", Quoted(check.name)}) ||
                  Named(warnings_, {"CHECK constraint", Quoted(check.name), "written as"}))
          << "The CHECK constraint " << Quoted(check.name) << " of the table "
          << Quoted(check.table) << " did not arrive and no warning names it as left out.\n"
          << Warnings();
    }
    for (const auto& [table, count] : in_source) {
      arrived_["CHECK"] += static_cast<int>(written[table].size());
      named_["CHECK"] += static_cast<int>(count - std::min(count, written[table].size()));
      const std::string of_table = "of the table " + Quoted(table);
      if (Named(warnings_, {"CHECK constraints", of_table, "left out"})) continue;
      const size_t accounted = written[table].size() +
                               LinesNaming(warnings_, {"CHECK constraint", of_table, "left out"});
      EXPECT_GE(accounted, count) << "The table " << Quoted(table) << " has " << count
                                  << " CHECK constraints; " << written[table].size()
                                  << " arrived and the warnings leave out fewer than the rest.\n"
                                  << Warnings();
    }
  }

  // Each AUTOINCREMENT table that arrived goes on numbering after the last number SQLite gave
  // out, or a warning says why not.
  void CheckNumbering(const SourceObjects& objects) {
    std::map<std::string, std::string> next;  // by table
    for (const auto& row : SplitRows(server_->Query(
             "SELECT HEX(TABLE_NAME), IFNULL(AUTO_INCREMENT, 'none') FROM information_schema.TABLES"
             " WHERE TABLE_SCHEMA = DATABASE()"))) {
      next[FromHex(row.at(0))] = row.at(1);
    }
    for (const SourceSequence& sequence : objects.sequences) {
      if (!Arrived(sequence.table)) continue;
      const std::string& value = next[sequence.table];
      const bool continues =
          value != "none" && !value.empty() && std::stoll(value) > sequence.value;
      ++(continues ? arrived_ : named_)["AUTOINCREMENT counter"];
      EXPECT_TRUE(continues || Named(warnings_, {Quoted(sequence.table), "AUTO"}))
          << "The AUTOINCREMENT table " << Quoted(sequence.table) << " gave out " << sequence.value
          << " in SQLite; the server numbers on from " << value << ".\n"
          << Warnings();
    }
  }
};

TEST_P(CorpusTest, ArrivesWholeOrNamed) {
  const CorpusDatabase& database = GetParam();
  for (const std::string& program : database.programs) {
    if (FindExecutable(program).empty()) {
      GTEST_SKIP() << database.name << " is made by the program " << program
                   << ", which is not installed (scripts/install-deps corpus installs it)";
    }
  }
  ASSERT_NO_FATAL_FAILURE(Make(database));
  SourceObjects objects;
  ASSERT_NO_THROW(objects = ReadSourceObjects(source_));
  ASSERT_NO_FATAL_FAILURE(ConvertAndRun());
  CheckTablesAndViews();
  CheckIndexes();
  CheckForeignKeys();
  CheckTriggers(objects);
  CheckChecks(objects);
  CheckNumbering(objects);
  PrintSummary(database.name);
}

INSTANTIATE_TEST_SUITE_P(Corpus, CorpusTest, ::testing::ValuesIn(kCorpus),
                         [](const ::testing::TestParamInfo<CorpusDatabase>& info) {
                           return std::string(info.param.name);
                         });

}  // namespace
}  // namespace zel_e2e
