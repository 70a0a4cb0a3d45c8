// SPDX-License-Identifier: MIT
// One line of a frame trace, the same for both ends of a link: LvBridge
// (LV_TRACE) and the stand-in viewer (--trace). Standard library only, so that
// tools which keep apart from the library's layers can share it.
//
//   <seconds> <in|out> <kind> <name-or-code> <length> <first bytes>
//
//   seconds       monotonic clock (the same clock in every process of a machine),
//                 with microseconds
//   kind          EXE, SYS, RET, or ??? for any other tag; raw for bytes sent
//                 with LvSendRaw that are not a whole frame (their count as
//                 length, the bytes themselves, length field included, as preview)
//   name-or-code  EXE: the command's name; SYS: its text; RET: its code as sent;
//                 - when there is none
//   length        the frame's length field (the bytes after it)
//   first bytes   up to kTracePreviewBytes of the frame text, then "..." when
//                 there is more
//
// Bytes outside 0x20..0x7E are written \n, \r, \t or \xHH and "\" as "\\", so a
// line never breaks early; in the name-or-code field a blank is written \x20.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace lv::trace {

constexpr std::size_t kTracePreviewBytes = 64;
constexpr std::size_t kTraceNameBytes = 64;
// A trace file that reaches this size is renamed to "<name>.old" (replacing the
// one before) and started anew: the two files together stay below twice this.
constexpr std::uint64_t kTraceFileLimit = 1024 * 1024;

enum class Direction { In, Out };

// The frame text arrives in up to two pieces (header and payload as they are sent);
// `length` is the whole text's length as in the length field, which may be more
// than the pieces hold (a frame cut short).
std::string FormatTraceLine(std::int64_t microseconds, Direction direction, std::uint32_t length,
                            std::string_view first, std::string_view second = {});

// Bytes that are not a whole frame: "raw", no name, their count as the length.
std::string FormatRawTraceLine(std::int64_t microseconds, Direction direction,
                               std::string_view bytes);

// The monotonic clock in microseconds.
std::int64_t TraceClockMicroseconds();

}  // namespace lv::trace
