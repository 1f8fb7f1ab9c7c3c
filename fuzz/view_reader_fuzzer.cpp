// The view reader over any text, against a small fixed target whose tables, fields and one view
// partly carry other names than on the source: a view it takes renders as MySQL's SELECT, a
// view it refuses gets a sentence and leaves the query as it was.
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "fuzz/fuzz_check.h"
#include "host/views/view_reader.h"
#include "mysqltypes/mysql_database_info.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_table_info.h"
#include "schema/mysql_query_info.h"

namespace {

using Names = std::initializer_list<std::pair<const char16_t*, const char16_t*>>;

class Target {
 public:
  // Source name -> target name, of the tables and of their fields (name, city, note, bio and
  // text are VARCHAR, the others INT); one table and one field are not selected, and the view
  // "people" reads customers.
  Target() {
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
    CZelMySQLPHPQueryInfo* people = AddView(u"v1", u"people");
    std::string error;
    ZEL_FUZZ_CHECK(
        ReadViewSql("SELECT id, name AS who, city FROM customers", *people, database_, error));
  }

  CZelMySQLPHPQueryInfo* AddView(const ZelString& src_name, const ZelString& name) {
    auto* view = new CZelMySQLPHPQueryInfo();
    view->SetSrcName(src_name);
    view->SetName(name);
    view->SetDatabaseInfo(&database_);
    database_.Queries.emplace_back(view);
    return view;
  }

  void RemoveLastView() { database_.Queries.pop_back(); }

  CZelMySQLPHPDatabaseInfo& Database() { return database_; }

 private:
  CZelMySQLPHPTableInfo* AddTable(const ZelString& src_name, const ZelString& name, Names fields) {
    auto* table = new CZelMySQLPHPTableInfo();
    table->SetSrcName(src_name);
    table->SetName(name);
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

  CZelMySQLPHPDatabaseInfo database_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target* target = new Target();  // one for the whole run, as a host keeps its target
  std::string sql(zel::fuzz::Bytes(data, size));
  CZelMySQLPHPQueryInfo* view = target->AddView(u"v", u"v");
  std::string error;
  if (ReadViewSql(sql, *view, target->Database(), error)) {
    ZEL_FUZZ_CHECK(!view->GetSQL().empty());
    ZelString built = view->BuildQuerySQL();
    ZEL_FUZZ_CHECK(!built.empty());
    // Rendering changes nothing it renders from.
    ZEL_FUZZ_CHECK(view->BuildQuerySQL() == built);
  } else {
    ZEL_FUZZ_CHECK(!error.empty() && error.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(error));
    ZEL_FUZZ_CHECK(view->SelectItems.empty() && view->FromItems.empty());
    ZEL_FUZZ_CHECK(view->SourceIDs.empty() && view->ColumnRefs.empty());
    ZEL_FUZZ_CHECK(view->WhereItem == nullptr && view->GetSQL().empty());
  }
  target->RemoveLastView();
  return 0;
}
