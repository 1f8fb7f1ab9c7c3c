// The text that the benchmark programs print: figures, and the output of the programs they ran.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace zel_bench {

// `text` without the line breaks and spaces at its end.
std::string Trimmed(std::string text);

// The last `lines` lines of `text` (all of it when it has fewer): a failed program's output.
std::string Tail(const std::string& text, size_t lines = 20);

// `value` with a comma between each group of three digits: "1,234,567".
std::string WithThousands(uint64_t value);

// `value` with `decimals` digits after the point.
std::string Fixed(double value, int decimals);

}  // namespace zel_bench
