/* SPDX-License-Identifier: MIT */
// A loopback listener whose accept queue is full: nobody accepts, and the
// kernel drops every further handshake, so that a connect to it waits (about
// two minutes with the system's SYN retries). Tests of a connect that another
// thread ends use it.
#pragma once

#include <cstdint>
#include <vector>

#include "platform/net.h"

namespace lv::test {

class FullListener {
public:
    FullListener() = default;
    ~FullListener();
    FullListener(const FullListener&) = delete;
    FullListener& operator=(const FullListener&) = delete;

    // Listens and opens connections until one of them waits for its handshake.
    // False when the queue could not be seen full.
    bool Open();
    std::uint16_t Port() const { return port_; }
    // True once a connection other than the filling ones waits for its handshake.
    bool SomeoneElseConnecting() const;

private:
    platform::net::SocketHandle listening_ = platform::net::kInvalidSocket;
    std::vector<platform::net::SocketHandle> fillers_;
    std::vector<std::uint16_t> fillerPorts_;
    std::uint16_t port_ = 0;
};

}  // namespace lv::test
