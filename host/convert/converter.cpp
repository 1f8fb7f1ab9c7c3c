/*
 * Turns a SQLite source into a finished target in memory, then writes it out in one of two forms.
 * The plan is made from the source, the target is built from the plan, and the project's and the
 * command line's choices are laid over it before its names are settled and judged. Errors found up
 * to that point are thrown while no output exists yet. The target, plan and source then go
 * together to the writer of the chosen format. Warnings from planning onwards pass through a
 * recorder, which feeds both the caller's observer and the summary.
 */
#include "host/convert/converter.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"
#include "host/convert/project_takeover.h"
#include "host/convert/run_settings.h"
#include "host/convert/runner_conversion.h"
#include "host/convert/script_writer.h"
#include "host/output/atomic_output.h"
#include "host/output/script_file.h"
#include "host/plan/changed_names.h"
#include "host/plan/conversion_plan.h"
#include "host/plan/object_what.h"
#include "host/plan/target_database.h"
#include "host/plan/target_verdicts.h"
#include "host/plan/unfit_names.h"
#include "host/project/project_file.h"
#include "host/source/source_rules.h"
#include "host/source/sqlite_source.h"
#include "host/views/check_reader.h"
#include "host/views/target_views.h"
#include "host/views/trigger_reader.h"
#include "script/mysql_database_connection.h"
#include "script/mysql_database_connection_info.h"

namespace {

// Passes everything on to `inner` and keeps each warning's sentence in `sentences` as well.
class CZelRecordingObserver : public CZelConversionObserver {
 public:
  // Both arguments are kept as references, so the observer and the vector must outlive this
  // object.
  CZelRecordingObserver(CZelConversionObserver& inner, std::vector<std::string>& sentences)
      : inner_(inner), sentences_(sentences) {}
  void Warning(const std::string& sentence) override {
    sentences_.push_back(sentence);
    inner_.Warning(sentence);
  }
  // The count is the inner observer's, so it also covers warnings that were sent there directly
  // and are not in `sentences_`.
  int64_t Warnings() const override { return inner_.Warnings(); }
  void Transient(const std::string& text) override { inner_.Transient(text); }
  void BeginTable(const std::string& name, int64_t total) override {
    inner_.BeginTable(name, total);
  }
  void Rows(int64_t done) override { inner_.Rows(done); }
  void EndTable() override { inner_.EndTable(); }
  void Stop() override { inner_.Stop(); }

 private:
  CZelConversionObserver& inner_;
  std::vector<std::string>& sentences_;
};

// The single script: written to a temporary file beside OUT.php (a copy of it when appending),
// which replaces OUT.php once complete.
void WriteSingleScript(const ZelConvertOptions& options, const ZelRunSettings& settings,
                       const ZelConversionPlan& plan, ZelTargetDatabase& target,
                       CZelSQLiteSource& source, CZelConversionObserver& progress,
                       ZelConversionSummary& summary, const std::string& key_path) {
  // Appending to a file that does not exist becomes a plain new script. The same flag decides
  // whether the temporary file starts as a copy and what the last argument of Create is, so the
  // two cannot disagree.
  bool append = options.append && std::filesystem::exists(options.output);
  CZelAtomicOutput output(options.output, append);
  // Declared outside the block because the connection's own info goes away with the connection,
  // while the project is saved after that.
  std::unique_ptr<CZelMySQLPHPDatabaseConnectionInfo> connection_info;
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetMysqliCompat(options.legacy_php ? 0 : 1);
    OpenScriptFile(output, [&](const ZelString& file_name) {
      connection.Create(file_name, settings.database, settings.host, settings.port, settings.user,
                        settings.password, settings.line_feed_windows, settings.backquotes,
                        settings.comments, append ? 0 : 1);
    });
    WriteScript(connection, settings, options, plan, target, source, progress, summary);
    auto* info =
        dynamic_cast<CZelMySQLPHPDatabaseConnectionInfo*>(connection.GetDatabaseConnectionInfo());
    connection_info.reset(info->Clone());
    // The connection was created on the name that OpenScriptFile passed in; the saved project has
    // to name the real output instead.
    connection_info->SetOutputFileName(zel::FromUtf8(options.output));
  }
  // Measured once the connection is destroyed, so nothing it writes while closing is missed. When
  // appending, the figure covers the whole file, earlier content included.
  summary.bytes = static_cast<int64_t>(std::filesystem::file_size(output.TempPath()));
  // Saved before the commit: if saving throws, Commit is not reached and the output file is not
  // replaced.
  if (!options.save_project.empty()) {
    SaveProject(options.save_project, key_path, *connection_info, *target.database);
  }
  output.Commit();
}

}  // namespace

ZelConversionSummary ConvertDatabase(const ZelConvertOptions& options,
                                     CZelConversionObserver& progress,
                                     const std::string& key_path) {
  const auto started = std::chrono::steady_clock::now();
  ZelConversionSummary summary;
  summary.output = options.output;

  CZelSQLiteSource source(options.source, options.busy_timeout_ms,
                          ConversionThreads(options.threads) - 1);
  std::optional<ZelProject> project;
  if (!options.project.empty()) project = LoadProject(options.project, key_path);
  // This gets `progress` rather than the recorder, so warnings about settings reach the caller but
  // not `warning_sentences`.
  ZelRunSettings settings = MergeSettings(options, project ? &*project : nullptr, progress);
  // From here on every warning is about the data (what is left out or changed): the runner's
  // final report shows them too.
  CZelRecordingObserver recorder(progress, summary.warning_sentences);

  // Everything is planned, mapped and judged before anything is written.
  ZelPlanOptions plan_options;
  plan_options.tables = options.tables;
  plan_options.views = !options.no_views;
  plan_options.mapping.charset = settings.charset;
  plan_options.mapping.server_floor = options.min_server;
  plan_options.threads = ConversionThreads(options.threads);
  progress.Transient("Reading " + options.source + " ...");
  ZelConversionPlan plan = PlanConversion(source, plan_options);
  // Reported before the throw below, so that a failing plan still shows its warnings.
  for (const auto& warning : plan.warnings) recorder.Warning(warning);
  if (!plan.errors.empty()) throw CZelHostError(JoinLines(plan.errors));

  ZelTargetOptions target_options;
  target_options.database = zel::ToUtf8(settings.database);
  target_options.engine = options.engine;
  target_options.charset = settings.charset;
  ZelTargetDatabase target = BuildTargetDatabase(plan, target_options);
  {
    std::vector<std::string> view_warnings;
    WarnChangedNames(target, view_warnings);  // names the infos took otherwise than given
    ReadTargetViews(target, plan, view_warnings);
    for (const auto& warning : view_warnings) recorder.Warning(warning);
  }
  // Must come before ApplyTableOptions, whose command line values overwrite what the project set,
  // and before the name checks, because the project can rename objects.
  if (project) TakeOverProject(target, *project, options, recorder);
  ApplyTableOptions(target, options, settings);
  std::vector<std::string> warnings;
  // These errors are held back and joined with the verdicts, so one failed run names the problems
  // of both steps together.
  std::vector<std::string> errors = ReplaceUnfitNames(target, warnings);
  std::vector<std::string> verdicts = JudgeTarget(target, warnings);
  errors.insert(errors.end(), verdicts.begin(), verdicts.end());
  for (const auto& warning : warnings) recorder.Warning(warning);
  if (!errors.empty()) throw CZelHostError(JoinLines(errors));
  // The sentences so far have been reported; without this the loop after the triggers would report
  // them a second time.
  warnings.clear();
  // Views that do not fit cost a warning and are dropped, unlike the errors above, which end the
  // conversion.
  LeaveOutUnfitViews(*target.database, warnings);
  // The CHECK constraints and triggers, read once every target name is final.
  ReadTargetChecks(target, plan, source, options.min_server, warnings);
  ReadTargetTriggers(target, plan, ReadSourceTriggers(source), options.min_server, warnings);
  for (const auto& warning : warnings) recorder.Warning(warning);

  if (options.format == ZelOutputFormat::kRunner) {
    // The connection info exists only inside the runner's writer, so saving the project is handed
    // over as a callback that does nothing when no project is to be saved.
    WriteRunnerConversion(options, settings, plan, target, source, recorder, summary,
                          [&](const CZelMySQLPHPDatabaseConnectionInfo& connection_info) {
                            if (options.save_project.empty()) return;
                            SaveProject(options.save_project, key_path, connection_info,
                                        *target.database);
                          });
  } else {
    WriteSingleScript(options, settings, plan, target, source, progress, summary, key_path);
  }
  summary.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // Read last, to include warnings raised while writing. It can exceed the size of
  // `warning_sentences`: one warning from the settings and two from the plan give 3 here, but two
  // sentences there.
  summary.warnings = progress.Warnings();
  return summary;
}
