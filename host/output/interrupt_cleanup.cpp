#include "host/output/interrupt_cleanup.h"

#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/base/host_error.h"
#include "host/base/sentence_text.h"

namespace {

constexpr int kSlots = 8;

// Read by the signal handler: a slot's path is complete before `used` is set, and `used` is
// cleared before the path is changed again.
struct Slot {
  std::atomic<bool> used{false};
  ZelCleanupKind kind = ZelCleanupKind::kFile;
  char path[PATH_MAX] = {};
};

Slot g_slots[kSlots];
std::mutex g_register_lock;
bool g_installed = false;
// The disposition each signal had before the handler was installed, taken again by the handler.
struct sigaction g_previous[NSIG];

// Signals that end the process, sent by someone or by the system's limits: a hold defers them.
constexpr int kEndingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGTERM, SIGUSR1, SIGUSR2, SIGALRM,
    SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ, SIGPIPE, SIGPOLL,
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
#ifdef SIGPWR
    SIGPWR,
#endif
};
// Signals that the running code itself brings about; a hold leaves them alone. (SIGTRAP is left
// to debuggers: after a breakpoint instruction the same instruction would not trap again.)
constexpr int kFaultSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGSYS};

// A fault that the processor reported at an instruction: returning from the handler runs the
// instruction again, and it faults again.
bool RecursOnReturn(int signal_number, const siginfo_t* info) {
  bool fault = signal_number == SIGSEGV || signal_number == SIGBUS || signal_number == SIGFPE ||
               signal_number == SIGILL;
  return fault && info != nullptr && info->si_code > 0;  // si_code <= 0: sent by kill or raise
}

// The signals a hold defers: the ending ones and the real-time signals.
sigset_t HeldSignals() {
  sigset_t set;
  sigemptyset(&set);
  for (int s : kEndingSignals) sigaddset(&set, s);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) sigaddset(&set, s);
  return set;
}

// Removes the files directly in the folder `path`, then the folder. Only system calls: the
// entries are read with getdents64 (opendir and readdir may allocate), a few passes over the
// folder in case removing entries while reading them skips some.
void RemoveFolderWithFiles(const char* path) {
  // One clean-up at a time (every signal is blocked in the handler).
  alignas(8) static char entries[8192];
  int folder = ::open(path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) return;
  for (int pass = 0; pass < 8; ++pass) {
    bool removed = false;
    ::lseek(folder, 0, SEEK_SET);
    for (;;) {
      long got = ::syscall(SYS_getdents64, folder, entries, sizeof entries);
      if (got <= 0) break;
      // Each entry: inode (8 bytes), offset (8), its length (2), type (1), the name.
      for (long at = 0; at < got;) {
        unsigned short length = 0;
        std::memcpy(&length, entries + at + 16, sizeof length);
        const char* name = entries + at + 19;
        const bool dots = name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0));
        if (!dots && ::unlinkat(folder, name, 0) == 0) removed = true;
        if (length == 0) break;
        at += length;
      }
    }
    if (!removed) break;
  }
  ::close(folder);
  ::rmdir(path);
}

extern "C" void RemoveAndResignal(int signal_number, siginfo_t* info, void* /*context*/) {
  // Only async-signal-safe calls here. Every other signal is blocked while this runs.
  const int saved_errno = errno;  // for a previous handler that returns
  for (const Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire) && slot.kind == ZelCleanupKind::kFile) {
      ::unlink(slot.path);
    }
  }
  for (const Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire) &&
        slot.kind == ZelCleanupKind::kFolderWithFiles) {
      RemoveFolderWithFiles(slot.path);
    }
  }
  for (const Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire) && slot.kind == ZelCleanupKind::kEmptyFolder) {
      ::rmdir(slot.path);
    }
  }
  // The signal's course without the handler: the disposition from before, by the same signal.
  ::sigaction(signal_number, &g_previous[signal_number], nullptr);
  if (RecursOnReturn(signal_number, info)) {
    errno = saved_errno;
    return;
  }
  ::raise(signal_number);
  sigset_t own;
  sigemptyset(&own);
  sigaddset(&own, signal_number);
  ::sigprocmask(SIG_UNBLOCK, &own, nullptr);  // delivered now, before any other pending one
  errno = saved_errno;
}

void Install(int signal_number, const struct sigaction& action) {
  struct sigaction previous {};
  if (::sigaction(signal_number, nullptr, &previous) != 0) return;
  // Ignored from the start (nohup, a parent's choice, the program's own): it stays ignored.
  if (!(previous.sa_flags & SA_SIGINFO) && previous.sa_handler == SIG_IGN) return;
  g_previous[signal_number] = previous;
  ::sigaction(signal_number, &action, nullptr);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_sigaction = RemoveAndResignal;
  // Where the handler returns (a previous handler that did), an interrupted call goes on.
  action.sa_flags = SA_SIGINFO | SA_RESTART;
  sigfillset(&action.sa_mask);  // one clean-up at a time, not interrupted by another signal
  for (int s : kEndingSignals) Install(s, action);
  for (int s : kFaultSignals) Install(s, action);
  for (int s = SIGRTMIN; s <= SIGRTMAX; ++s) Install(s, action);
}

}  // namespace

CZelInterruptCleanup::CZelInterruptCleanup(const std::string& path, ZelCleanupKind kind)
    : slot_(-1) {
  std::string absolute = std::filesystem::absolute(path).string();
  if (absolute.size() >= PATH_MAX) {
    throw CZelHostError("The path " + Quoted(path) + " is too long.");
  }
  std::lock_guard<std::mutex> lock(g_register_lock);
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(g_slots[i].path, absolute.c_str(), absolute.size() + 1);
    g_slots[i].kind = kind;
    g_slots[i].used.store(true, std::memory_order_release);
    slot_ = i;
    break;
  }
  if (slot_ < 0) throw CZelHostError("Too many temporary files are open at once.");
  if (!g_installed) {
    InstallHandlers();
    g_installed = true;
  }
}

CZelInterruptCleanup::~CZelInterruptCleanup() {
  std::lock_guard<std::mutex> lock(g_register_lock);
  g_slots[slot_].used.store(false, std::memory_order_release);
}

CZelSignalHold::CZelSignalHold() {
  sigset_t held = HeldSignals();
  ::pthread_sigmask(SIG_BLOCK, &held, &previous_);
}

CZelSignalHold::~CZelSignalHold() { ::pthread_sigmask(SIG_SETMASK, &previous_, nullptr); }
