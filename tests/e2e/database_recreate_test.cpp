// The database statements on a database that already holds tables and rows: DeleteDB then NewDB
// drops it and creates it again, so only the script's tables are there afterwards; NewDB alone
// keeps what is there and adds the script's tables.
#include <gtest/gtest.h>

#include "e2e/e2e_test.h"
#include "e2e/script_model.h"
#include "frame/library.h"

namespace zel_e2e {
namespace {

// One run of the shared script. `opening` and `tables` are compared as exact text: `tables` holds
// one name per line in name order, each with its newline.
struct RecreateCase {
  const char* name;
  bool delete_first;   // DeleteDB before NewDB
  const char* opening;  // what the script echoes before its tables
  const char* tables;   // the tables afterwards, by name
};

void PrintTo(const RecreateCase& c, std::ostream* os) { *os << c.name; }

class DatabaseRecreateTest : public E2eTest, public ::testing::WithParamInterface<RecreateCase> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    // A fatal failure in E2eTest::SetUp returns from that method only, so this line still runs;
    // GoogleTest then skips the test body but still calls TearDown, which ends the library's use.
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

TEST_P(DatabaseRecreateTest, LeavesTheScriptsTablesAndOnlyWhatTheCaseKeeps) {
  const RecreateCase& c = GetParam();
  server_->Query(
      "CREATE TABLE `old_table` (`id` INT PRIMARY KEY, `note` TEXT);"
      "INSERT INTO `old_table` VALUES (1, 'kept?'), (2, NULL);");
  // A table of the script's name with other columns: only the drop lets the script's one in.
  if (c.delete_first) server_->Query("CREATE TABLE `author` (`legacy` INT);");

  const std::string path = ScriptPath(std::string("recreate_") + c.name + ".php");
  {
    // This block ends before PHP runs, so the connection and the table set are gone by then. The
    // owners of the two tables are declared before the set that takes their raw pointers, and so
    // outlive it.
    CZelMySQLPHPDatabaseConnection connection;
    OpenScript(connection, path, server_->port(), ScriptOptions{});
    const ZelString database = zel::FromUtf8(MariaDbServer::kDatabase);
    if (c.delete_first) connection.DeleteDB(database, 0);
    connection.NewDB(database);

    auto author = MakeTable(u"author");
    AddField(*author, u"id", u"int", 0);
    AddField(*author, u"name", u"varchar(60)", 1);
    AddIndex(*author, u"PRIMARY", 1, 0, {u"id"});
    auto book = MakeTable(u"book");
    AddField(*book, u"id", u"int", 0);
    AddField(*book, u"author_id", u"int", 0);
    AddField(*book, u"title", u"text", 1);
    AddIndex(*book, u"PRIMARY", 1, 0, {u"id"});
    AddIndex(*book, u"book_author", 0, 0, {u"author_id"});
    AddForeignKey(*book, u"fk_book_author", *author, {{u"author_id", u"id"}}, faCascade,
                  faRestrict);

    CZelMySQLPHPTableSet tables;
    tables.Create(&connection);
    // `author` goes in before `book`, whose foreign key refers to it; the output expected below
    // has them created in this order.
    tables.AddTableEx(author.get(), 0);
    tables.AddTableEx(book.get(), 0);
    // The two InsertRows calls cover both settings of `bulk`. The empty variant must come back as
    // NULL, so the second author reads 2, NULL.
    InsertRows(tables, u"author",
               {{CZelVariant(1, dtNumber), CZelVariant(u"Ann", dtString)},
                {CZelVariant(2, dtNumber), CZelVariant()}},
               /*bulk*/ true);
    InsertRows(tables, u"book",
               {{CZelVariant(10, dtNumber), CZelVariant(1, dtNumber),
                 CZelVariant(u"First", dtString)}},
               /*bulk*/ false);
    connection.CloseFile();
  }

  // RunFile takes the script as written, without Fill, since OpenScript was already given the
  // server's port.
  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(run.out, std::string("Connecting to MySQL server.") + c.opening +
                         "Creating table `author`.<BR>Creating table `book`.<BR>\n");

  EXPECT_EQ(Rows("SELECT TABLE_NAME FROM information_schema.TABLES"
                 " WHERE TABLE_SCHEMA = 'zel_e2e' ORDER BY TABLE_NAME;"),
            c.tables);
  // The last argument of AddField shows up here as IS_NULLABLE: 0 for `id` gives NO, 1 for `name`
  // gives YES. If the old `author` table survived the drop, its `legacy` column would break this
  // comparison.
  EXPECT_EQ(Rows("SELECT TABLE_NAME, COLUMN_NAME, COLUMN_TYPE, IS_NULLABLE"
                 " FROM information_schema.COLUMNS WHERE TABLE_SCHEMA = 'zel_e2e'"
                 " AND TABLE_NAME IN ('author', 'book') ORDER BY TABLE_NAME, ORDINAL_POSITION;"),
            "author\tid\tint(11)\tNO\n"
            "author\tname\tvarchar(60)\tYES\n"
            "book\tid\tint(11)\tNO\n"
            "book\tauthor_id\tint(11)\tNO\n"
            "book\ttitle\ttext\tYES\n");
  EXPECT_EQ(Rows("SELECT `id`, `name` FROM `author` ORDER BY `id`;"), "1\tAnn\n2\tNULL\n");
  EXPECT_EQ(Rows("SELECT `id`, `author_id`, `title` FROM `book`;"), "10\t1\tFirst\n");
  EXPECT_EQ(Rows("SELECT CONSTRAINT_NAME, REFERENCED_TABLE_NAME, DELETE_RULE, UPDATE_RULE"
                 " FROM information_schema.REFERENTIAL_CONSTRAINTS"
                 " WHERE CONSTRAINT_SCHEMA = 'zel_e2e';"),
            "fk_book_author\tauthor\tCASCADE\tRESTRICT\n");
  // After the drop `old_table` no longer exists, so its rows are read back only in the case that
  // keeps it.
  if (!c.delete_first) {
    EXPECT_EQ(Rows("SELECT `id`, `note` FROM `old_table` ORDER BY `id`;"), "1\tkept?\n2\tNULL\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Database, DatabaseRecreateTest,
    ::testing::Values(
        RecreateCase{"delete_then_new", true,
                     "Database exists. Deleting.<BR>Creating database.<BR>", "author\nbook\n"},
        RecreateCase{"new_only", false, "", "author\nbook\nold_table\n"}),
    [](const ::testing::TestParamInfo<RecreateCase>& info) {
      // The name becomes part of the test's name, where GoogleTest takes only letters, digits and
      // underscores, and of the script's file name.
      return std::string(info.param.name);
    });

}  // namespace
}  // namespace zel_e2e
