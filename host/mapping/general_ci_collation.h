// MySQL's general case-insensitive collation of its Unicode character sets (utf8mb4_general_ci,
// utf8mb3_general_ci): each character has one weight, which for letters is that of their upper
// case without accents ("a", "\u00e1", "\u00c4" and "A" all weigh as "A"); every character beyond
// U+FFFF weighs as U+FFFD, so all of them are one; and blanks at the end do not count (PAD
// SPACE). Two texts are equal under the collation when their keys are equal.
#pragma once

#include <string>
#include <string_view>

// The weight of one character under the collation.
char16_t GeneralCiWeight(char32_t c);

// The key of a UTF-8 text under the collation: the weights of its characters, two bytes each
// (high byte first), without the blanks at its end. A byte that is not part of well-formed
// UTF-8 weighs as itself.
std::string GeneralCiKey(std::string_view utf8);
