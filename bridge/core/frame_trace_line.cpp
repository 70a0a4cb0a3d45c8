// SPDX-License-Identifier: MIT
#include "bridge/core/frame_trace_line.h"

#include <chrono>
#include <cstdio>

namespace lv::trace {
namespace {

// Turns frames into single lines of text without touching a file. FormatTraceLine joins a short
// head from the two pieces, takes the tag and the name from it, and passes them to Line;
// FormatRawTraceLine goes straight to Line with a fixed kind and no name. Line puts the fields
// together and sends name and preview through AppendEscaped, so that the only line feed is the one
// it adds at the end. Nothing is shared between calls, so threads can format at the same time.
void AppendEscaped(std::string& out, char c, bool blankEscaped) {
    // As unsigned, a byte such as 0xE9 is 233, falls above 0x7E and prints as \xE9; a negative
    // char would be widened with its sign and not fit two hex digits.
    auto byte = static_cast<unsigned char>(c);
    switch (c) {
        case '\\':
            out += "\\\\";
            return;
        case '\n':
            out += "\\n";
            return;
        case '\r':
            out += "\\r";
            return;
        case '\t':
            out += "\\t";
            return;
        default:
            break;
    }
    if (byte < 0x20 || byte > 0x7E || (blankEscaped && c == ' ')) {
        char hex[5];
        std::snprintf(hex, sizeof hex, "\\x%02X", byte);
        out += hex;
    } else {
        out += c;
    }
}

// The first `count` bytes of the two pieces taken as one text.
std::string Head(std::string_view first, std::string_view second, std::size_t count) {
    std::string text(first.substr(0, count));
    // The second piece only fills what the first leaves open: with 6 bytes in the first and a
    // count of 64, at most 58 come from the second.
    if (text.size() < count) text.append(second.substr(0, count - text.size()));
    return text;
}

// EXE: up to "(" (or a line feed); SYS: up to the line feed; RET: up to the first ",".
std::string NameOrCode(std::string_view tag, std::string_view text) {
    std::string_view body = text.size() > 4 ? text.substr(4) : std::string_view{};
    std::string_view stops = tag == "EXE " ? "(\n" : tag == "SYS " ? "\n" : ",";
    // "EXE Move(1,2)" gives "Move" and "RET 0,5,hello" gives "0"; without a stop the whole body
    // counts, still cut to kTraceNameBytes.
    std::size_t end = body.find_first_of(stops);
    if (end == std::string_view::npos) end = body.size();
    return std::string(body.substr(0, end < kTraceNameBytes ? end : kTraceNameBytes));
}

// "<seconds> <in|out> <kind> <name> <length> <preview>" with the preview cut
// to kTracePreviewBytes of the `held` bytes of the two pieces.
std::string Line(std::int64_t microseconds, Direction direction, const char* kind,
                 const std::string& name, std::uint32_t length, std::string_view first,
                 std::string_view second, std::size_t held) {
    std::string line;
    line.reserve(64 + 4 * kTracePreviewBytes);
    char stamp[48];
    long long seconds = microseconds / 1000000;
    long long rest = microseconds % 1000000;
    // Division truncates toward zero, so -1 microsecond leaves a rest of -1; it becomes second -1
    // and rest 999999, which keeps the six-digit fraction free of a sign.
    if (rest < 0) {
        rest += 1000000;
        --seconds;
    }
    std::snprintf(stamp, sizeof stamp, "%lld.%06lld ", seconds, rest);
    line += stamp;
    line += direction == Direction::In ? "in " : "out ";
    line += kind;
    line += ' ';
    if (name.empty()) {
        line += '-';
    } else {
        for (char c : name) AppendEscaped(line, c, true);
    }
    line += ' ';
    line += std::to_string(length);
    line += ' ';
    std::string preview =
        Head(first, second, held < kTracePreviewBytes ? held : kTracePreviewBytes);
    for (char c : preview) AppendEscaped(line, c, false);
    // Compared with the length field, not with the bytes held: a 100-byte frame of which only a
    // 4-byte tag was passed also gets the dots, while a complete 64-byte frame gets none.
    if (length > preview.size()) line += "...";
    line += '\n';
    return line;
}

}  // namespace

std::string FormatTraceLine(std::int64_t microseconds, Direction direction, std::uint32_t length,
                            std::string_view first, std::string_view second) {
    std::size_t held = first.size() + second.size();
    if (held > length) held = length;
    // 69 bytes: the tag, the longest name kept and the byte after it, so a large frame is not
    // copied just to find its name.
    std::size_t want = 4 + kTraceNameBytes + 1;
    std::string head = Head(first, second, held < want ? held : want);
    std::string_view tag = std::string_view(head).substr(0, head.size() < 4 ? head.size() : 4);
    const char* kind = "???";
    if (tag == "EXE ") kind = "EXE";
    if (tag == "SYS ") kind = "SYS";
    if (tag == "RET ") kind = "RET";
    std::string name = kind[0] == '?' ? std::string() : NameOrCode(tag, head);
    return Line(microseconds, direction, kind, name, length, first, second, held);
}

std::string FormatRawTraceLine(std::int64_t microseconds, Direction direction,
                               std::string_view bytes) {
    return Line(microseconds, direction, "raw", {}, static_cast<std::uint32_t>(bytes.size()), bytes,
                {}, bytes.size());
}

std::int64_t TraceClockMicroseconds() {
    // The epoch of steady_clock is unspecified, so stamps serve for order and differences, not as
    // a time of day.
    auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::microseconds>(now).count();
}

}  // namespace lv::trace
