#include "model/date_time_text.h"

#include <vector>

namespace {

// True when `text` reads entirely as a base-10 integer the way strtol reads one: leading
// white space, an optional sign, at least one digit, and nothing after the digits. An empty
// text passes (the conversion ends at its end at once).
bool ReadsAsNumber(const ZelString& text) {
  if (text.empty()) return true;
  size_t i = 0;
  while (i < text.size() && zel::IsSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) ++i;
  const size_t digits = i;
  while (i < text.size() && text[i] >= u'0' && text[i] <= u'9') ++i;
  return i > digits && i == text.size();
}

ZelString Without(const ZelString& text, ZelStringView characters) {
  ZelString out;
  for (char16_t c : text)
    if (characters.find(c) == ZelStringView::npos) out += c;
  return out;
}

ZelString TrimDots(const ZelString& text) {
  size_t begin = 0;
  size_t end = text.size();
  while (begin < end && text[begin] == u'.') ++begin;
  while (end > begin && text[end - 1] == u'.') --end;
  return text.substr(begin, end - begin);
}

// Cuts the rest of `part` from the last `mark` on into `cut`, when the mark stands after
// position `min_position`.
void CutAtLast(ZelString& part, char16_t mark, size_t min_position, ZelString& cut) {
  const size_t at = part.rfind(mark);
  if (at == ZelString::npos || at < min_position) return;
  cut = part.substr(at);
  part.erase(at);
}

// One piece of a date and the separator written before it.
struct DatePiece {
  ZelString separator;
  ZelString text;
};

bool IsDateSeparator(char16_t c) { return c == u'-' || c == u'/' || c == u'.'; }

std::vector<DatePiece> SplitDate(const ZelString& date) {
  std::vector<DatePiece> pieces(1);
  for (char16_t c : date) {
    if (IsDateSeparator(c)) {
      pieces.push_back(DatePiece{ZelString(1, c), ZelString()});
    } else {
      pieces.back().text += c;
    }
  }
  return pieces;
}

}  // namespace

DateTimeText::DateTimeText(const ZelString& text) : Text(zel::Trim(text)) {
  if (Text.empty()) return;

  const size_t blank = Text.find(u' ');
  if (blank == ZelString::npos) {
    (Text.find(u':') != ZelString::npos ? TimePart : DatePart) = Text;
  } else {
    const ZelString first = Text.substr(0, blank);
    const ZelString rest = zel::Trim(Text.substr(blank + 1));
    if (first.find(u':') != ZelString::npos) {
      TimePart = first;
      DatePart = rest;
    } else {
      DatePart = first;
      TimePart = rest;
    }
  }

  if (!TimePart.empty()) {
    CutAtLast(TimePart, u'+', 1, ZonePart);
    CutAtLast(TimePart, u'-', 1, ZonePart);
    CutAtLast(TimePart, u'.', 0, FractionPart);
  }
  Combined = zel::Trim(DatePart + u" " + TimePart);

  HasDate = DatePart.empty() ? 0 : 1;
  HasTime = TimePart.empty() ? 0 : 1;
  if (!ReadsAsNumber(Without(DatePart, u"./-")) || !ReadsAsNumber(Without(TimePart, u":")) ||
      !ReadsAsNumber(TrimDots(FractionPart))) {
    return;
  }

  Parsed = zel::ParseDateTimeText(Combined);
  if (Parsed) {
    Year = Parsed->year;
    Month = Parsed->month;
    Day = Parsed->day;
    Hour = Parsed->hour;
    Minute = Parsed->minute;
    Second = Parsed->second;
    ZelString year = zel::ToText(Year);
    if (year.size() < 4) year.insert(0, 4 - year.size(), u'0');
    if (Combined.find(year) != ZelString::npos) {
      Valid = 1;
      return;
    }
    Year = Month = Day = 0;
    if (Parsed->year == 1899) {
      Valid = 1;
      return;
    }
  } else if (HasTime) {
    Parsed = zel::ParseDateTimeText(TimePart);
    if (Parsed) {
      Hour = Parsed->hour;
      Minute = Parsed->minute;
      Second = Parsed->second;
    }
  }

  if (!HasDate) {
    Valid = 1;
    return;
  }

  // The date alone, with "/" and "." read as "-": three pieces, one of them a year of four
  // characters (the last such piece).
  std::vector<DatePiece> pieces = SplitDate(DatePart);
  if (pieces.size() != 3) return;
  int year_piece = -1;
  for (int i = 2; i >= 0; --i) {
    if (pieces[static_cast<size_t>(i)].text.size() == 4) {
      year_piece = i;
      break;
    }
  }
  if (year_piece < 0) return;
  Year = static_cast<int32_t>(zel::LeadingInteger(pieces[static_cast<size_t>(year_piece)].text));

  std::vector<size_t> others;
  for (size_t i = 0; i < 3; ++i)
    if (static_cast<int>(i) != year_piece) others.push_back(i);
  const int64_t a = zel::LeadingInteger(pieces[others[0]].text);
  const int64_t b = zel::LeadingInteger(pieces[others[1]].text);
  if (a >= 13 && b >= 13) return;
  if (a == b) {
    Month = Day = static_cast<int32_t>(a);
    Valid = 1;
    return;
  }

  // A probe in the written order and separators, with a year the parser accepts and a
  // marker for a zero piece, tells which piece the locale reads as the month.
  std::vector<DatePiece> probe = pieces;
  probe[static_cast<size_t>(year_piece)].text = u"1999";
  int marker = 0;
  if (a == 0) {
    marker = b == 11 ? 12 : 11;
    probe[others[0]].text = zel::ToText(marker);
  } else if (b == 0) {
    marker = a == 11 ? 12 : 11;
    probe[others[1]].text = zel::ToText(marker);
  }
  ZelString probe_text;
  for (const DatePiece& piece : probe) probe_text += piece.separator + piece.text;
  const std::optional<zel::CivilTime> read = zel::ParseDateTimeText(probe_text);
  if (!read) return;
  Month = read->month;
  Day = read->day;
  if (marker != 0) {
    if (Month == marker) {
      Month = 0;
    } else if (Day == marker) {
      Day = 0;
    }
  }
  Valid = 1;
}
