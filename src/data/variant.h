// CZelVariant, the one container in which the host and the library pass single values: bytes
// with two tags, the character encoding of the bytes (data/encoding.h) and the abstract data
// type (DataTypes). Numbers and dates are stored as text; no bytes at all is the database
// NULL. The value converts its text between UTF-8, UTF-16 and the single-byte sets, compares
// values, reads them back as numbers or dates, and saves itself through CZelSerializer.
//
// Encoding 2, the system ANSI code page, is Windows-1252 here, in every direction.
//
// A value is used by one thread at a time. Conversions into single-byte sets share a
// process-wide table cache that is safe from several threads (data/reverse_table_cache.h).
#pragma once

#include <cstdint>

#include "data/byte_buffer.h"
#include "data/encoding.h"
#include "model/serializer.h"
#include "platform/ole_date.h"
#include "platform/text.h"

class CZelVariant {
 public:
  // Every constructor first sets NULL, data type -1, encoding 2, length 0; one whose buffer
  // cannot be allocated leaves the value NULL with its new tags, as the setters do.
  CZelVariant();
  // Copies data, length, encoding, data type and extra data (not the converted text).
  CZelVariant(const CZelVariant& other);
  CZelVariant(CZelVariant&& other) noexcept;
  // As SetBinary.
  CZelVariant(const uint8_t* bytes, uint32_t length, int32_t data_type);
  // As SetString.
  CZelVariant(const char* text, uint32_t encoding, int32_t data_type);
  // As SetWString.
  CZelVariant(const char16_t* text, int32_t data_type);
  CZelVariant(const ZelString& text, int32_t data_type);
  // As the matching number or date setter.
  CZelVariant(signed char value, int32_t data_type);
  CZelVariant(short value, int32_t data_type);
  CZelVariant(int value, int32_t data_type);
  CZelVariant(long value, int32_t data_type);
  CZelVariant(float value, int32_t data_type);
  CZelVariant(double value, int32_t data_type);
  CZelVariant(const ZelDateTime& value, int32_t data_type);
  ~CZelVariant();

  // As SetBinary (other's data, length and data type), then other's encoding and a copy of
  // its extra data. Assigning a value to itself leaves it unchanged.
  CZelVariant& operator=(const CZelVariant& other);
  CZelVariant& operator=(CZelVariant&& other) noexcept;

  // Setters. Each releases the converted text and returns 1, or 0 when a buffer could not be
  // allocated; the value is then NULL with its new tags.

  // Encoding 7 and the data type; `length` bytes (which may hold zeros) and two zero bytes.
  // Null `bytes`: the value is NULL with length 0.
  int SetBinary(const uint8_t* bytes, uint32_t length, int32_t data_type);
  // The zero-terminated text in the given encoding; null `text`: NULL.
  int SetString(const char* text, uint32_t encoding, int32_t data_type);
  // Wide text, encoding 1000, length 2 per unit; the text ends at its first zero unit.
  // Null `text`: NULL.
  int SetWString(const char16_t* text, int32_t data_type);
  int SetWString(const ZelString& text, int32_t data_type);
  // The decimal text of the number (a minus sign for negatives, no leading zeros),
  // encoding 7.
  int SetChar(signed char value, int32_t data_type);
  int SetShort(short value, int32_t data_type);
  int SetInt(int value, int32_t data_type);
  int SetLong(long value, int32_t data_type);
  int SetInt64(int64_t value, int32_t data_type);
  // Fixed notation with exactly six decimals (1.5 gives 1.500000, no exponent), encoding 7.
  int SetFloat(float value, int32_t data_type);
  int SetDouble(double value, int32_t data_type);
  // The date as "%Y-%m-%d %H:%M:%S" (2024-01-31 13:45:00, rounded to the second), encoding 7;
  // an empty (non-NULL) text for a null date; "Invalid DateTime" for an invalid date or one
  // outside the OLE range.
  int SetDateTime(const ZelDateTime& value, int32_t data_type);
  // Replaces the extra data by a copy of `length` bytes (none for null `bytes`). Leaves the
  // value's data alone.
  int SetExtraData(const uint8_t* bytes, uint32_t length);
  // Changes the data type only. Returns 1.
  int SetDataType(int32_t data_type);

  // Getters.

  int IsNull() const { return data_.IsNone() ? 1 : 0; }
  // The stored bytes (null for NULL), followed by at least two zero bytes.
  const uint8_t* GetData() const { return data_.Bytes(); }
  const uint8_t* GetData(uint32_t& length) const {
    length = data_.Length();
    return data_.Bytes();
  }
  uint32_t GetLength() const { return data_.Length(); }
  uint32_t GetEncoding() const { return encoding_; }
  int32_t GetDataType() const { return data_type_; }
  // The extra data (null for none) and its length.
  const uint8_t* GetExtraData(uint32_t& length) const {
    length = extra_.Length();
    return extra_.Bytes();
  }

  // The text in the given encoding, zero-terminated (UTF-16 as 16-bit units): the data itself
  // for the stored encoding, else a converted copy kept in the value and reused while the same
  // encoding is asked for. Valid until the next setter, a conversion into another encoding,
  // or destruction. Null for a NULL value, and when memory for the conversion is short.
  const char* GetString(uint32_t encoding) const;
  // The text as wide text; empty for a NULL value (and when memory for the conversion is
  // short, which GetString tells apart).
  ZelString GetWString() const;
  // The same without a copy; valid as GetString's result is.
  ZelStringView GetWStringView() const;
  // The leading decimal integer of the text as the C library reads it (blanks skipped,
  // optional sign, digits up to the first other character, 0 when none), saturated to
  // 32 bits and then truncated to 8, 16 or 32 bits; GetInt64 saturates to 64 bits. 0 for NULL.
  signed char GetChar() const;
  short GetShort() const;
  int GetInt() const;
  long GetLong() const;
  int64_t GetInt64() const;
  // The text read as a decimal floating-point number (its longest leading number as the C
  // library's strtod reads it in the "C" locale; 0 when none or for NULL).
  float GetFloat() const;
  // As GetFloat, but first every comma of the stored text is made a point, in the stored data
  // itself (and the converted text is dropped), so 1,5 reads 1.5.
  double GetDouble() const;
  // A null date for NULL; else the wide text read by zel::ParseDateTimeText (fixed US English
  // locale), status invalid (date 0) when it cannot be read.
  ZelDateTime GetDateTime() const;

  // Comparison. Both NULL: equal; one NULL: unequal. Data types must match. Numbers (type 3)
  // compare by GetDouble (which may rewrite commas in either value) unless both texts are
  // empty or begin with "E" or "e"; strings, booleans and dates (types 2, 4, 5) compare
  // other's text in this value's encoding with this value's bytes; any other type compares
  // the stored bytes. Then the extra data must match.
  bool operator==(const CZelVariant& other) const;
  bool operator!=(const CZelVariant& other) const { return !(*this == other); }
  // As ==, without the data-type check; extra data is compared only when both have some.
  int IsEqualValue(const CZelVariant& other) const;

  // Saving in the section that the caller has opened: "IsNULL", "Type" and, when not NULL,
  // "Value" (the wide text).
  void Serialize(CZelSerializer& serializer) const;
  // Type 0 reads as NULL of type -1; IsNULL nonzero as NULL of the read type; otherwise the
  // wide text "Value" (empty when missing) with the read type (-1 when missing).
  void UnSerialize(CZelSerializer& serializer);

 private:
  bool Equals(const CZelVariant& other, bool check_type, bool lenient_extra) const;
  int StoreAscii(const char* text, size_t length, int32_t data_type);
  int StoreWide(const char16_t* text, size_t units, int32_t data_type);
  int64_t LeadingInteger() const;
  double LeadingDouble() const;

  // Mutable: conversions cache their result, and GetDouble writes points over commas.
  mutable zel::ByteBuffer data_;
  uint32_t encoding_ = zel::kEncodingAnsi;
  mutable zel::ByteBuffer converted_;
  mutable uint32_t converted_encoding_ = zel::kEncodingAnsi;
  int32_t data_type_ = -1;
  zel::ByteBuffer extra_;
};
