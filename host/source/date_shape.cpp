/*
 * Tells the shapes apart by length and fixed positions, then checks the numbers. DateShapeOf hands
 * the date part to ValidDate and the time part to ValidTime, and both read their fields through
 * Digits. Signs, surrounding blanks and shortened fields are refused, since digits and separators
 * must stand at exact places.
 */
#include "host/source/date_shape.h"

#include <cstddef>

namespace {

// Leaves `value` unset on failure, so callers read the numbers only after all their calls have
// passed. At most six digits are asked for, which an int holds.
bool Digits(std::string_view text, size_t from, size_t count, int* value) {
  if (from + count > text.size()) return false;
  int result = 0;
  for (size_t i = from; i < from + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    result = result * 10 + (text[i] - '0');
  }
  *value = result;
  return true;
}

bool IsLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

bool ValidDate(std::string_view text) {
  int year, month, day;
  if (text.size() < 10 || text[4] != '-' || text[7] != '-') return false;
  if (!Digits(text, 0, 4, &year) || !Digits(text, 5, 2, &month) || !Digits(text, 8, 2, &day)) {
    return false;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be checked before it indexes kDays below.
  if (year < 1000 || month < 1 || month > 12 || day < 1) return false;
  int days = kDays[month - 1] + (month == 2 && IsLeapYear(year) ? 1 : 0);
  return day <= days;
}

// "HH:MM:SS" with an optional fraction, starting at `from` and running to the end.
bool ValidTime(std::string_view text, size_t from, int* fraction_digits) {
  int hour, minute, second;
  if (text.size() < from + 8 || text[from + 2] != ':' || text[from + 5] != ':') return false;
  if (!Digits(text, from, 2, &hour) || !Digits(text, from + 3, 2, &minute) ||
      !Digits(text, from + 6, 2, &second)) {
    return false;
  }
  if (hour > 23 || minute > 59 || second > 59) return false;
  size_t rest = from + 8;
  *fraction_digits = 0;
  if (rest == text.size()) return true;
  if (text[rest] != '.') return false;
  // The digits after the point: for "12:30:45.123" 12 - 8 - 1 = 3. A point with nothing after it
  // gives 0 and is refused.
  size_t count = text.size() - rest - 1;
  int ignored;
  if (count < 1 || count > 6 || !Digits(text, rest + 1, count, &ignored)) return false;
  *fraction_digits = static_cast<int>(count);
  return true;
}

}  // namespace

ZelDateShape DateShapeOf(std::string_view text, int* fraction_digits) {
  *fraction_digits = 0;
  if (text.size() == 10) return ValidDate(text) ? ZelDateShape::kDate : ZelDateShape::kNone;
  // 19 is 10 for the date, 1 for the blank and 8 for the time; the upper limit comes from
  // ValidTime.
  if (text.size() >= 19 && text[10] == ' ' && ValidDate(text.substr(0, 10)) &&
      ValidTime(text, 11, fraction_digits)) {
    return ZelDateShape::kDateTime;
  }
  if (text.size() >= 8 && text.size() <= 15 && ValidTime(text, 0, fraction_digits)) {
    return ZelDateShape::kTime;
  }
  *fraction_digits = 0;
  return ZelDateShape::kNone;
}
