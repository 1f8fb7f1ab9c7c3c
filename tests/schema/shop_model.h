// The model of the whole-script tests and of the example: a shop database with customers and
// their orders, keys of every kind, foreign keys with every action word, and the rows that
// exercise every kind of value literal.
#pragma once

#include <memory>

#include "data/mysql_recordset.h"
#include "data/variant.h"
#include "platform/ole_date.h"
#include "schema/mysql_table.h"
#include "schema/mysql_table_set.h"
#include "schema_test_util.h"

namespace zel::test {

// customer: every kind of default (a value, NULL, none, types without defaults, the current
// time bare), AUTO_INCREMENT, a name that is no plain identifier, an unselected field and
// index; keys of every kind, an auto-increment column moved to the front of the primary key.
inline std::unique_ptr<CZelMySQLPHPTableInfo> MakeCustomer() {
  auto table = MakeTable(u"customer");
  table->SetTableType(u"InnoDB");
  table->SetCharSet(u"utf8");
  AddField(*table, u"code", u"char(4)", 0);
  AddField(*table, u"id", u"int(11)", 0, u"auto_increment");
  AddField(*table, u"name", u"varchar(40)", 0, u"", u"Mary's");
  AddField(*table, u"email", u"varchar(80)", 1);
  AddField(*table, u"notes", u"text", 1);
  AddField(*table, u"unit price", u"decimal(10,2) unsigned", 0, u"", u"1.50");
  AddField(*table, u"created", u"timestamp", 0, u"", u"CURRENT_TIMESTAMP");
  AddField(*table, u"photo", u"blob", 1);
  AddField(*table, u"legacy", u"int", 1)->SetSelected(0);
  AddIndex(*table, u"PRIMARY", 1, 0, 0, {{u"code"}, {u"id"}});
  AddIndex(*table, u"email_u", 0, 1, 0, {{u"email", 0, 20}});
  AddIndex(*table, u"notes_ft", 0, 0, 1, {{u"notes"}});
  AddIndex(*table, u"name_k", 0, 0, 0, {{u"name"}, {u"created", 0}});
  AddIndex(*table, u"legacy_k", 0, 0, 0, {{u"legacy"}})->SetSelected(0);
  return table;
}

// orders: a composite foreign key on customer, one on orders itself, one with an action
// value out of range, and one whose referenced table is not in the database.
inline std::unique_ptr<CZelMySQLPHPTableInfo> MakeOrders(const CZelTableInfo& customer,
                                                         const CZelTableInfo& stranger) {
  auto table = MakeTable(u"orders");
  AddField(*table, u"id", u"int", 0, u"auto_increment");
  AddField(*table, u"customer_id", u"int(11)", 0);
  AddField(*table, u"customer_code", u"char(4)", 0);
  AddField(*table, u"parent_id", u"int", 1);
  AddField(*table, u"status", u"enum('new','paid')", 0, u"", u"new");
  AddField(*table, u"placed", u"datetime", 1, u"", u"2024-01-31 13:45:00");
  AddField(*table, u"paid", u"bool", 0, u"", u"true");
  AddIndex(*table, u"PRIMARY", 1, 0, 0, {{u"id"}});
  AddIndex(*table, u"customer_k", 0, 0, 0, {{u"customer_id"}, {u"customer_code"}});
  AddIndex(*table, u"parent_k", 0, 0, 0, {{u"parent_id"}});
  AddForeignKey(*table, u"fk_customer", customer,
                {{u"customer_id", u"id"}, {u"customer_code", u"code"}}, faCascade, faRestrict);
  AddForeignKey(*table, u"fk_parent", *table, {{u"parent_id", u"id"}}, faSetNull, faSetDefault);
  AddForeignKey(*table, u"fk_odd", customer, {{u"customer_id", u"id"}}, faNoAction,
                static_cast<ForeignActions>(7));
  AddForeignKey(*table, u"fk_lost", stranger, {{u"customer_id", u"id"}}, faNoAction, faNoAction);
  return table;
}

// Writes the shop: the database statements, both tables, one customer row by AddNew and
// two order rows in one batch.
inline void WriteShop(CZelMySQLPHPDatabaseConnection& connection) {
  connection.DeleteDB(u"shop", 0);
  connection.NewDB(u"shop");

  CZelMySQLPHPTableSet tables;
  tables.Create(&connection);
  const auto customer = MakeCustomer();
  auto stranger = MakeTable(u"stranger");
  AddField(*stranger, u"id", u"int", 0);
  const auto orders = MakeOrders(*customer, *stranger);
  tables.AddTableEx(customer.get(), 0);
  tables.AddTableEx(orders.get(), 1);

  CZelMySQLPHPTable table;
  table.Create(&tables, u"customer");
  CZelMySQLPHPRecordset rows;
  rows.Create(&table, 0);
  rows.AddNew();
  rows.SetFieldValue(0, std::make_unique<CZelVariant>(u"C1", dtString).get());
  rows.SetFieldValue(u"id", std::make_unique<CZelVariant>(1, dtNumber).get());
  rows.SetFieldValue(u"name",
                     std::make_unique<CZelVariant>(u"O'Brien \"Bob\"\\\r\n", dtString).get());
  rows.SetFieldValue(
      u"notes", std::make_unique<CZelVariant>(u"Gr\u00fc\u00dfe, \u4e16\u754c", dtString).get());
  rows.SetFieldValue(u"unit price", std::make_unique<CZelVariant>(2.5, dtNumber).get());
  rows.SetFieldValue(u"created",
                     std::make_unique<CZelVariant>(u"2024-01-31 13:45:00", dtDateTime).get());
  const uint8_t photo[] = {0x00, 0x1f, 0xff};
  rows.SetFieldValue(u"photo", std::make_unique<CZelVariant>(photo, 3, dtBinary).get());
  rows.Update(1);

  table.Create(&tables, u"orders");
  rows.Create(&table, 0);
  CZelVariant first[7];
  CZelVariant second[7];
  rows.AddBulk(first);
  first[0].SetInt(10, dtNumber);
  first[1].SetInt(1, dtNumber);
  first[2].SetWString(u"C1", dtString);
  first[4].SetWString(u"paid", dtString);
  first[6].SetWString(u"0", dtBoolean);
  rows.AddBulk(second);
  second[0].SetInt(11, dtNumber);
  second[1].SetInt(1, dtNumber);
  second[2].SetWString(u"C1", dtString);
  second[3].SetInt(10, dtNumber);
  second[5].SetWString(u"not a number", -1);
  rows.SetBulkRows({first, second});
  rows.Update(1);
}

}  // namespace zel::test
