// The readers of a table's CHECK constraints and of a trigger over any text, against the small
// fixed target of the view reader's tests (the tables customers and orders): a trigger they take
// has a body of BEGIN ... END, one they refuse a sentence; the CHECK constraints found are texts
// of the input.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz/fuzz_check.h"
#include "host/views/check_reader.h"
#include "host/views/trigger_reader.h"
#include "platform/text.h"
#include "tests/host/views/view_target.h"

namespace {

// The target, and the source tables of customers and orders with their SQLite columns.
class Target : public zeltest::ViewTarget {
 public:
  Target() {
    for (const char* name : {"customers", "orders"}) {
      ZelSourceTable& table = sources_.emplace_back();
      table.name = name;
      const CZelTableInfo* info = database_.FindTableInfoBySrcName(zel::FromUtf8(name));
      for (const auto& field : info->Fields) {
        ZelSourceColumn& column = table.columns.emplace_back();
        column.name = zel::ToUtf8(field->GetSrcName());
      }
      table.rowid_alias = 0;
    }
    for (const ZelSourceTable& table : sources_) {
      tables_.push_back({&table, database_.FindTableInfoBySrcName(zel::FromUtf8(table.name))});
    }
  }

  const std::vector<ZelTriggerTable>& Tables() const { return tables_; }

 private:
  std::vector<ZelSourceTable> sources_;
  std::vector<ZelTriggerTable> tables_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Target* target = new Target();  // one for the whole run, as a host keeps its target
  const std::string sql(zel::fuzz::Bytes(data, size));
  try {
    for (const ZelSqlCheck& check : ParseTableChecks(sql)) {
      ZEL_FUZZ_CHECK(!check.expression.empty());
      ZEL_FUZZ_CHECK(sql.find(check.expression) != std::string::npos);
    }
  } catch (const CZelSqlReadError& error) {
    ZEL_FUZZ_CHECK(std::string(error.what()).back() == '.');
  }
  ZelMySQLTrigger trigger;
  std::string error;
  if (ReadTriggerSql(sql, target->Tables(), target->Database(), trigger, error)) {
    const ZelString& body = trigger.body;
    ZEL_FUZZ_CHECK(body.starts_with(u"BEGIN ") && body.ends_with(u"END"));
    ZEL_FUZZ_CHECK(trigger.timing == "BEFORE" || trigger.timing == "AFTER");
    ZEL_FUZZ_CHECK(trigger.table == "customers" || trigger.table == "orders");
  } else {
    ZEL_FUZZ_CHECK(!error.empty() && error.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(error));
  }
  return 0;
}
