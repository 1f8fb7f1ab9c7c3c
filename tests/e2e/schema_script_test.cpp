// Scripts written by the schema and insert writers, run by PHP against the private server in
// both identifier forms: two related tables with keys of every kind and foreign keys, rows of
// every kind of value by single-row and bulk inserts, then alterations of columns, indexes and
// foreign keys, a rename, a truncation and a drop.
#include <gtest/gtest.h>

#include <memory>

#include "e2e/e2e_test.h"
#include "schema/schema_test_util.h"
#include "zelmysqlphp.h"

namespace zel_e2e {
namespace {

using zel::test::AddField;
using zel::test::AddForeignKey;
using zel::test::AddIndex;
using zel::test::MakeField;
using zel::test::MakeTable;

// The parameter is the connection's backquotes setting, 0 or 1; both forms have to lead to the
// same database and the same printed output.
class SchemaScriptTest : public E2eTest, public ::testing::WithParamInterface<int> {
 protected:
  void SetUp() override {
    E2eTest::SetUp();
    ASSERT_EQ(ZelMySQLPHPInit(u""), 1);
  }
  void TearDown() override { ZelMySQLPHPDestroy(); }
};

// Issues the schema and row calls on `connection`, in an order that the server's rules dictate:
// customer exists before orders refers to it, and its rows are inserted before the orders that
// name them. The expectations in the test below follow from these calls, so a change here needs
// its match there.
void WriteScript(CZelMySQLPHPDatabaseConnection& connection) {
  const ZelString database = zel::FromUtf8(MariaDbServer::kDatabase);
  connection.DeleteDB(database, 0);
  connection.NewDB(database);

  CZelMySQLPHPTableSet tables;
  tables.Create(&connection);
  auto customer = MakeTable(u"customer");
  customer->SetTableType(u"InnoDB");
  customer->SetCharSet(u"utf8");
  AddField(*customer, u"id", u"int(11)", 0, u"auto_increment");
  AddField(*customer, u"code", u"char(4)", 0);
  // The default holds a quote, so it must be escaped in the table's definition; the second
  // customer row takes it and reads back as Mary's.
  AddField(*customer, u"name", u"varchar(60)", 0, u"", u"Mary's");
  AddField(*customer, u"email", u"varchar(80)", 1);
  AddField(*customer, u"created", u"timestamp", 0, u"", u"CURRENT_TIMESTAMP");
  // A name with a space has to work in both identifier forms, in the table's definition as well as
  // in the inserts.
  AddField(*customer, u"unit price", u"decimal(10,2) unsigned", 0, u"", u"1.50");
  AddIndex(*customer, u"PRIMARY", 1, 0, 0, {{u"id"}});
  AddIndex(*customer, u"code_u", 0, 1, 0, {{u"code"}});
  // The prefix length of 10 is widened to 20 further down, and 20 is what the final index check
  // expects.
  AddIndex(*customer, u"name_k", 0, 0, 0, {{u"name", 0, 10}});
  AddIndex(*customer, u"name_ft", 0, 0, 1, {{u"name"}});
  tables.AddTableEx(customer.get(), 0);

  auto orders = MakeTable(u"orders");
  orders->SetCharSet(u"utf8");
  AddField(*orders, u"id", u"int", 0, u"auto_increment");
  AddField(*orders, u"customer_id", u"int(11)", 0);
  AddField(*orders, u"parent_id", u"int", 1);
  AddField(*orders, u"total", u"double", 1);
  AddField(*orders, u"placed", u"datetime", 1);
  AddField(*orders, u"paid", u"bool", 0, u"", u"false");
  AddField(*orders, u"note", u"text", 1);
  AddField(*orders, u"receipt", u"blob", 1);
  AddIndex(*orders, u"PRIMARY", 1, 0, 0, {{u"customer_id"}, {u"id"}});
  AddIndex(*orders, u"parent_k", 0, 0, 0, {{u"parent_id"}});
  // InnoDB wants an auto_increment column to come first in some index, and the primary key starts
  // with customer_id. The foreign key fk_parent, which refers to id, relies on this index as well.
  AddIndex(*orders, u"id_k", 0, 1, 0, {{u"id"}});
  // The delete action comes first, then the update action: this key starts with CASCADE on delete
  // and RESTRICT on update.
  AddForeignKey(*orders, u"fk_customer", *customer, {{u"customer_id", u"id"}}, faCascade,
                faRestrict);
  // SET NULL requires a column that accepts NULL, which is why parent_id is declared nullable.
  AddForeignKey(*orders, u"fk_parent", *orders, {{u"parent_id", u"id"}}, faSetNull, faNoAction);
  tables.AddTableEx(orders.get(), 0);

  auto scratch = MakeTable(u"scratch");
  AddField(*scratch, u"v", u"varchar(10)", 1);
  tables.AddTableEx(scratch.get(), 1);

  CZelMySQLPHPTable table;
  table.Create(&tables, u"customer");
  CZelMySQLPHPRecordset rows;
  rows.Create(&table, 0);
  rows.AddNew();
  rows.SetFieldValue(u"id", std::make_unique<CZelVariant>(1, dtNumber).get());
  rows.SetFieldValue(u"code", std::make_unique<CZelVariant>(u"OBR1", dtString).get());
  // Both kinds of quotes and characters outside ASCII test the escaping and the encoding; the
  // check expects their UTF-8 bytes.
  rows.SetFieldValue(
      u"name",
      std::make_unique<CZelVariant>(u"O'Brien \"J\u00fcrgen\" \u6771\u4eac", dtString).get());
  rows.SetFieldValue(u"email", std::make_unique<CZelVariant>(u"a\\b@example.org", dtString).get());
  rows.SetFieldValue(u"unit price", std::make_unique<CZelVariant>(2.5, dtNumber).get());
  rows.Update(1);
  rows.AddNew();  // every other field takes its default, the creation time bare
  rows.SetFieldValue(u"id", std::make_unique<CZelVariant>(2, dtNumber).get());
  rows.SetFieldValue(u"code", std::make_unique<CZelVariant>(u"DFLT", dtString).get());
  rows.Update(1);

  table.Create(&tables, u"orders");
  rows.Create(&table, 0);
  const uint8_t receipt[] = {0x00, 0x27, 0x5c, 0xff};
  // Each row has one value for each of the eight fields of orders, in the order in which they were
  // added. Values left unset end up NULL: the receipt of rows 11 and 12, for example.
  CZelVariant batch[3][8];
  for (int r = 0; r < 3; ++r) {
    rows.AddBulk(batch[r]);
    batch[r][0].SetInt(10 + r, dtNumber);
    batch[r][1].SetInt(r == 2 ? 2 : 1, dtNumber);
    // Orders 11 and 12 name order 10 as their parent. Since InnoDB checks foreign keys row by row,
    // order 10 has to be the first row of the batch.
    if (r != 0) batch[r][2].SetInt(10, dtNumber);
    batch[r][3].SetDouble(0.5 + r, dtNumber);
    batch[r][4].SetWString(u"2024-01-31 13:45:00", dtDateTime);
    batch[r][5].SetWString(r == 1 ? u"1" : u"0", dtBoolean);
    if (r == 0) batch[r][6].SetWString(u"line\r\nnext\x1a", dtString);
    if (r == 0) batch[r][7].SetBinary(receipt, sizeof receipt, dtBinary);
  }
  rows.SetBulkRows({batch[0], batch[1], batch[2]});
  rows.Update(1);

  // Alterations of the orders table, its columns, indexes and foreign keys.
  table.AddFieldEx(MakeField(u"extra", u"int", 1, u"", u"7").get(), 1);
  table.GetField(table.GetFieldIndexByName(u"note"))->SetFieldName(u"remark", 0);
  // The change of type shows in the rows already there: 0.5 is read back as 0.500 with three
  // decimals.
  table.GetField(table.GetFieldIndexByName(u"total"))->SetSQLType(u"numeric", 12, 3, 0);
  const CZelVariant one(u"1", dtBoolean);
  // A new default leaves existing rows alone, so orders 10 and 12 still read 0 for paid.
  table.GetField(table.GetFieldIndexByName(u"paid"))->SetDefault(&one, 0);
  // Position 0 is fk_customer, the first key added. Its update action goes from RESTRICT to
  // CASCADE, so both rules read CASCADE in the end.
  CZelMySQLPHPForeignKey* key = static_cast<CZelMySQLPHPForeignKey*>(table.GetForeignKey(0));
  key->SetActionUpdate(faCascade, 1);
  key->SetForeignKeyName(u"fk_orders_customer", 1);
  // Positions follow the order of adding: PRIMARY is 0, parent_k is 1 and id_k is 2.
  CZelMySQLPHPIndex* index = static_cast<CZelMySQLPHPIndex*>(table.GetIndex(2));
  index->SetIndexName(u"id_u", 1);
  // The foreign key goes first, then its index, then the column: the server refuses to drop an
  // index or a column that a foreign key still needs.
  table.RemoveForeignKey(u"fk_parent", 1);
  table.RemoveIndex(u"parent_k", 1);
  table.RemoveField(u"parent_id", 1);

  table.Create(&tables, u"customer");
  // Position 2 of customer is name_k, after PRIMARY and code_u; the first argument picks its first
  // column.
  static_cast<CZelMySQLPHPIndex*>(table.GetIndex(2))->SetSubPart(0, 20, 1);
  CZelMySQLPHPIndexInfo email(u"email_k", 0, 0, 0, u"");
  // The index names its column by the field's ID, so that ID is looked up in the table's current
  // description.
  email.Columns.push_back(std::make_unique<CZelMySQLPHPIndexFieldInfo>(
      table.GetTableInfo()->GetFieldInfoByName(u"email")->GetID(), 0, 1, 0));
  table.AddIndexEx(&email, 1);

  table.Create(&tables, u"scratch");
  table.ClearAll();
  table.SetTableName(u"scratch2");
  // The removal uses the new name, so the rename before it must have taken effect in the table set
  // too.
  tables.RemoveTable(u"scratch2", 1);
}

TEST_P(SchemaScriptTest, BuildsFillsAndAltersTheDatabase) {
  const int backquotes = GetParam();
  // The parameter is part of the file name, so the two runs do not write to the same script.
  const std::string path = ScriptPath("schema_" + std::to_string(backquotes) + ".php");
  {
    // The block destroys the connection before PHP runs the file, so anything written at the
    // connection's end is already in the script.
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(zel::FromUtf8(path), zel::FromUtf8(MariaDbServer::kDatabase),
                      zel::FromUtf8(MariaDbServer::kHost), static_cast<uint32_t>(server_->port()),
                      zel::FromUtf8(MariaDbServer::kUser), zel::FromUtf8(MariaDbServer::kPassword),
                      0, backquotes, /*comments*/ 1, /*create_new*/ 1);
    WriteScript(connection);
  }
  ProcessResult run = E2eEnvironment::php()->RunFile(path, ShimPath());
  EXPECT_EQ(run.exit_code, 0) << run.Describe();
  EXPECT_EQ(run.err, "");
  // Only the database and table creation print something; the inserts, alterations, truncation,
  // rename and drop must run silently.
  EXPECT_EQ(run.out,
            "Connecting to MySQL server.Database exists. Deleting.<BR>Creating database.<BR>"
            "Creating table `customer`.<BR>Creating table `orders`.<BR>"
            "Creating table `scratch`.<BR>\n");  // the blank line after "?>"
  // The creation time differs from run to run, so the query only asks whether it is set. The
  // single backslash in the first email appears doubled in the expected text.
  EXPECT_EQ(Rows("SELECT `id`, `code`, `name`, `email`, `created` IS NOT NULL, `unit price` "
                 "FROM `customer` ORDER BY `id`;"),
            "1\tOBR1\tO'Brien \"J\xc3\xbcrgen\" \xe6\x9d\xb1\xe4\xba\xac\ta\\\\b@example.org\t1\t"
            "2.50\n"
            "2\tDFLT\tMary's\tNULL\t1\t1.50\n");
  // HEX makes the control characters and binary bytes comparable as plain text. The 7 in each row
  // comes from the default of the column extra, added after the rows were inserted.
  EXPECT_EQ(Rows("SELECT `id`, `customer_id`, `total`, `placed`, `paid`, HEX(`remark`), "
                 "HEX(`receipt`), `extra` FROM `orders` ORDER BY `id`;"),
            "10\t1\t0.500\t2024-01-31 13:45:00\t0\t6C696E650D0A6E6578741A\t00275CFF\t7\n"
            "11\t1\t1.500\t2024-01-31 13:45:00\t1\tNULL\tNULL\t7\n"
            "12\t2\t2.500\t2024-01-31 13:45:00\t0\tNULL\tNULL\t7\n");
  // A single line also proves that fk_parent is gone and that the renamed key left no copy under
  // its old name.
  EXPECT_EQ(Rows("SELECT `CONSTRAINT_NAME`, `UPDATE_RULE`, `DELETE_RULE` FROM "
                 "`information_schema`.`REFERENTIAL_CONSTRAINTS` WHERE `CONSTRAINT_SCHEMA` = "
                 "DATABASE();"),
            "fk_orders_customer\tCASCADE\tCASCADE\n");
  EXPECT_EQ(Rows("SELECT `INDEX_NAME`, `COLUMN_NAME`, `SUB_PART`, `NON_UNIQUE` FROM "
                 "`information_schema`.`STATISTICS` WHERE `TABLE_SCHEMA` = DATABASE() AND "
                 "`TABLE_NAME` = 'customer' ORDER BY `INDEX_NAME`, `SEQ_IN_INDEX`;"),
            "code_u\tcode\tNULL\t0\nemail_k\temail\tNULL\t1\nname_ft\tname\tNULL\t1\n"
            "name_k\tname\t20\t1\nPRIMARY\tid\tNULL\t0\n");
  // Customer and orders remain; a third table would mean that scratch survived under its old or
  // new name.
  EXPECT_EQ(Rows("SELECT COUNT(*) FROM `information_schema`.`TABLES` WHERE `TABLE_SCHEMA` = "
                 "DATABASE();"),
            "2\n");
}

INSTANTIATE_TEST_SUITE_P(IdentifierForms, SchemaScriptTest, ::testing::Values(0, 1),
                         [](const ::testing::TestParamInfo<int>& info) {
                           // The suffix tells the two instances apart in the test's name;
                           // GoogleTest requires it to be unique and free of spaces.
                           return std::string(info.param != 0 ? "backquotes" : "bare");
                         });

}  // namespace
}  // namespace zel_e2e
