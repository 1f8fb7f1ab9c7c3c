// Kinds shared by every part of the model: the database kind, the abstract data kind of a
// value or column, and the verdict of every correctness check.
#pragma once

#include <cstdint>

// Kind of database an object belongs to. This library's objects report 4, the framework
// bases 0; the host defines the other values.
using DBTypes = int32_t;
inline constexpr DBTypes kDBTypeFramework = 0;
inline constexpr DBTypes kDBTypeMySQLPHP = 4;

// Abstract kind of a value or column.
enum DataTypes : int32_t {
  dtUnknown = 0,
  dtBinary = 1,
  dtString = 2,
  dtNumber = 3,
  dtBoolean = 4,
  dtDateTime = 5,
};

// Verdict of GetCorrect: 0 correct, 1 to 100 errors, 101 and above warnings.
enum ZelTypeErrors : int32_t {
  teCorrect = 0,
  teSourceMissing = 1,
  teInvalidSymbols = 3,
  teIndexFieldNotSelected = 4,
  teForeignFieldNotSelected = 5,
  teForeignKeyCycle = 6,
  teNameTooLong = 7,
  teSelfReference = 9,
  teSubPartMismatch = 54,
  teNoReferencedIndex = 57,
  teAutoIncrementNotKey = 59,
  teNotNullWithoutDefault = 115,
};

inline bool IsZelError(int32_t verdict) { return verdict >= 1 && verdict <= 100; }
inline bool IsZelWarning(int32_t verdict) { return verdict >= 101; }
