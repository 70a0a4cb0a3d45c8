// SPDX-License-Identifier: MIT
// The RET header parser: any text (the response never reaches past the bytes
// received, whatever length the header declares), and the round trip of every
// code and payload that a return frame can carry.
//
// Input: the RET text as it would stand in the return buffer (a zero byte is
// put behind it, as the reader does).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "bridge/core/frames.h"
#include "fuzz/fuzz_check.h"

namespace {

constexpr std::int32_t kInvalidResponse = -10;
constexpr std::uint32_t kUntouched = 0xDEADBEEF;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Exactly the received bytes and the reader's zero byte: ASan sees any read beyond.
    std::vector<char> text(data, data + size);
    text.push_back('\0');
    std::uint32_t length = kUntouched;
    std::int32_t code = 12345;
    const char* response =
        lv::bridge::ParseRetHeader(text.data(), static_cast<std::uint32_t>(size), length, code);

    bool tagged = size >= 4 && std::memcmp(text.data(), "RET ", 4) == 0;
    if (!tagged)
        FUZZ_CHECK(response == nullptr && code == kInvalidResponse && length == kUntouched);
    // A code other than -10 comes only from a decimal digit right behind the tag,
    // or from an empty code field (0); it is never negative (it would pass for a
    // library code).
    if (code != kInvalidResponse) {
        FUZZ_CHECK(tagged);
        bool emptyField = size == 4 || text[4] == ',' || text[4] == '\0';
        FUZZ_CHECK((size > 4 && IsDigit(text[4])) || (emptyField && code == 0));
        FUZZ_CHECK(code >= 0);
    }
    if (response != nullptr) {
        FUZZ_CHECK(length >= 1);
        FUZZ_CHECK(response > text.data() + 4);
        FUZZ_CHECK(response[-1] == ',');
        FUZZ_CHECK(response + length <= text.data() + size);
    }

    // Round trip: the header as the sender formats it, then the payload (any bytes).
    if (size >= 4) {
        std::int32_t sent;
        std::memcpy(&sent, data, 4);
        sent &= 0x7FFFFFFF;
        std::string payload(reinterpret_cast<const char*>(data) + 4, size - 4);
        char header[40];
        int n = std::snprintf(header, sizeof header, "RET %d,%d,", static_cast<int>(sent),
                              static_cast<int>(payload.size()));
        FUZZ_CHECK(n > 0 && static_cast<std::size_t>(n) <= lv::bridge::kMaxRetHeader);
        std::vector<char> frame(header, header + n);
        frame.insert(frame.end(), payload.begin(), payload.end());
        frame.push_back('\0');
        std::uint32_t backLength = kUntouched;
        std::int32_t backCode = 0;
        const char* back = lv::bridge::ParseRetHeader(
            frame.data(), static_cast<std::uint32_t>(frame.size() - 1), backLength, backCode);
        FUZZ_CHECK(backCode == sent);
        if (payload.empty()) {
            FUZZ_CHECK(back == nullptr);
        } else {
            FUZZ_CHECK(back == frame.data() + n);
            FUZZ_CHECK(backLength == payload.size());
            FUZZ_CHECK(std::memcmp(back, payload.data(), payload.size()) == 0);
        }
    }
    return 0;
}
