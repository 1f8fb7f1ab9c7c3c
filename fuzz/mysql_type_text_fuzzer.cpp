// The MySQL type text, read by ParseTypeText and by a field info: input lines are the type
// text, the default and the extra attributes of one column (UTF-8, later lines optional).
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_check.h"
#include "mysqltypes/mysql_field_info.h"
#include "mysqltypes/mysql_type_text.h"

namespace {

// The line at `index` (0 for the first), empty when the input has fewer lines.
std::string_view Line(std::string_view input, int index) {
  for (int i = 0; i < index; ++i) {
    size_t end = input.find('\n');
    if (end == std::string_view::npos) return {};
    input.remove_prefix(end + 1);
  }
  return input.substr(0, input.find('\n'));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input = zel::fuzz::Bytes(data, size);
  ZelString type_text = zel::FromUtf8(Line(input, 0));
  ZelString default_text = zel::FromUtf8(Line(input, 1));
  ZelString extra = zel::FromUtf8(Line(input, 2));

  zel::MySQLTypeParts parts = zel::ParseTypeText(type_text);
  ZelString built = zel::BuildTypeText(parts);
  // The type word never carries blanks at its ends, and what is built reads again.
  ZEL_FUZZ_CHECK(parts.type == zel::Trim(parts.type));
  zel::BuildTypeText(zel::ParseTypeText(built));
  zel::TraitsOfType(parts.type);
  zel::IsCurrentTimestampText(default_text);

  CZelMySQLPHPFieldInfo field(u"c", type_text, extra, default_text, 1);
  field.GetSQLTypeString();
  field.BuildTypeString();
  field.HaveLength();
  field.HaveScale();
  field.HaveDefault();
  field.HaveValue();
  field.IsCurrentTimestampDefault();
  field.GetCorrect();
  ZEL_FUZZ_CHECK(field.GetDefault() != nullptr);
  field.GetDefault()->GetWString();
  // Reading the built type text again, as a saved column is read back.
  CZelMySQLPHPFieldInfo copy(field);
  copy.ParseTypeString(field.BuildTypeString());
  copy.SetDefault(default_text, u"");
  copy.GetSQLTypeString();
  return 0;
}
