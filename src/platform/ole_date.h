// OLE Automation dates, the form in which dates cross the interface: days since 30 December
// 1899 00:00 as a double, the time of day as the fraction. For dates before 1899-12-30 the
// day is negative and the fraction still counts forward from the start of that day, so -1.25
// is 1899-12-29 06:00. Valid dates run from 0100-01-01 to 9999-12-31 (the range OLE allows).
#pragma once

#include <cstdint>
#include <optional>

namespace zel {

// A broken-down civil (proleptic Gregorian) time. `fraction` is the part of a second,
// 0 <= fraction < 1.
struct CivilTime {
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
  double fraction = 0;
};

// True for a calendar date of the OLE range: year 100 to 9999, month 1 to 12, a day that
// the month has.
bool IsValidCivilDate(int year, int month, int day);
// Days in a month of a year (leap years as the Gregorian calendar has them); 0 for a month
// outside 1 to 12.
int DaysInMonth(int year, int month);

// The OLE date of a civil time; nullopt when a field is out of range (an invalid date, hour
// over 23, minute or second over 59, fraction outside [0, 1)).
std::optional<double> OleDateFromCivil(const CivilTime& time);
// The civil time of an OLE date, rounded to the nearest millisecond (kept in `fraction`);
// nullopt for a value outside the OLE range or not a number.
std::optional<CivilTime> CivilFromOleDate(double date);
// The same rounded to the nearest whole second (fraction 0), as dates are shown.
std::optional<CivilTime> CivilFromOleDateToSecond(double date);

}  // namespace zel

// A date-time value as the interface passes it: an OLE date with its status.
struct ZelDateTime {
  enum Status : int32_t { kValid = 0, kInvalid = 1, kNull = 2 };

  double date = 0;
  int32_t status = kValid;
};
