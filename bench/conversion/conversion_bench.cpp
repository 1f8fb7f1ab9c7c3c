// zel_bench_conversion: the whole conversion against `sqlite3 DB .dump`, which reads the same
// file and writes a text of about the same size. For each size it builds (or reuses) the seeded
// dataset, reads the file once unmeasured so that the page cache is warm, and then, interleaved
// in every repetition, dumps it with the sqlite3 command and converts it with the host into its
// default output (the runner and its gzip data parts) at each thread count, each run into a
// fresh folder that is removed afterwards. It prints per size the median wall times, the ratio
// of each conversion to the dump, the peak resident sets and the output sizes, and the goals.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "common/bench_figures.h"
#include "common/bench_files.h"
#include "common/bench_machine.h"
#include "common/bench_options.h"
#include "common/bench_text.h"
#include "conversion/cached_dataset.h"
#include "dataset/dataset_generator.h"
#include "e2e/file_text.h"
#include "e2e/process_runner.h"
#include "streamed_run/measured_process.h"

namespace zel_bench {
namespace {

using zel_e2e::ReadFile;

// A double, so that dividing a count of bytes by it keeps the fraction.
constexpr double kMiB = 1024.0 * 1024.0;
// The goals of the conversion at every size and thread count: at most 0.3 times the dump's
// wall time, and a peak resident set of at most 32 MiB.
constexpr double kRatioGoal = 0.3;
constexpr double kPeakGoalMiB = 32;
// The host's own limit of --threads 0: the machine's cores, at most 8.
constexpr unsigned kHostMaxThreads = 8;

// The defaults hold for every option left out. ZEL_HOST_PROGRAM and ZEL_BENCH_DATA_DIR are macros
// that must give C strings.
struct BenchOptions {
  std::string zelmysqlphp = ZEL_HOST_PROGRAM;
  std::string sqlite3 = "sqlite3";
  std::string data_dir = ZEL_BENCH_DATA_DIR;
  std::vector<uint64_t> sizes = {1, 4};
  uint64_t rows = 1'000'000;
  // Taken from the generator's own options, so that the default seed is set in one place.
  uint64_t seed = ZelDatasetOptions{}.seed;
  int repetitions = 0;  // 0: 5 at 1x, 3 at larger sizes
  std::vector<int> threads = {1, 2, 0};
  std::string json;
};

// Returns the exit code for a wrong command line, so that Main can print the usage and leave in
// one statement.
int Usage() {
  std::fprintf(
      stderr,
      "usage: zel_bench_conversion [options]\n"
      "  --zelmysqlphp PATH   the host program (default: the one built beside this program)\n"
      "  --sqlite3 PATH       the sqlite3 command (default: sqlite3 on PATH)\n"
      "  --data-dir DIR       where the datasets are kept and the outputs written (default:\n"
      "                       %s)\n"
      "  --rows N             rows of the dataset at 1x (default 1000000)\n"
      "  --sizes A,B          the sizes, as multiples of --rows (default 1,4)\n"
      "  --seed S             the dataset's seed\n"
      "  --repetitions N      interleaved runs of each side per size (default 5 at 1x, 3 above)\n"
      "  --threads A,B        the host's --threads values (default 1,2,0; 0: the machine's\n"
      "                       cores, at most 8)\n"
      "  --json FILE          also write the figures as JSON\n",
      ZEL_BENCH_DATA_DIR);
  return 2;
}

// Fills `options` as the names come, so a repeated option keeps its last value. On false it may be
// partly filled and is not to be used. The ranges are checked after reading, which covers the
// defaults as well.
bool ParseOptions(int argc, char** argv, BenchOptions& options) {
  const bool read = ReadOptions(argc, argv, [&](const std::string& name, const std::string& value) {
    if (name == "--zelmysqlphp") {
      options.zelmysqlphp = value;
    } else if (name == "--sqlite3") {
      options.sqlite3 = value;
    } else if (name == "--data-dir") {
      options.data_dir = value;
    } else if (name == "--rows") {
      options.rows = Number(value);
    } else if (name == "--sizes") {
      options.sizes = Numbers(value);
    } else if (name == "--seed") {
      options.seed = Number(value);
    } else if (name == "--repetitions") {
      // The limit is applied before the value is narrowed to int: 5000 becomes 1000. Zero is
      // refused because in the options it stands for the default count.
      options.repetitions = static_cast<int>(std::min<uint64_t>(Number(value), 1000));
      if (options.repetitions == 0) return false;
    } else if (name == "--threads") {
      // The list given replaces the default one instead of adding to it.
      options.threads.clear();
      for (uint64_t n : Numbers(value)) options.threads.push_back(static_cast<int>(n));
    } else if (name == "--json") {
      options.json = value;
    } else {
      return false;
    }
    return true;
  });
  // A size of 0 would ask for a dataset without rows.
  const bool sizes_valid = std::none_of(options.sizes.begin(), options.sizes.end(),
                                        [](uint64_t size) { return size == 0; });
  const bool threads_valid = std::all_of(options.threads.begin(), options.threads.end(),
                                         [](int n) { return n >= 0 && n <= 64; });
  // BuildDataset refuses fewer than 2 rows, so that is caught here as a usage error. The lists
  // must not be empty, since "--sizes" with an empty value yields no numbers. An empty data folder
  // would put the datasets under the root, as "/x1".
  return read && options.rows >= 2 && !options.sizes.empty() && sizes_valid &&
         !options.threads.empty() && threads_valid && !options.data_dir.empty();
}

// Reads the whole file and throws the bytes away, so that its pages are in the page cache.
void ReadThrough(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::vector<char> buffer(1 << 20);
  // The last, short piece makes read() fail but still counts. A file of 2.5 MiB takes two full
  // reads, a failing one that got half a MiB, and one that got nothing and ends the loop.
  while (in.read(buffer.data(), static_cast<std::streamsize>(buffer.size())) || in.gcount() > 0) {
  }
  // Reaching the end sets only the eof and fail bits; bad() tells a real read error from it.
  if (in.bad()) throw std::runtime_error("cannot read " + path);
}

// One side of the comparison: the dump, or the host at one thread count.
struct Contender {
  std::string label;
  int threads = -1;  // -1: the dump
  // One entry per repetition, in the order of the runs, for the wall and processor seconds alike.
  // The medians are computed from them where they are needed.
  std::vector<double> walls;
  std::vector<double> cpus;
  uint64_t peak_rss = 0;  // the largest of the repetitions
  // Of the first repetition (a runner's bytes differ by a few from run to run: its key).
  uint64_t output_bytes = 0;
};

// What MeasureSize learns about one size; PrintSize turns it into the table and Json into the
// file.
struct SizeFigures {
  uint64_t scale = 0;
  ZelCachedDataset dataset;
  int repetitions = 0;
  std::vector<Contender> contenders;  // the dump first
};

// Finds both programs at construction, so that a missing one ends the bench before a dataset is
// built. MeasureSize then takes one size from its dataset to its printed table and returns the
// figures, which Main gathers for Json.
class ConversionBench {
 public:
  explicit ConversionBench(const BenchOptions& options) : options_(options) {
    host_ = ProgramPath(options.zelmysqlphp);
    sqlite3_ = ProgramPath(options.sqlite3, "bench");
  }

  const std::string& host() const { return host_; }
  const std::string& sqlite3() const { return sqlite3_; }

  // The dataset and the warm-up read come first, outside the measured runs. Each repetition then
  // runs every contender once and adds its figures to it, and the table is printed when all are
  // done. An exception from any step ends the whole bench.
  SizeFigures MeasureSize(uint64_t scale) {
    SizeFigures figures;
    figures.scale = scale;
    // A count given on the command line holds for every size; otherwise the larger sizes, whose
    // runs take longer, get fewer.
    figures.repetitions = options_.repetitions > 0 ? options_.repetitions : scale == 1 ? 5 : 3;
    // One folder per size ("x1", "x4"), so that the datasets of several sizes stay cached side by
    // side.
    const std::string folder = options_.data_dir + "/x" + std::to_string(scale);
    // The scale multiplies the rows: 1000000 at 4x makes 4000000, of which 800000 are customers
    // and 3200000 orders.
    ZelDatasetOptions dataset{options_.rows * scale, options_.seed};
    // ZEL_DATASET_GENERATOR goes into the stamp as the generator's text; when it changes, the
    // dataset is built anew.
    figures.dataset = ObtainDataset(folder + "/shop.db", dataset, ZEL_DATASET_GENERATOR);
    const ZelCachedDataset& db = figures.dataset;
    std::printf("\n== %llux: %s rows (%s customers, %s orders), SQLite file %s bytes\n",
                static_cast<unsigned long long>(scale),
                WithThousands(db.summary.customers + db.summary.orders).c_str(),
                WithThousands(db.summary.customers).c_str(),
                WithThousands(db.summary.orders).c_str(),
                WithThousands(db.summary.file_bytes).c_str());
    if (db.reused) {
      std::printf("Dataset: %s (reused: made with the same rows, seed and generator)\n",
                  db.path.c_str());
    } else {
      std::printf("Dataset: %s (built in %.1f s)\n", db.path.c_str(), db.build_seconds);
    }
    auto start = std::chrono::steady_clock::now();
    // Without this the first contender would pay for reading the file from disk, and the later
    // ones would not.
    ReadThrough(db.path);
    std::printf("Warm-up read of the database file (unmeasured): %.2f s\n", Seconds(start));
    std::fflush(stdout);

    // The dump must stay the first entry: PrintSize and Json take front() as the divisor of every
    // ratio.
    figures.contenders.push_back({"sqlite3 .dump", -1, {}, {}, 0, 0});
    for (int threads : options_.threads) {
      // Built by appending: GCC 12 warns falsely (-Wrestrict) of a literal plus a number's text.
      std::string label = "threads ";
      label += std::to_string(threads);
      // Shows what 0 stands for on this machine: "threads 0 (8)" with 16 cores.
      if (threads == 0) label += " (" + std::to_string(DefaultThreads()) + ")";
      figures.contenders.push_back({label, threads, {}, {}, 0, 0});
    }

    // Apart from shop.db in the same folder, so that emptying it leaves the cached dataset alone.
    const std::string run_folder = folder + "/run";
    for (int repetition = 1; repetition <= figures.repetitions; ++repetition) {
      std::printf("  repetition %d:", repetition);
      // Taking turns spreads a change in the machine's load over all contenders instead of
      // charging it to one. The loop needs a reference: the figures are added to the contender
      // itself, and its address is compared below.
      for (Contender& contender : figures.contenders) {
        // An earlier bench that ended with an error leaves its run folder behind, so it is cleared
        // before a run as well as after.
        std::filesystem::remove_all(run_folder);
        std::filesystem::create_directories(run_folder);
        uint64_t output_bytes = 0;
        ZelMeasuredRun run;
        if (contender.threads < 0) {
          const std::string dump = run_folder + "/shop.sql";
          // The dump's text is its standard output, so the file that takes it is the output to be
          // sized. The conversion writes to the path after -o instead, and its standard output
          // goes to a file that is not counted.
          run = Run({sqlite3_, db.path, ".dump"}, dump, run_folder + "/dump.err", "sqlite3 .dump");
          output_bytes = std::filesystem::file_size(dump);
        } else {
          const std::string runner = run_folder + "/shop.php";
          // The host is given the number as listed, 0 included, and settles the count for 0
          // itself.
          run = Run({host_, "convert", db.path, "-o", runner, "--user", "bench", "--threads",
                     std::to_string(contender.threads)},
                    run_folder + "/convert.out", run_folder + "/convert.err",
                    "zelmysqlphp convert --threads " + std::to_string(contender.threads));
          // A successful exit alone does not prove an output. Checked here, a missing runner or
          // data folder is reported with the host's own messages; otherwise only the size lookup
          // below would fail.
          if (!std::filesystem::is_regular_file(runner) ||
              !std::filesystem::is_directory(run_folder + "/shop.data")) {
            throw std::runtime_error("the conversion ended well but wrote no runner and data in " +
                                     run_folder + ":\n" +
                                     Tail(ReadFile(run_folder + "/convert.err"), 30));
          }
          output_bytes =
              std::filesystem::file_size(runner) + FolderBytes(run_folder + "/shop.data");
        }
        // The sizes must be taken before this. The run's times are already fixed in `run`, so the
        // deletion is not part of them.
        std::filesystem::remove_all(run_folder);
        if (repetition == 1) contender.output_bytes = output_bytes;
        contender.walls.push_back(run.wall_seconds);
        contender.cpus.push_back(run.cpu_seconds);
        // The largest and not the median, since the goal is a limit that no run may pass.
        contender.peak_rss = std::max(contender.peak_rss, run.peak_rss_bytes);
        // The last contender is known by its address and gets no semicolon after it: "dump 4.00 s
        // (5.0 MiB); t1 1.00 s (20.0 MiB)".
        std::printf(" %s %.2f s (%.1f MiB)%s",
                    contender.threads < 0 ? "dump" : Short(contender).c_str(), run.wall_seconds,
                    run.peak_rss_bytes / kMiB, &contender == &figures.contenders.back() ? "" : ";");
        // Shows the progress run by run, even when standard output is a pipe or a file and so
        // fully buffered.
        std::fflush(stdout);
      }
      std::printf("\n");
    }
    PrintSize(figures);
    return figures;
  }

  // Serves the label only. hardware_concurrency() may return 0 when the number is unknown, which
  // counts as 1; 4 cores give 4, and 32 give 8.
  static unsigned DefaultThreads() {
    const unsigned cores = std::thread::hardware_concurrency();
    return cores == 0 ? 1 : std::min(cores, kHostMaxThreads);
  }

 private:
  // The name in the progress line, "t4" for 4 threads; the table uses the longer label.
  static std::string Short(const Contender& contender) {
    std::string text = "t";
    text += std::to_string(contender.threads);
    return text;
  }

  // Runs a command with its standard output in `out` and its standard error in `err`, and
  // throws with its standard error when it fails.
  static ZelMeasuredRun Run(const std::vector<std::string>& argv, const std::string& out,
                            const std::string& err, const std::string& what) {
    ZelMeasuredCommand command;
    command.argv = argv;
    command.stdout_path = out;
    command.stderr_path = err;
    ZelMeasuredRun run = RunMeasured(command);
    if (!run.Succeeded()) {
      // Ends the unfinished progress line, so that the error starts on a line of its own.
      std::printf("\n");
      std::fflush(stdout);
      std::string command_line;
      // Joined with spaces for reading; arguments that hold spaces are not quoted.
      for (const std::string& arg : argv) command_line += (command_line.empty() ? "" : " ") + arg;
      const std::string text = Tail(ReadFile(err), 30);
      // The exception skips the clean-up in MeasureSize, so the error file named here is still
      // there to look at until the next run at this size.
      throw std::runtime_error(what + " failed (" + run.Describe() + "): " + command_line +
                               "\nIts standard error (" + err + "):\n" +
                               (text.empty() ? "(empty)\n" : text));
    }
    return run;
  }

  // Prints one table row per contender and then judges each conversion against the two goals. The
  // dump is the yardstick, with no ratio and no verdict of its own.
  static void PrintSize(const SizeFigures& figures) {
    const Contender& dump = figures.contenders.front();
    const double dump_wall = Median(dump.walls);
    std::printf("\nMedians of %d interleaved repetition%s (peak RSS: the largest):\n\n",
                figures.repetitions, figures.repetitions == 1 ? "" : "s");
    std::printf(
        "| Run | Wall time | Processor time | Convert / .dump | Peak RSS | Output bytes |\n");
    std::printf("|---|---:|---:|---:|---:|---:|\n");
    for (const Contender& contender : figures.contenders) {
      const double wall = Median(contender.walls);
      char ratio[32] = "";
      // The dump's cell stays empty. A conversion with a median of 1.20 s against a dump of 5.00 s
      // shows 0.24.
      if (contender.threads >= 0) std::snprintf(ratio, sizeof ratio, "%.2f", wall / dump_wall);
      std::printf("| %s | %.2f s | %.2f s | %s | %.1f MiB | %s |\n", contender.label.c_str(), wall,
                  Median(contender.cpus), ratio, contender.peak_rss / kMiB,
                  WithThousands(contender.output_bytes).c_str());
    }
    std::printf("\n(.dump: the SQL text; a conversion: the runner and its data folder)\n");
    std::string ratio_line, peak_line;
    // One pass fills both blocks of verdicts, which are printed one after the other below.
    for (const Contender& contender : figures.contenders) {
      if (contender.threads < 0) continue;
      const double ratio = Median(contender.walls) / dump_wall;
      const double peak = contender.peak_rss / kMiB;
      char text[160];
      // The verdict uses the unrounded ratio: 0.304 is printed as 0.30 and still counts as missed.
      std::snprintf(text, sizeof text, "\n  %-14s %.2f: %s", contender.label.c_str(), ratio,
                    ratio <= kRatioGoal ? "met" : "missed");
      ratio_line += text;
      std::snprintf(text, sizeof text, "\n  %-14s %.1f MiB: %s", contender.label.c_str(), peak,
                    peak <= kPeakGoalMiB ? "met" : "missed");
      peak_line += text;
    }
    std::printf("Goal: ratio at most %.1f (convert / .dump, medians):%s\n", kRatioGoal,
                ratio_line.c_str());
    std::printf("Goal: peak RSS at most %.0f MiB:%s\n", kPeakGoalMiB, peak_line.c_str());
    std::fflush(stdout);
  }

  // A reference, so the options must outlive the bench; Main declares them first.
  const BenchOptions& options_;
  std::string host_, sqlite3_;
};

// Holds the figures of the table unrounded, along with those of each single repetition. The
// ordered type keeps the keys in the order in which they are set here.
nlohmann::ordered_json Json(const BenchOptions& options, const std::vector<SizeFigures>& sizes,
                            const std::string& sqlite3_version) {
  nlohmann::ordered_json root;
  root["date"] = UtcNow();
  root["machine"] = MachineText();
  root["sqlite3"] = sqlite3_version;
  root["rows_at_1x"] = options.rows;
  root["seed"] = options.seed;
  // Written along with the results, so that the verdicts below can be read without this program.
  root["goals"] = {{"ratio_at_most", kRatioGoal}, {"peak_rss_mib_at_most", kPeakGoalMiB}};
  root["sizes"] = nlohmann::ordered_json::array();
  for (const SizeFigures& size : sizes) {
    nlohmann::ordered_json entry;
    entry["scale"] = size.scale;
    entry["rows"] = size.dataset.summary.customers + size.dataset.summary.orders;
    entry["database"] = size.dataset.path;
    entry["database_bytes"] = size.dataset.summary.file_bytes;
    entry["repetitions"] = size.repetitions;
    const double dump_wall = Median(size.contenders.front().walls);
    entry["runs"] = nlohmann::ordered_json::array();
    for (const Contender& contender : size.contenders) {
      nlohmann::ordered_json run;
      run["name"] = contender.threads < 0 ? "sqlite3 .dump" : "zelmysqlphp convert";
      // The conversions all carry the same name and are told apart by this key, which the dump
      // does not have.
      if (contender.threads >= 0) run["threads"] = contender.threads;
      run["wall_seconds"] = contender.walls;
      run["cpu_seconds"] = contender.cpus;
      run["median_wall_seconds"] = Median(contender.walls);
      run["median_cpu_seconds"] = Median(contender.cpus);
      run["peak_rss_bytes"] = contender.peak_rss;
      run["output_bytes"] = contender.output_bytes;
      // As in the table, only conversions are compared with the goals; the dump's entry lacks
      // these keys.
      if (contender.threads >= 0) {
        const double ratio = Median(contender.walls) / dump_wall;
        run["ratio_to_dump"] = ratio;
        run["ratio_goal_met"] = ratio <= kRatioGoal;
        run["peak_rss_goal_met"] = contender.peak_rss / kMiB <= kPeakGoalMiB;
      }
      entry["runs"].push_back(run);
    }
    root["sizes"].push_back(entry);
  }
  return root;
}

// Exits with 0 when everything was measured, 1 when a step failed and 2 when the command line was
// wrong. A missed goal is only reported and does not change the exit code.
int Main(int argc, char** argv) {
  BenchOptions options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    ConversionBench bench(options);
    zel_e2e::ProcessResult version = zel_e2e::RunProcess({bench.sqlite3(), "--version"});
    // Keeps the first word of the output, the version number. Without a space find() gives npos
    // and substr keeps the whole text, which is why it is trimmed first.
    const std::string sqlite3_version =
        Trimmed(version.out).substr(0, Trimmed(version.out).find(' '));
    std::printf("Whole conversion against sqlite3 .dump, %s\nMachine: %s (load average %s)\n",
                UtcNow().c_str(), MachineText().c_str(), LoadAverage().c_str());
    std::printf(
        "Host: %s convert DB -o OUT.php --user bench --threads N (the runner and its "
        "gzip data parts)\n",
        bench.host().c_str());
    std::printf("Yardstick: %s DB .dump > OUT.sql (SQLite %s)\n", bench.sqlite3().c_str(),
                sqlite3_version.c_str());
    std::printf("Datasets: %s (seed %llu; a fifth of the rows customers, the rest orders)\n",
                options.data_dir.c_str(), static_cast<unsigned long long>(options.seed));
    // Building a dataset can take long, so the heading is shown before it starts.
    std::fflush(stdout);

    std::vector<SizeFigures> sizes;
    // The sizes run in the order given, and each prints its own table as soon as it is done.
    for (uint64_t scale : options.sizes) sizes.push_back(bench.MeasureSize(scale));
    std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());

    if (!options.json.empty()) {
      // Written only after the last size: when a size fails, no figures are written and an earlier
      // file stays as it was.
      WriteFile(options.json, Json(options, sizes, sqlite3_version).dump(2) + "\n");
      std::printf("Figures written to %s\n", options.json.c_str());
    }
  } catch (const std::exception& e) {
    // Puts the buffered report before the error message when both streams go to the same place.
    std::fflush(stdout);
    std::fprintf(stderr, "zel_bench_conversion: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zel_bench

int main(int argc, char** argv) { return zel_bench::Main(argc, argv); }
