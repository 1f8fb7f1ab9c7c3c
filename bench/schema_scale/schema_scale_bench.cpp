// zel_bench_schema_scale: how the conversion's time grows with the size of the schema, not of
// the data: a database of many tables (5,000 and 10,000 by default) and a chain of views each
// reading the one before (1,000, 2,000 and 4,000 levels). For each size it writes the seeded
// database (unmeasured; kept and reused while its stamp matches), then converts each one in
// every repetition, interleaved, into a fresh
// folder with the host's default output (the runner and its data), and prints the median wall
// time, the processor time and the peak resident set of each size, the growth of the time from
// each size to the next, and the goals: at most 2.5 times the time for twice the size (about
// linear), and 10,000 tables in under 5 seconds.
#include <sched.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/bench_figures.h"
#include "common/bench_files.h"
#include "common/bench_machine.h"
#include "common/bench_options.h"
#include "common/bench_text.h"
#include "e2e/file_text.h"
#include "schema_scale/schema_generator.h"
#include "streamed_run/measured_process.h"

namespace zel_bench {
namespace {

constexpr double kMiB = 1024.0 * 1024.0;
// The goals: twice the size takes at most this many times as long; and the seconds that
// 10,000 tables may take.
constexpr double kGrowthGoal = 2.5;
constexpr uint64_t kTablesGoalSize = 10'000;
constexpr double kTablesGoalSeconds = 5.0;

struct BenchOptions {
  std::string zelmysqlphp = ZEL_HOST_PROGRAM;
  std::string data_dir = ZEL_BENCH_DATA_DIR;
  std::vector<uint64_t> tables = {5'000, 10'000};
  std::vector<uint64_t> depths = {1'000, 2'000, 4'000};
  uint64_t seed = 20261225;
  int repetitions = 3;
  std::string format = "runner";
  std::string threads;  // empty: the host's default
};

int Usage() {
  std::fprintf(
      stderr,
      "usage: zel_bench_schema_scale [options]\n"
      "  --zelmysqlphp PATH   the host program (default: the one built beside this program)\n"
      "  --data-dir DIR       where the databases and outputs are written (default:\n"
      "                       %s)\n"
      "  --tables A,B         the numbers of tables (default 5000,10000; 0 alone: none)\n"
      "  --depths A,B         the depths of the chain of views (default 1000,2000,4000; 0\n"
      "                       alone: none)\n"
      "  --seed S             the seed of the databases (default 20261225)\n"
      "  --repetitions N      runs of each size, interleaved (default 3)\n"
      "  --format F           the host's --format, runner or script (default runner)\n"
      "  --threads N          the host's --threads (default: the host's own default)\n",
      ZEL_BENCH_DATA_DIR);
  return 2;
}

std::vector<uint64_t> Sizes(const std::string& value) {
  std::vector<uint64_t> sizes = Numbers(value);
  if (sizes.size() == 1 && sizes[0] == 0) sizes.clear();
  return sizes;
}

bool ParseOptions(int argc, char** argv, BenchOptions& options) {
  const bool read = ReadOptions(argc, argv, [&](const std::string& name, const std::string& value) {
    if (name == "--zelmysqlphp") {
      options.zelmysqlphp = value;
    } else if (name == "--data-dir") {
      options.data_dir = value;
    } else if (name == "--tables") {
      options.tables = Sizes(value);
    } else if (name == "--depths") {
      options.depths = Sizes(value);
    } else if (name == "--seed") {
      options.seed = Number(value);
    } else if (name == "--repetitions") {
      options.repetitions = static_cast<int>(std::min<uint64_t>(Number(value), 1000));
      if (options.repetitions == 0) return false;
    } else if (name == "--format") {
      if (value != "runner" && value != "script") return false;
      options.format = value;
    } else if (name == "--threads") {
      options.threads = std::to_string(Number(value));
    } else {
      return false;
    }
    return true;
  });
  auto valid = [](const std::vector<uint64_t>& sizes) {
    return std::none_of(sizes.begin(), sizes.end(),
                        [](uint64_t size) { return size == 0 || size > 1'000'000; });
  };
  return read && valid(options.tables) && valid(options.depths) &&
         !(options.tables.empty() && options.depths.empty()) && !options.data_dir.empty();
}

// The processors this process may run on, as a list ("0-1", "0,2,4"): what taskset gave it.
std::string AllowedProcessors() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (::sched_getaffinity(0, sizeof set, &set) != 0) return "unknown";
  std::string text;
  for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
    if (!CPU_ISSET(cpu, &set)) continue;
    int last = cpu;
    while (last + 1 < CPU_SETSIZE && CPU_ISSET(last + 1, &set)) ++last;
    if (!text.empty()) text += ",";
    text += std::to_string(cpu);
    if (last > cpu) {
      // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) of a literal plus a number.
      text += "-";
      text += std::to_string(last);
    }
    cpu = last;
  }
  text += " (";
  text += std::to_string(CPU_COUNT(&set));
  return text + " processors)";
}

// One size of one series: its database and the figures of its runs.
struct Size {
  uint64_t size = 0;
  std::string db;
  std::vector<double> walls;
  std::vector<double> cpus;
  uint64_t peak_rss = 0;
};

struct Series {
  std::string title;  // "tables", "views"
  std::string unit;   // for the table: "tables", "levels"
  std::function<void(const std::string&, uint64_t, uint64_t)> write;
  std::vector<Size> sizes;
};

class SchemaScaleBench {
 public:
  explicit SchemaScaleBench(const BenchOptions& options)
      : options_(options), host_(ProgramPath(options.zelmysqlphp)) {}

  const std::string& host() const { return host_; }

  void Prepare(Series& series, const std::vector<uint64_t>& sizes) {
    for (uint64_t size : sizes) {
      Size entry;
      entry.size = size;
      entry.db = options_.data_dir + "/" + series.title + "-" + std::to_string(size) + ".db";
      // Kept and reused while a stamp beside it records the same kind, size, seed and
      // generator (a hash of its sources).
      const std::string stamp_path = entry.db + ".made";
      const std::string stamp = series.title + " " + std::to_string(size) + " " +
                                std::to_string(options_.seed) + " " + ZEL_SCHEMA_GENERATOR + "\n";
      std::string made;
      if (std::filesystem::exists(entry.db) && std::filesystem::exists(stamp_path)) {
        made = zel_e2e::ReadFile(stamp_path);
      }
      std::string how = "reused: made with the same size, seed and generator";
      if (made != stamp) {
        std::filesystem::remove(stamp_path);
        const auto start = std::chrono::steady_clock::now();
        series.write(entry.db, size, options_.seed);
        WriteFile(stamp_path, stamp);
        how = "written in " + Fixed(Seconds(start), 1) + " s, unmeasured";
      }
      std::printf("Database %s: %s %s, %s bytes (%s)\n", entry.db.c_str(),
                  WithThousands(size).c_str(), series.unit.c_str(),
                  WithThousands(std::filesystem::file_size(entry.db)).c_str(), how.c_str());
      std::fflush(stdout);
      series.sizes.push_back(std::move(entry));
    }
  }

  void Measure(std::vector<Series>& all) {
    const std::string folder = options_.data_dir + "/run";
    for (int repetition = 1; repetition <= options_.repetitions; ++repetition) {
      std::printf("  repetition %d:", repetition);
      for (Series& series : all) {
        for (Size& size : series.sizes) {
          std::filesystem::remove_all(folder);
          std::filesystem::create_directories(folder);
          std::vector<std::string> argv = {
              host_,   "convert",  size.db,         "-o",     folder + "/out.php", "--user",
              "bench", "--format", options_.format, "--quiet"};
          if (!options_.threads.empty()) {
            argv.push_back("--threads");
            argv.push_back(options_.threads);
          }
          ZelMeasuredCommand command;
          command.argv = argv;
          command.stdout_path = folder + "/convert.out";
          command.stderr_path = folder + "/convert.err";
          ZelMeasuredRun run = RunMeasured(command);
          if (!run.Succeeded()) {
            throw std::runtime_error("the conversion of " + size.db + " failed (" + run.Describe() +
                                     "); its standard error:\n" +
                                     Tail(zel_e2e::ReadFile(command.stderr_path), 30));
          }
          size.walls.push_back(run.wall_seconds);
          size.cpus.push_back(run.cpu_seconds);
          size.peak_rss = std::max(size.peak_rss, run.peak_rss_bytes);
          std::printf(" %s %s %.2f s", WithThousands(size.size).c_str(), series.title.c_str(),
                      run.wall_seconds);
          std::fflush(stdout);
        }
      }
      std::printf("\n");
    }
    std::filesystem::remove_all(folder);
  }

  // The table of one series and its goals; false when a goal is missed.
  static bool Print(const Series& series) {
    std::printf("\n%s (medians of the repetitions; peak RSS: the largest run)\n",
                series.title == "tables" ? "Many tables" : "A chain of views");
    std::printf("| %s | wall | processor | peak RSS | growth of the wall time |\n",
                series.unit.c_str());
    std::printf("|---:|---:|---:|---:|---:|\n");
    bool met = true;
    std::vector<std::string> goals;
    for (size_t i = 0; i < series.sizes.size(); ++i) {
      const Size& size = series.sizes[i];
      const double wall = Median(size.walls);
      std::string growth = "";
      if (i > 0) {
        const Size& before = series.sizes[i - 1];
        const double factor = static_cast<double>(size.size) / static_cast<double>(before.size);
        const double ratio = wall / std::max(Median(before.walls), 1e-6);
        growth = Fixed(ratio, 2) + "x for " + Fixed(factor, 2) + "x the " + series.unit;
        if (factor > 1.99 && factor < 2.01) {
          const bool ok = ratio <= kGrowthGoal;
          met = met && ok;
          goals.push_back("from " + WithThousands(before.size) + " to " + WithThousands(size.size) +
                          " " + series.unit + " at most " + Fixed(kGrowthGoal, 1) +
                          "x: " + Fixed(ratio, 2) + "x, " + (ok ? "met" : "MISSED"));
        }
      }
      std::printf("| %s | %.2f s | %.2f s | %.1f MiB | %s |\n", WithThousands(size.size).c_str(),
                  wall, Median(size.cpus), static_cast<double>(size.peak_rss) / kMiB,
                  growth.c_str());
      if (series.title == "tables" && size.size == kTablesGoalSize) {
        const bool ok = wall < kTablesGoalSeconds;
        met = met && ok;
        goals.push_back(WithThousands(kTablesGoalSize) + " tables in under " +
                        Fixed(kTablesGoalSeconds, 0) + " s: " + Fixed(wall, 2) + " s, " +
                        (ok ? "met" : "MISSED"));
      }
    }
    for (const std::string& goal : goals) std::printf("Goal: %s\n", goal.c_str());
    return met;
  }

 private:
  const BenchOptions& options_;
  std::string host_;
};

int Main(int argc, char** argv) {
  BenchOptions options;
  if (!ParseOptions(argc, argv, options)) return Usage();
  try {
    std::filesystem::create_directories(options.data_dir);
    SchemaScaleBench bench(options);
    std::printf("Schema scale of the conversion, %s\nMachine: %s (load average %s)\n",
                UtcNow().c_str(), MachineText().c_str(), LoadAverage().c_str());
    std::printf("Processors this benchmark and the host may use: %s\n",
                AllowedProcessors().c_str());
    std::printf("Host: %s convert DB -o OUT.php --user bench --format %s --quiet%s\n",
                bench.host().c_str(), options.format.c_str(),
                options.threads.empty() ? "" : (" --threads " + options.threads).c_str());
    std::printf("Seed %llu, %d repetitions, databases and outputs in %s\n",
                static_cast<unsigned long long>(options.seed), options.repetitions,
                options.data_dir.c_str());
    std::fflush(stdout);

    std::vector<Series> all;
    if (!options.tables.empty()) {
      all.push_back({"tables", "tables", WriteManyTables, {}});
      bench.Prepare(all.back(), options.tables);
    }
    if (!options.depths.empty()) {
      all.push_back({"views", "levels", WriteViewChain, {}});
      bench.Prepare(all.back(), options.depths);
    }
    bench.Measure(all);
    bool met = true;
    for (const Series& series : all) met = SchemaScaleBench::Print(series) && met;
    std::printf("\nLoad average at the end: %s\n", LoadAverage().c_str());
    std::printf("%s\n", met ? "Every goal met." : "A goal was missed.");
  } catch (const std::exception& e) {
    std::fflush(stdout);
    std::fprintf(stderr, "zel_bench_schema_scale: %s\n", e.what());
    return 1;
  }
  return 0;
}

}  // namespace
}  // namespace zel_bench

int main(int argc, char** argv) { return zel_bench::Main(argc, argv); }
