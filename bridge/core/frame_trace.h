// SPDX-License-Identifier: MIT
// The opt-in frame trace: when LV_TRACE names a file, every frame sent or
// received is appended to it as one line (frame_trace_line.h). The variable is
// read once per connection (StartFrameTrace); while it is unset, a frame costs
// one load of a flag and nothing is opened, written or looked up.
#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

#include "bridge/core/frame_trace_line.h"

namespace lv::bridge {

constexpr const char* kTraceVariable = "LV_TRACE";

namespace detail {
extern std::atomic<bool> frameTraceOn;
void WriteTraceLine(trace::Direction direction, std::uint32_t length, std::string_view first,
                    std::string_view second);
void WriteRawTraceLines(trace::Direction direction, std::string_view bytes);
}  // namespace detail

// Reads LV_TRACE and opens its file (appending; one that has reached the size
// limit is renamed to "<name>.old" first), or closes the trace when it is unset,
// empty or cannot be opened. Called as each connection starts.
void StartFrameTrace();
// Closes the trace file as the link ends (the reader's last step), so that no
// file stays open between connections.
void EndFrameTrace();

inline void TraceFrame(trace::Direction direction, std::uint32_t length, std::string_view first,
                       std::string_view second = {}) {
    if (detail::frameTraceOn.load(std::memory_order_relaxed)) {
        detail::WriteTraceLine(direction, length, first, second);
    }
}

// Bytes a caller sends as they are (LvSendRaw): each whole frame among them gets
// its line as the peer will read it; what is left (a frame cut short, stray
// bytes) gets one "raw" line.
inline void TraceRawBytes(trace::Direction direction, const void* bytes, std::uint32_t length) {
    if (detail::frameTraceOn.load(std::memory_order_relaxed)) {
        detail::WriteRawTraceLines(direction, {static_cast<const char*>(bytes), length});
    }
}

}  // namespace lv::bridge
