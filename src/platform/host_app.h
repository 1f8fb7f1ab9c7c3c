// What the library knows of the host application: its name, shown in the script header, and
// the handler that shows a message to the user (there is no window here).
#pragma once

#include <functional>

#include "platform/text.h"

namespace zel {

// The host application's name; by default the running program's own file name.
ZelString GetAppName();
// Set by the host; an empty name restores the default.
void SetAppName(const ZelString& name);

// Shows a message with a caption. The default handler prints "caption: text" and a line feed
// to standard error.
using MessageBoxHandler = std::function<void(const ZelString& caption, const ZelString& text)>;
// Replaces the handler; an empty function restores the default. Returns the previous one.
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);
void ShowMessageBox(const ZelString& caption, const ZelString& text);

}  // namespace zel
