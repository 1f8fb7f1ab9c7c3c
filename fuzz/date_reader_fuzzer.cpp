// The date reader over any text (UTF-8, or the input's bytes taken as UTF-16 units): a date it
// gives exists in the range of OLE dates and reads back as the same date from its text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>

#include "fuzz/fuzz_check.h"
#include "platform/date_reader.h"

namespace {

void Check(ZelStringView text) {
  std::optional<zel::CivilTime> read = zel::ParseDateTimeText(text);
  if (!read) return;
  const zel::CivilTime& t = *read;
  ZEL_FUZZ_CHECK(zel::IsValidCivilDate(t.year, t.month, t.day));
  ZEL_FUZZ_CHECK(t.hour >= 0 && t.hour <= 23 && t.minute >= 0 && t.minute <= 59);
  ZEL_FUZZ_CHECK(t.second >= 0 && t.second <= 59 && t.fraction >= 0 && t.fraction < 1);
  // The ISO text of what was read reads as the same date and time.
  char iso[64];
  std::snprintf(iso, sizeof iso, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  std::optional<zel::CivilTime> again = zel::ParseDateTimeText(zel::FromAscii(iso));
  ZEL_FUZZ_CHECK(again.has_value());
  ZEL_FUZZ_CHECK(again->year == t.year && again->month == t.month && again->day == t.day);
  ZEL_FUZZ_CHECK(again->hour == t.hour && again->minute == t.minute && again->second == t.second);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Check(zel::FromUtf8(zel::fuzz::Bytes(data, size)));
  Check(zel::fuzz::Units(data, size));
  return 0;
}
