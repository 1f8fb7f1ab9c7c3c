// A date and time literal read from text, as the field infos meet it in default values:
// "2012-00-15", "10:10:30.5+02", "0000-00-00 00:00:00". Day and month follow the locale
// where the locale reads the text directly; a zero date reads as zeros.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/date_reader.h"
#include "platform/text.h"

struct DateTimeText {
  // Reads `text` at once; Valid tells whether it was read. Never throws.
  explicit DateTimeText(const ZelString& text);

  // The result; 0 where unknown.
  int32_t Year = 0;
  int32_t Month = 0;
  int32_t Day = 0;
  int32_t Hour = 0;
  int32_t Minute = 0;
  int32_t Second = 0;
  // The text passed in, trimmed.
  ZelString Text;
  // Date part, one blank, time part, trimmed.
  ZelString Combined;
  // The two halves of Text.
  ZelString DatePart;
  ZelString TimePart;
  // Fraction of seconds split off the time part, with its leading ".".
  ZelString FractionPart;
  // Time-zone suffix split off the time part, with its sign.
  ZelString ZonePart;
  // The text was read.
  uint8_t Valid = 0;
  // DatePart, TimePart are not empty.
  uint8_t HasDate = 0;
  uint8_t HasTime = 0;
  // The result of the locale-aware parse of Combined (or of the time part alone).
  std::optional<zel::CivilTime> Parsed;
};
