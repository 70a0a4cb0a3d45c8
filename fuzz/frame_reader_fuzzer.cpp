// SPDX-License-Identifier: MIT
// The frame reader fed a byte stream over a real loopback connection. A peer
// thread writes the input (at once, or in pieces as its first byte says) and
// closes; the reader takes frames until the link ends. Every frame it hands over
// is checked against a model of the stream, the link must be closed at the end,
// and the reader must come to that end within a number of steps bounded by the
// input (a reader that waits for bytes that never come runs into libFuzzer's
// -timeout).
//
// Input: byte 0 is the size of the pieces the peer writes (0: all at once);
// the rest is the stream, any bytes: lengths, tags, bodies, cut anywhere.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "bridge/core/frames.h"
#include "bridge/core/message.h"
#include "bridge/core/link_reader.h"
#include "bridge/core/receive_buffer.h"
#include "bridge/core/socket_channel.h"
#include "fuzz/fuzz_check.h"
#include "platform/net.h"

namespace {

namespace net = lv::platform::net;
using lv::bridge::Message;

struct Handed {
    std::int32_t kind;
    std::string name;  // Command
    std::string args;  // Command
    std::string ret;   // Return: the RET text in the return buffer

    bool operator==(const Handed&) const = default;
};

std::uint32_t LittleEndian(const std::uint8_t* p) {
    return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
           (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
}

// An EXE body as the wire format defines it: the name up to "(", then the
// arguments without line feeds and without a ")" that ends them or stands
// before a line feed.
Handed ExeCommand(const std::uint8_t* body, std::size_t length) {
    Handed h{lv::bridge::Command, "", "", ""};
    std::size_t i = 4;
    for (; i < length && body[i] != '('; ++i) h.name.push_back(static_cast<char>(body[i]));
    for (++i; i < length; ++i) {
        char c = static_cast<char>(body[i]);
        if (c == '\n') continue;
        if (c == ')' && (i + 1 == length || body[i + 1] == '\n')) continue;
        h.args.push_back(c);
    }
    return h;
}

Handed SysCommand(const std::uint8_t* body, std::size_t length) {
    Handed h{lv::bridge::Command, "SYS", "", ""};
    for (std::size_t i = 4; i < length; ++i) {
        if (body[i] != '\n') h.args.push_back(static_cast<char>(body[i]));
    }
    return h;
}

// What the reader has to hand over for the stream, in order, before the link ends.
std::vector<Handed> Model(const std::uint8_t* data, std::size_t size) {
    std::vector<Handed> out;
    std::size_t at = 0;
    for (;;) {
        if (size - at < 4) return out;  // the link ends, cleanly or inside a length
        std::uint32_t length = LittleEndian(data + at);
        at += 4;
        std::size_t available = size - at;
        std::size_t tagLength = std::min<std::uint32_t>(length, 4);
        if (available < tagLength) return out;  // cut inside the tag
        const std::uint8_t* body = data + at;
        bool isRet = tagLength == 4 && std::memcmp(body, "RET ", 4) == 0;
        // A body that no receive buffer may hold ends the link, as does a cut body;
        // a RET frame still wakes the waiting command (which finds no RET text).
        bool tooBig = static_cast<std::uint64_t>(length) + 1 > lv::bridge::kMaxBufferCapacity;
        if (tooBig || available < length) {
            if (isRet) out.push_back({lv::bridge::Return, "", "", ""});
            return out;
        }
        if (isRet) {
            out.push_back({lv::bridge::Return, "", "", std::string(body, body + length)});
        } else if (tagLength == 4 && std::memcmp(body, "EXE ", 4) == 0) {
            out.push_back(ExeCommand(body, length));
        } else if (tagLength == 4 && std::memcmp(body, "SYS ", 4) == 0) {
            out.push_back(SysCommand(body, length));
        }
        at += length;
    }
}

// The viewer's end: a listener on a loopback port the system picks, for the whole run.
net::SocketHandle Listener(std::uint16_t& port) {
    static std::uint16_t listenPort = 0;
    static net::SocketHandle listener = [] {
        net::SocketHandle s = net::CreateTcpSocket();
        FUZZ_CHECK(s != net::kInvalidSocket);
        FUZZ_CHECK(net::BindLoopback(s, 0) && net::Listen(s, 16));
        listenPort = net::LocalPort(s);
        return s;
    }();
    port = listenPort;
    return listener;
}

void Feed(net::SocketHandle peer, const std::uint8_t* data, std::size_t size, std::size_t piece) {
    std::size_t at = 0;
    while (at < size) {
        int n = net::Send(peer, data + at, static_cast<int>(std::min(piece, size - at)));
        if (n < 0) break;  // the reader ended the link first
        at += static_cast<std::size_t>(n);
    }
    net::Close(peer);
}

std::string Show(const std::vector<Handed>& list) {
    std::string out;
    for (const Handed& h : list) {
        out += std::to_string(h.kind) + " [" + h.name + "] [" + h.args + "] ret " +
               std::to_string(h.ret.size()) + " bytes\n";
    }
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    std::size_t piece = data[0] == 0 ? size : data[0];
    const std::uint8_t* stream = data + 1;
    std::size_t streamSize = size - 1;

    std::uint16_t port = 0;
    net::SocketHandle listener = Listener(port);
    lv::bridge::SocketChannel channel;
    FUZZ_CHECK(channel.Open("127.0.0.1", port, lv::bridge::OpenMode::Connect) == 0);
    net::SocketHandle peer = net::Accept(listener);
    FUZZ_CHECK(peer != net::kInvalidSocket);
    std::thread writer(Feed, peer, stream, streamSize, piece);

    std::vector<Handed> handed;
    // Every frame takes at least its 4 length bytes off the stream: more steps
    // than that mean that the reader no longer advances.
    std::size_t stepLimit = streamSize / 4 + 4;
    for (std::size_t step = 0;; ++step) {
        FUZZ_CHECK(step <= stepLimit);
        Message message;
        if (lv::bridge::ReadOneFrame(channel, message) != 0 || message.kind == lv::bridge::Broken)
            break;
        if (message.kind == lv::bridge::Return) {
            const lv::bridge::ReceiveBuffer& b = channel.Buffer(lv::bridge::kReturnBuffer);
            FUZZ_CHECK(b.used == 0 || (b.data != nullptr && b.used < b.capacity));
            // A body that was read whole is followed by a zero byte.
            if (b.used > 0) FUZZ_CHECK(b.data[b.used] == 0);
            std::string text = b.data == nullptr ? std::string() : std::string(b.data, b.used);
            // The waiting command parses this text: its response stays inside it.
            std::uint32_t length = 0;
            std::int32_t code = 0;
            const char* response = lv::bridge::ParseRetHeader(b.data, b.used, length, code);
            if (response != nullptr) {
                FUZZ_CHECK(response >= b.data && response + length <= b.data + b.used);
            }
            handed.push_back({lv::bridge::Return, "", "", text});
        } else if (message.kind == lv::bridge::Command) {
            handed.push_back({lv::bridge::Command, message.name, message.args, ""});
        } else {
            FUZZ_CHECK(message.kind == lv::bridge::None);
        }
    }
    FUZZ_CHECK(!channel.IsConnected());
    writer.join();

    std::vector<Handed> expected = Model(stream, streamSize);
    if (handed != expected) {
        std::fprintf(stderr, "reader handed over:\n%sexpected:\n%s", Show(handed).c_str(),
                     Show(expected).c_str());
        FUZZ_CHECK(handed == expected);
    }
    return 0;
}
