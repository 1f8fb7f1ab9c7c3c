/*
 * Holds the one message table of the process and answers every text lookup from it. Init chooses
 * between the built-in table and a catalogue file, lookups read whatever is loaded, and Destroy
 * unloads it while keeping the path. The state has no lock, so loading and unloading must not
 * overlap with lookups.
 */
#include "frame/library.h"

#include <memory>

#include "frame/message_ids.h"

#ifndef ZEL_PRODUCER_URL
// Used only when the build has not defined the macro; the value becomes part of text 201.
#define ZEL_PRODUCER_URL "https://zelcore.example.org"
#endif

namespace zel {

namespace {

// Library-wide state: where the next Init loads from (empty: the built-in table) and the
// table loaded now (none: every text is empty).
struct LibraryState {
  ZelString module_path;
  std::unique_ptr<const MessageTable> loaded;
};

LibraryState& State() {
  // Created on first use, so a call made while other static objects are still being set up finds
  // it ready.
  static LibraryState state;
  return state;
}

MessageTable MakeBuiltInTable() {
  const ZelString hyphens(57, u'-');
  // Text 201 holds a backslash followed by the letter n, not line breaks, while text 300 holds
  // real ones. Each %s is a slot for a caller's argument, so a changed text must keep their number
  // and order.
  MessageTable t = {
      {101, u"Zel. MySQL PHP library 1.6 (UniCode)."},
      {102, u"Error: %s"},
      {103, u"No error occurred"},
      {104, u"An unspecified error occurred"},
      {105, u"The file could not be located"},
      {106, u"All or part of the path is invalid"},
      {107, u"The permitted number of open files was exceeded"},
      {108, u"The file could not be accessed"},
      {109, u"There was an attempt to use an invalid file handle"},
      {110, u"The current working directory cannot be removed"},
      {111, u"There are no more directory entries"},
      {112, u"There was an error trying to set the file pointer"},
      {113, u"There was a hardware error"},
      {114, u"SHARE.EXE was not loaded, or a shared region was locked"},
      {115, u"There was an attempt to lock a region that was already locked"},
      {116, u"The disk is full"},
      {117, u"The end of file was reached"},
      {118, u"Unknown error."},
      {119, u"Unsupported operation."},
      {120, u"Memory allocation error."},
      {121, u"Wrong database type"},
      {122, u"Can't create table: no fields defined."},
      {123, u"Can't delete field: field not found."},
      {124, u"Can't rename field: field not found."},
      {125, u"Can't delete index: index not found."},
      {126, u"Can't delete table: no name specified."},
      {127, u"Can't delete table: table not found."},
      {128, u"Can't rename table: old or new name not specified."},
      {129, u"Can't rename table: table not found."},
      {130, u"Can't MoveTo table: table not found."},
      {131, u"Recordset: wrong mode for operation."},
      {132, u"Can't delete foreign key: foreign key not found."},
      {200, u"Error:"},
      {201, u"// File name: %s\\n// Created by %s   " + FromAscii(ZEL_PRODUCER_URL) + u"\\n//" +
                hyphens + u"\\n"},
      {202, u"// Database name."},
      {203, u"// User name."},
      {204, u"// Password."},
      {205, u"// Server name"},
      {206, u"// Increasing maximum execution time of the script."},
      {207, u"// Connecting to MySQL server."},
      {211, u"// Check if database exists - drop it."},
      {212, u"// If database does not exists or was deleted - create it."},
      {220, u"// Table structure for table `%s`."},
      {221, u"// Dumping data for table `%s`."},
      {250, u"Connecting to MySQL server."},
      {251, u"Database exists. Deleting."},
      {252, u"Creating database."},
      {253, u"Creating table `%s`."},
      {300, u"-- PHP Script --\r\nFileName: %s\r\nDatabase: %s\r\n"},
  };
  return t;
}

}  // namespace

const MessageTable& BuiltInMessageTable() {
  // Built once; the reference stays valid after ZelMySQLPHPDestroy, which releases only the loaded
  // copy.
  static const MessageTable table = MakeBuiltInTable();
  return table;
}

}  // namespace zel

int ZelMySQLPHPInit(const ZelString& folder) {
  auto& state = zel::State();
  // Stored before loading, so a failed folder is tried again by the next call with an empty one.
  // Once set, the path is never cleared, and the built-in table is not chosen again in this
  // process.
  if (!folder.empty()) state.module_path = folder + u"/" + zel::kCatalogueFileName;
  // Released first, so that a failed load leaves no table instead of the previous one.
  state.loaded.reset();
  if (state.module_path.empty()) {
    state.loaded = std::make_unique<const zel::MessageTable>(zel::BuiltInMessageTable());
  } else if (auto table = zel::LoadMessageCatalogue(state.module_path)) {
    state.loaded = std::make_unique<const zel::MessageTable>(std::move(*table));
  }
  return state.loaded ? 1 : 0;
}

ZelString ZelMySQLPHPGetVer() { return LoadMessageText(zel::msg::kVersion); }

void ZelMySQLPHPDestroy() { zel::State().loaded.reset(); }

ZelString LoadMessageText(unsigned id) {
  const auto& loaded = zel::State().loaded;
  if (!loaded) return {};
  auto it = loaded->find(id);
  // Returns a copy, so the text outlives the table it came from.
  return it == loaded->end() ? ZelString() : it->second;
}
