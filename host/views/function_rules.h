// The functions of SQLite that a view may call, each with the MySQL function that computes the
// same for the same number of arguments.
#pragma once

#include <cstddef>
#include <string>

// A function of SQLite and the MySQL function that computes the same.
struct ZelFunctionRule {
  const char* sqlite;
  size_t min_args;
  size_t max_args;
  const char* mysql;
  bool aggregate;
};

// The rule of the function `name` (upper case) for `count` arguments, null if none; `known`
// tells whether SQLite's function is known at all (for another number of arguments).
const ZelFunctionRule* FindFunctionRule(const std::string& name, size_t count, bool* known);
