/*
 * Goes through the database's tables in the order SQLite lists them and decides for each whether
 * it is read and kept, left out with a warning, or passed over. Virtual and shadow tables are tied
 * together by name alone, through OwnerOf. Trouble with a single table becomes a warning and an
 * unknown selected name an error, and the reading goes on after both; other failures leave as
 * exceptions.
 */
#include "host/plan/source_tables.h"

#include <algorithm>

#include "host/base/ascii_case.h"
#include "host/base/sentence_text.h"

namespace {

using Kind = ZelSourceTableEntry::Kind;

// One name stands alone, two are joined by "and", three read "a", "b" and "c"; an empty list gives
// an empty text.
std::string NameList(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i) out += i + 1 == names.size() ? " and " : ", ";
    out += Quoted(names[i]);
  }
  return out;
}

// The virtual table among `entries` whose shadow table `shadow` is: the longest name that,
// with an underscore, begins the shadow table's name. -1 if none.
int OwnerOf(const std::vector<ZelSourceTableEntry>& entries, const std::string& shadow) {
  int owner = -1;
  for (size_t i = 0; i < entries.size(); ++i) {
    const std::string& name = entries[i].name;
    // At least one character must follow the underscore, so "docs_" does not belong to "docs". The
    // length is tested first, which keeps the read of shadow[name.size()] inside the text.
    if (entries[i].kind != Kind::kVirtual || shadow.size() <= name.size() + 1 ||
        shadow[name.size()] != '_' || !EqualsAsciiNoCase(shadow.substr(0, name.size()), name)) {
      continue;
    }
    // With virtual tables "a" and "a_b", the shadow table "a_b_data" fits both and goes to "a_b".
    if (owner < 0 || name.size() > entries[static_cast<size_t>(owner)].name.size()) {
      owner = static_cast<int>(i);
    }
  }
  return owner;
}

}  // namespace

int SourceTableIndex(const std::vector<std::string>& names, const std::string& name) {
  for (size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return static_cast<int>(i);
  }
  // A second pass, so that an exact name late in the list wins over an earlier one in other letter
  // case: "t" in {"T", "t"} gives 1, not 0.
  for (size_t i = 0; i < names.size(); ++i) {
    if (EqualsAsciiNoCase(names[i], name)) return static_cast<int>(i);
  }
  return -1;
}

ZelSelectedTables ReadSelectedTables(CZelSQLiteSource& source,
                                     const std::vector<std::string>& selected,
                                     std::vector<std::string>& warnings,
                                     std::vector<std::string>& errors) {
  ZelSelectedTables result;
  const std::vector<ZelSourceTableEntry> entries = source.ListTables();
  for (const auto& entry : entries) result.all_names.push_back(entry.name);
  for (const auto& name : selected) {
    // Compared with letter case: "Orders" does not find "orders". The search covers all names, so
    // a shadow table may be given too.
    if (std::find(result.all_names.begin(), result.all_names.end(), name) ==
        result.all_names.end()) {
      errors.push_back("The table " + Quoted(name) +
                       " given with --tables is not in the "
                       "database " +
                       Quoted(source.Path()) + ".");
    }
  }
  auto is_selected = [&selected](const std::string& name) {
    return selected.empty() || std::find(selected.begin(), selected.end(), name) != selected.end();
  };

  // Runs over the database's entries, not over `selected`: the result keeps their order, and a
  // name given twice is read once.
  for (size_t i = 0; i < entries.size(); ++i) {
    const ZelSourceTableEntry& entry = entries[i];
    if (!is_selected(entry.name)) continue;
    if (entry.kind == Kind::kShadow) {
      // Said with its virtual table; given alone with --tables, it is said here.
      int owner = OwnerOf(entries, entry.name);
      if (owner >= 0 && is_selected(entries[static_cast<size_t>(owner)].name)) continue;
      warnings.push_back("The table " + Quoted(entry.name) +
                         " is a shadow table, where the "
                         "module of a virtual table" +
                         (owner >= 0 ? " (" + Quoted(entries[static_cast<size_t>(owner)].name) + ")"
                                     : std::string()) +
                         " keeps its own data; it is left out.");
      continue;
    }
    ZelSourceTable table;
    try {
      table = source.ReadTable(entry);
    } catch (const CZelSQLiteError& error) {
      // What this table alone needs is missing (a collating sequence, say): the others convert.
      if (!error.OfOneObject()) throw;
      warnings.push_back("The table " + Quoted(entry.name) + " cannot be read in SQLite (" +
                         error.Reason() + "); it is left out.");
      continue;
    }
    if (entry.kind == Kind::kVirtual) {
      std::vector<std::string> shadows;
      for (const auto& other : entries) {
        // Owners are compared by position, so `i` must index the same list that OwnerOf searches.
        if (other.kind == Kind::kShadow && OwnerOf(entries, other.name) == static_cast<int>(i)) {
          shadows.push_back(other.name);
        }
      }
      // Sorted, so the sentence does not depend on the order in which the shadow tables are
      // listed.
      std::sort(shadows.begin(), shadows.end());
      std::string shadow_text;
      // A clause without capital or full stop, because either of the two warnings below takes it
      // in; it stays empty when there are no shadow tables, and they then leave out its joining
      // words.
      if (!shadows.empty()) {
        shadow_text = "its shadow table" + std::string(shadows.size() == 1 ? " " : "s ") +
                      NameList(shadows) + ", where its module keeps its own data, " +
                      (shadows.size() == 1 ? "is" : "are") + " left out";
      }
      // ReadTable has read a row of it: one sentence says what becomes of it, and only once
      // that is known.
      if (!table.unreadable.empty()) {
        warnings.push_back("The virtual table " + Quoted(entry.name) +
                           " cannot be read in SQLite (" + table.unreadable + "); it is left out" +
                           (shadow_text.empty() ? "" : ", and " + shadow_text + " too") + ".");
        continue;
      }
      warnings.push_back("The virtual table " + Quoted(entry.name) +
                         " is written as a plain table of its columns, with the rows SQLite "
                         "reads from it" +
                         (shadow_text.empty() ? "" : "; " + shadow_text) + ".");
    }
    result.tables.push_back(std::move(table));
  }
  return result;
}
