// The UTF-8 conversions of platform/text.h and the code-page conversions of a stored text
// (data/text_conversion.h, through the variant too), over any bytes. The first two bytes pick
// the source and the target encoding, the rest is the text.
#include <cstddef>
#include <cstdint>
#include <string>

#include "data/text_conversion.h"
#include "data/variant.h"
#include "fuzz/fuzz_check.h"

namespace {

// Every encoding a variant knows, and one number it does not (read as latin1).
constexpr uint32_t kEncodings[] = {
    zel::kEncodingUtf8,   zel::kEncodingAnsi,     zel::kEncodingLatin2, zel::kEncodingLatin5,
    zel::kEncodingLatin7, zel::kEncodingArmscii8, zel::kEncodingAscii,  zel::kEncodingCp1250,
    zel::kEncodingCp1251, zel::kEncodingCp1256,   zel::kEncodingCp1257, zel::kEncodingCp850,
    zel::kEncodingCp852,  zel::kEncodingCp866,    zel::kEncodingDec8,   zel::kEncodingGeostd8,
    zel::kEncodingGreek,  zel::kEncodingHebrew,   zel::kEncodingHp8,    zel::kEncodingKeybcs2,
    zel::kEncodingKoi8r,  zel::kEncodingKoi8u,    zel::kEncodingMacce,  zel::kEncodingMacroman,
    zel::kEncodingSwe7,   zel::kEncodingTis620,   zel::kEncodingUtf16,  99,
};
constexpr size_t kEncodingCount = sizeof kEncodings / sizeof kEncodings[0];

bool HasLoneSurrogate(ZelStringView text) {
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
        text[i + 1] <= 0xDFFF) {
      ++i;
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      return true;
    }
  }
  return false;
}

// The converted text as bytes, up to its length; "<none>" for no text.
std::string Convert(const zel::ByteBuffer& text, uint32_t from, uint32_t to) {
  zel::ByteBuffer out;
  ZEL_FUZZ_CHECK(zel::ConvertText(text.Bytes(), text.Length(), from, to, out));
  if (out.IsNone()) return "<none>";
  // The terminating zeros that the conversion promises.
  ZEL_FUZZ_CHECK(out.Bytes()[out.Length()] == 0 && out.Bytes()[out.Length() + 1] == 0);
  return std::string(reinterpret_cast<const char*>(out.Bytes()), out.Length());
}

void CheckUtf8(std::string_view bytes, ZelStringView units) {
  ZelString wide = zel::FromUtf8(bytes);
  std::string utf8 = zel::ToUtf8(wide);
  ZEL_FUZZ_CHECK(zel::IsValidUtf8(utf8));
  ZEL_FUZZ_CHECK(!HasLoneSurrogate(wide));
  // Well-formed UTF-8 goes through UTF-16 and back unchanged.
  if (zel::IsValidUtf8(bytes)) ZEL_FUZZ_CHECK(utf8 == bytes);
  // UTF-16 goes through UTF-8 and back unchanged unless it holds a lone surrogate.
  std::string from_units = zel::ToUtf8(units);
  ZEL_FUZZ_CHECK(zel::IsValidUtf8(from_units));
  if (!HasLoneSurrogate(units)) ZEL_FUZZ_CHECK(zel::FromUtf8(from_units) == units);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  std::string_view text = zel::fuzz::Bytes(data + 2, size - 2);
  ZelString units = zel::fuzz::Units(data + 2, size - 2);
  CheckUtf8(text, units);

  uint32_t from = kEncodings[data[0] % kEncodingCount];
  uint32_t to = kEncodings[data[1] % kEncodingCount];
  // The stored text as a variant holds it: aligned, with terminating zeros.
  zel::ByteBuffer stored;
  ZEL_FUZZ_CHECK(stored.Assign(text.data(), static_cast<uint32_t>(text.size())));
  if (from != to) {
    std::string converted = Convert(stored, from, to);
    if (to == zel::kEncodingUtf8) ZEL_FUZZ_CHECK(zel::IsValidUtf8(converted));
    // From a single-byte set or UTF-16, UTF-8 is the same whether made directly or through
    // UTF-16.
    if (to == zel::kEncodingUtf8 && from != zel::kEncodingUtf16) {
      std::string wide = Convert(stored, from, zel::kEncodingUtf16);
      zel::ByteBuffer wide_stored;
      ZEL_FUZZ_CHECK(wide_stored.Assign(wide.data(), static_cast<uint32_t>(wide.size())));
      ZEL_FUZZ_CHECK(Convert(wide_stored, zel::kEncodingUtf16, zel::kEncodingUtf8) == converted);
    }
  }

  // The variant: the text in `from` read in every other encoding and as a number and a date.
  std::string terminated(text);
  CZelVariant value(terminated.c_str(), from, 2);
  for (uint32_t encoding : kEncodings) value.GetString(encoding);
  value.GetWString();
  value.GetInt64();
  value.GetDateTime();
  CZelVariant copy(value);
  ZEL_FUZZ_CHECK(copy == value);
  copy.GetDouble();
  CZelVariant wide(units, 2);
  wide.GetString(to);
  wide.GetString(zel::kEncodingUtf8);
  return 0;
}
