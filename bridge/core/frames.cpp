// SPDX-License-Identifier: MIT
#include "bridge/core/frames.h"

#include <cstdio>
#include <cstring>

#include "bridge/core/frame_length.h"
#include "bridge/core/frame_trace.h"
#include "bridge/core/result_code.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {
namespace {

// Frames up to this size go out in one send call: length, header and payload together.
constexpr std::uint32_t kCoalesceLimit = 16 * 1024;

bool HasTag(const char* bytes, std::uint32_t length, const char* tag) {
    return length >= 4 && std::memcmp(bytes, tag, 4) == 0;
}

// Reads an unsigned decimal number up to ',' or the end; false on any other
// character, on a value above `limit`, or on no digit unless `emptyIsZero`.
bool ReadNumber(const char*& p, const char* end, std::uint32_t limit, std::uint32_t& value,
                bool emptyIsZero = false) {
    value = 0;
    const char* start = p;
    std::uint64_t wide = 0;
    while (p < end && *p != ',' && *p != 0) {
        if (*p < '0' || *p > '9') return false;
        wide = wide * 10 + static_cast<std::uint32_t>(*p - '0');
        if (wide > limit) return false;
        ++p;
    }
    if (p == start && !emptyIsZero) return false;
    value = static_cast<std::uint32_t>(wide);
    return true;
}

}  // namespace

std::string BuildExeText(std::string_view name, std::string_view args) {
    std::string text;
    text.reserve(4 + name.size() + 1 + args.size() + 2);
    text.append("EXE ").append(name).append("(").append(args).append(")\n");
    return text;
}

std::string BuildSysText(std::string_view text) {
    std::string out;
    out.reserve(4 + text.size() + 1);
    out.append("SYS ").append(text).append("\n");
    return out;
}

std::int32_t SendFrame(SocketChannel& channel, const char* header, std::uint32_t headerLength,
                       const char* payload, std::uint32_t payloadLength,
                       std::uint64_t* sentOnLink) {
    // Summed in 64 bits: a frame whose text does not fit the 4-byte length field
    // is refused whole, before a byte goes out.
    std::uint64_t total = std::uint64_t{headerLength} + payloadLength;
    if (total > kMaxFrameLength) return InvalidParameter;
    if (payload == nullptr && payloadLength > 0) return InvalidParameter;
    auto length = static_cast<std::uint32_t>(total);
    TraceFrame(trace::Direction::Out, length, {header, headerLength}, {payload, payloadLength});
    if (total + 4 <= kCoalesceLimit) {
        char frame[kCoalesceLimit];
        PutFrameLength(frame, length);
        std::memcpy(frame + 4, header, headerLength);
        if (payloadLength > 0) std::memcpy(frame + 4 + headerLength, payload, payloadLength);
        return channel.Send(frame, 4 + length, nullptr, 0, sentOnLink);
    }
    std::string head(4 + headerLength, '\0');
    PutFrameLength(head.data(), length);
    std::memcpy(head.data() + 4, header, headerLength);
    return channel.Send(head.data(), static_cast<std::uint32_t>(head.size()), payload,
                        payloadLength, sentOnLink);
}

std::int32_t SendExeFrame(SocketChannel& channel, std::string_view name, std::string_view args,
                          std::uint64_t* sentOnLink) {
    // Measured before anything is built: "EXE " + name + "(" + args + ")\n".
    if (name.size() > kMaxFrameLength || args.size() > kMaxFrameLength - name.size() ||
        name.size() + args.size() > kMaxFrameLength - 7) {
        return InvalidParameter;
    }
    std::string text = BuildExeText(name, args);
    return SendFrame(channel, text.data(), static_cast<std::uint32_t>(text.size()), nullptr, 0,
                     sentOnLink);
}

std::int32_t SendSysFrame(SocketChannel& channel, std::string_view text,
                          std::uint64_t* sentOnLink) {
    // "SYS " + text + "\n".
    if (text.size() > kMaxFrameLength - 5) return InvalidParameter;
    std::string frame = BuildSysText(text);
    return SendFrame(channel, frame.data(), static_cast<std::uint32_t>(frame.size()), nullptr, 0,
                     sentOnLink);
}

std::int32_t SendRetFrame(SocketChannel& channel, std::int32_t code, const char* payload,
                          std::uint32_t payloadLength) {
    char header[kMaxRetHeader + 4];
    // The length as the unsigned number it is (lengths of 2^31 and more would print negative).
    int n = std::snprintf(header, sizeof header, "RET %d,%u,", static_cast<int>(code),
                          static_cast<unsigned>(payloadLength));
    return SendFrame(channel, header, static_cast<std::uint32_t>(n), payload, payloadLength);
}

std::int32_t ReadFrame(SocketChannel& channel, Message& message) {
    std::uint32_t length = 0;
    std::int32_t r = channel.ReadLength(length);
    if (r != Ok) return r;
    // Look at the tag without taking it; a frame shorter than a tag has none.
    char tag[4] = {0, 0, 0, 0};
    std::uint32_t tagLength = length < 4 ? length : 4;
    if (channel.Peek(tag, tagLength) != Ok) return Ok;  // the link ended: the next poll sees it
    bool isReturn = tagLength == 4 && std::memcmp(tag, "RET ", 4) == 0;
    char* body = nullptr;
    std::int32_t read = channel.ReadBody(body, length, isReturn ? kReturnBuffer : kCommandBuffer);
    if (read == BufferTooBig || read == NotEnoughMemory) {
        // The body stays unread in the socket: the stream can never be followed
        // again, so the link ends here.
        channel.CloseConnection();
    }
    if (read == Ok) {
        TraceFrame(trace::Direction::In, length, {body, length});
    } else {
        TraceFrame(trace::Direction::In, length, {tag, tagLength});
    }
    if (isReturn) {
        message.kind = Return;
        return Ok;
    }
    if (read != Ok) return Ok;
    const char* bytes = channel.BufferData(kCommandBuffer);
    if (tagLength == 4 && std::memcmp(tag, "EXE ", 4) == 0) {
        ParseExeBody(bytes, length, message);
    } else if (tagLength == 4 && std::memcmp(tag, "SYS ", 4) == 0) {
        ParseSysBody(bytes, length, message);
    } else {
        message.kind = None;
    }
    return Ok;
}

bool ParseExeBody(const char* bytes, std::uint32_t length, Message& message) {
    if (!HasTag(bytes, length, "EXE ")) return false;
    message.kind = Command;
    message.name.clear();
    message.args.clear();
    std::uint32_t i = 4;
    while (i < length && bytes[i] != '(') ++i;
    message.name.assign(bytes + 4, i - 4);
    ++i;  // the "("
    message.args.reserve(length > i ? length - i : 0);
    for (; i < length; ++i) {
        char c = bytes[i];
        if (c == '\n') continue;
        if (c == ')') {
            if (i + 1 < length && bytes[i + 1] != '\n') message.args.push_back(c);
            continue;
        }
        message.args.push_back(c);
    }
    return true;
}

bool ParseSysBody(const char* bytes, std::uint32_t length, Message& message) {
    if (!HasTag(bytes, length, "SYS ")) return false;
    message.kind = Command;
    message.name = "SYS";
    message.args.clear();
    for (std::uint32_t i = 4; i < length; ++i) {
        if (bytes[i] != '\n') message.args.push_back(bytes[i]);
    }
    return true;
}

const char* ParseRetHeader(const char* text, std::uint32_t textLength, std::uint32_t& length,
                           std::int32_t& code) {
    code = InvalidResponse;
    if (text == nullptr || textLength < 4 || std::memcmp(text, "RET ", 4) != 0) return nullptr;
    const char* end = text + textLength;
    const char* p = text + 4;
    std::uint32_t first = 0;
    // An empty code field reads as 0, as the protocol has it. A code that would
    // wrap to a negative value (and pass for one of the library's own codes) is
    // unreadable (-10).
    if (!ReadNumber(p, end, 0x7FFFFFFFu, first, true)) return nullptr;
    code = static_cast<std::int32_t>(first);
    if (p >= end || *p == 0) return nullptr;
    ++p;  // the ","
    std::uint32_t second = 0;
    if (!ReadNumber(p, end, 0xFFFFFFFFu, second)) return nullptr;
    if (second == 0) return nullptr;
    if (p >= end || *p != ',') return nullptr;
    ++p;
    // The declared length never reaches past the bytes that were received.
    std::uint32_t available = static_cast<std::uint32_t>(end - p);
    length = second < available ? second : available;
    if (length == 0) return nullptr;
    return p;
}

}  // namespace lv::bridge
