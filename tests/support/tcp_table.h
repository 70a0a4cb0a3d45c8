/* SPDX-License-Identifier: MIT */
// The system's table of TCP connections, read the way netstat reads it. Tests
// use it to tell whether the OS still holds an end of a connection open, for
// example the end of a process that was killed.
#pragma once

#include <cstdint>
#include <vector>

namespace lv::test {

// True when a connection whose local end is on 127.0.0.1:port is established
// (listening sockets do not count).
bool EstablishedAtLocalPort(std::uint16_t port);

// The local ports of connections that wait for their handshake (SYN sent, no
// answer yet) towards 127.0.0.1:port.
std::vector<std::uint16_t> ConnectingTo(std::uint16_t port);

}  // namespace lv::test
