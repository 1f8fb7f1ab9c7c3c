#include "host/converter.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>

#include "data/encoding.h"
#include "data/mysql_recordset.h"
#include "frame/exception.h"
#include "host/atomic_output.h"
#include "host/conversion_plan.h"
#include "host/host_error.h"
#include "host/interrupt_cleanup.h"
#include "host/project_file.h"
#include "host/sqlite_source.h"
#include "host/target_database.h"
#include "host/value_text.h"
#include "host/view_reader.h"
#include "schema/mysql_query.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "script/mysql_command.h"
#include "script/mysql_database_connection.h"

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Reason(int error) { return std::strerror(error); }

std::string Join(const std::vector<std::string>& sentences) {
  std::string text;
  for (const auto& sentence : sentences) text += (text.empty() ? "" : "\n") + sentence;
  return text;
}

// The library's error as the end of a sentence.
std::string LibraryReason(const CZelException& error) {
  std::string text = zel::ToUtf8(error.GetErrString());
  while (!text.empty() && (text.back() == '.' || text.back() == ' ')) text.pop_back();
  if (text.empty()) return "error " + std::to_string(error.GetErrNumber());
  text[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(text[0])));
  return text;
}

std::string Lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The settings of one run: the command line, and where it is silent the project file.
struct ZelRunSettings {
  ZelString database;
  ZelString host;
  uint32_t port = 0;
  ZelString user;
  ZelString password;
  int line_feed_windows = 0;
  int backquotes = 1;
  int comments = 1;
  std::string charset;  // of every table
};

ZelRunSettings MergeSettings(const ZelConvertOptions& o, const ZelProject* project,
                             CZelProgress& progress) {
  auto given = [&o](const char* name) { return o.given.count(name) != 0; };
  ZelRunSettings s;
  s.database = zel::FromUtf8(o.database);
  s.host = zel::FromUtf8(o.host);
  s.port = static_cast<uint32_t>(o.port);
  s.user = zel::FromUtf8(o.user);
  s.password = zel::FromUtf8(o.password);
  s.line_feed_windows = o.crlf ? 1 : 0;
  s.backquotes = o.no_backquotes ? 0 : 1;
  s.comments = o.no_comments ? 0 : 1;
  s.charset = o.charset;
  if (!project) return s;

  const CZelMySQLPHPDatabaseConnectionInfo& c = *project->connection;
  if (!given("database") && !c.GetDatabaseName().empty()) s.database = c.GetDatabaseName();
  if (!given("host") && !c.GetHostName().empty()) s.host = c.GetHostName();
  if (!given("port") && c.GetHostPort() > 0 && c.GetHostPort() <= 65535) {
    s.port = static_cast<uint32_t>(c.GetHostPort());
  }
  if (!given("user")) s.user = c.GetUserName();
  if (!o.password_given) s.password = c.GetUserPass();
  if (!given("crlf")) s.line_feed_windows = c.GetLineFeedWindows() ? 1 : 0;
  if (!given("no-backquotes")) s.backquotes = c.GetVersionNew() ? 1 : 0;
  if (!given("no-comments")) s.comments = c.GetInsertComments() ? 1 : 0;

  // The tables are mapped for one character set: the project's, when its tables agree on one.
  if (!given("charset")) {
    std::string found;
    bool agree = true;
    for (const auto& table : project->database->Tables) {
      auto* mysql = dynamic_cast<const CZelMySQLPHPTableInfo*>(table.get());
      if (!mysql || mysql->GetCharSet().empty()) continue;
      std::string charset = zel::ToUtf8(mysql->GetCharSet());
      if (found.empty()) found = charset;
      agree = agree && Lower(charset) == Lower(found);
    }
    if (!found.empty() && agree) {
      s.charset = found;
    } else if (!found.empty()) {
      progress.Warning("The tables of the project file " + Quoted(o.project) +
                       " have different character sets; every table gets " + Quoted(s.charset) +
                       ".");
    }
  }
  return s;
}

// The character set of the connection: the script's text is UTF-8, so a UTF-8 character set
// of the tables is also the connection's, and any other one gets utf8mb4, from which the
// server converts into the tables' character set.
std::string ConnectionCharset(const std::string& table_charset) {
  std::string lower = Lower(table_charset);
  if (lower == "utf8mb4" || lower == "utf8" || lower == "utf8mb3") return lower;
  return "utf8mb4";
}

// Reads the views' SQL into their query infos. A view that the reader cannot take is left out
// (deselected) with a warning. The views are read twice, the second time in the order in which
// each comes after the views it reads, as the reader wants it.
void ReadViews(ZelTargetDatabase& target, CZelProgress& progress) {
  CZelDatabaseInfo& database = *target.database;
  std::map<const CZelQueryInfo*, std::string> failures;
  auto read_all = [&] {
    failures.clear();
    for (auto& query : database.Queries) {
      std::string error;
      if (!ReadViewSql(zel::ToUtf8(query->GetSQL()), *query, database, error)) {
        failures[query.get()] = error;
      }
    }
  };
  read_all();
  database.SortQueryInfos();
  read_all();
  for (auto& query : database.Queries) {
    auto failure = failures.find(query.get());
    if (failure == failures.end()) continue;
    progress.Warning(ViewWhat(*query) + " is not written: " + failure->second);
    query->SetSelected(0);
  }
}

// Why the selected `query` cannot be written: it reads a table or view that is not written,
// or a column that is left out. Empty when it can. (The library's check of a query is not
// asked: it cannot find a view's computed columns, such as an alias of SUM(...), which MySQL
// finds fine.)
std::string LeftOutInput(const CZelQueryInfo& query, const CZelDatabaseInfo& database) {
  auto quoted = [](const ZelString& name) { return Quoted(zel::ToUtf8(name)); };
  std::vector<const CZelTableInfo*> tables;
  for (const auto& [name, id] : query.SourceIDs) {
    if (name == u"*") continue;
    if (const CZelTableInfo* table = database.FindTableInfoByID(id)) {
      if (!table->GetSelected() || !table->GetCopyStructure()) {
        return "it reads the table " + quoted(table->GetSrcName()) + ", which is left out.";
      }
      tables.push_back(table);
    } else if (const CZelQueryInfo* view = database.FindQueryInfoByID(id)) {
      if (!view->GetSelected()) {
        return "it reads the view " + quoted(view->GetSrcName()) + ", which is not written.";
      }
    } else {
      return "it reads " + quoted(name) + ", which is not converted.";
    }
  }
  for (const auto& [key, column] : query.ColumnRefs) {
    const ZelString field_name = column->GetFieldName();
    if (field_name.empty() || field_name == u"*") continue;
    for (const CZelTableInfo* table : tables) {
      if (!column->GetTableName().empty() &&
          !zel::EqualsNoCase(column->GetTableName(), table->GetSrcName())) {
        continue;
      }
      const CZelFieldInfo* field = table->GetFieldInfoBySrcName(field_name);
      if (field && !field->GetSelected()) {
        return "it reads the column " + quoted(field->GetSrcName()) + " of the table " +
               quoted(table->GetSrcName()) + ", which is left out.";
      }
    }
  }
  return "";
}

// Leaves out every selected view that reads what is not written, until the rest read only
// what is.
void LeaveOutUnfitViews(CZelDatabaseInfo& database, CZelProgress& progress) {
  for (bool changed = true; changed;) {
    changed = false;
    for (auto& query : database.Queries) {
      if (!query->GetSelected()) continue;
      std::string reason = LeftOutInput(*query, database);
      if (reason.empty()) continue;
      progress.Warning(ViewWhat(*query) + " is not written: " + reason);
      query->SetSelected(0);
      changed = true;
    }
  }
}

// The project's choices, then those of the command line over them.
void TakeOverProject(ZelTargetDatabase& target, const ZelProject& project,
                     const ZelConvertOptions& o, CZelProgress& progress) {
  CZelDatabaseInfo& database = *target.database;
  std::vector<bool> views_before;
  for (auto& query : database.Queries) views_before.push_back(query->GetSelected() != 0);
  database.Configure(*project.database, kDBTypeMySQLPHP);
  for (size_t i = 0; i < database.Queries.size(); ++i) {
    const CZelQueryInfo& query = *database.Queries[i];
    if (views_before[i] && !query.GetSelected() &&
        !project.database->FindQueryInfoBySrcName(query.GetSrcName())) {
      progress.Warning(ViewWhat(query) + " is not in the project file " + Quoted(o.project) +
                       "; it is left out.");
    }
  }
  // Tables named with --tables are converted whatever the project says.
  for (const auto& name : o.tables) {
    if (CZelTableInfo* table = database.FindTableInfoBySrcName(zel::FromUtf8(name))) {
      if (!table->GetSelected()) table->SetSelected(1);
    }
  }
}

// The command line's table options over everything.
void ApplyTableOptions(ZelTargetDatabase& target, const ZelConvertOptions& o,
                       const ZelRunSettings& s) {
  for (CZelMySQLPHPTableInfo* table : target.tables) {
    if (o.given.count("engine")) table->SetTableType(zel::FromUtf8(o.engine));
    table->SetCharSet(zel::FromUtf8(s.charset));
    if (o.no_data) table->SetCopyData(0);
  }
}

// Opens the script of `connection` on the temporary file of `output` under the output's own
// file name, which the header shows (not the temporary name, nor a folder of this machine):
// while Create opens the file, a symbolic link of that name in a private folder beside the
// output points to the temporary file, and that folder is the working folder.
void OpenScript(CZelMySQLPHPDatabaseConnection& connection, const CZelAtomicOutput& output,
                const ZelRunSettings& s, bool create_new) {
  namespace fs = std::filesystem;
  fs::path target(output.TargetPath());
  fs::path folder = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  std::string name = target.filename().string();
  std::string templ = (folder / ("." + name + ".open-XXXXXX")).string();
  if (!::mkdtemp(templ.data())) {
    throw CZelHostError("No temporary folder can be made beside the output file " +
                        Quoted(output.TargetPath()) + ": " + Reason(errno) + ".");
  }
  std::string link = (fs::path(templ) / name).string();
  CZelInterruptCleanup folder_cleanup(templ, true);
  CZelInterruptCleanup link_cleanup(link);
  auto remove_folder = [&] {
    ::unlink(link.c_str());
    ::rmdir(templ.c_str());
  };
  std::string temp_absolute = fs::absolute(output.TempPath()).string();
  int here = -1;
  if (::symlink(temp_absolute.c_str(), link.c_str()) != 0 ||
      (here = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) < 0 || ::chdir(templ.c_str()) != 0) {
    int error = errno;
    if (here >= 0) ::close(here);
    remove_folder();
    throw CZelHostError("The output file " + Quoted(output.TargetPath()) +
                        " cannot be prepared: " + Reason(error) + ".");
  }
  std::string failure;
  try {
    connection.Create(zel::FromUtf8(name), s.database, s.host, s.port, s.user, s.password,
                      s.line_feed_windows, s.backquotes, s.comments, create_new ? 1 : 0);
  } catch (const CZelException& error) {
    failure = "The output file " + Quoted(output.TargetPath()) +
              " cannot be written: " + LibraryReason(error) + ".";
  }
  // Back to the caller's working folder; without it no relative path would be right.
  int back = ::fchdir(here);
  int error = errno;
  ::close(here);
  remove_folder();
  if (back != 0) {
    throw CZelHostError("The working folder cannot be entered again: " + Reason(error) + ".");
  }
  if (!failure.empty()) throw CZelHostError(failure);
}

// The bytes that a value's literal takes in the statement that MySQL receives.
size_t LiteralBytes(const ZelTaggedValue& value) {
  if (value.is_null) return 4;  // NULL
  if (value.tag == dtBinary) return value.text.empty() ? 3 : 2 + 2 * value.text.size();  // X''
  if (value.tag == dtNumber || value.tag == dtBoolean) return value.text.size();
  size_t bytes = 2 + value.text.size();
  for (char c : value.text) {
    if (c == '\\' || c == '\'' || c == '"' || c == '\n' || c == '\r' || c == 26) ++bytes;
  }
  return bytes;
}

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

// Everything the writing of the script needs.
class CZelScriptWriter {
 public:
  CZelScriptWriter(const ZelConvertOptions& options, const ZelConversionPlan& plan,
                   ZelTargetDatabase& target, CZelSQLiteSource& source, CZelProgress& progress,
                   ZelConversionSummary& summary)
      : options_(options),
        plan_(plan),
        target_(target),
        source_(source),
        progress_(progress),
        summary_(summary) {}

  // Writes the whole script after the header into the open `connection` and closes it.
  void Write(CZelMySQLPHPDatabaseConnection& connection, const ZelRunSettings& settings) {
    connection_ = &connection;
    what_ = "The output file " + Quoted(options_.output);
    try {
      if (options_.drop_database) connection.DeleteDB(settings.database, 0);
      connection.NewDB(settings.database);
      connection.WriteLine(u"");
      table_set_.Create(&connection);
      command_.Create(&connection);
      WriteSessionStart(settings);
      for (size_t t = 0; t < plan_.tables.size(); ++t) WriteTable(t);
      WriteDeferredKeys();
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

  // The session set-up of dump tools: the connection's character set, foreign-key checks off
  // while tables and rows go in, and backslash escapes on (the literals use them).
  void WriteSessionStart(const ZelRunSettings& settings) {
    Comment(u"Session: character set, no foreign-key checks until the end, backslash escapes.");
    command_.ExecuteSQL(u"SET NAMES " + zel::FromUtf8(ConnectionCharset(settings.charset)) + u";");
    command_.ExecuteSQL(u"SET FOREIGN_KEY_CHECKS = 0;");
    command_.ExecuteSQL(
        u"SET SESSION sql_mode = TRIM(BOTH ',' FROM REPLACE(CONCAT(',', @@SESSION.sql_mode, "
        u"','), ',NO_BACKSLASH_ESCAPES,', ','));");
    connection_->WriteLine(u"");
  }

  void WriteSessionEnd() {
    Comment(u"Foreign-key checks on again.");
    command_.ExecuteSQL(u"SET FOREIGN_KEY_CHECKS = 1;");
    connection_->WriteLine(u"");
  }

  void WriteTable(size_t t) {
    CZelMySQLPHPTableInfo& info = *target_.tables[t];
    if (!info.GetSelected() || !info.GetCopyStructure()) return;
    what_ = TableWhat(info);
    // The keys added after all rows are not part of CREATE TABLE.
    std::unique_ptr<CZelMySQLPHPTableInfo> created(info.Clone(0));
    std::erase_if(created->ForeignKeys, [this](const auto& key) {
      return target_.deferred_keys.count(key->GetID()) != 0;
    });
    table_set_.AddTableEx(created.get(), 0);
    connection_->WriteLine(u"");
    ++summary_.tables;
    if (info.GetCopyData()) WriteRows(plan_.tables[t], info);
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

    const size_t field_count = columns.size();
    // "INSERT INTO `t` (`a`,`b`) VALUES " and ";", counted in UTF-8.
    size_t head_bytes = 26 + zel::ToUtf8(info.GetName()).size();
    for (size_t c : columns) head_bytes += 3 + zel::ToUtf8(info.Fields[c]->GetName()).size();

    // Rows of a batch, kept for the next batches: memory grows with a batch, not the table.
    std::vector<std::unique_ptr<CZelVariant[]>> pool;
    std::vector<CZelVariant*> rows;
    std::vector<ZelTaggedValue> values(field_count);
    size_t batch_bytes = head_bytes;
    const size_t batch_limit =
        static_cast<size_t>(std::min(options_.batch_bytes, options_.max_packet));
    int64_t done = 0;
    auto flush = [&] {
      if (rows.empty()) return;
      recordset.SetBulkRows(rows);
      recordset.Update(1);
      done += static_cast<int64_t>(rows.size());
      rows.clear();
      batch_bytes = head_bytes;
      progress_.Rows(done);
    };

    progress_.BeginTable(zel::ToUtf8(info.GetName()), plan.rows);
    std::unique_ptr<CZelSQLiteCursor> cursor = source_.OpenRows(plan.source);
    while (cursor->Next()) {
      size_t row_bytes = 2 + (field_count ? field_count - 1 : 0) + (rows.empty() ? 0 : 1);
      for (size_t i = 0; i < field_count; ++i) {
        ZelSourceValue value = cursor->Value(static_cast<int>(columns[i]));
        ZelValueProblem problem = CheckValue(value, kinds[i]);
        if (problem != ZelValueProblem::kNone) {
          progress_.Stop();
          throw CZelHostError(DescribeValueProblem(problem, plan.source.name,
                                                   plan.source.columns[columns[i]].name,
                                                   cursor->RowNumber()));
        }
        values[i] = TagValue(value, kinds[i]);
        row_bytes += LiteralBytes(values[i]);
      }
      // A row whose INSERT alone passes the server's packet limit would stop the script there.
      const size_t alone = head_bytes + row_bytes - (rows.empty() ? 0 : 1);
      if (alone > static_cast<size_t>(options_.max_packet)) {
        progress_.Stop();
        throw CZelHostError("Row " + std::to_string(cursor->RowNumber()) + " of the table \"" +
                            plan.source.name + "\" needs an INSERT of " + std::to_string(alone) +
                            " bytes, more than the server's max_allowed_packet of " +
                            std::to_string(options_.max_packet) +
                            " bytes (--max-packet): raise the server's limit and --max-packet, "
                            "or leave the table's rows out.");
      }
      // A batch ends at the row limit or before the row that would pass the byte limit (or the
      // packet limit, when that is the smaller one).
      if (!rows.empty() && batch_bytes + row_bytes > batch_limit) {
        flush();
        row_bytes -= 1;  // no comma before the first row
      }
      if (rows.size() == pool.size()) pool.push_back(std::make_unique<CZelVariant[]>(field_count));
      CZelVariant* row = pool[rows.size()].get();
      recordset.AddBulk(row);
      for (size_t i = 0; i < field_count; ++i) SetVariant(row[i], values[i]);
      rows.push_back(row);
      batch_bytes += row_bytes;
      ++summary_.rows;
      if (static_cast<int64_t>(rows.size()) >= options_.batch_rows) flush();
    }
    flush();
    progress_.EndTable();
    connection_->WriteLine(u"");
  }

  // Foreign keys on their own table or closing a cycle: added once every row is in.
  void WriteDeferredKeys() {
    for (CZelMySQLPHPTableInfo* info : target_.tables) {
      if (!info->GetSelected() || !info->GetCopyStructure()) continue;
      for (const auto& key : info->ForeignKeys) {
        if (!key->GetSelected() || !target_.deferred_keys.count(key->GetID())) continue;
        what_ = ForeignKeyWhat(*info, *key);
        CZelMySQLPHPTable table;
        table.Create(&table_set_, info->GetName());
        table.AddForeignKeyEx(key.get(), 0);
        connection_->WriteLine(u"");
      }
    }
  }

  void WriteViews() {
    target_.database->SortQueryInfos();
    for (const auto& query : target_.database->Queries) {
      if (!query->GetSelected()) continue;
      what_ = ViewWhat(*query);
      CZelMySQLPHPQuery view(static_cast<const CZelMySQLPHPQueryInfo*>(query.get()));
      view.SetDBConnection(connection_);
      view.Write();
      connection_->WriteLine(u"");
      ++summary_.views;
    }
  }

  const ZelConvertOptions& options_;
  const ZelConversionPlan& plan_;
  ZelTargetDatabase& target_;
  CZelSQLiteSource& source_;
  CZelProgress& progress_;
  ZelConversionSummary& summary_;
  CZelMySQLPHPDatabaseConnection* connection_ = nullptr;
  CZelMySQLPHPTableSet table_set_;
  CZelMySQLPHPCommand command_;
  std::string what_;  // the object being written, for an error
};

}  // namespace

ZelConversionSummary ConvertDatabase(const ZelConvertOptions& options, CZelProgress& progress,
                                     const std::string& key_path) {
  const double started = CZelProgress::SteadyClock()();
  ZelConversionSummary summary;
  summary.output = options.output;

  CZelSQLiteSource source(options.source);
  std::optional<ZelProject> project;
  if (!options.project.empty()) project = LoadProject(options.project, key_path);
  ZelRunSettings settings = MergeSettings(options, project ? &*project : nullptr, progress);

  // Everything is planned, mapped and judged before anything is written.
  ZelPlanOptions plan_options;
  plan_options.tables = options.tables;
  plan_options.views = !options.no_views;
  plan_options.mapping.charset = settings.charset;
  progress.Transient("Reading " + options.source + " ...");
  ZelConversionPlan plan = PlanConversion(source, plan_options);
  for (const auto& warning : plan.warnings) progress.Warning(warning);
  if (!plan.errors.empty()) throw CZelHostError(Join(plan.errors));

  ZelTargetOptions target_options;
  target_options.database = zel::ToUtf8(settings.database);
  target_options.engine = options.engine;
  target_options.charset = settings.charset;
  ZelTargetDatabase target = BuildTargetDatabase(plan, target_options);
  ReadViews(target, progress);
  if (project) TakeOverProject(target, *project, options, progress);
  ApplyTableOptions(target, options, settings);
  std::vector<std::string> warnings;
  std::vector<std::string> errors = ReplaceUnfitNames(target, warnings);
  std::vector<std::string> verdicts = JudgeTarget(target, warnings);
  errors.insert(errors.end(), verdicts.begin(), verdicts.end());
  for (const auto& warning : warnings) progress.Warning(warning);
  if (!errors.empty()) throw CZelHostError(Join(errors));
  LeaveOutUnfitViews(*target.database, progress);

  bool append = options.append && std::filesystem::exists(options.output);
  CZelAtomicOutput output(options.output, append);
  CZelInterruptCleanup output_cleanup(output.TempPath());
  std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> connection_info;
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetMysqliCompat(options.legacy_php ? 0 : 1);
    OpenScript(connection, output, settings, !append);
    CZelScriptWriter writer(options, plan, target, source, progress, summary);
    writer.Write(connection, settings);
    auto* info =
        dynamic_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    connection_info.reset(info->Clone());
    connection_info->SetOutputFileName(zel::FromUtf8(options.output));
  }
  summary.bytes = static_cast<int64_t>(std::filesystem::file_size(output.TempPath()));
  if (!options.save_project.empty()) {
    SaveProject(options.save_project, key_path, *connection_info, *target.database);
  }
  output.Commit();
  summary.seconds = CZelProgress::SteadyClock()() - started;
  summary.warnings = progress.Warnings();
  return summary;
}
