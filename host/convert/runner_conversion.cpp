/*
 * Turns a planned conversion into a runner file with its data folder. A library connection writes
 * the statements through the part writer, while the step recorder gathers tables, views and
 * checksums beside them; both then fill the manifest, which is embedded in the runner template.
 * The order is binding: the parts are finished while the connection lives, the manifest is
 * complete before the runner's text is made, and the commit follows the caller's callback.
 */
#include "host/convert/runner_conversion.h"

#include <memory>
#include <string>

#include "frame/exception.h"
#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/convert/runner_steps.h"
#include "host/convert/script_writer.h"
#include "host/runner/access_key.h"
#include "host/runner/data_part_writer.h"
#include "host/runner/manifest.h"
#include "host/runner/runner_file.h"
#include "host/runner/runner_output.h"
#include "script/mysql_database_connection.h"

namespace {

// Whether the target has a foreign key that is written.
bool HasForeignKeys(const ZelTargetDatabase& target) {
  for (const CZelMySQLPHPTableInfo* table : target.tables) {
    // The same test by which WriteScript leaves out a table, so the keys of a table that is never
    // created do not count.
    if (!table->GetSelected() || !table->GetCopyStructure()) continue;
    for (const auto& key : table->ForeignKeys) {
      if (key->GetSelected()) return true;
    }
  }
  return false;
}

}  // namespace

void WriteRunnerConversion(
    const ZelConvertOptions& options, const ZelRunSettings& settings, const ZelConversionPlan& plan,
    ZelTargetDatabase& target, CZelSQLiteSource& source, CZelConversionObserver& progress,
    ZelConversionSummary& summary,
    const std::function<void(const CZelMySQLPHPDatabaseConnectionInfo&)>& before_commit) {
  // A build without the runner program fails before anything is written.
  RunnerText(RunnerTemplate(), "{}");

  CZelRunnerOutput output(options.output);
  const std::string conversion = NewConversionId();
  const ZelAccessKey key = NewAccessKey();
  // Declared after the output in whose temporary folder it writes, and before the steps that refer
  // to it, so destruction runs in the reverse, valid order.
  CZelDataPartWriter parts(output.DataTempFolder(), conversion, options.part_bytes,
                           !options.no_compress, settings.line_feed_windows ? "\r\n" : "\n",
                           ConversionThreads(options.threads));
  CZelRunnerSteps steps(parts);
  std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> connection_info;
  ZelManifest manifest;
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetPlainSql(1);
    // WriteScript translates library exceptions from its own work only, so opening the file needs
    // a translation here.
    try {
      connection.Create(zel::FromUtf8(parts.FirstTextPath()), settings.database, settings.host,
                        settings.port, settings.user, settings.password, settings.line_feed_windows,
                        settings.backquotes, settings.comments, 1);
    } catch (const CZelException& error) {
      throw CZelHostError("The data of the runner " + Quoted(options.output) +
                          " cannot be written: " + LibraryReason(error) + ".");
    }
    parts.Attach(connection.GetFile());
    // Set before WriteScript so that its first statement is announced too; the captured parts
    // outlive the connection.
    connection.SetBeforeStatement([&parts] { parts.BeforeStatement(); });
    WriteScript(connection, settings, options, plan, target, source, progress, summary, &steps);
    auto* info =
        dynamic_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    // A copy, because the connection ends with this block while before_commit needs its settings
    // later.
    connection_info.reset(info->Clone());
    // The connection was opened on the first part's text file, so the copy is given the runner's
    // path instead.
    connection_info->SetOutputFileName(zel::FromUtf8(options.output));
    // While the connection, whose file the parts' texts were written on, still lives.
    progress.Transient("Writing the data parts of " + options.output + " ...");
    manifest.parts = parts.Finish();
  }

  manifest.conversion = conversion;
  manifest.tool = ToolName();
  manifest.created = UtcNow();
  // Only the hash goes into the runner; the key itself reaches the caller through the summary,
  // after the commit.
  manifest.key_sha256 = key.sha256;
  manifest.host = zel::ToUtf8(settings.host);
  manifest.port = static_cast<int>(settings.port);
  manifest.user = zel::ToUtf8(settings.user);
  manifest.password = zel::ToUtf8(settings.password);
  manifest.database = zel::ToUtf8(settings.database);
  // Built from the same settings as the session statements that WriteScript puts at the start and
  // after each cut, so the two agree.
  manifest.session = SessionStatements(settings);
  manifest.min_mysql = options.min_server.mysql ? options.min_server.mysql->Text() : "";
  manifest.min_mariadb = options.min_server.mariadb ? options.min_server.mariadb->Text() : "";
  manifest.drop_database = options.drop_database;
  manifest.delete_after = options.delete_after;
  manifest.step_seconds = options.step_seconds;
  manifest.step_statements = options.step_statements;
  manifest.largest_statement = parts.LargestStatement();
  manifest.steps = parts.Steps();
  manifest.data_folder = output.DataFolderName();
  manifest.tables = steps.Tables();
  const ZelStepMeta& largest = parts.LargestStatementMeta();
  // Only a step of rows names a table here. Its index counts in the order of AddTable, and -1
  // stands for no table, hence the range test before the lookup.
  if (largest.kind == ZelStepKind::kRows && largest.table >= 0 &&
      largest.table < static_cast<int64_t>(manifest.tables.size())) {
    manifest.largest_statement_table = manifest.tables[static_cast<size_t>(largest.table)].name;
    manifest.largest_statement_rows = largest.rows;
  }
  manifest.number_texts = NumberTextProbes();
  manifest.views = steps.Views();
  manifest.triggers = steps.Triggers();
  manifest.checks = steps.Checks();
  // Copied at this point, so a warning added to the summary later is not in the runner.
  manifest.warnings = summary.warning_sentences;
  // Mostly taken from the kinds of step really written. Foreign keys are looked up in the target
  // instead, because one that stays inside CREATE TABLE makes no kKey step of its own.
  manifest.privileges =
      RequiredPrivileges(parts.Wrote(ZelStepKind::kIndex) || parts.Wrote(ZelStepKind::kKey) ||
                             parts.Wrote(ZelStepKind::kCheck) || parts.Wrote(ZelStepKind::kCounter),
                         HasForeignKeys(target), parts.Wrote(ZelStepKind::kView),
                         parts.Wrote(ZelStepKind::kTrigger), options.drop_database);
  const std::string runner = RunnerText(RunnerTemplate(), ManifestJson(manifest));

  summary.bytes = static_cast<int64_t>(runner.size());
  // A runner of 200000 bytes with parts of 1000000 and 500000 bytes gives 1700000.
  for (const ZelDataPart& part : manifest.parts) summary.bytes += part.bytes;
  summary.data_folder = DataFolderOf(options.output);
  summary.parts = static_cast<int64_t>(manifest.parts.size());
  // An exception from the callback leaves the function before the commit.
  before_commit(*connection_info);
  output.Commit(runner);
  summary.access_key = key.key;
}
