/*
 * Checks the JSON that ManifestJson makes of a ZelManifest, the privilege list of
 * RequiredPrivileges and the shape of the time that UtcNow gives. Example() builds one filled-in
 * manifest; a test that needs one takes its own copy, changes a field or two, and either parses
 * the JSON text back or expects a CZelHostError. The tests share no state, so they can run in any
 * order. The expected values are written out by hand, so a change to Example() or to the written
 * format has to be made here too.
 */
#include "host/runner/manifest.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <regex>

#include "host/base/host_error.h"

namespace {

// Leaves delete_after, triggers and checks unset, because HoldsEveryFieldOnOneLine expects their
// defaults: false and two empty arrays. Setting one of them here breaks that test.
ZelManifest Example() {
  ZelManifest m;
  m.conversion = "0123456789abcdef0123456789abcdef";
  m.tool = ToolName();
  m.created = "2026-12-24T22:00:00Z";
  m.key_sha256 = std::string(64, 'a');
  m.host = "db.example.com";
  m.port = 3307;
  m.user = "shop";
  // The quote and the line feed have to be escaped in JSON; a raw line feed would break the rule
  // that the manifest is one line.
  m.password = "p\"w\n'd";
  m.database = "shop";
  m.session = {"SET NAMES utf8mb4", "SET FOREIGN_KEY_CHECKS = 0"};
  m.drop_database = true;
  m.step_seconds = 5;
  m.step_statements = 40;
  m.largest_statement = 1000123;
  // While this name is not empty, the table and its row count are written as values;
  // LargestStatementWithoutATableIsNull clears it to get null for both.
  m.largest_statement_table = "photos";
  m.largest_statement_rows = 1;
  m.data_folder = "shop.data";
  // The values go in by position: file, bytes, sql_bytes, gzip, first_step, last_step, sha256,
  // chunk_sha256. Swapping two numbers still compiles and shows up only in the comparison of
  // "parts".
  m.parts = {{"part-0001.php",
              123,
              456,
              true,
              1,
              7,
              std::string(64, 'b'),
              {std::string(64, 'c'), std::string(64, 'd')}}};
  m.steps = 7;
  // The first table has an order key, a checksum and both kinds of number sums. The second has
  // empty strings for the first three texts, which are expected as null, and a line feed in its
  // name, which has to survive the trip through JSON.
  m.tables = {{"customers",
               2,
               "`id`",
               "CONCAT(...)",
               "123",
               {{ZelChecksumGroup::kDouble, {"price", "weight"}, "CONCAT(`price`...)", "77"},
                {ZelChecksumGroup::kDecimal, {"total"}, "CONCAT(`total`...)", "0"}}},
              {"ZELMANIFEST\nnotes", 0, "", "", "", {}}};
  m.number_texts = {{"DOUBLE", "1e+15", "1e15"}, {"DECIMAL(10,2)", "-0", "0.00"}};
  m.views = {"v"};
  m.warnings = {"The view \"w\" is not written: it reads the table \"gone\", which is left out."};
  // With the first, third and fifth flags set, the list gains ALTER, INDEX, CREATE VIEW and DROP,
  // but not REFERENCES or TRIGGER.
  m.privileges = RequiredPrivileges(true, false, true, false, true);
  return m;
}

TEST(ManifestTest, HoldsEveryFieldOnOneLine) {
  const std::string text = ManifestJson(Example());
  // Searched in the raw text, before parsing: the line feeds in the password and in the second
  // table's name may appear as an escape, not as a byte.
  EXPECT_EQ(text.find('\n'), std::string::npos);
  EXPECT_EQ(text.find('\r'), std::string::npos);
  // The place of "format" at the very start can be checked only on the text, since the parsed
  // object does not keep the order of its keys.
  EXPECT_TRUE(text.starts_with("{\"format\":2,")) << text;

  nlohmann::json m = nlohmann::json::parse(text);
  EXPECT_EQ(m["conversion"], "0123456789abcdef0123456789abcdef");
  EXPECT_TRUE(
      std::regex_match(m["tool"].get<std::string>(), std::regex("ZelCoreMySQLPHP [0-9.]+")));
  EXPECT_EQ(m["created"], "2026-12-24T22:00:00Z");
  EXPECT_EQ(m["key_sha256"], std::string(64, 'a'));
  // A list of pairs that each begin with a string becomes a JSON object, so the order of the
  // fields does not matter in this comparison.
  EXPECT_EQ(m["connection"], nlohmann::json({{"host", "db.example.com"},
                                             {"port", 3307},
                                             {"user", "shop"},
                                             {"password", "p\"w\n'd"},
                                             {"database", "shop"}}));
  EXPECT_EQ(m["session"], nlohmann::json({"SET NAMES utf8mb4", "SET FOREIGN_KEY_CHECKS = 0"}));
  EXPECT_EQ(m["min_server"], nlohmann::json({{"mysql", "5.7.9"}, {"mariadb", "10.2.2"}}));
  EXPECT_EQ(m["drop_database"], true);
  // Example() does not set this field, so the value is the default.
  EXPECT_EQ(m["delete_after"], false);
  EXPECT_EQ(m["step_seconds"], 5);
  EXPECT_EQ(m["step_statements"], 40);
  EXPECT_EQ(m["largest_statement"], 1000123);
  EXPECT_EQ(m["largest_statement_table"], "photos");
  EXPECT_EQ(m["largest_statement_rows"], 1);
  EXPECT_EQ(m["data_folder"], "shop.data");
  EXPECT_EQ(m["chunk_bytes"], 1048576);
  // The part claims 123 bytes and yet two chunk hashes; both are expected as given, with no check
  // of one against the other. Parsing the expected text makes its line breaks and spaces
  // irrelevant.
  EXPECT_EQ(m["parts"], nlohmann::json::parse(
                            R"([{"file":"part-0001.php","bytes":123,"sql_bytes":456,"gzip":true,
                                 "first_step":1,"last_step":7,"sha256":")" +
                            std::string(64, 'b') + R"(","chunk_sha256":[")" + std::string(64, 'c') +
                            R"(",")" + std::string(64, 'd') + "\"]}]"));
  EXPECT_EQ(m["steps"], 7);
  // The raw string needs the "json" delimiter: its text holds a parenthesis followed by a quote,
  // which would end a plain raw string early.
  EXPECT_EQ(m["tables"][0], nlohmann::json({{"name", "customers"},
                                            {"rows", 2},
                                            {"order_key", "`id`"},
                                            {"row_text", "CONCAT(...)"},
                                            {"checksum", "123"},
                                            {"number_sums", nlohmann::json::parse(R"json([
      {"type":"DOUBLE","columns":["price","weight"],"row_text":"CONCAT(`price`...)","checksum":"77"},
      {"type":"DECIMAL","columns":["total"],"row_text":"CONCAT(`total`...)","checksum":"0"}])json")}}));
  // Without an order key or an exact column: null, verified by counting alone.
  EXPECT_TRUE(m["tables"][1]["order_key"].is_null());
  EXPECT_TRUE(m["tables"][1]["row_text"].is_null());
  EXPECT_TRUE(m["tables"][1]["checksum"].is_null());
  // A table without number columns has an empty array here, not null as for its checksum.
  EXPECT_EQ(m["tables"][1]["number_sums"], nlohmann::json::array());
  EXPECT_EQ(m["number_texts"], nlohmann::json::parse(R"json([
      {"type":"DOUBLE","value":"1e+15","text":"1e15"},
      {"type":"DECIMAL(10,2)","value":"-0","text":"0.00"}])json"));
  EXPECT_EQ(m["tables"][1]["name"], "ZELMANIFEST\nnotes");
  EXPECT_EQ(m["views"], nlohmann::json({"v"}));
  EXPECT_EQ(m["triggers"], nlohmann::json::array());
  EXPECT_EQ(m["checks"], nlohmann::json::array());
  EXPECT_EQ(m["warnings"], nlohmann::json({"The view \"w\" is not written: it reads the table "
                                           "\"gone\", which is left out."}));
  EXPECT_EQ(m["privileges"], nlohmann::json({"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE",
                                             "ALTER", "INDEX", "CREATE VIEW", "DROP"}));
}

// A warning that quotes bytes of the source that are not UTF-8 keeps the rest of its sentence;
// such a name stops the conversion instead.
TEST(ManifestTest, AWarningThatIsNotUtf8IsRepairedANameIsRefused) {
  ZelManifest m = Example();
  m.warnings = {"The CHECK constraint \"c\" is left out: \xff\xfe x"};
  // The parse succeeds, so the repaired warning does not stop the conversion. Each of the two bad
  // bytes becomes one U+FFFD, the three bytes EF BF BD.
  const nlohmann::json parsed = nlohmann::json::parse(ManifestJson(m));
  EXPECT_EQ(parsed["warnings"],
            nlohmann::json({"The CHECK constraint \"c\" is left out: \xEF\xBF\xBD\xEF\xBF\xBD x"}));
  // The manifest still holds the warning that was accepted above, so the exception can come only
  // from the name.
  m.tables[0].name = "bad\xff";
  EXPECT_THROW(ManifestJson(m), CZelHostError);
}

TEST(ManifestTest, TheRunAsksForThePrivilegesItsDataNeeds) {
  // With every flag false, the five basic privileges remain. Comparing vectors checks the order as
  // well as the contents.
  EXPECT_EQ(RequiredPrivileges(false, false, false, false, false),
            (std::vector<std::string>{"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE"}));
  EXPECT_EQ(RequiredPrivileges(true, true, true, true, false),
            (std::vector<std::string>{"SELECT", "INSERT", "UPDATE", "DELETE", "CREATE", "ALTER",
                                      "INDEX", "REFERENCES", "CREATE VIEW", "TRIGGER"}));
}

TEST(ManifestTest, ATextThatIsNotUtf8IsRefused) {
  ZelManifest m = Example();
  // The byte 0xFF occurs nowhere in valid UTF-8. The password is refused like a name, since a
  // repaired one would no longer be the same password.
  m.password = "\xff";
  EXPECT_THROW(ManifestJson(m), CZelHostError);
}

TEST(ManifestTest, TheTimeIsUtcToTheSecond) {
  // Checks the shape and not the time itself: regex_match has to cover the whole text, so
  // fractions of a second or an offset in place of "Z" fail. A leap second's 60 fits the pattern.
  EXPECT_TRUE(std::regex_match(UtcNow(), std::regex("20[0-9]{2}-[01][0-9]-[0-3][0-9]T[0-2][0-9]:"
                                                    "[0-5][0-9]:[0-6][0-9]Z")))
      << UtcNow();
}

}  // namespace

// Where the largest statement is no INSERT (or no statement was written), both are null.
TEST(ManifestTest, LargestStatementWithoutATableIsNull) {
  ZelManifest example = Example();
  // The row count stays 1, so its null below follows from the empty table name and not from the
  // count.
  example.largest_statement_table.clear();
  nlohmann::json m = nlohmann::json::parse(ManifestJson(example));
  EXPECT_TRUE(m["largest_statement_table"].is_null());
  EXPECT_TRUE(m["largest_statement_rows"].is_null());
}
