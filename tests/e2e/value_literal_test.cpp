// Values of every kind written by the recordset as SQL literals, run by PHP against the private
// server: each arrives in its column byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "e2e/e2e_test.h"
#include "e2e/script_model.h"
#include "e2e/sql_text.h"
#include "frame/library.h"

namespace zel_e2e {
namespace {

struct ValueCase {
  const char* name;
  const char16_t* column_type;
  CZelVariant value;
  // What the column holds afterwards: its bytes, or for number columns its text.
  std::string stored;
};

void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }

CZelVariant Binary(const std::string& bytes) {
  return CZelVariant(reinterpret_cast<const uint8_t*>(bytes.data()),
                     static_cast<uint32_t>(bytes.size()), dtBinary);
}

class ValueLiteralTest : public E2eTest, public ::testing::WithParamInterface<ValueCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(ValueLiteralTest, ArrivesUnchanged) {
  const ValueCase& c = GetParam();
  const std::string path = ScriptPath(std::string("value_") + c.name + ".php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    OpenScript(connection, path, server_->port(), ScriptOptions{});
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    auto table = MakeTable(u"v");
    AddField(*table, u"id", u"int", 0);
    AddField(*table, u"value", c.column_type, 1);
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    tables.AddTableEx(table.get(), 0);
    InsertRows(tables, u"v", {{CZelVariant(1, dtNumber), c.value}}, /*bulk*/ false);
    InsertRows(tables, u"v", {{CZelVariant(2, dtNumber), c.value}}, /*bulk*/ true);
    connection.CloseFile();
  }
  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Connecting to MySQL server.Creating table `v`.<BR>\n");
  // CONCAT gives a number as its text and bytes unchanged.
  EXPECT_EQ(Rows("SELECT `id`, HEX(CONCAT(`value`)) FROM `v` ORDER BY `id`;"),
            "1\t" + ToHex(c.stored) + "\n2\t" + ToHex(c.stored) + "\n");
}

INSTANTIATE_TEST_SUITE_P(
    Values, ValueLiteralTest,
    ::testing::Values(
        ValueCase{"blob", u"blob", Binary(std::string("\x00\x1f\xff'\\\"", 6)),
                  std::string("\x00\x1f\xff'\\\"", 6)},
        // "0x" without digits would be no literal (MySQL reads it as a name).
        ValueCase{"empty_blob", u"blob", Binary(""), ""},
        ValueCase{"text_escapes", u"longtext",
                  CZelVariant(u"it's \\ \"q\" \r\n \x1a \t ?> <?php // \U0001F600 \\n", dtString),
                  "it's \\ \"q\" \r\n \x1a \t ?> <?php // \xF0\x9F\x98\x80 \\n"},
        ValueCase{"empty_text", u"varchar(10)", CZelVariant(u"", dtString), ""},
        ValueCase{"largest_double", u"double", CZelVariant(u"1.7976931348623157e308", dtNumber),
                  "1.7976931348623157e308"},
        ValueCase{"smallest_double", u"double", CZelVariant(u"4.9406564584124654E-324", dtNumber),
                  "5e-324"},
        ValueCase{"smallest_bigint", u"bigint", CZelVariant(u"-9223372036854775808", dtNumber),
                  "-9223372036854775808"},
        ValueCase{"wide_decimal", u"decimal(65,30)",
                  CZelVariant(u"12345678901234567890123456789012345.123456789012345678901234567890",
                              dtNumber),
                  "12345678901234567890123456789012345.123456789012345678901234567890"},
        // A number tag on a text that is no number is written as a string.
        ValueCase{"number_tag_on_text", u"varchar(10)", CZelVariant(u"0x41", dtNumber), "0x41"},
        ValueCase{"date_time", u"datetime", CZelVariant(u"2024-02-29 23:59:59", dtDateTime),
                  "2024-02-29 23:59:59"},
        ValueCase{"boolean", u"bool", CZelVariant(u"1", dtBoolean), "1"}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel_e2e
