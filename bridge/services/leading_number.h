// The decimal number at the start of a text, read the way the C library's atoi
// reads it, but the same in every locale.
#pragma once

#include <cstdint>

namespace lv::bridge {

// Skips leading white space (space, \t, \n, \v, \f, \r), takes an optional sign,
// then decimal digits up to the first other character. 0 when no digit follows;
// a value beyond the 32-bit range is held at its nearest end.
std::int32_t LeadingNumber(const char* text);

}  // namespace lv::bridge
