// A raw loopback peer for tests of the channel and the exports: a listener on a
// port the system picks, and plain blocking sends and receives of exact bytes.
#pragma once

#include <cstdint>
#include <string>

#include "platform/net.h"

namespace lv::test {

class RawSocket {
public:
    RawSocket() = default;
    explicit RawSocket(net::SocketHandle s) : s_(s) {}
    RawSocket(RawSocket&& o) noexcept : s_(o.s_) { o.s_ = net::kInvalidSocket; }
    RawSocket& operator=(RawSocket&& o) noexcept {
        Close();
        s_ = o.s_;
        o.s_ = net::kInvalidSocket;
        return *this;
    }
    ~RawSocket() { Close(); }

    bool Valid() const { return s_ != net::kInvalidSocket; }
    net::SocketHandle Handle() const { return s_; }
    void Close() {
        net::Close(s_);
        s_ = net::kInvalidSocket;
    }
    bool SendAll(const std::string& bytes) const;
    // Exactly n bytes, or fewer when the peer closed first.
    std::string ReceiveExact(std::size_t n) const;
    // One frame: its length prefix and its text; empty when the peer closed.
    std::string ReceiveFrameText() const;

private:
    net::SocketHandle s_ = net::kInvalidSocket;
};

class RawListener {
public:
    RawListener();  // listens on 127.0.0.1 at a port the system picks
    std::uint16_t Port() const { return port_; }
    RawSocket Accept() const;  // blocks

private:
    RawSocket listening_;
    std::uint16_t port_ = 0;
};

RawSocket ConnectTo(std::uint16_t port);

// Frame helpers.
std::string Frame(const std::string& text);  // length prefix + text
std::string LittleEndian32(std::uint32_t n);

}  // namespace lv::test
