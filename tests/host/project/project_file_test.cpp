/*
 * Runs a small SQLite schema through planning and target building, saves the result with its
 * connection settings as a project, then loads that project and saves it again. The two files are
 * compared by their opened trees, while their raw text is searched separately to show that the
 * password is not readable in it. A second test gives the loader a well-formed store without the
 * expected parts and checks the exact error.
 */
#include "host/project/project_file.h"

#include <gtest/gtest.h>

#include "host/base/host_error.h"
#include "host/plan/target_database.h"
#include "host/project/json_project_store.h"
#include "host_test_util.h"

namespace {

using zeltest::ReadFile;
using zeltest::TempDir;

// The whole tree of a project file, protected values opened.
std::string DumpOf(const std::string& path, const std::string& key) {
  // The second argument is the path of the key file, not the key itself, and it has to be the one
  // the project was saved with.
  CZelJsonProjectStore store(key);
  store.Load(path);
  return store.Dump();
}

TEST(ProjectFileTest, SavesLoadsAndSavesAgainTheSameProject) {
  TempDir dir;
  std::string source_path = dir.Path("shop.db");
  zeltest::MakeDatabase(source_path,
                        "CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT NOT NULL);"
                        "CREATE TABLE orders (id INTEGER PRIMARY KEY,"
                        " customer INTEGER REFERENCES customer (id));"
                        "CREATE INDEX orders_customer ON orders (customer);"
                        "CREATE VIEW names AS SELECT name FROM customer;");
  CZelSQLiteSource source(source_path);
  ZelConversionPlan plan = PlanConversion(source, ZelPlanOptions{});
  ZelTargetOptions options;
  options.database = "shop";
  ZelTargetDatabase target = BuildTargetDatabase(plan, options);
  // This renames the customer column of orders, so the name can only survive if the project stores
  // the edited target and not just the source schema.
  target.tables[1]->Fields[1]->SetName(u"customer_id");  // a choice to keep

  CZelMySQLPHPDatabaseConnectionInfo connection;
  connection.SetDatabaseName(u"shop");
  connection.SetUserName(u"shop_user");
  // The two-byte letter and the quotes make the password cross both the UTF-8 conversion and the
  // JSON text; its plain ASCII start is what the searches below look for.
  const std::string password = "pa55-w\xC3\xB6rd 'quoted'";
  connection.SetUserPass(zel::FromUtf8(password));
  connection.SetHostName(u"db.example.com");
  connection.SetHostPort(3307);
  connection.SetOutputFileName(u"out/shop.php");
  connection.SetLineFeedWindows(0);

  const std::string key = dir.Path("project.key");
  const std::string first = dir.Path("first.zelproject");
  SaveProject(first, key, connection, *target.database);
  const std::string text = ReadFile(first);
  EXPECT_EQ(text.find("pa55"), std::string::npos) << "the password is in the clear";
  EXPECT_NE(text.find("\"sealed\""), std::string::npos);
  EXPECT_NE(text.find("customer_id"), std::string::npos);

  ZelProject loaded = LoadProject(first, key);
  EXPECT_EQ(loaded.connection->GetUserPass(), zel::FromUtf8(password));
  EXPECT_EQ(loaded.connection->GetHostPort(), 3307);
  ASSERT_EQ(loaded.database->Tables.size(), 2u);
  EXPECT_EQ(loaded.database->Tables[1]->Fields[1]->GetName(), u"customer_id");
  // The field's pointer back to its table must lead to the newly loaded table object.
  EXPECT_EQ(loaded.database->Tables[1]->Fields[1]->GetTableInfo(),
            loaded.database->Tables[1].get());
  ASSERT_EQ(loaded.database->Queries.size(), 1u);
  EXPECT_EQ(loaded.database->Queries[0]->GetSrcName(), u"names");

  const std::string second = dir.Path("second.zelproject");
  SaveProject(second, key, *loaded.connection, *loaded.database);
  // Sealing takes a new nonce each time, so the files differ in their bytes even for equal
  // projects; only the opened trees can be compared.
  EXPECT_EQ(DumpOf(second, key), DumpOf(first, key));
  EXPECT_EQ(ReadFile(second).find("pa55"), std::string::npos);
}

TEST(ProjectFileTest, RefusesAFileWithoutTheTwoParts) {
  TempDir dir;
  CZelJsonProjectStore store(dir.Path("project.key"));
  // The store is valid and uses the same key, so loading gets past reading and fails on the
  // content alone.
  store.OpenSection(u"Other", 1);
  store.CloseSection();
  std::string path = dir.Path("other.zelproject");
  store.Save(path);
  try {
    LoadProject(path, dir.Path("project.key"));
    FAIL() << "no error";
  } catch (const CZelHostError& error) {
    EXPECT_EQ(std::string(error.what()),
              "The project file \"" + path + "\" holds no connection settings or no database.");
  }
}

}  // namespace
