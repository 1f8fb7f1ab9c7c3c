/*
 * Keeps two fixed tables, one of child pids and one of folder paths, that a single clean-up pass
 * works through at exit or from a fatal-signal handler. Registering an entry first installs the
 * exit hook and the handlers, once per process; unregistering just frees the slot. The pass stops
 * the children before it removes folders, and it frees each slot before acting on it, so a second
 * pass skips what the first has taken.
 */
#include "e2e/emergency_cleanup.h"

#include <limits.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

#include "e2e/process_runner.h"

namespace zel_e2e {

namespace {

// Plain fixed storage, so that the signal handler touches no allocator.
constexpr int kSlots = 8;
volatile pid_t g_children[kSlots];
char g_folders[kSlots][PATH_MAX];
volatile sig_atomic_t g_folder_used[kSlots];
char g_rm_program[PATH_MAX];

// `ms` must stay below 1000: nanosleep takes at most 999999999 in its nanosecond field, and the
// seconds are fixed at 0.
void SleepMs(long ms) {
  timespec pause{0, ms * 1000000L};
  ::nanosleep(&pause, nullptr);
}

// Async-signal-safe: kill, waitpid, nanosleep, fork, execv and _exit only.
void CleanUpAll() {
  for (volatile pid_t& slot : g_children) {
    pid_t pid = slot;
    if (pid <= 0) continue;
    slot = 0;
    ::kill(pid, SIGTERM);
    int status;
    bool ended = false;
    // 500 polls of 20 ms give a child about 10 seconds to end. A negative result, as when the
    // child was already reaped elsewhere, counts as ended too.
    for (int i = 0; i < 500 && !ended; ++i) {
      pid_t done = ::waitpid(pid, &status, WNOHANG);
      ended = done == pid || done < 0;
      if (!ended) SleepMs(20);
    }
    if (!ended) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, &status, 0);
    }
  }
  for (int i = 0; i < kSlots; ++i) {
    if (!g_folder_used[i] || g_rm_program[0] == '\0') continue;
    g_folder_used[i] = 0;
    pid_t rm = ::fork();
    if (rm == 0) {
      char arg0[] = "rm";
      char arg1[] = "-rf";
      // Ends the options, so that a path beginning with a dash is still taken as a path.
      char arg2[] = "--";
      char* argv[] = {arg0, arg1, arg2, g_folders[i], nullptr};
      ::execv(g_rm_program, argv);
      ::_exit(127);
    }
    int status;
    if (rm > 0) ::waitpid(rm, &status, 0);
  }
}

constexpr int kFatalSignals[] = {SIGINT,  SIGTERM, SIGHUP, SIGQUIT,
                                 SIGABRT, SIGSEGV, SIGBUS, SIGFPE};
constexpr int kFatalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
struct sigaction g_previous[kFatalCount];

void OnFatalSignal(int signal_number, siginfo_t* info, void*) {
  CleanUpAll();
  // Hand the signal on to whoever handled it before (the default action, or a sanitizer's
  // reporter). A fault raised by an instruction recurs on return, with its real details; a
  // signal sent by kill or raise is sent again.
  for (int i = 0; i < kFatalCount; ++i) {
    if (kFatalSignals[i] == signal_number) ::sigaction(signal_number, &g_previous[i], nullptr);
  }
  // The signal stays blocked while its own handler runs, so the raised one is delivered after the
  // return, to the action restored above.
  if (info == nullptr || info->si_code <= 0 ||
      (signal_number != SIGSEGV && signal_number != SIGBUS && signal_number != SIGFPE)) {
    ::raise(signal_number);
  }
}

void Install() {
  static const bool installed = [] {
    std::string rm = FindExecutable("rm");
    // A path too long for the buffer leaves it empty, and CleanUpAll then skips the folders.
    if (rm.size() < sizeof g_rm_program) std::strcpy(g_rm_program, rm.c_str());
    std::atexit(CleanUpAll);
    for (int i = 0; i < kFatalCount; ++i) {
      struct sigaction action {};
      action.sa_sigaction = OnFatalSignal;
      action.sa_flags = SA_SIGINFO;
      sigemptyset(&action.sa_mask);
      ::sigaction(kFatalSignals[i], &action, &g_previous[i]);
    }
    return true;
  }();
  (void)installed;
}

}  // namespace

void WatchChild(pid_t pid) {
  Install();
  for (volatile pid_t& slot : g_children) {
    if (slot <= 0) {
      slot = pid;
      return;
    }
  }
}

void UnwatchChild(pid_t pid) {
  for (volatile pid_t& slot : g_children) {
    if (slot == pid) slot = 0;
  }
}

void WatchFolder(const std::string& path) {
  Install();
  if (path.size() >= PATH_MAX) return;
  for (int i = 0; i < kSlots; ++i) {
    if (g_folder_used[i]) continue;
    std::strcpy(g_folders[i], path.c_str());
    // Set after the copy, so that a handler running in between does not take up a half-written
    // path.
    g_folder_used[i] = 1;
    return;
  }
}

void UnwatchFolder(const std::string& path) {
  for (int i = 0; i < kSlots; ++i) {
    if (g_folder_used[i] && path == g_folders[i]) g_folder_used[i] = 0;
  }
}

}  // namespace zel_e2e
