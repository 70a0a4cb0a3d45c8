/* SPDX-License-Identifier: MIT */
// The system's TCP connections with their owning processes (GetExtendedTcpTable,
// IPv4 and IPv6), and the decision whether the process at the other end of a
// connection is the caller's user's. The decision takes the rows and the look-up of
// a process's identity as arguments, so that it can be tried with rows of any owner.
#pragma once

#include <vector>

#include "platform/tcp_ends.h"
#include "process_identity.h"

namespace lv::platform::net {

// The established connections (listening: false) or the listeners (true) of both
// families; owner is the process id.
std::vector<TcpRow> ReadOwnedTcpRows(bool listening);

using IdentityLookup = ProcessIdentity (*)(DWORD processId);

// Whether the row whose local end is `theirs` and remote end `ours` (the other end of
// our connection) belongs to a process with the identity `own`. No row, or a process
// that cannot be opened, is not ours.
bool ConnectionPeerIsOurs(const std::vector<TcpRow>& rows, const TcpEnd& theirs, const TcpEnd& ours,
                          const ProcessIdentity& own, IdentityLookup lookup);

// Whether some listener of `rows` takes 127.0.0.1:`port` and none of them is ours.
bool ListenersAreOthers(const std::vector<TcpRow>& rows, std::uint16_t port,
                        const ProcessIdentity& own, IdentityLookup lookup);

}  // namespace lv::platform::net
