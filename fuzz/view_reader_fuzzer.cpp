// The view reader over any text, against a small fixed target whose tables, fields and one view
// partly carry other names than on the source: a view it takes renders as MySQL's SELECT, a
// view it refuses gets a sentence and leaves the query as it was.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/views/view_reader.h"
#include "platform/text.h"
#include "tests/host/views/view_target.h"

namespace {

// The target of the view reader's tests, and a view "people" that reads customers.
class Target : public zeltest::ViewTarget {
 public:
  Target() {
    CZelMySQLPHPQueryInfo* people = AddView(u"v1", u"people");
    std::string error;
    ZEL_FUZZ_CHECK(
        ReadViewSql("SELECT id, name AS who, city FROM customers", *people, database_, error));
  }

  void RemoveLastView() { database_.Queries.pop_back(); }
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
