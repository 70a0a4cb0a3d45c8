/* SPDX-License-Identifier: MIT */
// The 4-byte little-endian length in front of every frame's text.
#pragma once

#include <cstdint>

namespace lv::bridge {

inline std::uint32_t FrameLengthAt(const unsigned char* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

inline void PutFrameLength(char* out, std::uint32_t length) {
    out[0] = static_cast<char>(length & 0xFF);
    out[1] = static_cast<char>((length >> 8) & 0xFF);
    out[2] = static_cast<char>((length >> 16) & 0xFF);
    out[3] = static_cast<char>((length >> 24) & 0xFF);
}

}  // namespace lv::bridge
