/*
 * Keeps the application name and the message handler as process-wide state behind one mutex,
 * falling back to the program name and standard error while they are empty.
 */
#include "platform/host_app.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

namespace zel {

namespace {

std::mutex g_mutex;
ZelString g_app_name;
MessageBoxHandler g_handler;

ZelString ProgramName() { return FromUtf8(program_invocation_short_name); }

void DefaultMessageBox(const ZelString& caption, const ZelString& text) {
  std::string line = ToUtf8(caption) + ": " + ToUtf8(text) + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace

ZelString GetAppName() {
  std::lock_guard lock(g_mutex);
  return g_app_name.empty() ? ProgramName() : g_app_name;
}

void SetAppName(const ZelString& name) {
  std::lock_guard lock(g_mutex);
  g_app_name = name;
}

MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler) {
  std::lock_guard lock(g_mutex);
  MessageBoxHandler old = std::move(g_handler);
  g_handler = std::move(handler);
  return old;
}

void ShowMessageBox(const ZelString& caption, const ZelString& text) {
  MessageBoxHandler handler;
  {
    // The handler is copied under the lock but called outside it: g_mutex is not recursive, so a
    // handler that calls GetAppName or SetMessageBoxHandler would otherwise deadlock.
    std::lock_guard lock(g_mutex);
    handler = g_handler;
  }
  if (handler) {
    handler(caption, text);
  } else {
    DefaultMessageBox(caption, text);
  }
}

}  // namespace zel
