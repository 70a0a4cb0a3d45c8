#include "bridge/services/leading_number.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace lv::bridge {

std::int32_t LeadingNumber(const char* text) {
    const char* p = text;
    while (*p != 0 && std::strchr(" \t\n\v\f\r", *p) != nullptr) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
    std::int64_t value = 0;
    for (; *p >= '0' && *p <= '9'; ++p) {
        value = value * 10 + (*p - '0');
        if (value > kLimit) value = kLimit;
    }
    if (negative) return static_cast<std::int32_t>(-value);
    return static_cast<std::int32_t>(std::min(value, kLimit - 1));
}

}  // namespace lv::bridge
