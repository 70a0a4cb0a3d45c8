/* SPDX-License-Identifier: MIT */
// Who owns the other end of a loopback connection. Every user's programs share one
// loopback: whichever process holds a port first answers there, so before anything
// goes out the launch asks whether that process is the user's own.
#pragma once

#include <cstdint>

#include "platform/net.h"

namespace lv::platform::net {

// 127.x.x.x: an address on this machine.
inline bool IsLoopbackAddress(const std::uint8_t address[4]) { return address[0] == 127; }

// True when the process at the other end of the connected socket `s` runs as the
// caller's user: Linux, the connection's row in the kernel's TCP table belongs to
// the effective uid; Windows, the owning process's token has the caller's user and
// its session is the caller's. False when that cannot be told (no row, a process that
// cannot be opened): a stranger's end is never taken for our own.
bool PeerIsOurOwn(SocketHandle s);

// True when some program listens on the loopback `port` (on 127.0.0.1 or on every
// address) and none of those that do is the caller's user's: the case a connect to
// 127.0.0.1:`port` is refused for.
bool ListenerOfAnotherUser(std::uint16_t port);

}  // namespace lv::platform::net
