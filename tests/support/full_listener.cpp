// SPDX-License-Identifier: MIT
#include "support/full_listener.h"

#include <algorithm>
#include <chrono>

#include "support/tcp_table.h"
#include "support/wait.h"

namespace lv::test {

namespace net = platform::net;

FullListener::~FullListener() {
    for (net::SocketHandle s : fillers_) net::Close(s);
    net::Close(listening_);
}

bool FullListener::Open() {
    listening_ = net::CreateTcpSocket();
    if (listening_ == net::kInvalidSocket || !net::BindLoopback(listening_, 0) ||
        !net::Listen(listening_, 0)) {
        return false;
    }
    port_ = net::LocalPort(listening_);
    const std::uint8_t loopback[4] = {127, 0, 0, 1};
    // A backlog of 0 holds one connection or a few: each further one is left
    // waiting for its handshake, which the table of connections shows.
    for (int i = 0; i < 16; ++i) {
        net::SocketHandle s = net::CreateTcpSocket();
        if (s == net::kInvalidSocket) return false;
        net::SetNonBlocking(s, true);
        net::Connect(s, loopback, port_);  // in progress
        fillers_.push_back(s);
        fillerPorts_.push_back(net::LocalPort(s));
        if (WaitUntil([&] { return !ConnectingTo(port_).empty(); },
                      std::chrono::milliseconds(200))) {
            return true;
        }
    }
    return false;
}

bool FullListener::SomeoneElseConnecting() const {
    for (std::uint16_t p : ConnectingTo(port_)) {
        if (std::find(fillerPorts_.begin(), fillerPorts_.end(), p) == fillerPorts_.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace lv::test
