// Reading a date and/or time written as text, in place of the platform's locale-aware
// text-to-date conversion. The locale is fixed: US English (en-US), whatever the user's
// settings, so a saved text reads the same everywhere.
//
// Forms read (blanks around the text are ignored; letters in any case):
//   dates     2024-01-31, 2024/01/31, 2024.01.31   year first (three or four digits)
//             1/31/2024, 01-31-2024                month, day, year (slashes or dashes)
//             31.01.2024                           day, month, year (points)
//             31 Jan 2024, Jan 31 2024, January 31, 2024, 31-Jan-2024, 2024-Jan-31
//                                                  English month names or their first three
//                                                  letters ("Sept" too)
//   times     13:45, 13:45:00, 13:45:00.250, 1:45 PM, 1:45:30pm, 1 PM, 12 AM (midnight)
//   both      a date and a time separated by blanks, in either order, or an ISO date and a
//             time joined by "T" (2024-01-31T13:45:00)
// With year-last dates, a first number over 12 that cannot be the month is read as the day
// (31-01-2024, 13/1/2024), as the en-US conversion of the platform does. A year of one or two
// digits is 2000 to 2029 for 0 to 29 and 1930 to 1999 for 30 to 99. Years run from 100 to
// 9999 (the range of OLE dates).
#pragma once

#include <optional>

#include "platform/ole_date.h"
#include "platform/text.h"

namespace zel {

// Reads a date and/or time in the fixed locale (US English). A time alone yields the date
// 1899-12-30 (day 0 of OLE dates); a date alone yields 00:00:00. Returns nullopt for a text
// of none of the forms above or for a date or time that does not exist (month 13,
// 31 February, 24:00, 61 seconds).
std::optional<CivilTime> ParseDateTimeText(ZelStringView text);

}  // namespace zel
