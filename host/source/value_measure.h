// The measures the column scan takes of one value: the digits of a number and, in one walk,
// what a text is as UTF-8.
#pragma once

#include <cstddef>
#include <string_view>

// What one walk over a text finds.
struct ZelTextMeasure {
  bool valid_utf8 = true;  // well-formed, as zel::IsValidUtf8 judges
  size_t chars = 0;        // code points; bytes when not valid
  char32_t largest = 0;    // the largest code point; 0 when not valid
  bool has_zero = false;   // a zero byte
};

// Checks `text` as UTF-8 and measures it in one walk; runs of ASCII go 8 bytes at a time.
ZelTextMeasure MeasureText(std::string_view text);

// Digits before and after the point of a positional decimal text ([+-]digits[.digits], with
// digits on at least one side); false, and nothing set, when it is not one. Leading zeros of
// the integer part take no place ("-0012.500": 2 and 3).
bool NumberDigits(std::string_view text, int* before, int* after);

// Digits before and after the point of the shortest exact positional text of a real, as
// NumberDigits(RealTextFixed(value)) counts them, without building that text where it is long
// (1e-300 gives 0 and 300). REQUIRES: `value` is finite.
void RealDigits(double value, int* before, int* after);
