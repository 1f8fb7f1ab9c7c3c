// Example: writes the PHP script that builds a small shop database (customers and their
// orders, with keys and a foreign key) and fills it with rows of every kind of value, one
// INSERT per customer and one multi-row INSERT for the orders; prints where it wrote it.
// Usage: zel_example OUTPUT.php
#include <cstdio>
#include <memory>
#include <vector>

#include "zelmysqlphp.h"

namespace {

// Appends a column to the table, which owns it; the returned pointer is good only while the field
// stays in table.Fields. The order of the calls is the order of the columns.
CZelMySQLPHPFieldInfo* AddField(CZelTableInfo& table, const ZelString& name, const ZelString& type,
                                int nullable, const ZelString& extra,
                                const ZelString* default_text) {
  auto field = std::make_unique<CZelMySQLPHPFieldInfo>(
      name, type, extra, default_text != nullptr ? *default_text : ZelString(), nullable);
  // A null default_text means that the column has no default, which differs from a default of
  // empty text. The constructor gets an empty string in both cases, so this call marks the
  // difference.
  if (default_text == nullptr) field->SetDefault(static_cast<const CZelVariant*>(nullptr), u"");
  field->SetTableInfo(&table);
  table.Fields.push_back(std::move(field));
  return static_cast<CZelMySQLPHPFieldInfo*>(table.Fields.back().get());
}

// An index over fields of the table, given by name with their prefix lengths (0: whole).
void AddIndex(CZelTableInfo& table, const ZelString& name, int primary_key, int unique,
              const std::vector<std::pair<ZelString, int>>& columns) {
  auto index = std::make_unique<CZelMySQLPHPIndexInfo>(name, primary_key, unique, 0, u"");
  for (const auto& [field_name, sub_part] : columns) {
    // The index refers to a field by its ID, and the result of the lookup is used unchecked, so
    // the fields must be added before any index that names them.
    auto column = std::make_unique<CZelMySQLPHPIndexFieldInfo>(
        table.GetFieldInfoByName(field_name)->GetID(), 1, 0, sub_part);
    column->SetFieldName(field_name);
    index->Columns.push_back(std::move(column));
  }
  index->SetTableInfo(&table);
  table.Indexes.push_back(std::move(index));
}

// Builds the parent table in memory; nothing is written yet. Fields come before indexes, as
// AddIndex looks them up by name. The code column is NOT NULL without a default, so each inserted
// row has to supply it, while name and created can be left out.
std::unique_ptr<CZelMySQLPHPTableInfo> MakeCustomer() {
  const ZelString unknown = u"unknown";
  const ZelString now = u"CURRENT_TIMESTAMP";
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(u"customer");
  table->SetTableType(u"InnoDB");
  table->SetCharSet(u"utf8");
  AddField(*table, u"id", u"int(11)", 0, u"auto_increment", nullptr);
  AddField(*table, u"code", u"char(4)", 0, u"", nullptr);
  AddField(*table, u"name", u"varchar(60)", 0, u"", &unknown);
  AddField(*table, u"email", u"varchar(80)", 1, u"", nullptr);
  AddField(*table, u"created", u"timestamp", 0, u"", &now);
  AddIndex(*table, u"PRIMARY", 1, 0, {{u"id", 0}});
  AddIndex(*table, u"code_u", 0, 1, {{u"code", 0}});
  // Indexes only the first 20 characters of the 60 that a name may have.
  AddIndex(*table, u"name_k", 0, 0, {{u"name", 20}});
  return table;
}

// Builds the child table. The customer model must already have its id field, because the foreign
// key takes the table's name and ID and that field's ID from it.
std::unique_ptr<CZelMySQLPHPTableInfo> MakeOrders(const CZelTableInfo& customer) {
  const ZelString zero = u"0";
  auto table = std::make_unique<CZelMySQLPHPTableInfo>();
  table->SetName(u"orders");
  table->SetTableType(u"InnoDB");
  table->SetCharSet(u"utf8");
  AddField(*table, u"id", u"int", 0, u"auto_increment", nullptr);
  // The same type as the customer's id, since InnoDB wants matching integer types on both sides of
  // a foreign key.
  AddField(*table, u"customer_id", u"int(11)", 0, u"", nullptr);
  AddField(*table, u"total", u"decimal(10,2)", 0, u"", &zero);
  AddField(*table, u"placed", u"datetime", 1, u"", nullptr);
  AddField(*table, u"paid", u"bool", 0, u"", &zero);
  AddField(*table, u"note", u"text", 1, u"", nullptr);
  AddField(*table, u"receipt", u"blob", 1, u"", nullptr);
  AddIndex(*table, u"PRIMARY", 1, 0, {{u"id", 0}});
  AddIndex(*table, u"customer_k", 0, 0, {{u"customer_id", 0}});

  auto key = std::make_unique<CZelMySQLPHPForeignKeyInfo>();
  key->SetName(u"fk_orders_customer");
  key->SetRefTableName(customer.GetName());
  key->SetRefTableID(customer.GetID());
  // Deleting a customer deletes its orders too, while changing the id of a customer that has
  // orders is refused.
  key->SetActionDelete(faCascade);
  key->SetActionUpdate(faRestrict);
  // The pair is the column of this table first, then the column it refers to.
  key->Columns.push_back(std::make_unique<CZelMySQLPHPForeignKeyFieldInfo>(
      table->GetFieldInfoByName(u"customer_id")->GetID(),
      customer.GetFieldInfoByName(u"id")->GetID()));
  key->SetTableInfo(table.get());
  table->ForeignKeys.push_back(std::move(key));
  return table;
}

// Writes in the order the script has to run: the database, the tables, then the rows, with
// customers ahead of the orders that refer to them.
void WriteShop(CZelMySQLPHPDatabaseConnection& connection) {
  connection.DeleteDB(u"shop", 0);
  connection.NewDB(u"shop");
  connection.WriteLine(u"");

  CZelMySQLPHPTableSet tables;
  tables.Create(&connection);
  const auto customer = MakeCustomer();
  const auto orders = MakeOrders(*customer);
  // The customer table goes first because the foreign key of orders names it.
  for (const CZelTableInfo* info : {static_cast<const CZelTableInfo*>(customer.get()),
                                    static_cast<const CZelTableInfo*>(orders.get())}) {
    // A fault in the model is only reported; the table is added all the same.
    if (info->CheckCorrect(0) != teCorrect) std::fprintf(stderr, "model has a fault\n");
    tables.AddTableEx(info, 0);
    connection.WriteLine(u"");
  }

  // One INSERT per customer; the email of the second one stays NULL and its creation time
  // takes the column's default.
  CZelMySQLPHPTable table;
  table.Create(&tables, u"customer");
  CZelMySQLPHPRecordset rows;
  rows.Create(&table, 0);
  struct Customer {
    int id;
    const char16_t* code;
    const char16_t* name;
    const char16_t* email;
  };
  // The texts hold both kinds of quotation mark and characters beyond ASCII, so the script has to
  // carry escaping and Unicode through.
  for (const Customer& c :
       {Customer{1, u"OBR1", u"Mary O'Brien \"the Elder\"", u"mary@example.org"},
        Customer{2, u"MUE2", u"J\u00fcrgen M\u00fcller \u2013 \u6771\u4eac", nullptr}}) {
    rows.AddNew();
    rows.SetFieldValue(u"id", std::make_unique<CZelVariant>(c.id, dtNumber).get());
    rows.SetFieldValue(u"code", std::make_unique<CZelVariant>(c.code, dtString).get());
    rows.SetFieldValue(u"name", std::make_unique<CZelVariant>(c.name, dtString).get());
    // A null email is skipped rather than set, which leaves the column without a value for this
    // row.
    if (c.email != nullptr) {
      rows.SetFieldValue(u"email", std::make_unique<CZelVariant>(c.email, dtString).get());
    }
    rows.Update(1);
  }
  connection.WriteLine(u"");

  // The orders in one batch: numbers, a real, dates, booleans, texts, bytes and NULLs.
  table.Create(&tables, u"orders");
  // The table and the recordset are reused here, so the customer rows must have gone through
  // Update before this point.
  rows.Create(&table, 0);
  const uint8_t receipt[] = {0x25, 0x50, 0x44, 0x46, 0x00, 0xff};
  // One flat block holds 3 rows of 7 values, in the column order of MakeOrders; row 2 starts at
  // element 14. It gets its full size at once because AddBulk and batch take pointers into it,
  // which growth would invalidate. A new column in orders means changing both sevens.
  std::vector<CZelVariant> values(3 * 7);
  std::vector<CZelVariant*> batch;
  for (int r = 0; r < 3; ++r) {
    CZelVariant* row = &values[static_cast<size_t>(r) * 7];
    rows.AddBulk(row);
    row[0].SetInt(100 + r, dtNumber);
    // Orders 100 and 101 belong to customer 1 and order 102 to customer 2; both ids were inserted
    // above, as the foreign key demands.
    row[1].SetInt(r == 2 ? 2 : 1, dtNumber);
    // The totals are 19.99, 39.98 and 59.97.
    row[2].SetDouble(19.99 * (r + 1), dtNumber);
    row[3].SetWString(u"2024-01-31 13:45:00", dtDateTime);
    row[4].SetWString(r == 0 ? u"1" : u"0", dtBoolean);
    // Order 101 gets no note, and only order 100 gets a receipt; the values not set stay as they
    // were constructed.
    if (r != 1) row[5].SetWString(u"Leave at the door\r\nBack door: \\garden\\", dtString);
    // The length is passed along because the bytes include a zero, which would end a C string
    // early.
    if (r == 0) row[6].SetBinary(receipt, sizeof receipt, dtBinary);
    batch.push_back(row);
  }
  rows.SetBulkRows(batch);
  rows.Update(1);
}

}  // namespace

// Returns 0 on success, 1 when the library cannot start or throws a CZelException, and 2 on wrong
// usage.
int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT.php\n", argv[0]);
    return 2;
  }
  if (!ZelMySQLPHPInit(u"")) return 1;
  const ZelString path = zel::FromUtf8(argv[1]);
  int result = 0;
  // The connection lives inside the try block, so it is destroyed before ZelMySQLPHPDestroy runs,
  // also after an exception.
  try {
    CZelMySQLPHPDatabaseConnection connection;
    connection.Create(path, u"shop", u"localhost", 3306, u"shop", u"change me", 0,
                      /*backquotes*/ 1, /*comments*/ 1, /*create_new*/ 1);
    WriteShop(connection);
    connection.CloseFile();
    std::printf("Wrote %s\n", argv[1]);
  } catch (const CZelException& e) {
    std::fprintf(stderr, "%s\n", zel::ToUtf8(e.GetErrMessage()).c_str());
    result = 1;
  }
  ZelMySQLPHPDestroy();
  return result;
}
