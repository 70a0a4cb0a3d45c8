/* SPDX-License-Identifier: MIT */
// The bridge's frames as seen by a plain socket program: a 4-byte little-endian
// length, then the frame text ("EXE name(args)\n", "SYS text\n", "RET code,len,payload").
// Written apart from bridge/core/frames.cpp on purpose: the benchmarks' peers
// are independent of the library they measure, so a fault in its codec is not
// shared by the thing that exercises it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lv::bench {

std::string ExeText(std::string_view name, std::string_view args);
std::string RetText(std::int32_t code, std::string_view payload);
// The text behind its length field: the bytes that go on the wire.
std::string Frame(std::string_view text);

// Reads frames off a blocking socket through one buffer: a frame that has
// arrived whole comes out of a single receive call, a large one is received
// straight into the buffer behind its length. Polling, it never sleeps in a
// receive: it looks without waiting and gives the processor away in between,
// as a caller that polls the bridge in server mode does.
class FrameReader {
public:
    explicit FrameReader(int fd, bool polling = false);
    // The next frame's text, valid until the next call; false when the link ended.
    bool Next(std::string_view& text);

private:
    bool Fill();

    int fd_;
    bool polling_;
    std::vector<char> buffer_;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
};

}  // namespace lv::bench
