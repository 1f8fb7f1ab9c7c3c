// The circumstances of a benchmark run, for its report: the machine, the time, and how busy the
// machine is with other work.
#pragma once

#include <string>

namespace zel_bench {

// The processor's model (the first "model name" of /proc/cpuinfo), the number of processors, the
// memory and the kernel's release: "Model, 8 processors, 16 GiB memory, Linux 6.1.0".
std::string MachineText();

// The time now in UTC, to the minute: "2026-12-24 18:30 UTC".
std::string UtcNow();

// The load average over the last minute (of /proc/loadavg); "unknown" when it cannot be read.
std::string LoadAverage();

}  // namespace zel_bench
