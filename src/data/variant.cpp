/*
 * Keeps a single value as text or raw bytes with an encoding tag and a type tag: numbers and dates
 * are formatted into text when set and parsed out of it again when read. Setters end in a few
 * storing methods that drop the cached conversion and write both tags before replacing the bytes.
 * Reads in another encoding go through GetString, which fills that cache; the wide-text, date,
 * comparison and saving methods build on it. Const reads can therefore change the object, and
 * pointers they return last only as long as the buffer behind them.
 */
#include "data/variant.h"

#include <locale.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>

#include "data/text_conversion.h"
#include "platform/date_reader.h"

namespace {

// Leaves room for the two zero bytes that follow the data, so length plus 2 still fits in 32 bits:
// 4294967293 + 2 = 4294967295.
constexpr size_t kMaxLength = std::numeric_limits<uint32_t>::max() - 2;

// The "C" locale, so that reading numbers never depends on the process's locale.
locale_t CLocale() {
  // Created on the first call and kept for the life of the process. newlocale can fail and give
  // null, which LeadingDouble checks for.
  static locale_t locale = newlocale(LC_ALL_MASK, "C", locale_t{});
  return locale;
}

// Tells Equals which type 3 texts hold no leading number: these would read as 0 and so look equal
// to one another. The length is tested first, so that a NULL value's buffer is not read; a leading
// zero unit counts as empty.
bool StartsEmptyOrE(const zel::ByteBuffer& data, uint32_t encoding) {
  if (data.Length() == 0) return true;
  char16_t first = encoding == zel::kEncodingUtf16 ? data.Units()[0] : data.Bytes()[0];
  return first == 0 || first == u'E' || first == u'e';
}

}  // namespace

CZelVariant::CZelVariant() = default;

CZelVariant::CZelVariant(const CZelVariant& other)
    : encoding_(other.encoding_), data_type_(other.data_type_) {
  // If this copy fails, the extra data is not copied either: the value stays NULL with the tags
  // taken over above.
  if (!data_.Assign(other.data_.Bytes(), other.data_.Length())) return;
  extra_.Assign(other.extra_.Bytes(), other.extra_.Length());
}

// The cached conversion moves together with its encoding, since GetString trusts the pair. The
// tags of the source are copied, not reset.
CZelVariant::CZelVariant(CZelVariant&& other) noexcept
    : data_(std::move(other.data_)),
      encoding_(other.encoding_),
      converted_(std::move(other.converted_)),
      converted_encoding_(other.converted_encoding_),
      data_type_(other.data_type_),
      extra_(std::move(other.extra_)) {}

CZelVariant::CZelVariant(const uint8_t* bytes, uint32_t length, int32_t data_type) {
  SetBinary(bytes, length, data_type);
}
CZelVariant::CZelVariant(const char* text, uint32_t encoding, int32_t data_type) {
  SetString(text, encoding, data_type);
}
CZelVariant::CZelVariant(const char16_t* text, int32_t data_type) { SetWString(text, data_type); }
CZelVariant::CZelVariant(const ZelString& text, int32_t data_type) { SetWString(text, data_type); }
CZelVariant::CZelVariant(signed char value, int32_t data_type) { SetChar(value, data_type); }
CZelVariant::CZelVariant(short value, int32_t data_type) { SetShort(value, data_type); }
CZelVariant::CZelVariant(int value, int32_t data_type) { SetInt(value, data_type); }
CZelVariant::CZelVariant(long value, int32_t data_type) { SetLong(value, data_type); }
CZelVariant::CZelVariant(float value, int32_t data_type) { SetFloat(value, data_type); }
CZelVariant::CZelVariant(double value, int32_t data_type) { SetDouble(value, data_type); }
CZelVariant::CZelVariant(const ZelDateTime& value, int32_t data_type) {
  SetDateTime(value, data_type);
}

CZelVariant::~CZelVariant() = default;

CZelVariant& CZelVariant::operator=(const CZelVariant& other) {
  // Needed for correctness: SetBinary would set the shared encoding_ to ASCII, and the line after
  // it would then copy that wrong tag back onto itself.
  if (this == &other) return *this;
  SetBinary(other.data_.Bytes(), other.data_.Length(), other.data_type_);
  // Must follow SetBinary, which has just tagged the bytes as ASCII.
  encoding_ = other.encoding_;
  extra_.Assign(other.extra_.Bytes(), other.extra_.Length());
  return *this;
}

CZelVariant& CZelVariant::operator=(CZelVariant&& other) noexcept {
  if (this == &other) return *this;
  data_ = std::move(other.data_);
  encoding_ = other.encoding_;
  converted_ = std::move(other.converted_);
  converted_encoding_ = other.converted_encoding_;
  data_type_ = other.data_type_;
  extra_ = std::move(other.extra_);
  return *this;
}

int CZelVariant::SetBinary(const uint8_t* bytes, uint32_t length, int32_t data_type) {
  // GetString checks only the target encoding of the cache, not which data it came from, so a
  // conversion left here would be returned as the text of the new value. The extra data is left
  // alone.
  converted_.Reset();
  encoding_ = zel::kEncodingAscii;
  data_type_ = data_type;
  return data_.Assign(bytes, length) ? 1 : 0;
}

int CZelVariant::SetString(const char* text, uint32_t encoding, int32_t data_type) {
  converted_.Reset();
  encoding_ = encoding;
  data_type_ = data_type;
  if (!text) {
    data_.Reset();
    // A null text is a valid way to store NULL, hence 1 and not the failure result.
    return 1;
  }
  size_t length = std::strlen(text);
  // Tested before the cast to 32 bits, which would wrap: 4294967296 bytes would become length 0.
  if (length > kMaxLength) {
    data_.Reset();
    return 0;
  }
  return data_.Assign(text, static_cast<uint32_t>(length)) ? 1 : 0;
}

int CZelVariant::SetWString(const char16_t* text, int32_t data_type) {
  return StoreWide(text, text ? std::char_traits<char16_t>::length(text) : 0, data_type);
}

int CZelVariant::SetWString(const ZelString& text, int32_t data_type) {
  // find gives npos, the largest size, when there is no zero unit, so min then picks the full
  // size. Five units "ab", zero, "cd" give min(5, 2) = 2 units, stored as 4 bytes.
  return StoreWide(text.c_str(), std::min(text.size(), text.find(u'\0')), data_type);
}

int CZelVariant::StoreWide(const char16_t* text, size_t units, int32_t data_type) {
  converted_.Reset();
  encoding_ = zel::kEncodingUtf16;
  data_type_ = data_type;
  // The limit is halved because the length is kept in bytes: 2147483646 units give 4294967292
  // bytes, which still fits.
  if (units > kMaxLength / 2) {
    data_.Reset();
    return 0;
  }
  return data_.Assign(text, static_cast<uint32_t>(units * 2)) ? 1 : 0;
}

// Has no length check: callers pass short text from their own fixed buffers. The text needs no
// terminator, as the length is given.
int CZelVariant::StoreAscii(const char* text, size_t length, int32_t data_type) {
  converted_.Reset();
  encoding_ = zel::kEncodingAscii;
  data_type_ = data_type;
  return data_.Assign(text, static_cast<uint32_t>(length)) ? 1 : 0;
}

int CZelVariant::SetChar(signed char value, int32_t data_type) {
  return SetInt64(value, data_type);
}
int CZelVariant::SetShort(short value, int32_t data_type) { return SetInt64(value, data_type); }
int CZelVariant::SetInt(int value, int32_t data_type) { return SetInt64(value, data_type); }
int CZelVariant::SetLong(long value, int32_t data_type) { return SetInt64(value, data_type); }

int CZelVariant::SetInt64(int64_t value, int32_t data_type) {
  // The longest result, -9223372036854775808, has 20 characters. to_chars writes no terminator, so
  // the length comes from the end pointer.
  char text[24];
  auto result = std::to_chars(text, text + sizeof text, value);
  return StoreAscii(text, static_cast<size_t>(result.ptr - text), data_type);
}

int CZelVariant::SetFloat(float value, int32_t data_type) {
  // Widening is exact, so the six decimals show the binary value of the float: 1234.567f is stored
  // as 1234.567017.
  return SetDouble(static_cast<double>(value), data_type);
}

int CZelVariant::SetDouble(double value, int32_t data_type) {
  // Up to 309 integer digits, a point and six decimals.
  char text[400];
  // to_chars ignores the locale, so the separator is a point whatever the process has set, as
  // LeadingDouble expects.
  auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 6);
  return StoreAscii(text, static_cast<size_t>(result.ptr - text), data_type);
}

int CZelVariant::SetDateTime(const ZelDateTime& value, int32_t data_type) {
  if (value.status == ZelDateTime::kNull) return StoreAscii("", 0, data_type);
  std::optional<zel::CivilTime> t;
  if (value.status == ZelDateTime::kValid) t = zel::CivilFromOleDateToSecond(value.date);
  // Reached both for a status other than valid and for a date that could not be converted. The
  // stored length, 16, leaves out the terminator of the array.
  if (!t) {
    static constexpr char kInvalid[] = "Invalid DateTime";
    return StoreAscii(kInvalid, sizeof kInvalid - 1, data_type);
  }
  char text[32];
  int n = std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t->year, t->month,
                        t->day, t->hour, t->minute, t->second);
  return StoreAscii(text, static_cast<size_t>(n), data_type);
}

int CZelVariant::SetExtraData(const uint8_t* bytes, uint32_t length) {
  return extra_.Assign(bytes, length) ? 1 : 0;
}

int CZelVariant::SetDataType(int32_t data_type) {
  data_type_ = data_type;
  return 1;
}

const char* CZelVariant::GetString(uint32_t encoding) const {
  if (data_.IsNone()) return nullptr;
  // Hands out the stored buffer itself, so no memory is needed and the cache stays as it is.
  if (encoding == encoding_) return reinterpret_cast<const char*>(data_.Bytes());
  // There is room for one conversion only. Asking in turn for two encodings that both differ from
  // the stored one converts each time and ends the life of the previous pointer.
  if (converted_.IsNone() || converted_encoding_ != encoding) {
    converted_encoding_ = encoding;
    if (!zel::ConvertText(data_.Bytes(), data_.Length(), encoding_, encoding, converted_)) {
      return nullptr;
    }
  }
  return reinterpret_cast<const char*>(converted_.Bytes());
}

ZelStringView CZelVariant::GetWStringView() const {
  const char* text = GetString(zel::kEncodingUtf16);
  if (!text) return {};
  const char16_t* units = reinterpret_cast<const char16_t*>(text);
  // Picks the buffer that GetString has just returned from, so it must run after that call. Half
  // the byte length is the number of 16-bit units.
  size_t count = (encoding_ == zel::kEncodingUtf16 ? data_.Length() : converted_.Length()) / 2;
  // Stored wide data ends at its first zero unit, as every conversion does.
  size_t end = 0;
  while (end < count && units[end]) ++end;
  return ZelStringView(units, end);
}

ZelString CZelVariant::GetWString() const { return ZelString(GetWStringView()); }

int64_t CZelVariant::LeadingInteger() const {
  if (data_.IsNone()) return 0;
  if (encoding_ == zel::kEncodingUtf16) {
    const char16_t* p = data_.Units();
    return zel::LeadingInteger(p, p + data_.Length() / 2);
  }
  const uint8_t* p = data_.Bytes();
  return zel::LeadingInteger(p, p + data_.Length());
}

int64_t CZelVariant::GetInt64() const { return LeadingInteger(); }

int CZelVariant::GetInt() const {
  int64_t value = LeadingInteger();
  // Clamps before narrowing: the text 3000000000 reads as 2147483647 instead of wrapping to a
  // negative number.
  if (value > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  if (value < std::numeric_limits<int32_t>::min()) return std::numeric_limits<int32_t>::min();
  return static_cast<int>(value);
}

signed char CZelVariant::GetChar() const { return static_cast<signed char>(GetInt()); }
// Narrows after the clamp by keeping the low bits: 70000 gives 70000 - 65536 = 4464, and a clamped
// 2147483647 gives -1.
short CZelVariant::GetShort() const { return static_cast<short>(GetInt()); }
long CZelVariant::GetLong() const { return GetInt(); }

double CZelVariant::LeadingDouble() const {
  if (data_.IsNone()) return 0;
  // The ASCII beginning of the text; any other character ends a number anyway.
  std::string ascii;
  // Generic, so that one loop serves both bytes and 16-bit units. It also stops at a zero, and the
  // string supplies the terminator that strtod needs.
  auto take = [&ascii](auto p, auto end) {
    for (; p<end&& * p> 0 && *p < 128; ++p) ascii += static_cast<char>(*p);
  };
  if (encoding_ == zel::kEncodingUtf16) {
    take(data_.Units(), data_.Units() + data_.Length() / 2);
  } else {
    take(data_.Bytes(), data_.Bytes() + data_.Length());
  }
  locale_t c_locale = CLocale();
  // Fallback when the locale could not be created; atof follows the locale of the process.
  if (!c_locale) return std::atof(ascii.c_str());
  return strtod_l(ascii.c_str(), nullptr, c_locale);
}

float CZelVariant::GetFloat() const { return static_cast<float>(LeadingDouble()); }

double CZelVariant::GetDouble() const {
  bool changed = false;
  if (encoding_ == zel::kEncodingUtf16) {
    char16_t* p = data_.Units();
    // The test of p covers a NULL value, which has no buffer. Every comma is replaced, not just
    // the first: 1,234.5 becomes 1.234.5 and reads as 1.234.
    for (char16_t* end = p + data_.Length() / 2; p && p < end && *p; ++p) {
      if (*p == u',') *p = u'.', changed = true;
    }
  } else {
    uint8_t* p = data_.Bytes();
    for (uint8_t* end = p + data_.Length(); p && p < end && *p; ++p) {
      if (*p == ',') *p = '.', changed = true;
    }
  }
  // A conversion made earlier still holds the commas and would no longer match the data.
  if (changed) converted_.Reset();
  return LeadingDouble();
}

ZelDateTime CZelVariant::GetDateTime() const {
  if (data_.IsNone()) return ZelDateTime{0, ZelDateTime::kNull};
  auto time = zel::ParseDateTimeText(GetWStringView());
  if (time) {
    // A text that parses can still lie outside the dates that OLE can express; it then ends as
    // invalid too.
    if (auto date = zel::OleDateFromCivil(*time)) return ZelDateTime{*date, ZelDateTime::kValid};
  }
  return ZelDateTime{0, ZelDateTime::kInvalid};
}

bool CZelVariant::Equals(const CZelVariant& other, bool check_type, bool lenient_extra) const {
  if (IsNull() && other.IsNull()) return true;
  if (IsNull() || other.IsNull()) return false;
  if (check_type && data_type_ != other.data_type_) return false;

  const uint8_t* bytes = other.data_.Bytes();
  uint32_t length = other.data_.Length();
  // This value's type alone selects the rule, which matters when check_type is false and the two
  // types differ.
  switch (data_type_) {
    case 3:
      if (!(StartsEmptyOrE(data_, encoding_) && StartsEmptyOrE(other.data_, other.encoding_))) {
        // Makes different spellings equal: 1,5 and 1.500000 both read as 1.5. The result is
        // returned at once, without looking at the extra data.
        return GetDouble() == other.GetDouble();
      }
      [[fallthrough]];
    case 2:
    case 4:
    case 5:
      if (other.encoding_ != encoding_) {
        bytes = reinterpret_cast<const uint8_t*>(other.GetString(encoding_));
        if (!bytes) return false;
        // The encodings differ here, so GetString has put its result in other.converted_, and the
        // length must come from there.
        length = other.converted_.Length();
      }
      break;
    default:
      break;
  }
  // Comparing lengths first keeps memcmp within both buffers.
  if (data_.Length() != length || std::memcmp(data_.Bytes(), bytes, length) != 0) return false;

  if (lenient_extra && (extra_.IsNone() || other.extra_.IsNone())) return true;
  if (extra_.Length() != other.extra_.Length()) return false;
  // With length 0 the pointers may be null, so memcmp is skipped.
  return extra_.Length() == 0 ||
         std::memcmp(extra_.Bytes(), other.extra_.Bytes(), extra_.Length()) == 0;
}

bool CZelVariant::operator==(const CZelVariant& other) const { return Equals(other, true, false); }

int CZelVariant::IsEqualValue(const CZelVariant& other) const {
  return Equals(other, false, true) ? 1 : 0;
}

void CZelVariant::Serialize(CZelSerializer& serializer) const {
  serializer.WriteInt(u"IsNULL", IsNull());
  serializer.WriteInt(u"Type", data_type_);
  // Neither the encoding nor the extra data is written, so a value that is not NULL comes back as
  // UTF-16 whatever it was stored in.
  if (!IsNull()) serializer.WriteString(u"Value", GetWString(), 0);
}

void CZelVariant::UnSerialize(CZelSerializer& serializer) {
  int is_null = serializer.ReadInt(u"IsNULL", 0);
  int type = serializer.ReadInt(u"Type", -1);
  // Tested before the NULL flag, so type 0 gives type -1 whatever IsNULL says.
  if (type == 0) {
    SetBinary(nullptr, 0, -1);
  } else if (is_null) {
    SetBinary(nullptr, 0, type);
  } else {
    SetWString(serializer.ReadString(u"Value", ZelString(), 0), type);
  }
}
