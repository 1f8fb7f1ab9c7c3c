/*
 * Turns a filled ZelManifest into the one line of JSON that the runner reads, and supplies some of
 * the values that go into it: the privileges a run needs, the tool's name and the creation time.
 * ManifestJson first builds the arrays of parts, tables, number texts and warnings, then places
 * them in one ordered object and serializes it last. Text is checked for valid UTF-8 only while it
 * is serialized, so warnings are repaired beforehand and a bad name elsewhere surfaces as
 * CZelHostError.
 */
#include "host/runner/manifest.h"

#include <ctime>
#include <nlohmann/json.hpp>

#include "host/base/host_error.h"
#include "host/runner/runner_contract.h"

#ifndef ZEL_VERSION
// Used when the build defines no version; a definition must be a string literal, since ToolName
// appends it to a std::string.
#define ZEL_VERSION "0"
#endif

namespace {

// A text, or null when empty.
nlohmann::ordered_json TextOrNull(const std::string& text) {
  // Both branches are spelled as JSON values because the conditional operator needs one common
  // type.
  return text.empty() ? nlohmann::ordered_json(nullptr) : nlohmann::ordered_json(text);
}

}  // namespace

std::vector<std::string> RequiredPrivileges(bool alters, bool foreign_keys, bool views,
                                            bool triggers, bool drop_database) {
  std::vector<std::string> privileges = {"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE"};
  // One flag adds two privileges: with only `alters` and `drop_database` set, the five fixed ones
  // are followed by ALTER, INDEX and DROP.
  if (alters) {
    privileges.push_back("ALTER");
    privileges.push_back("INDEX");
  }
  if (foreign_keys) privileges.push_back("REFERENCES");
  if (views) privileges.push_back("CREATE VIEW");
  if (triggers) privileges.push_back("TRIGGER");
  if (drop_database) privileges.push_back("DROP");
  return privileges;
}

std::string ToolName() { return std::string("ZelCoreMySQLPHP ") + ZEL_VERSION; }

std::string UtcNow() {
  std::time_t now = std::time(nullptr);
  std::tm utc{};
  // Fills the caller's own struct, where gmtime would share a static one between threads. The
  // literal "Z" below is true only because the time is broken down as UTC.
  gmtime_r(&now, &utc);
  // A four-digit year gives 20 characters and the terminator, which fits.
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
  return text;
}

std::string ManifestJson(const ZelManifest& m) {
  using json = nlohmann::ordered_json;
  json parts = json::array();
  for (const ZelDataPart& p : m.parts) {
    // A list of pairs that each start with a string becomes a JSON object, its keys kept in this
    // order.
    parts.push_back({{"file", p.file},
                     {"bytes", p.bytes},
                     {"sql_bytes", p.sql_bytes},
                     {"gzip", p.gzip},
                     {"first_step", p.first_step},
                     {"last_step", p.last_step},
                     {"sha256", p.sha256},
                     {"chunk_sha256", p.chunk_sha256}});
  }
  json tables = json::array();
  // The order must stay as given: the "table" value of a metadata line is an index into this
  // array.
  for (const ZelManifestTable& t : m.tables) {
    // Stays an empty array, not null, for a table without such sums.
    json sums = json::array();
    for (const ZelNumberSum& sum : t.number_sums) {
      sums.push_back({{"type", std::string(NumberGroupType(sum.group))},
                      {"columns", sum.columns},
                      {"row_text", sum.row_text},
                      {"checksum", sum.checksum}});
    }
    tables.push_back({{"name", t.name},
                      {"rows", t.rows},
                      {"order_key", TextOrNull(t.order_key)},
                      {"row_text", TextOrNull(t.row_text)},
                      {"checksum", TextOrNull(t.checksum)},
                      {"number_sums", sums}});
  }
  json number_texts = json::array();
  for (const ZelNumberProbe& probe : m.number_texts) {
    number_texts.push_back({{"type", probe.type}, {"value", probe.value}, {"text", probe.text}});
  }
  // A warning may quote the source's own text: a byte that is not UTF-8 becomes U+FFFD there,
  // where a name that is not UTF-8 stops the conversion (below).
  json warnings = json::array();
  // Dumping with replacement and parsing the result gives a valid string again, so the strict dump
  // at the end cannot fail on a warning.
  for (const std::string& warning : m.warnings) {
    warnings.push_back(
        json::parse(json(warning).dump(-1, ' ', false, json::error_handler_t::replace)));
  }
  // In the order of the documentation; the runner reads the keys by name.
  json manifest = {
      {"format", kFormatVersion},
      {"conversion", m.conversion},
      {"tool", m.tool},
      {"created", m.created},
      {"key_sha256", m.key_sha256},
      {"connection",
       {{"host", m.host},
        {"port", m.port},
        {"user", m.user},
        {"password", m.password},
        {"database", m.database}}},
      {"session", m.session},
      {"min_server", {{"mysql", TextOrNull(m.min_mysql)}, {"mariadb", TextOrNull(m.min_mariadb)}}},
      {"drop_database", m.drop_database},
      {"delete_after", m.delete_after},
      {"step_seconds", m.step_seconds},
      {"step_statements", m.step_statements},
      {"largest_statement", m.largest_statement},
      {"largest_statement_table", TextOrNull(m.largest_statement_table)},
      {"largest_statement_rows",
       m.largest_statement_table.empty() ? json(nullptr) : json(m.largest_statement_rows)},
      {"data_folder", m.data_folder},
      {"chunk_bytes", m.chunk_bytes},
      {"parts", parts},
      {"steps", m.steps},
      {"tables", tables},
      {"number_texts", number_texts},
      {"views", m.views},
      {"triggers", m.triggers},
      {"checks", m.checks},
      {"warnings", warnings},
      {"privileges", m.privileges},
  };
  try {
    // Control characters are escaped, so the text stays on one line.
    return manifest.dump();
  } catch (const json::exception&) {
    throw CZelHostError("The manifest of the runner holds a text that is not valid UTF-8.");
  }
}
