// The command and the query recordset: raw statements written in the statement wrapper.
#include "script/mysql_command.h"

#include <gtest/gtest.h>

#include <fstream>

#include "data/variant.h"
#include "frame/exception.h"
#include "script/mysql_database_connection.h"
#include "script/mysql_recordset_query.h"
#include "script_test_util.h"

namespace {

using zel::test::ErrorOf;
using zel::test::ReadFile;
using zel::test::TempPath;

// A connection appending to an empty script, so that the file holds only what the test writes.
class CommandTest : public zel::test::ScriptTest {
 protected:
  // The script must exist before Create, because its last argument, 0, asks to append, and
  // appending to a missing file fails. Appending also writes no header, so Written returns just
  // what a test caused.
  void SetUp() override {
    ScriptTest::SetUp();
    std::ofstream(path_, std::ios::trunc).close();
    connection_.Create(zel::FromUtf8(path_), u"shop", u"localhost", 3306, u"ann", u"pw", 0, 1, 0,
                       0);
  }
  // Closes the script before reading it, since closing adds the "?>" of an open PHP block. Call it
  // last, as later writes would find no open file.
  std::string Written() {
    connection_.CloseFile();
    return ReadFile(path_);
  }

  std::string path_ = TempPath(".php");
  CZelMySQLPHPDatabaseConnection connection_;
};

// The SQL sits inside a single-quoted PHP string, so a = 'x' reaches the script as a = \'x\'.
constexpr char kWrappedSelect[] =
    "if ( !mysql_query('SELECT * FROM `t` WHERE a = \\'x\\'')) {\n"
    "\techo 'Error: '.mysql_error();\n"
    "\tmysql_close(); exit;\n"
    "}\n";

TEST_F(CommandTest, ExecuteSqlWritesTheWrapperAndReturnsZero) {
  CZelMySQLPHPCommand command;
  command.Create(&connection_);
  EXPECT_EQ(command.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(command.ExecuteSQL(u"SELECT * FROM `t` WHERE a = 'x'"), 0u);
  EXPECT_EQ(Written(), std::string("<?php\n") + kWrappedSelect + "?>\n\n");
}

// The overload with a recordset writes the statement like the plain one, but no server answers it.
// The recordset therefore stands at its end with no fields or rows, and a loop until GetEOF stops
// at once.
TEST_F(CommandTest, RecordsetQueryWritesItsStatementAndYieldsNoRows) {
  CZelMySQLPHPCommand command;
  command.Create(&connection_);
  CZelMySQLPHPRecordsetQuery recordset;
  command.ExecuteSQL(u"SELECT * FROM `t` WHERE a = 'x'", &recordset, 7);
  EXPECT_EQ(recordset.GetDatabaseConnection(), &connection_);
  EXPECT_EQ(recordset.GetSQL(), u"SELECT * FROM `t` WHERE a = 'x'");
  EXPECT_EQ(recordset.GetEOF(), 1);
  EXPECT_EQ(recordset.GetFieldCount(), 0);
  EXPECT_EQ(recordset.GetRecordCount(), 0);
  EXPECT_EQ(Written(), std::string("<?php\n") + kWrappedSelect + "?>\n\n");
}

// The recordset lends out one value object, for index 3 and index 0 alike, and resets it on the
// next call. A caller has to read or copy it before asking for another field.
TEST_F(CommandTest, FieldValueIsTheHeldValueResetToNull) {
  CZelMySQLPHPRecordsetQuery recordset;
  CZelVariant* value = recordset.GetFieldValue(3);
  ASSERT_NE(value, nullptr);
  value->SetWString(u"left over", dtString);
  EXPECT_EQ(recordset.GetFieldValue(0), value);
  EXPECT_EQ(value->IsNull(), 1);
  EXPECT_EQ(value->GetDataType(), dtUnknown);
}

TEST_F(CommandTest, NavigationIsUnsupported) {
  CZelMySQLPHPRecordsetQuery recordset;
  // The recordset is opened first, so the error comes from the move itself and not from a missing
  // connection.
  recordset.Create(&connection_, u"SELECT 1", 0);
  EXPECT_EQ(ErrorOf([&] { recordset.MoveFirst(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { recordset.MoveNext(); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { recordset.MoveOffset(-2); }), kErrUnsupported);
  EXPECT_EQ(ErrorOf([&] { recordset.MovePrev(); }), kErrUnsupported);
}

TEST_F(CommandTest, MissingConnectionOrRecordsetIsRefusedBeforeWriting) {
  CZelMySQLPHPCommand unopened;
  EXPECT_EQ(ErrorOf([&] { unopened.ExecuteSQL(u"SELECT 1"); }), kErrMemory);
  CZelMySQLPHPRecordsetQuery recordset;
  EXPECT_EQ(ErrorOf([&] { unopened.ExecuteSQL(u"SELECT 1", &recordset, 0); }), kErrMemory);
  CZelMySQLPHPCommand command;
  command.Create(&connection_);
  EXPECT_EQ(ErrorOf([&] { command.ExecuteSQL(u"SELECT 1", nullptr, 0); }), kErrMemory);
  // Not even "<?php" appears: a refused statement leaves the PHP block unopened, so closing has
  // nothing to end.
  EXPECT_EQ(Written(), "");
}

TEST_F(CommandTest, CopiesShareTheConnectionAndCopyTheStatement) {
  CZelMySQLPHPCommand command;
  command.Create(&connection_);
  // The copy holds the same connection pointer, so the connection has to outlive both commands.
  CZelMySQLPHPCommand copy(command);
  EXPECT_EQ(copy.GetDatabaseConnection(), &connection_);
  CZelMySQLPHPRecordsetQuery recordset;
  recordset.Create(&connection_, u"SELECT 2", 0);
  CZelMySQLPHPRecordsetQuery recordset_copy;
  recordset_copy = recordset;
  EXPECT_EQ(recordset_copy.GetSQL(), u"SELECT 2");
  EXPECT_EQ(recordset_copy.GetDatabaseConnection(), &connection_);
}

}  // namespace
