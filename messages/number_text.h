// Reading a number at the start of a text, the way the progress protocol and
// the property bag read theirs, and rounding it to a 32-bit integer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

namespace dbupdate {

struct LeadingNumber {
  double value = 0;
  // Characters read, leading blanks included; 0 when nothing was readable.
  std::size_t length = 0;
};

// Reads a decimal number (optional blanks, sign, digits, fraction, exponent)
// from the start of text, as far as the characters form one. Nothing
// readable gives 0 with length 0.
LeadingNumber ReadLeadingNumber(std::string_view text);

// Rounds to the nearest integer, halves to the even neighbour (2.5 gives 2,
// 3.5 gives 4). Throws Error 6 when the result does not fit 32 bits.
int32_t RoundToInt32(double value);

}  // namespace dbupdate
