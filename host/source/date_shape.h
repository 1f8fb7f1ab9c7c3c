// The shapes of date and time texts that MySQL's DATE, DATETIME and TIME columns give back
// exactly as they were written.
#pragma once

#include <string_view>

// Date and time texts that a MySQL column of the matching type stores and gives back as the
// very same text: "YYYY-MM-DD" (DATE), "YYYY-MM-DD HH:MM:SS" (DATETIME) and "HH:MM:SS" (TIME),
// the latter two with an optional fraction of 1 to 6 digits; years 1000 to 9999, real
// calendar days, hours 00 to 23.
enum class ZelDateShape { kNone, kDate, kDateTime, kTime };
// The shape of `text`; `fraction_digits` receives the digits after the seconds (0 if none).
ZelDateShape DateShapeOf(std::string_view text, int* fraction_digits);
