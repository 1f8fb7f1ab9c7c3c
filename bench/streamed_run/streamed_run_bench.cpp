// zel_bench_streamed_run: the streamed run against the `mariadb` client on the same data.
// For each size it builds the seeded dataset, converts it with the host into the runner and
// its data, and then, interleaved, runs the runner on the PHP command line to "Complete" (load
// and verification) and loads a mysqldump of the same database with the client, each on an
// empty database of a private MariaDB server with the settings it prints. It measures the
// runner's wall time, PHP's peak memory (memory_get_peak_usage(true), written by a prepended
// shutdown function, so the runner itself is unchanged) and its peak RSS, and the client's
// wall time, and prints the medians, the ratio and the goals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/bench_figures.h"
#include "common/bench_files.h"
#include "common/bench_machine.h"
#include "common/bench_options.h"
#include "common/bench_text.h"
#include "dataset/dataset_generator.h"
#include "e2e/file_text.h"
#include "e2e/mariadb_server.h"
#include "e2e/process_runner.h"
#include "e2e/temp_folder.h"
#include "streamed_run/measured_process.h"

namespace zel_bench {
namespace {

using zel_e2e::MariaDbServer;
using zel_e2e::ReadFile;

// Compares two ways of filling the same MariaDB database. Main starts and configures one server
// and calls StreamedRunBench::MeasureSize for each scale; the call returns the raw figures of its
// repetitions, which PrintTable reduces to medians and checks against the goals. Both sides load
// into the one database, which is reset before each load, so the checksum and dump of a load must
// be read before the next reset. A failed command, a missing marker or a differing checksum
// throws, and Main turns that into exit code 1 without a table.
constexpr double kMiB = 1024.0 * 1024.0;
// The goals: PHP's peak below 32 MiB, the runner at most 0.8 times the client's load.
constexpr double kPeakGoalMiB = 32;
// PrintTable compares this goal with <= but the memory goal with <: a ratio of exactly 0.8 is met,
// a peak of exactly 32 MiB is missed.
constexpr double kRatioGoal = 0.8;

// The initial values stand for options not given. memory_limit has no command-line option; it
// reaches PHP as a -d setting.
struct BenchOptions {
  std::string zelmysqlphp = ZEL_HOST_PROGRAM;
  std::string php = "php";
  std::string memory_limit = "128M";
  // Multiplied by rows in MeasureSize: the defaults ask for 1,000,000 and then 4,000,000 rows.
  std::vector<uint64_t> scales = {1, 4};
  uint64_t rows = 1'000'000;
  // Taken from the generator's own default, so the two cannot drift apart.
  uint64_t seed = ZelDatasetOptions{}.seed;
  int repetitions = 3;
  uint64_t buffer_pool_mib = 1024;
  uint64_t log_file_mib = 512;
  int flush_log_at_trx_commit = 1;
};

// Returns 2 for Main to pass on as the exit code, which keeps a wrong command line apart from a
// failed run (1).
int Usage() {
  std::fprintf(
      stderr,
      "usage: zel_bench_streamed_run [options]\n"
      "  --zelmysqlphp PATH     the host program (default: the one built beside this program)\n"
      "  --php PATH             the PHP command-line program (default: php on PATH)\n"
      "  --rows N               rows of the dataset at scale 1 (default 1000000)\n"
      "  --scales A,B           the sizes, as multiples of --rows (default 1,4)\n"
      "  --seed S               the dataset's seed\n"
      "  --repetitions N        runs of each side per size, interleaved (default 3)\n"
      "  --buffer-pool-mib N    innodb_buffer_pool_size in MiB (default 1024)\n"
      "  --log-file-mib N       innodb_log_file_size in MiB (default 512)\n"
      "  --flush-log-at-commit N  innodb_flush_log_at_trx_commit, 0, 1 or 2 (default 1)\n");
  return 2;
}

// Fills `options` in place. The callback answers false to a name it does not know; the ranges are
// checked once all options are in, so their order on the command line does not matter.
bool ParseOptions(int argc, char** argv, BenchOptions& options) {
  const bool read = ReadOptions(argc, argv, [&](const std::string& name, const std::string& value) {
    if (name == "--zelmysqlphp") {
      options.zelmysqlphp = value;
    } else if (name == "--php") {
      options.php = value;
    } else if (name == "--rows") {
      options.rows = Number(value);
    } else if (name == "--scales") {
      options.scales = Numbers(value);
    } else if (name == "--seed") {
      options.seed = Number(value);
    } else if (name == "--repetitions") {
      options.repetitions = static_cast<int>(Number(value));
    } else if (name == "--buffer-pool-mib") {
      options.buffer_pool_mib = Number(value);
    } else if (name == "--log-file-mib") {
      options.log_file_mib = Number(value);
    } else if (name == "--flush-log-at-commit") {
      options.flush_log_at_trx_commit = static_cast<int>(Number(value));
    } else {
      return false;
    }
    return true;
  });
  // Refused here, before a server is started: without a repetition or a size there would be
  // nothing to take a median of, and the flush setting knows the values 0, 1 and 2.
  return read && options.rows >= 2 && options.repetitions >= 1 && !options.scales.empty() &&
         options.flush_log_at_trx_commit >= 0 && options.flush_log_at_trx_commit <= 2;
}

// The server's counters that tell where a load's time goes (commits, log writes and syncs).
std::map<std::string, uint64_t> StatusCounters(const MariaDbServer& server) {
  // GLOBAL counts for the whole server since it started, not for one connection, so a load is
  // measured as the difference of two snapshots.
  std::string rows = server.Query(
      "SHOW GLOBAL STATUS WHERE Variable_name IN ('Com_commit', 'Handler_commit', 'Com_insert',"
      " 'Innodb_log_writes', 'Innodb_data_fsyncs', 'Innodb_os_log_written',"
      " 'Innodb_data_written');",
      "");
  std::map<std::string, uint64_t> counters;
  std::stringstream lines(rows);
  for (std::string line; std::getline(lines, line);) {
    size_t tab = line.find('\t');
    // "Com_commit<TAB>12" becomes counters["Com_commit"] = 12. A line without a tab is passed
    // over; a value that does not begin with a number makes std::stoull throw.
    if (tab != std::string::npos) counters[line.substr(0, tab)] = std::stoull(line.substr(tab + 1));
  }
  return counters;
}

// Describes what the server did between two snapshots: Com_commit at 40 before and 52 after prints
// "COMMITs 12". The redo volume is in decimal megabytes, so 300,000,000 bytes print as 300 MB.
std::string CountersText(const std::map<std::string, uint64_t>& before,
                         const std::map<std::string, uint64_t>& after) {
  // A counter missing from either snapshot counts as 0, so a server that does not report one of
  // them still gives a line.
  auto delta = [&](const char* name) -> uint64_t {
    auto a = after.find(name), b = before.find(name);
    return a == after.end() || b == before.end() ? 0 : a->second - b->second;
  };
  return "INSERTs " + WithThousands(delta("Com_insert")) + ", COMMITs " +
         WithThousands(delta("Com_commit")) + ", engine commits " +
         WithThousands(delta("Handler_commit")) + ", log writes " +
         WithThousands(delta("Innodb_log_writes")) + ", data fsyncs " +
         WithThousands(delta("Innodb_data_fsyncs")) + ", redo " +
         Fixed(delta("Innodb_os_log_written") / 1e6, 0) + " MB";
}

// Sets the server's InnoDB settings (all dynamic in MariaDB 10.11, so the end-to-end tests'
// server is used as it starts) and waits until the buffer pool has been resized.
void ConfigureServer(const MariaDbServer& server, const BenchOptions& options) {
  // The settings are sent in bytes and compared as text below: 1024 MiB becomes "1073741824", the
  // form in which the server reports it back.
  const std::string pool = std::to_string(options.buffer_pool_mib * 1024 * 1024);
  const std::string log = std::to_string(options.log_file_mib * 1024 * 1024);
  server.Query("SET GLOBAL innodb_buffer_pool_size = " + pool +
                   "; SET GLOBAL innodb_log_file_size = " + log +
                   "; SET GLOBAL innodb_flush_log_at_trx_commit = " +
                   std::to_string(options.flush_log_at_trx_commit) + ";",
               "");
  // The resize goes on in the server after SET GLOBAL has returned, so the settings are polled.
  // The steady clock keeps the limit independent of changes to the system time.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
  for (;;) {
    const std::string sizes =
        Trimmed(server.Query("SELECT @@innodb_buffer_pool_size, @@innodb_log_file_size;", ""));
    // "Innodb_buffer_pool_resize_status<TAB>text": empty before any resizing, "Completed ..."
    // after.
    const std::string status =
        Trimmed(server.Query("SHOW GLOBAL STATUS LIKE 'Innodb_buffer_pool_resize_status';", ""));
    // Takes what follows the tab. Without a tab, find gives npos and npos + 1 wraps to 0, so the
    // whole text is kept; std::min keeps the start within the string, since substr throws beyond
    // its end.
    const std::string text = status.substr(std::min(status.size(), status.find('\t') + 1));
    // Both sizes must read back exactly as sent and no resize may be under way; otherwise the
    // first load would run while the buffer pool is still changing.
    if (sizes == pool + "\t" + log && (text.empty() || text.rfind("Completed", 0) == 0)) return;
    // Tested after the check above, so settings that have arrived by the last poll are still
    // accepted.
    if (std::chrono::steady_clock::now() > deadline) {
      throw std::runtime_error("the server did not take the settings within 120 s: " + sizes +
                               "; " + text);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
}

// The server's version and the settings that decide a load's speed, as the server reports them.
void PrintServerSettings(const MariaDbServer& server) {
  // The order matters: the SELECT lists the variables in this order, and the loop that prints them
  // pairs names and values by position.
  const std::vector<std::string> names = {
      "innodb_buffer_pool_size", "innodb_log_file_size", "innodb_flush_log_at_trx_commit",
      "innodb_flush_method",     "innodb_doublewrite",   "log_bin",
      "max_allowed_packet"};
  std::string select = "SELECT @@version";
  for (const std::string& name : names) select += ", @@" + name;
  // The answer is one row with tabs between the values; the version comes first and is taken off
  // before the loop over the names.
  std::stringstream values(Trimmed(server.Query(select + ";", "")));
  std::string value;
  std::getline(values, value, '\t');
  std::printf("Server: MariaDB %s", value.c_str());
  for (const std::string& name : names) {
    std::getline(values, value, '\t');
    std::printf(", %s=%s", name.c_str(), value.c_str());
  }
  std::printf("\n");
}

// One run of the runner. The verification time is not stored; it is wall - load.
struct RunnerFigures {
  double wall = 0;
  double load = 0;  // until the verification began
  double cpu = 0;   // PHP's own processor time
  uint64_t php_peak = 0;
  uint64_t rss_peak = 0;
};

// runner[i] and client[i] come from the same repetition, as MeasureSize appends one to each per
// round.
struct SizeFigures {
  uint64_t rows = 0;
  std::vector<RunnerFigures> runner;
  std::vector<double> client;
};

// Holds the programs, the work folder and the server for all sizes. Options and server are kept by
// reference, so both must outlive the object; Main declares them before it.
class StreamedRunBench {
 public:
  StreamedRunBench(const BenchOptions& options, const MariaDbServer& server)
      : options_(options), server_(server), work_("zel-bench-streamed-") {
    php_ = ProgramPath(options.php, "e2e");
    client_ = ProgramPath("mariadb", "e2e");
    dump_ = ProgramPath("mariadb-dump", "e2e");
    // The host program gets the password through this file, named with --password-file, instead of
    // on its command line.
    WriteFile(work_.path() + "/password", std::string(MariaDbServer::kPassword) + "\n");
    // The runner stays as it is: PHP's peak is written by a shutdown function run before it.
    WriteFile(work_.path() + "/peak.php",
              "<?php\nregister_shutdown_function(function () {\n"
              "    fwrite(STDERR, 'zel-bench-peak ' . memory_get_peak_usage(true) . \"\\n\");\n"
              "});\n");
  }

  // Measures one size in its own subfolder: build the data, convert it once, then alternate runner
  // and client. Alternating spreads a slow drift of the machine over both sides instead of
  // charging it to one.
  SizeFigures MeasureSize(uint64_t scale) {
    SizeFigures figures;
    const std::string folder = work_.path() + "/x" + std::to_string(scale);
    std::filesystem::create_directory(folder);
    const std::string db = folder + "/shop.db", runner = folder + "/out/shop.php";

    auto start = std::chrono::steady_clock::now();
    ZelDatasetOptions dataset{options_.rows * scale, options_.seed};
    ZelDatasetSummary summary = BuildDataset(db, dataset);
    // The rows actually generated, which the table shows, rather than the number asked for.
    figures.rows = summary.customers + summary.orders;
    std::printf("\n== %s rows: %s customers, %s orders; SQLite file %.0f MB, made in %.1f s\n",
                WithThousands(figures.rows).c_str(), WithThousands(summary.customers).c_str(),
                WithThousands(summary.orders).c_str(), summary.file_bytes / 1e6, Seconds(start));

    std::filesystem::create_directory(folder + "/out");
    // The conversion happens once per size and is not part of the runner's time. The private
    // server's port is passed here, so the runner made for one server start belongs to that
    // server.
    ZelMeasuredRun convert = Run(
        {options_.zelmysqlphp, "convert", db, "-o", runner, "--database", MariaDbServer::kDatabase,
         "--host", MariaDbServer::kHost, "--port", std::to_string(server_.port()), "--user",
         MariaDbServer::kUser, "--password-file", work_.path() + "/password", "--quiet"},
        folder + "/convert", "", false);
    std::printf(
        "Converted by the host in %.1f s (peak RSS %.1f MiB): runner %.0f kB, data %.0f MB"
        " in %zu parts\n",
        convert.wall_seconds, convert.peak_rss_bytes / kMiB,
        std::filesystem::file_size(runner) / 1e3, FolderBytes(folder + "/out/shop.data") / 1e6,
        PartCount(folder + "/out/shop.data"));

    std::string runner_checksum;
    for (int repetition = 1; repetition <= options_.repetitions; ++repetition) {
      // Empties the database outside the measured time. The snapshots are taken after the reset
      // and directly around the run, so the reset's own work does not appear in the counters.
      server_.ResetDatabase();
      auto before = StatusCounters(server_);
      // Lines are timed here because RunnerResult needs the moment at which the verification
      // began. auto_prepend_file makes PHP run peak.php before the runner.
      ZelMeasuredRun run = Run({php_, "-d", "memory_limit=" + options_.memory_limit, "-d",
                                "auto_prepend_file=" + work_.path() + "/peak.php", runner},
                               folder + "/runner", "", true);
      auto after = StatusCounters(server_);
      RunnerFigures runner_figures = RunnerResult(run, folder + "/runner");
      figures.runner.push_back(runner_figures);
      std::printf(
          "  runner %d: %.1f s (load %.1f s, verification %.1f s; PHP's processor time "
          "%.1f s), PHP peak %.1f MiB, RSS %.1f MiB; %s\n",
          repetition, runner_figures.wall, runner_figures.load,
          runner_figures.wall - runner_figures.load, runner_figures.cpu,
          runner_figures.php_peak / kMiB, runner_figures.rss_peak / kMiB,
          CountersText(before, after).c_str());
      std::fflush(stdout);

      const std::string dump = folder + "/dump.sql";
      // The database still holds the runner's load at this point. Its checksum and dump have to be
      // taken before the reset below; later repetitions reuse the same dump file.
      if (repetition == 1) {
        runner_checksum = TableChecksums();
        // The last argument sends standard output straight into dump.sql, with the messages in
        // dump.sql.err. The progress table is left out so that the client loads just the data
        // tables. --no-defaults must be the first option; it keeps option files of the machine
        // from changing the dump.
        ZelMeasuredRun dumped = Run(
            {dump_, "--no-defaults", "--socket=" + server_.socket_path(), "--user=root",
             "--ignore-table=" + std::string(MariaDbServer::kDatabase) + ".zelmysqlphp_progress",
             MariaDbServer::kDatabase},
            dump, "", false, true);
        std::printf(
            "  mysqldump (default options, without the runner's progress table): %.1f s, "
            "%.0f MB\n",
            dumped.wall_seconds, std::filesystem::file_size(dump) / 1e6);
      }

      server_.ResetDatabase();
      before = StatusCounters(server_);
      // The dump is the client's standard input. --protocol=tcp makes it use the given host and
      // port even where it would pick a socket.
      ZelMeasuredRun load =
          Run({client_, "--no-defaults", "--protocol=tcp",
               "--host=" + std::string(MariaDbServer::kHost),
               "--port=" + std::to_string(server_.port()),
               "--user=" + std::string(MariaDbServer::kUser),
               "--password=" + std::string(MariaDbServer::kPassword), MariaDbServer::kDatabase},
              folder + "/client", dump, false);
      after = StatusCounters(server_);
      figures.client.push_back(load.wall_seconds);
      std::printf("  client %d: %.1f s (the client's processor time %.1f s); %s\n", repetition,
                  load.wall_seconds, load.cpu_seconds, CountersText(before, after).c_str());
      // One comparison per size is made, on the first round: it shows that the dump carries the
      // same table contents as the runner's load, so the two times are for equal work.
      if (repetition == 1) {
        std::string client_checksum = TableChecksums();
        if (client_checksum != runner_checksum) {
          throw std::runtime_error(
              "the client's load differs from the runner's (CHECKSUM TABLE):\n" + runner_checksum +
              "against\n" + client_checksum);
        }
        std::printf("  CHECKSUM TABLE: the client's load equals the runner's\n");
      }
      std::fflush(stdout);
    }
    // Frees the database file, the converted data and the dump before the next, possibly larger,
    // size is built.
    std::filesystem::remove_all(folder);
    return figures;
  }

 private:
  // Counts the entries directly in the folder whose names begin with "part-"; rfind with position
  // 0 can match at the start only.
  static size_t PartCount(const std::string& folder) {
    size_t parts = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
      if (entry.path().filename().string().rfind("part-", 0) == 0) ++parts;
    }
    return parts;
  }

  // Runs a command with its output in `name`.out and `name`.err (or straight into `name` when
  // `output_is_name`), and throws with the tail of its output when it fails.
  ZelMeasuredRun Run(const std::vector<std::string>& argv, const std::string& name,
                     const std::string& input, bool time_lines, bool output_is_name = false) {
    ZelMeasuredCommand command;
    command.argv = argv;
    command.stdin_path = input;
    command.stdout_path = output_is_name ? name : name + ".out";
    command.stderr_path = name + ".err";
    command.time_lines = time_lines;
    ZelMeasuredRun run = RunMeasured(command);
    if (!run.Succeeded()) {
      // With output_is_name the output is data, such as a whole SQL dump, so just the error output
      // is quoted.
      std::string out = output_is_name ? "" : Tail(ReadFile(command.stdout_path));
      throw std::runtime_error(argv[0] + " failed (" + run.Describe() + "):\n" + out +
                               Tail(ReadFile(command.stderr_path)));
    }
    return run;
  }

  // Turns the timed lines and the error output into figures. Exit code 0 is not enough: the output
  // must also contain "Complete", and the peak line must be there, or the run is rejected.
  static RunnerFigures RunnerResult(const ZelMeasuredRun& run, const std::string& name) {
    RunnerFigures figures;
    figures.wall = run.wall_seconds;
    // Until a "Verification" line is found, the whole run counts as load, which makes the
    // verification time 0.
    figures.load = run.wall_seconds;
    figures.rss_peak = run.peak_rss_bytes;
    figures.cpu = run.cpu_seconds;
    bool complete = false;
    for (const ZelTimedLine& line : run.lines) {
      const std::string text = Trimmed(line.text);
      // The equality holds while load is still at its starting value, so the first "Verification"
      // line sets it. With that line at 8.5 s in a run of 10 s, load is 8.5 and the verification
      // 1.5.
      if (text == "Verification" && figures.load == run.wall_seconds) figures.load = line.seconds;
      if (text.find("Complete") != std::string::npos) complete = true;
    }
    if (!complete) {
      throw std::runtime_error("the runner ended without \"Complete\":\n" +
                               Tail(ReadFile(name + ".out")));
    }
    const std::string err = ReadFile(name + ".err");
    // Searches from the end, as the shutdown function writes its line when the script is over and
    // PHP may have written messages before it.
    const size_t at = err.rfind("zel-bench-peak ");
    if (at == std::string::npos) {
      throw std::runtime_error("the runner's peak memory was not reported:\n" + Tail(err));
    }
    // 15 is the length of "zel-bench-peak "; std::stoull reads the digits and stops at the line
    // break.
    figures.php_peak = std::stoull(err.substr(at + 15));
    return figures;
  }

  std::string TableChecksums() const {
    return server_.Query("CHECKSUM TABLE `customers`, `orders`;");
  }

  const BenchOptions& options_;
  const MariaDbServer& server_;
  zel_e2e::TempFolder work_;
  std::string php_, client_, dump_;
};

// Times are medians, so one disturbed run out of three does not move them, while memory takes the
// largest run because a limit has to hold every time.
void PrintTable(const std::vector<SizeFigures>& sizes, int repetitions) {
  std::printf("\nMedians of %d interleaved runs each; PHP peaks are the largest of the runs.\n\n",
              repetitions);
  std::printf(
      "| Rows | PHP peak, memory_get_peak_usage(true) | PHP peak RSS | Runner wall time "
      "(load + verification) | Client load wall time | Runner / client |\n");
  std::printf("|---:|---:|---:|---:|---:|---:|\n");
  bool peak_met = true, ratio_met = true;
  for (const SizeFigures& size : sizes) {
    std::vector<double> walls, loads;
    uint64_t php_peak = 0, rss_peak = 0;
    for (const RunnerFigures& run : size.runner) {
      walls.push_back(run.wall);
      loads.push_back(run.load);
      php_peak = std::max(php_peak, run.php_peak);
      rss_peak = std::max(rss_peak, run.rss_peak);
    }
    // Each median is taken on its own, so wall and load may come from different runs: walls 10,
    // 11, 12 and loads 7, 9, 8 print as 11 (8 + 3).
    const double wall = Median(walls), load = Median(loads), client = Median(size.client);
    const double ratio = wall / client;
    // One size that fails turns the flag off for good. PHP's own figure and the resident set of
    // the process must both stay below the goal.
    peak_met = peak_met && php_peak / kMiB < kPeakGoalMiB && rss_peak / kMiB < kPeakGoalMiB;
    ratio_met = ratio_met && ratio <= kRatioGoal;
    std::printf("| %s | %.1f MiB | %.1f MiB | %.1f s (%.1f + %.1f) | %.1f s | %.2f |\n",
                WithThousands(size.rows).c_str(), php_peak / kMiB, rss_peak / kMiB, wall, load,
                wall - load, client, ratio);
  }
  std::printf("\nGoal: PHP peak under %.0f MiB at every size (both measures): %s\n", kPeakGoalMiB,
              peak_met ? "met" : "MISSED");
  std::printf("Goal: runner at most %.1f times the client's load at every size: %s\n", kRatioGoal,
              ratio_met ? "met" : "MISSED");
}

// Exit codes: 0 when the table was printed, whether or not the goals were met, 1 after an
// exception and 2 for wrong options.
int Main(int argc, char** argv) {
  BenchOptions options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    std::printf("Streamed run against the mariadb client, %s\nMachine: %s\n", UtcNow().c_str(),
                MachineText().c_str());
    const std::string php_version = Trimmed(
        zel_e2e::RunProcess({ProgramPath(options.php, "e2e"), "-r", "echo PHP_VERSION;"}).out);
    std::printf("PHP: %s (php -d memory_limit=%s OUT.php)\n", php_version.c_str(),
                options.memory_limit.c_str());
    MariaDbServer server;
    server.Start();
    // Must come before the first load, and before PrintServerSettings, which prints what the
    // server then has in force.
    ConfigureServer(server, options);
    PrintServerSettings(server);
    std::printf("Dataset: seed %llu; a fifth of the rows customers, the rest orders\n",
                static_cast<unsigned long long>(options.seed));
    std::fflush(stdout);

    StreamedRunBench bench(options, server);
    std::vector<SizeFigures> sizes;
    for (uint64_t scale : options.scales) sizes.push_back(bench.MeasureSize(scale));
    PrintTable(sizes, options.repetitions);
  } catch (const std::exception& e) {
    // Writes out the buffered progress first, so that the error message comes after the results
    // that led up to it.
    std::fflush(stdout);
    std::fprintf(stderr, "zel_bench_streamed_run: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zel_bench

int main(int argc, char** argv) { return zel_bench::Main(argc, argv); }
