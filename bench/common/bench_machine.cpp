/*
 * Collects the machine's description, the time and the load as short texts, with a placeholder
 * where /proc gives nothing.
 */
#include "common/bench_machine.h"

#include <sys/utsname.h>
#include <unistd.h>

#include <ctime>
#include <fstream>
#include <thread>

#include "common/bench_text.h"

namespace zel_bench {

std::string MachineText() {
  std::ifstream cpuinfo("/proc/cpuinfo");
  std::string model = "unknown processor";
  for (std::string line; std::getline(cpuinfo, line);) {
    if (line.rfind("model name", 0) == 0 && line.find(':') != std::string::npos) {
      // Trimmed cuts only the end, so the colon and the space after it are skipped here.
      model = Trimmed(line.substr(line.find(':') + 2));
      break;
    }
  }
  // In MiB: 4194304 pages of 4096 bytes give 4096 * 4096 / 1024 = 16384.
  const long memory = ::sysconf(_SC_PHYS_PAGES) / 1024 * ::sysconf(_SC_PAGESIZE) / 1024;
  utsname name{};
  ::uname(&name);
  // Adding 512 rounds to the nearest GiB: 15900 MiB gives 16412 / 1024 = 16.
  return model + ", " + std::to_string(std::thread::hardware_concurrency()) + " processors, " +
         std::to_string((memory + 512) / 1024) + " GiB memory, Linux " + name.release;
}

std::string UtcNow() {
  std::time_t now = std::time(nullptr);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M UTC", std::gmtime(&now));
  return text;
}

std::string LoadAverage() {
  std::ifstream in("/proc/loadavg");
  std::string one;
  in >> one;
  return one.empty() ? "unknown" : one;
}

}  // namespace zel_bench
