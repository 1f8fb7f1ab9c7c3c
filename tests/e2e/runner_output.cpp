/*
 * Runs the host on a SQLite database, gathers what it left behind, and starts the resulting runner
 * with PHP. ConvertForRunner passes the host's printed text to ReadRunnerOutput, which takes the
 * key from that text, the manifest from the PHP file and the part paths from the manifest.
 * DataStatements then works from those part paths alone, so it needs a filled RunnerOutput.
 */
#include "e2e/runner_output.h"

#include <filesystem>
#include <regex>

#include "e2e/file_text.h"
#include "e2e/host_command.h"
#include "host/gunzip.h"

namespace zel_e2e {

namespace {

namespace fs = std::filesystem;

}  // namespace

ProcessResult ConvertForRunner(const std::string& source, const std::string& folder,
                               const std::string& name, const std::string& password_file,
                               const std::vector<std::string>& options, const MariaDbServer& server,
                               RunnerOutput& output, std::string& why) {
  std::vector<std::string> argv =
      HostConvertCommand(source, folder + "/" + name + ".php", server, password_file);
  argv.insert(argv.end(), options.begin(), options.end());
  ProcessResult result = RunProcess(argv);
  // The output is read only after a run that succeeded; after a failed one `output` and `why` stay
  // as the caller passed them.
  if (result.Succeeded() && !ReadRunnerOutput(folder, name, result.out + result.err, output, why)) {
    // Callers judge by the result, so a host that ended well but left incomplete output has to
    // look failed here.
    result.exit_code = -1;
  }
  return result;
}

bool ReadRunnerOutput(const std::string& folder, const std::string& name,
                      const std::string& host_output, RunnerOutput& output, std::string& why) {
  output = RunnerOutput{};
  output.folder = folder;
  output.runner_path = folder + "/" + name + ".php";
  output.url_path = "/" + name + ".php";
  output.data_folder = folder + "/" + name + ".data";
  output.host_output = host_output;

  // The first match counts. The closing \b refuses a longer run: 33 hexadecimal digits do not pass
  // as a key of 32.
  static const std::regex key(R"([?&#]key=([0-9a-f]{32})\b)");
  std::smatch match;
  if (!std::regex_search(host_output, match, key)) {
    why = "the host printed no URL with a key of 32 hexadecimal digits:\n" + host_output;
    return false;
  }
  output.key = match[1];

  const std::string runner = ReadFile(output.runner_path);
  const std::string open = "<<<'ZELMANIFEST'\n";
  const size_t start = runner.find(open);
  // A missing opening marker makes `end` npos too, so the one check below covers both markers.
  const size_t end = start == std::string::npos ? start : runner.find("\nZELMANIFEST", start);
  if (end == std::string::npos) {
    why = "no manifest between <<<'ZELMANIFEST' and ZELMANIFEST in " + output.runner_path;
    return false;
  }
  try {
    output.manifest =
        nlohmann::json::parse(runner.substr(start + open.size(), end - start - open.size()));
  } catch (const std::exception& e) {
    why = std::string("the manifest is no JSON: ") + e.what();
    return false;
  }
  if (!output.manifest.contains("parts") || !output.manifest["parts"].is_array()) {
    why = "the manifest lists no parts";
    return false;
  }
  for (const auto& part : output.manifest["parts"]) {
    // An entry without a file name gives the data folder itself, which is no regular file and so
    // is reported as missing.
    const std::string path = output.data_folder + "/" + part.value("file", std::string());
    if (!fs::is_regular_file(path)) {
      why = "the part " + path + " named in the manifest is missing";
      return false;
    }
    output.parts.push_back(path);
  }
  return true;
}

bool PartIsCompressed(const std::string& part_path) {
  const std::string bytes = ReadFile(part_path);
  const size_t line_end = bytes.find('\n');
  // With the line break at index 10, the two marker bytes are at 11 and 12, so the file needs at
  // least 13 bytes.
  return line_end != std::string::npos && bytes.size() > line_end + 2 &&
         bytes.compare(line_end + 1, 2, "\x1F\x8B") == 0;
}

long long DataStatements(const RunnerOutput& output) {
  long long statements = 0;
  for (const std::string& path : output.parts) {
    const std::string file = ReadFile(path);
    std::string sql = file.substr(file.find('\n') + 1);
    if (PartIsCompressed(path)) sql = zeltest::Gunzip(sql);
    const std::string step = "\n-- zel step=";
    for (size_t at = sql.find(step); at != std::string::npos; at = sql.find(step, at + 1)) {
      const size_t end = sql.find('\n', at + 1);
      // On a last line without a line break `end` is npos, and substr cuts the oversized length to
      // what is left.
      const std::string line = sql.substr(at + 1, end - at - 1);
      if (line.find(" kind=session") == std::string::npos) ++statements;
    }
  }
  return statements;
}

ProcessResult RunRunnerCommandLine(const std::string& runner_path,
                                   const std::vector<std::string>& args,
                                   const std::map<std::string, std::string>& environment,
                                   const std::vector<std::string>& ini) {
  // env applies -u before the assignments, so an inherited value is dropped while one given in
  // `environment` still arrives.
  std::vector<std::string> argv = {FindExecutable("env"), "-u", "ZELMYSQLPHP_CRASH_AT"};
  for (const auto& [name, value] : environment) argv.push_back(name + "=" + value);
  argv.push_back(FindExecutable("php"));
  std::vector<std::string> settings = {"memory_limit=128M", "display_errors=stderr",
                                       "error_reporting=-1", "log_errors=0"};
  // The caller's settings follow the defaults because PHP lets a later -d win, e.g. for another
  // memory_limit.
  settings.insert(settings.end(), ini.begin(), ini.end());
  for (const std::string& setting : settings) {
    argv.push_back("-d");
    argv.push_back(setting);
  }
  argv.push_back(runner_path);
  argv.insert(argv.end(), args.begin(), args.end());
  return RunProcess(argv, "", std::chrono::seconds(300));
}

}  // namespace zel_e2e
