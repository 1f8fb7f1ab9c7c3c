// The SELECT parser over any text: it either gives a syntax tree whose expressions lie inside
// the text, or refuses the text with a sentence (CZelSqlReadError).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "host/views/sql_select_parser.h"

namespace {

// Recurses through args, so stack depth follows the nesting of the tree. A null root passes
// because parts such as WHERE may be absent, while a null inside args fails. Each range is held to
// the whole text, not to its parent's range.
void CheckExpr(const ZelSqlExprPtr& expr, size_t size) {
  if (!expr) return;
  ZEL_FUZZ_CHECK(expr->begin <= expr->end && expr->end <= size);
  for (const ZelSqlExprPtr& arg : expr->args) {
    ZEL_FUZZ_CHECK(arg != nullptr);
    CheckExpr(arg, size);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view sql = zel::fuzz::Bytes(data, size);
  try {
    ZelSqlView view = ParseSqlView(sql);
    const ZelSqlSelect& select = view.select;
    ZEL_FUZZ_CHECK(!select.columns.empty());
    for (const ZelSqlResultColumn& column : select.columns) {
      // Both sides must agree: an expression column has a tree and any other kind has none, so
      // CheckExpr may get null here.
      ZEL_FUZZ_CHECK((column.kind == ZelSqlResultColumn::Kind::kExpr) == (column.expr != nullptr));
      CheckExpr(column.expr, size);
    }
    for (const ZelSqlSource& source : select.from) {
      ZEL_FUZZ_CHECK(source.begin <= size);
      CheckExpr(source.on, size);
    }
    CheckExpr(select.where, size);
    for (const ZelSqlExprPtr& term : select.group_by) CheckExpr(term, size);
    for (const ZelSqlOrderTerm& term : select.order_by) CheckExpr(term.expr, size);
  } catch (const CZelSqlReadError& error) {
    // Only CZelSqlReadError counts as a refusal; any other exception leaves the function uncaught.
    std::string sentence = error.what();
    ZEL_FUZZ_CHECK(!sentence.empty() && sentence.back() == '.');
    ZEL_FUZZ_CHECK(zel::IsValidUtf8(sentence));
  }
  return 0;
}
