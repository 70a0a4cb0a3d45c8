// SPDX-License-Identifier: MIT
#include <winsock2.h>

#include "platform/peer_owner.h"
#include "tcp_owner_table.h"

namespace lv::platform::net {
namespace {

bool EndOf(SocketHandle s, bool peer, TcpEnd& end) {
    sockaddr_in sa{};
    int size = sizeof sa;
    const SOCKET socket = static_cast<SOCKET>(s);
    const int r = peer ? getpeername(socket, reinterpret_cast<sockaddr*>(&sa), &size)
                       : getsockname(socket, reinterpret_cast<sockaddr*>(&sa), &size);
    if (r != 0 || sa.sin_family != AF_INET) return false;
    end = V4End(reinterpret_cast<const std::uint8_t*>(&sa.sin_addr.s_addr), ntohs(sa.sin_port));
    return true;
}

}  // namespace

bool PeerIsOurOwn(SocketHandle s) {
    TcpEnd ours, theirs;
    if (!EndOf(s, false, ours) || !EndOf(s, true, theirs)) return false;
    return ConnectionPeerIsOurs(ReadOwnedTcpRows(false), theirs, ours, OwnIdentity(),
                                IdentityOfProcess);
}

bool ListenerOfAnotherUser(std::uint16_t port) {
    return ListenersAreOthers(ReadOwnedTcpRows(true), port, OwnIdentity(), IdentityOfProcess);
}

}  // namespace lv::platform::net
