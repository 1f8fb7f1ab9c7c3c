// The command lines of the benchmark programs: options that each take one value ("--rows 1000"),
// and the numbers and lists of numbers that they are given.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace zel_bench {

// Hands each option of `argv` after the program's name to `take` with its value, in order, and
// returns true when every one was taken. False when an option has no value, when `take` returns
// false (an option it does not know, or a value it does not accept) or when it throws
// std::exception (a value that Number does not read).
bool ReadOptions(
    int argc, const char* const* argv,
    const std::function<bool(const std::string& name, const std::string& value)>& take);

// The decimal number that is all of `text`. Throws std::invalid_argument when `text` is empty
// or holds anything but digits, std::out_of_range when it does not fit.
uint64_t Number(const std::string& text);

// The comma-separated list of numbers in `text` ("1,4"), each read as Number reads it.
std::vector<uint64_t> Numbers(const std::string& text);

}  // namespace zel_bench
