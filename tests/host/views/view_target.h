// The target database that the view reader's tests and its fuzz harness read views against:
// tables and fields that partly carry other names than on the source (name, city, note, bio
// and text are VARCHAR columns, the others INT):
//   customers -> clients:  id, name -> full_name, city -> town
//   orders:                id, customer_id -> client_id, total -> amount, note, created
//   profiles:              id, bio -> biography
//   notes:                 id -> note_id, text -> body
//   odd -> od`d:           "x y" -> x`y
//   archive:               a, b (b not selected)
//   hidden (not selected): a
#pragma once

#include <initializer_list>
#include <utility>

#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_query_info.h"

namespace zeltest {

class ViewTarget {
 public:
  using Names = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

  ViewTarget() {
    AddTable(u"customers", u"clients",
             {{u"id", u"id"}, {u"name", u"full_name"}, {u"city", u"town"}});
    AddTable(u"orders", u"orders",
             {{u"id", u"id"},
              {u"customer_id", u"client_id"},
              {u"total", u"amount"},
              {u"note", u"note"},
              {u"created", u"created"}});
    AddTable(u"profiles", u"profiles", {{u"id", u"id"}, {u"bio", u"biography"}});
    AddTable(u"notes", u"notes", {{u"id", u"note_id"}, {u"text", u"body"}});
    AddTable(u"odd", u"od`d", {{u"x y", u"x`y"}});
    AddTable(u"archive", u"archive", {{u"a", u"a"}, {u"b", u"b"}})->Fields[1]->SetSelected(0);
    AddTable(u"hidden", u"hidden", {{u"a", u"a"}})->SetSelected(0);
  }

  // A table of the database with its fields, source name to target name.
  CZelMySQLPHPTableInfo* AddTable(const ZelString& src_name, const ZelString& name, Names fields) {
    auto* table = new CZelMySQLPHPTableInfo();
    table->SetSrcName(src_name);
    table->SetName(name);
    table->SetCharSet(u"utf8mb4");  // as the host writes its tables
    table->SetDatabaseInfo(&database_);
    database_.Tables.emplace_back(table);
    for (const auto& [src, target] : fields) {
      ZelString field_name = src;
      bool text = field_name == u"name" || field_name == u"city" || field_name == u"note" ||
                  field_name == u"bio" || field_name == u"text";
      auto* field = new CZelMySQLPHPFieldInfo(target, text ? u"varchar(100)" : u"int", u"", u"", 1);
      field->SetSrcName(src);
      field->SetTableInfo(table);
      table->Fields.emplace_back(field);
    }
    return table;
  }

  // A view of the database with that source name and target name, as the host makes it.
  CZelMySQLPHPQueryInfo* AddView(const ZelString& src_name, const ZelString& name) {
    auto* view = new CZelMySQLPHPQueryInfo();
    view->SetSrcName(src_name);
    view->SetName(name);
    view->SetDatabaseInfo(&database_);
    database_.Queries.emplace_back(view);
    return view;
  }

  CZelMySQLPHPDatabaseInfo& Database() { return database_; }

 protected:
  CZelMySQLPHPDatabaseInfo database_;
};

}  // namespace zeltest
