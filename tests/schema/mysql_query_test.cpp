/*
 * Checks the CREATE VIEW statement that a view definition becomes in a PHP script, and how the
 * writing object holds its definition and its connection. The text comparisons go through
 * temporary files: Open starts a script, a callback writes into it, CloseFile finishes it, and
 * Body returns what follows the header. The header is taken from a second script opened with the
 * same flag, so the expected strings hold just the statements and the closing tag. Write needs
 * both a definition and a connection of the matching class. The last test sorts the definitions
 * first, so that a view is created after the one it reads.
 */
#include "schema/mysql_query.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "frame/exception.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "query/query_test_util.h"
#include "script/mysql_database_connection.h"
#include "script/script_test_util.h"

namespace {

using zel::test::AddQuery;
using zel::test::Column;
using zel::test::ErrorOf;
using zel::test::Item;
using zel::test::ReadFile;
using zel::test::Reads;
using zel::test::TempPath;
using zel::test::Wrapped;

// A connection of another driver.
class OtherConnection : public CZelDatabaseConnection {
 public:
  // These stubs only make the class concrete. The test needs a connection object that is not of
  // this driver's class, and expects Write to turn it down by type.
  ZelString GetSpecialSymbols() const override { return ZelString(); }
  void SelectDB(const ZelString&) override {}
  void NewDB(const ZelString&) override {}
  void DeleteDB(const ZelString&, int) override {}
  int ExistDB(const ZelString&) const override { return 0; }
  CZelDatabaseInfo* GetDatabaseInfo(int, int) override { return nullptr; }
  CZelDatabaseConnectionInfo* GetDatabaseConnectionInfo() override { return nullptr; }
  ZelString GetConnectionString() const override { return ZelString(); }
};

class MySQLQueryTest : public zel::test::ScriptTest {
 protected:
  // Opens a script without comments for database shop with the backquote flag.
  void Open(CZelMySQLPHPDatabaseConnection& connection, const std::string& path, int backquotes) {
    // The 0 after the backquote flag keeps comment lines out, and Body relies on that: a commented
    // header names its own output file, so the headers of two scripts with different paths would
    // not match.
    connection.Create(zel::FromUtf8(path), u"shop", u"localhost", 3306, u"ann", u"pw", 0,
                      backquotes, 0, 1);
  }
  // The header that Open writes, without the closing tag.
  std::string Header(int backquotes) {
    const std::string path = TempPath("_header.php");
    CZelMySQLPHPDatabaseConnection connection;
    Open(connection, path, backquotes);
    connection.CloseFile();
    std::string text = ReadFile(path);
    // A script with nothing added is the header plus four characters, the tag ?> and two newlines.
    // Cutting four from the end therefore leaves the header alone.
    EXPECT_EQ(text.substr(text.size() - 4), "?>\n\n");
    return text.substr(0, text.size() - 4);
  }
  // What `write` wrote after the header, once the script is closed.
  std::string Body(int backquotes,
                   const std::function<void(CZelMySQLPHPDatabaseConnection&)>& write) {
    const std::string path = TempPath(".php");
    CZelMySQLPHPDatabaseConnection connection;
    Open(connection, path, backquotes);
    write(connection);
    // The script must be closed before it is read, because the expected strings end with the
    // closing tag.
    connection.CloseFile();
    const std::string text = ReadFile(path);
    const std::string header = Header(backquotes);
    EXPECT_EQ(text.substr(0, header.size()), header);
    // The EXPECT_EQ above does not stop the function, so a script shorter than the header still
    // gets here. The min then yields an empty body, where substr would throw on a position past
    // the end.
    return text.substr(std::min(header.size(), text.size()));
  }
};

// The select item holds four single quotes so that the escaping shows: the SQL text 'it''s' goes
// into a single-quoted PHP string, where each quote gets a backslash, giving \'it\'\'s\'.
CZelMySQLPHPQueryInfo SimpleView(const ZelString& name) {
  CZelMySQLPHPQueryInfo info;
  info.SetName(name);
  info.SelectItems.push_back(Item(kSelectItemExpression, u"'it''s'"));
  info.FromItems.push_back(Item(kSelectItemExpression, u"t"));
  return info;
}

TEST_F(MySQLQueryTest, WritesCreateViewWithTheNameAlwaysInBackquotes) {
  // Both flag values expect the same text. The flag does not reach the name of the created view,
  // unlike the names in DROP TABLE, which stand bare when it is 0.
  for (int backquotes : {1, 0}) {
    SCOPED_TRACE(backquotes);
    const CZelMySQLPHPQueryInfo info = SimpleView(u"v");
    EXPECT_EQ(Body(backquotes,
                   [&](CZelMySQLPHPDatabaseConnection& connection) {
                     CZelMySQLPHPQuery query(&info);
                     query.SetDBConnection(&connection);
                     EXPECT_EQ(query.Write(), 1);
                   }),
              Wrapped("CREATE VIEW `v` AS (SELECT \\'it\\'\\'s\\' FROM t)") + "?>\n\n");
  }
}

TEST_F(MySQLQueryTest, BackquoteInsideTheViewNameIsDoubled) {
  // In MySQL a backquote inside a backquoted name is written twice, so my`view becomes `my``view`.
  // A single one would end the name after "my".
  const CZelMySQLPHPQueryInfo info = SimpleView(u"my`view");
  EXPECT_EQ(Body(1,
                 [&](CZelMySQLPHPDatabaseConnection& connection) {
                   CZelMySQLPHPQuery query(&info);
                   query.SetDBConnection(&connection);
                   query.Write();
                 }),
            Wrapped("CREATE VIEW `my``view` AS (SELECT \\'it\\'\\'s\\' FROM t)") + "?>\n\n");
}

TEST_F(MySQLQueryTest, KeepsItsOwnCopyOfTheQueryInfo) {
  CZelMySQLPHPQueryInfo info = SimpleView(u"v");
  CZelMySQLPHPQuery query(&info);
  ASSERT_NE(query.GetQueryInfo(), nullptr);
  EXPECT_NE(query.GetQueryInfo(), &info);
  // A copy cut down to the base class would fail this cast, so the copy has to be made through the
  // real type of the info.
  EXPECT_NE(dynamic_cast<CZelMySQLPHPQueryInfo*>(query.GetQueryInfo()), nullptr);
  info.SetName(u"changed");
  EXPECT_EQ(query.GetQueryInfo()->GetName(), u"v");

  // Copying duplicates the definition as well: the two queries hold different objects with equal
  // names, so either can be destroyed without harming the other.
  CZelMySQLPHPQuery copy(query);
  EXPECT_NE(copy.GetQueryInfo(), query.GetQueryInfo());
  EXPECT_EQ(copy.GetQueryInfo()->GetName(), u"v");
  CZelMySQLPHPQuery assigned;
  EXPECT_EQ(assigned.GetQueryInfo(), nullptr);
  assigned = copy;
  EXPECT_NE(assigned.GetQueryInfo(), copy.GetQueryInfo());
  // Self-assignment must not delete the definition before copying from it. The name read on the
  // next line would otherwise come from a destroyed object.
  assigned = assigned;
  EXPECT_EQ(assigned.GetQueryInfo()->GetName(), u"v");
  EXPECT_EQ(CZelMySQLPHPQuery(nullptr).GetQueryInfo(), nullptr);
}

TEST_F(MySQLQueryTest, ReplacingTheConnectionLeavesTheEarlierOneToItsOwner) {
  const CZelMySQLPHPQueryInfo info = SimpleView(u"v");
  const std::string first_path = TempPath("_first.php");
  // Declared outside the callback so that it outlives the queries in it, which merely point to
  // their connection.
  CZelMySQLPHPDatabaseConnection first;
  Open(first, first_path, 1);
  EXPECT_EQ(Body(1,
                 [&](CZelMySQLPHPDatabaseConnection& second) {
                   CZelMySQLPHPQuery query(&info);
                   query.SetDBConnection(&first);
                   query.SetDBConnection(&second);
                   query.Write();
                   // Going back to the first connection shows that replacing it neither closed nor
                   // deleted it. Setting the same one twice in a row must be harmless too.
                   query.SetDBConnection(&first);
                   query.SetDBConnection(&first);
                   query.Write();
                   CZelMySQLPHPQuery copy(query);  // shares the connection, owns nothing of it
                   copy.Write();
                 }),
            Wrapped("CREATE VIEW `v` AS (SELECT \\'it\\'\\'s\\' FROM t)") + "?>\n\n");
  // The query and its copy are gone by now, and the script must still be open to be finished. It
  // holds two statements, one from the query and one from the copy, while the second script got
  // one.
  first.CloseFile();
  EXPECT_EQ(ReadFile(first_path),
            Header(1) + Wrapped("CREATE VIEW `v` AS (SELECT \\'it\\'\\'s\\' FROM t)") +
                Wrapped("CREATE VIEW `v` AS (SELECT \\'it\\'\\'s\\' FROM t)") + "?>\n\n");
}

TEST_F(MySQLQueryTest, WriteNeedsAConnectionOfThisDriverAndAQueryInfo) {
  const CZelMySQLPHPQueryInfo info = SimpleView(u"v");
  CZelMySQLPHPQuery query(&info);
  // The three refusals differ by what is lacking: a definition without a connection gives
  // kErrMemory, a connection of another class gives kErrWrongDatabaseType, and a connection
  // without a definition gives kErrMemory again.
  EXPECT_EQ(ErrorOf([&] { query.Write(); }), kErrMemory);
  OtherConnection other;
  query.SetDBConnection(&other);
  EXPECT_EQ(ErrorOf([&] { query.Write(); }), kErrWrongDatabaseType);
  CZelMySQLPHPDatabaseConnection connection;
  CZelMySQLPHPQuery empty;
  empty.SetDBConnection(&connection);
  EXPECT_EQ(ErrorOf([&] { empty.Write(); }), kErrMemory);
}

TEST_F(MySQLQueryTest, ViewReadingAnotherViewIsCreatedAfterItOnceSorted) {
  CZelMySQLPHPDatabaseInfo database;
  auto* orders = new CZelMySQLPHPTableInfo();
  orders->SetName(u"orders");
  // The source name differs from the target name in its capital letter, so the expected text shows
  // which of the two is written.
  orders->SetSrcName(u"Orders");
  orders->SetDatabaseInfo(&database);
  // The list holds smart pointers and takes over the raw one, so the test must not delete the
  // table itself. The same goes for the field below.
  database.Tables.emplace_back(orders);
  auto* total = new CZelMySQLPHPFieldInfo(u"total", u"INT", u"", u"", 1);
  total->SetSrcName(u"Total");
  total->SetTableInfo(orders);
  orders->Fields.emplace_back(total);
  // The outer view comes first in the list.
  auto* outer = AddQuery<CZelMySQLPHPQueryInfo>(database, u"big_orders", u"big_orders");
  auto* inner = AddQuery<CZelMySQLPHPQueryInfo>(database, u"amounts", u"amounts");
  Reads(*inner, *orders);
  // Select items refer to source names and are written with target names: Orders and Total come
  // out as `orders`.`total`.
  inner->SelectItems.push_back(Column(u"Orders", u"Total", u"amount"));
  inner->FromItems.push_back(Column(u"Orders", u""));
  Reads(*outer, *inner);
  outer->SelectItems.push_back(Column(u"amounts", u"Total"));
  outer->FromItems.push_back(Column(u"amounts", u""));

  database.SortQueryInfos();
  // Compares addresses, not names: sorting has to move the same objects around, so that pointers
  // such as inner stay valid.
  ASSERT_EQ(database.Queries[0].get(), inner);
  EXPECT_EQ(Body(0,
                 [&](CZelMySQLPHPDatabaseConnection& connection) {
                   for (const auto& info : database.Queries) {
                     // The list stores base pointers. The cast holds because AddQuery created both
                     // entries as this driver's class.
                     CZelMySQLPHPQuery query(static_cast<CZelMySQLPHPQueryInfo*>(info.get()));
                     query.SetDBConnection(&connection);
                     query.Write();
                   }
                 }),
            Wrapped("CREATE VIEW `amounts` AS (SELECT `orders`.`total` FROM `orders`)") +
                Wrapped("CREATE VIEW `big_orders` AS (SELECT `amounts`.`amount` FROM "
                        "`amounts`)") +
                "?>\n\n");
}

}  // namespace
