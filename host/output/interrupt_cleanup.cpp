#include "host/output/interrupt_cleanup.h"

#include <unistd.h>

#include <atomic>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "host/base/host_error.h"

namespace {

constexpr int kSlots = 8;

// Read by the signal handler: a slot's path is complete before `used` is set, and `used` is
// cleared before the path is changed again.
struct Slot {
  std::atomic<bool> used{false};
  bool folder = false;
  char path[PATH_MAX] = {};
};

Slot g_slots[kSlots];
std::mutex g_register_lock;
bool g_installed = false;

constexpr int kSignals[] = {SIGINT, SIGTERM, SIGHUP};

extern "C" void RemoveAndResignal(int signal_number) {
  // Only async-signal-safe calls here.
  for (const Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire) && !slot.folder) ::unlink(slot.path);
  }
  for (const Slot& slot : g_slots) {
    if (slot.used.load(std::memory_order_acquire) && slot.folder) ::rmdir(slot.path);
  }
  struct sigaction action {};
  action.sa_handler = SIG_DFL;
  sigemptyset(&action.sa_mask);
  ::sigaction(signal_number, &action, nullptr);
  ::raise(signal_number);
}

void InstallHandlers() {
  struct sigaction action {};
  action.sa_handler = RemoveAndResignal;
  sigemptyset(&action.sa_mask);
  for (int s : kSignals) sigaddset(&action.sa_mask, s);  // one cleanup at a time
  for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

}  // namespace

CZelInterruptCleanup::CZelInterruptCleanup(const std::string& path, bool folder) : slot_(-1) {
  std::string absolute = std::filesystem::absolute(path).string();
  if (absolute.size() >= PATH_MAX) {
    throw CZelHostError("The path \"" + path + "\" is too long.");
  }
  std::lock_guard<std::mutex> lock(g_register_lock);
  for (int i = 0; i < kSlots; ++i) {
    if (g_slots[i].used.load(std::memory_order_relaxed)) continue;
    std::memcpy(g_slots[i].path, absolute.c_str(), absolute.size() + 1);
    g_slots[i].folder = folder;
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
