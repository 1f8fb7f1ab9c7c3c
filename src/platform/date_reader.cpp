#include "platform/date_reader.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zel {
namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsDigit(c)) return false;
  }
  return true;
}

bool AllLetters(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s) {
    if (!IsLetter(c)) return false;
  }
  return true;
}

// Value of a run of at most four digits (longer runs are never a date or time field).
std::optional<int> Number(std::string_view s) {
  if (!AllDigits(s) || s.size() > 4) return std::nullopt;
  int value = 0;
  for (char c : s) value = value * 10 + (c - '0');
  return value;
}

std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return out;
}

// 1 to 12 for an English month name or its first three letters ("sept" too); 0 otherwise.
int MonthOfName(std::string_view word) {
  static constexpr std::array<std::string_view, 12> kNames = {
      "january", "february", "march",     "april",   "may",      "june",
      "july",    "august",   "september", "october", "november", "december"};
  std::string w = Lower(word);
  for (size_t i = 0; i < kNames.size(); ++i) {
    if (w == kNames[i] || w == kNames[i].substr(0, 3) || (i == 8 && w == "sept")) {
      return static_cast<int>(i) + 1;
    }
  }
  return 0;
}

// A year as written: one or two digits through the 2029 window, three or four as they are.
std::optional<int> Year(std::string_view s) {
  auto value = Number(s);
  if (!value) return std::nullopt;
  if (s.size() <= 2) return *value < 30 ? 2000 + *value : 1900 + *value;
  return value;
}

bool SetDate(CivilTime& t, int year, int month, int day) {
  if (!IsValidCivilDate(year, month, day)) return false;
  t.year = year;
  t.month = month;
  t.day = day;
  return true;
}

std::vector<std::string_view> Split(std::string_view s, std::string_view separators,
                                    bool keep_empty) {
  std::vector<std::string_view> pieces;
  size_t start = 0;
  for (size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || separators.find(s[i]) != std::string_view::npos) {
      if (keep_empty || i > start) pieces.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return pieces;
}

// A date of three numbers joined by one kind of separator.
bool ReadNumericDate(std::string_view s, CivilTime& t) {
  char separator = 0;
  for (char c : s) {
    if (c == '-' || c == '/' || c == '.') {
      if (separator && c != separator) return false;
      separator = c;
    } else if (!IsDigit(c)) {
      return false;
    }
  }
  if (!separator) return false;
  auto pieces = Split(s, std::string_view(&separator, 1), true);
  if (pieces.size() != 3) return false;
  for (auto p : pieces) {
    if (!Number(p)) return false;
  }
  if (pieces[0].size() >= 3) {
    // Year first: year, month, day.
    return SetDate(t, *Number(pieces[0]), *Number(pieces[1]), *Number(pieces[2]));
  }
  auto year = Year(pieces[2]);
  if (!year) return false;
  int a = *Number(pieces[0]);
  int b = *Number(pieces[1]);
  // Points: day.month.year; slashes and dashes: month/day/year. The other order serves when
  // the first cannot be a date.
  if (separator == '.') return SetDate(t, *year, b, a) || SetDate(t, *year, a, b);
  return SetDate(t, *year, a, b) || SetDate(t, *year, b, a);
}

// A date with an English month name: "31 Jan 2024", "Jan 31, 2024", "31-Jan-2024",
// "2024-Jan-31".
bool ReadNamedDate(std::string_view s, CivilTime& t) {
  auto pieces = Split(s, " ,-./", false);
  if (pieces.size() != 3) return false;
  int named = -1;
  for (size_t i = 0; i < 3; ++i) {
    if (AllLetters(pieces[i])) {
      if (named >= 0) return false;
      named = static_cast<int>(i);
    } else if (!Number(pieces[i])) {
      return false;
    }
  }
  if (named < 0 || named == 2) return false;
  int month = MonthOfName(pieces[named]);
  if (!month) return false;
  if (named == 0) {
    auto year = Year(pieces[2]);
    return year && pieces[1].size() <= 2 && SetDate(t, *year, month, *Number(pieces[1]));
  }
  if (pieces[0].size() >= 3) {
    return pieces[2].size() <= 2 && SetDate(t, *Number(pieces[0]), month, *Number(pieces[2]));
  }
  auto year = Year(pieces[2]);
  return year && SetDate(t, *year, month, *Number(pieces[0]));
}

bool ReadDate(std::string_view s, CivilTime& t) {
  for (char c : s) {
    if (IsLetter(c)) return ReadNamedDate(s, t);
  }
  return s.find(' ') == std::string_view::npos && ReadNumericDate(s, t);
}

// 0 for "am", 12 for "pm", -1 for anything else.
int Meridiem(std::string_view word) {
  std::string w = Lower(word);
  if (w == "am") return 0;
  if (w == "pm") return 12;
  return -1;
}

// A time: H:MM, H:MM:SS or H:MM:SS.fraction, or an hour alone when a meridiem follows;
// `meridiem` is -1 (none), 0 (AM) or 12 (PM).
bool ReadTime(std::string_view s, int meridiem, CivilTime& t) {
  std::string_view fraction;
  size_t point = s.find('.');
  if (point != std::string_view::npos) {
    fraction = s.substr(point + 1);
    s = s.substr(0, point);
    if (!AllDigits(fraction)) return false;
  }
  auto fields = Split(s, ":", true);
  if (fields.size() > 3 || (fields.size() == 1 && meridiem < 0)) return false;
  if (!fraction.empty() && fields.size() != 3) return false;
  int values[3] = {0, 0, 0};
  for (size_t i = 0; i < fields.size(); ++i) {
    if (fields[i].size() > 2) return false;
    auto value = Number(fields[i]);
    if (!value) return false;
    values[i] = *value;
  }
  int hour = values[0];
  if (meridiem >= 0) {
    if (hour < 1 || hour > 12) return false;
    hour = hour % 12 + meridiem;
  }
  if (hour > 23 || values[1] > 59 || values[2] > 59) return false;
  t.hour = hour;
  t.minute = values[1];
  t.second = values[2];
  // Nanoseconds are the finest part kept, so the fraction stays below 1.
  int64_t nanos = 0;
  for (size_t i = 0; i < 9; ++i) nanos = nanos * 10 + (i < fraction.size() ? fraction[i] - '0' : 0);
  t.fraction = static_cast<double>(nanos) / 1e9;
  return true;
}

}  // namespace

std::optional<CivilTime> ParseDateTimeText(ZelStringView text) {
  // Everything this reader accepts is ASCII; blanks, tabs and line breaks separate parts.
  std::string s;
  for (char16_t c : Trim(text)) {
    if (c >= 128) return std::nullopt;
    s += IsSpace(c) ? ' ' : static_cast<char>(c);
  }
  if (s.empty()) return std::nullopt;
  // An ISO "T" between the date and the time.
  for (size_t i = 1; i + 1 < s.size(); ++i) {
    if ((s[i] == 'T' || s[i] == 't') && IsDigit(s[i - 1]) && IsDigit(s[i + 1]) &&
        s.find(':', i) != std::string::npos && s.find(' ') == std::string::npos) {
      s[i] = ' ';
      break;
    }
  }

  // Take the time out of the words: the word with ":" and a meridiem after it (or joined to
  // it), or a lone hour with a meridiem at the end.
  std::vector<std::string_view> words = Split(s, " ", false);
  std::string time_text;
  int meridiem = -1;
  bool has_time = false;
  size_t time_at = words.size();
  for (size_t i = 0; i < words.size(); ++i) {
    if (words[i].find(':') != std::string_view::npos) {
      if (has_time) return std::nullopt;
      has_time = true;
      time_at = i;
    }
  }
  if (!has_time && !words.empty()) {
    std::string_view last = words.back();
    if (words.size() >= 2 && Meridiem(last) >= 0 && AllDigits(words[words.size() - 2])) {
      time_at = words.size() - 2;
      has_time = true;
    } else if (last.size() > 2 && Meridiem(last.substr(last.size() - 2)) >= 0 &&
               AllDigits(last.substr(0, last.size() - 2))) {
      time_at = words.size() - 1;
      has_time = true;
    }
  }
  std::string date_text;
  if (has_time) {
    std::string_view word = words[time_at];
    size_t taken = 1;
    if (time_at + 1 < words.size() && Meridiem(words[time_at + 1]) >= 0) {
      meridiem = Meridiem(words[time_at + 1]);
      taken = 2;
    } else if (word.size() > 2 && Meridiem(word.substr(word.size() - 2)) >= 0) {
      meridiem = Meridiem(word.substr(word.size() - 2));
      word.remove_suffix(2);
    }
    time_text = std::string(word);
    words.erase(words.begin() + static_cast<std::ptrdiff_t>(time_at),
                words.begin() + static_cast<std::ptrdiff_t>(time_at + taken));
  }
  for (auto w : words) {
    if (!date_text.empty()) date_text += ' ';
    date_text += w;
  }

  CivilTime t;
  if (date_text.empty()) {
    t.year = 1899;
    t.month = 12;
    t.day = 30;
  } else if (!ReadDate(date_text, t)) {
    return std::nullopt;
  }
  if (has_time && !ReadTime(time_text, meridiem, t)) return std::nullopt;
  return t;
}

}  // namespace zel
