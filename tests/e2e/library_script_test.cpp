// Whole scripts written by the library (database statements, tables with keys and foreign keys
// through the table set, rows through the recordset, a raw command), run by PHP against the
// private server, for each line-feed, quoting and comment choice and both PHP options. With the
// option off the script uses PHP's old mysql_* functions only, which the test shim supplies;
// with it on the script brings its own and runs on the plain PHP. Last, statements written as
// plain SQL, read alike by the `mariadb` client and by a line-based reader.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <set>

#include "e2e/e2e_test.h"
#include "e2e/file_text.h"
#include "e2e/process_runner.h"
#include "e2e/script_model.h"
#include "e2e/sql_text.h"
#include "frame/library.h"
#include "script/mysql_command.h"
#include "script/statement_framing.h"

namespace zel_e2e {
namespace {

struct WriterCase {
  const char* name;
  ScriptOptions options;
};

void PrintTo(const WriterCase& c, std::ostream* os) { *os << c.name; }

// The names of the mysql_* functions that the script calls.
std::set<std::string> MysqlFunctionsCalled(const std::string& script) {
  std::set<std::string> names;
  const std::regex call(R"(\b(mysqli?_\w+)\s*\()");
  for (auto it = std::sregex_iterator(script.begin(), script.end(), call);
       it != std::sregex_iterator(); ++it) {
    names.insert((*it)[1].str());
  }
  return names;
}

// Writes the shop: customers with values of every kind in single-row inserts, their orders in
// one multi-row insert with a foreign key on the customers, and a raw UPDATE.
void WriteShop(CZelMySQLPHPDatabaseConnection& connection) {
  const ZelString database = zel::FromUtf8(MariaDbServer::kDatabase);
  connection.DeleteDB(database, 0);
  connection.NewDB(database);

  auto customer = MakeTable(u"customer");
  AddField(*customer, u"id", u"int", 0);
  AddField(*customer, u"name", u"varchar(60)", 1);
  AddField(*customer, u"balance", u"double", 0, u"0");
  AddField(*customer, u"born", u"date", 1);
  AddField(*customer, u"seen", u"datetime", 1);
  AddField(*customer, u"photo", u"blob", 1);
  AddField(*customer, u"active", u"bool", 0, u"1");
  AddIndex(*customer, u"PRIMARY", 1, 0, {u"id"});
  AddIndex(*customer, u"customer_name", 0, 1, {u"name"});
  auto orders = MakeTable(u"orders");
  AddField(*orders, u"id", u"int", 0);
  AddField(*orders, u"customer_id", u"int", 0);
  AddField(*orders, u"note", u"text", 1);
  AddIndex(*orders, u"PRIMARY", 1, 0, {u"id"});
  AddIndex(*orders, u"orders_customer", 0, 0, {u"customer_id"});
  AddForeignKey(*orders, u"fk_orders_customer", *customer, {{u"customer_id", u"id"}}, faCascade,
                faNoAction);

  CZelMySQLPHPTableSet tables;
  tables.Create(&connection);
  tables.AddTableEx(customer.get(), 0);
  tables.AddTableEx(orders.get(), 0);

  const uint8_t photo[] = {0x00, 0xff, 0x27, 0x5c, 0x0a, 0x22};
  InsertRows(tables, u"customer",
             {{CZelVariant(1, dtNumber), CZelVariant(u"O'Brien \"Bob\" \\ Jr.", dtString),
               CZelVariant(u"12.5", dtNumber), CZelVariant(u"2024-02-29", dtDateTime),
               CZelVariant(u"2024-12-31 23:59:59", dtDateTime),
               CZelVariant(photo, sizeof photo, dtBinary), CZelVariant(u"1", dtBoolean)},
              {CZelVariant(2, dtNumber),
               CZelVariant(u"Gr\u00fc\u00dfe \u6771\u4eac \U0001FAD6\r\nline ?> // \\n", dtString),
               CZelVariant(u"-0.1", dtNumber), CZelVariant(), CZelVariant(), CZelVariant(),
               CZelVariant(u"0", dtBoolean)}},
             /*bulk*/ false);
  InsertRows(
      tables, u"orders",
      {{CZelVariant(10, dtNumber), CZelVariant(1, dtNumber), CZelVariant(u"first", dtString)},
       {CZelVariant(11, dtNumber), CZelVariant(2, dtNumber), CZelVariant()},
       {CZelVariant(12, dtNumber), CZelVariant(1, dtNumber), CZelVariant(u"it's", dtString)}},
      /*bulk*/ true);

  CZelMySQLPHPCommand command;
  command.Create(&connection);
  command.ExecuteSQL(u"UPDATE `customer` SET `balance` = `balance` + 1 WHERE `id` = 2;");
  connection.CloseFile();
}

class LibraryScriptTest : public E2eTest, public ::testing::WithParamInterface<WriterCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(LibraryScriptTest, WrittenScriptBuildsTheDatabase) {
  const WriterCase& c = GetParam();
  const std::string path = ScriptPath(std::string("library_") + c.name + ".php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    OpenScript(connection, path, server_->port(), c.options);
    WriteShop(connection);
  }
  const std::string script = ReadFile(path);
  const std::set<std::string> old_functions = {
      "mysql_close",       "mysql_connect", "mysql_error",    "mysql_fetch_row",
      "mysql_free_result", "mysql_query",   "mysql_select_db"};

  ProcessResult run;
  if (c.options.mysqli_compat == 0) {
    // Only the old functions: PHP without them stops at the first call.
    EXPECT_EQ(MysqlFunctionsCalled(script), old_functions);
    ProcessResult bare = E2eEnvironment::php()->RunFile(path);
    EXPECT_EQ(bare.exit_code, 255) << bare.Describe();
    EXPECT_NE(bare.err.find("Call to undefined function mysql_connect()"), std::string::npos)
        << bare.err;
    run = E2eEnvironment::php()->RunFile(path, ShimPath());
  } else {
    EXPECT_NE(script.find("mysqli_real_connect"), std::string::npos);
    run = E2eEnvironment::php()->RunFile(path);
  }
  const std::string line_feed = c.options.line_feed_windows ? "\r\n" : "\n";
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  // PHP swallows the line feed right after the closing "?>"; the blank line after it is output.
  EXPECT_EQ(run.out,
            "Connecting to MySQL server.Database exists. Deleting.<BR>Creating database.<BR>"
            "Creating table `customer`.<BR>Creating table `orders`.<BR>" +
                line_feed);

  EXPECT_EQ(Rows("SELECT `id`, `name`, `balance`, `born`, `seen`, HEX(`photo`), `active`"
                 " FROM `customer` ORDER BY `id`;"),
            "1\tO'Brien \"Bob\" \\\\ Jr.\t12.5\t2024-02-29\t2024-12-31 23:59:59\t00FF275C0A22\t1\n"
            "2\tGr\xC3\xBC\xC3\x9F"
            "e \xE6\x9D\xB1\xE4\xBA\xAC \xF0\x9F\xAB\x96\r\\nline ?> // "
            "\\\\n\t0.9\tNULL\tNULL\tNULL\t0\n");
  EXPECT_EQ(Rows("SELECT `id`, `customer_id`, `note` FROM `orders` ORDER BY `id`;"),
            "10\t1\tfirst\n11\t2\tNULL\n12\t1\tit's\n");
  EXPECT_EQ(Rows("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE, COLUMN_DEFAULT"
                 " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'zel_e2e'"
                 " ORDER BY TABLE_NAME, ORDINAL_POSITION;"),
            "customer\tid\tint(11)\tNO\tNULL\n"
            "customer\tname\tvarchar(60)\tYES\tNULL\n"
            "customer\tbalance\tdouble\tNO\t0\n"
            "customer\tborn\tdate\tYES\tNULL\n"
            "customer\tseen\tdatetime\tYES\tNULL\n"
            "customer\tphoto\tblob\tYES\tNULL\n"
            "customer\tactive\ttinyint(1)\tNO\t1\n"
            "orders\tid\tint(11)\tNO\tNULL\n"
            "orders\tcustomer_id\tint(11)\tNO\tNULL\n"
            "orders\tnote\ttext\tYES\tNULL\n");
  EXPECT_EQ(Rows("SELECT TABLE_NAME, INDEX_NAME, NON_UNIQUE, COLUMN_NAME"
                 " FROM information_schema.STATISTICS WHERE TABLE_SCHEMA = 'zel_e2e'"
                 " ORDER BY TABLE_NAME, INDEX_NAME, SEQ_IN_INDEX;"),
            "customer\tcustomer_name\t0\tname\n"
            "customer\tPRIMARY\t0\tid\n"
            "orders\torders_customer\t1\tcustomer_id\n"
            "orders\tPRIMARY\t0\tid\n");
  EXPECT_EQ(Rows("SELECT CONSTRAINT_NAME, TABLE_NAME, REFERENCED_TABLE_NAME, DELETE_RULE,"
                 " UPDATE_RULE FROM information_schema.REFERENTIAL_CONSTRAINTS"
                 " WHERE CONSTRAINT_SCHEMA = 'zel_e2e';"),
            "fk_orders_customer\torders\tcustomer\tCASCADE\tNO ACTION\n");
  EXPECT_EQ(Rows("SELECT ENGINE, TABLE_COLLATION FROM information_schema.TABLES"
                 " WHERE TABLE_SCHEMA = 'zel_e2e' ORDER BY TABLE_NAME;"),
            "InnoDB\tutf8mb4_general_ci\nInnoDB\tutf8mb4_general_ci\n");
}

constexpr ScriptOptions Options(int line_feed_windows, int backquotes, int comments,
                                int mysqli_compat) {
  return ScriptOptions{line_feed_windows, backquotes, comments, mysqli_compat};
}

INSTANTIATE_TEST_SUITE_P(
    Writer, LibraryScriptTest,
    ::testing::Values(WriterCase{"lf_backquotes", Options(0, 1, 1, 0)},
                      WriterCase{"crlf_backquotes", Options(1, 1, 1, 0)},
                      WriterCase{"lf_bare", Options(0, 0, 1, 0)},
                      WriterCase{"crlf_bare", Options(1, 0, 1, 0)},
                      WriterCase{"lf_bare_no_comments", Options(0, 0, 0, 0)},
                      WriterCase{"crlf_backquotes_mysqli", Options(1, 1, 1, 1)}),
    [](const ::testing::TestParamInfo<WriterCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace zel_e2e

namespace zel_e2e {
namespace {

// A table info with an empty character set and table type as the script's first table: the
// table-creating wrapper then assigns neither $strTableCharset nor $strTableEngine a clause before
// it uses them; without a value given before, PHP would warn of undefined variables (on a web
// server with display_errors on, into the page).
TEST_F(E2eTest, TableWithoutCharacterSetOrTypeRunsWithoutWarnings) {
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::string path = ScriptPath("library_no_charset.php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    OpenScript(connection, path, server_->port(), ScriptOptions{});
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    auto table = MakeTable(u"t", u"");
    table->SetTableType(u"");
    AddField(*table, u"id", u"int", 0);
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    tables.AddTableEx(table.get(), 0);
    connection.CloseFile();
  }
  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  ZelMySQLPHPDestroy();
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Connecting to MySQL server.Creating table `t`.<BR>\n");
  EXPECT_EQ(Rows("SHOW TABLES;"), "t\n");
}

// A host that disables set_time_limit: PHP 8 then has no such function, and the header's call
// would stop the script before it connects. The mysqli block defines it as a no-op there.
TEST_F(E2eTest, ScriptRunsWhereSetTimeLimitIsDisabled) {
  ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  const std::string path = ScriptPath("library_no_set_time_limit.php");
  {
    CZelMySQLPHPDatabaseConnection connection;
    ScriptOptions options;
    options.mysqli_compat = 1;
    OpenScript(connection, path, server_->port(), options);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    auto table = MakeTable(u"t");
    AddField(*table, u"id", u"int", 0);
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    tables.AddTableEx(table.get(), 0);
    connection.CloseFile();
  }
  ZelMySQLPHPDestroy();
  ProcessResult run =
      RunProcess({FindExecutable("php"), "-d", "disable_functions=set_time_limit", "-d",
                  "display_errors=stderr", "-d", "error_reporting=-1", "-f", path},
                 "", std::chrono::seconds(120));
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, "Connecting to MySQL server.Creating table `t`.<BR>\n");
  EXPECT_EQ(Rows("SHOW TABLES;"), "t\n");
}

// The statements of a plain SQL text as a line-based reader takes them: a statement ends at the
// end of a line (without its carriage return) that ends with the delimiter; a line
// "DELIMITER x" between statements makes x the delimiter.
std::vector<std::string> LineReaderStatements(const std::string& text) {
  std::vector<std::string> statements;
  std::string delimiter = ";";
  std::string statement;
  size_t begin = 0;
  while (begin < text.size()) {
    size_t end = text.find('\n', begin);
    end = end == std::string::npos ? text.size() : end + 1;
    const std::string line = text.substr(begin, end - begin);
    begin = end;
    std::string content = line.substr(0, line.find_last_not_of("\r\n") + 1);
    if (statement.empty() && content.rfind("DELIMITER ", 0) == 0) {
      delimiter = content.substr(10);
      continue;
    }
    statement += line;
    if (content.size() >= delimiter.size() &&
        content.compare(content.size() - delimiter.size(), delimiter.size(), delimiter) == 0) {
      statements.push_back(statement.substr(
          0, statement.size() - (line.size() - content.size()) - delimiter.size()));
      statement.clear();
    }
  }
  EXPECT_EQ(statement, "") << "the text ends inside a statement";
  return statements;
}

class PlainSqlTest : public E2eTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

// Tables, a trigger whose body holds ";", rows whose texts hold ";" at line ends, through the
// writers of the single script in plain SQL mode: the client runs exactly these statements,
// and the line-based reader finds the same ones.
TEST_P(PlainSqlTest, ClientAndLineReaderReadTheSameStatements) {
  const int windows = GetParam();
  const std::string path = ScriptPath("plain_" + std::to_string(windows) + ".sql");
  const std::string lf = windows != 0 ? "\r\n" : "\n";
  {
    CZelMySQLPHPDatabaseConnection connection;
    connection.SetPlainSql(1);
    ScriptOptions options;
    options.line_feed_windows = windows;
    OpenScript(connection, path, server_->port(), options);
    connection.NewDB(zel::FromUtf8(MariaDbServer::kDatabase));
    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    auto t = MakeTable(u"t");
    AddField(*t, u"id", u"int", 0);
    AddField(*t, u"v", u"varchar(100)", 1);
    AddIndex(*t, u"PRIMARY", 1, 0, {u"id"});
    tables.AddTableEx(t.get(), 0);
    auto log = MakeTable(u"log");
    AddField(*log, u"n", u"int", 0);
    tables.AddTableEx(log.get(), 0);
    CZelMySQLPHPCommand command;
    command.Create(&connection);
    command.ExecuteSQL(
        u"CREATE TRIGGER `t_ai` AFTER INSERT ON `t` FOR EACH ROW BEGIN\n"
        u"  INSERT INTO `log` VALUES (NEW.`id`);\n"
        u"  INSERT INTO `log` VALUES (NEW.`id` + 100);\n"
        u"END");
    InsertRows(tables, u"t", {{CZelVariant(1, dtNumber), CZelVariant(u"a;\nb;", dtString)}}, false);
    InsertRows(tables, u"t",
               {{CZelVariant(2, dtNumber), CZelVariant(u"it's; `x`", dtString)},
                {CZelVariant(3, dtNumber), CZelVariant(u"-- ;\r\n", dtString)}},
               true);
    command.ExecuteSQL(u"INSERT INTO `t` VALUES (4, 'raw;\nline;')");
    command.ExecuteSQL(u"INSERT INTO `t` VALUES (5, '/* ; */') /* a; b */;");
    connection.CloseFile();
  }
  const std::string text = ReadFile(path);
  EXPECT_EQ(text.find("<?php"), std::string::npos);
  EXPECT_NE(text.find("DELIMITER ;;" + lf), std::string::npos);

  const std::vector<std::string> statements = LineReaderStatements(text);
  EXPECT_EQ(statements.size(), 7u);
  std::string framed;
  for (const std::string& statement : statements) {
    framed += zel::ToUtf8(zel::FrameStatement(zel::FromUtf8(statement), zel::FromUtf8(lf)));
  }
  EXPECT_EQ(framed, text);

  ProcessResult run = server_->RunSql(text);
  ASSERT_TRUE(run.Succeeded()) << run.Describe() << run.err;
  EXPECT_EQ(Rows("SELECT `id`, HEX(`v`) FROM `t` ORDER BY `id`;"),
            "1\t" + ToHex("a;\nb;") + "\n2\t" + ToHex("it's; `x`") + "\n3\t" + ToHex("-- ;\r\n") +
                "\n4\t" + ToHex("raw;\nline;") + "\n5\t" + ToHex("/* ; */") + "\n");
  EXPECT_EQ(Rows("SELECT GROUP_CONCAT(`n` ORDER BY `n`) FROM `log`;"),
            "1,2,3,4,5,101,102,103,104,105\n");
}

INSTANTIATE_TEST_SUITE_P(LineFeeds, PlainSqlTest, ::testing::Values(0, 1),
                         [](const auto& info) { return info.param != 0 ? "crlf" : "lf"; });

}  // namespace
}  // namespace zel_e2e
