// SPDX-License-Identifier: MIT
#include <winsock2.h>

#include <algorithm>

#include "platform/peer_owner.h"
#include "tcp_owner_table.h"
#include "wine_tcp_owner.h"

namespace lv::platform::net {
namespace {

constexpr std::uint32_t kNoOwner = 0;  // Wine's rows; no live connection on Windows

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
    const std::vector<TcpRow> rows = ReadOwnedTcpRows(false);
    if (OwnerOfConnection(rows, theirs, ours) == kNoOwner && UnderWine()) {
        const std::optional<UnixTcpView> unix = ReadUnixTcpView();
        return unix && UnixPeerIsOurs(*unix, theirs, ours);
    }
    return ConnectionPeerIsOurs(rows, theirs, ours, OwnIdentity(), IdentityOfProcess);
}

bool ListenerOfAnotherUser(std::uint16_t port) {
    const std::vector<TcpRow> rows = ReadOwnedTcpRows(true);
    const std::vector<std::uint32_t> owners = ListenerOwners(rows, port);
    if (!owners.empty() && UnderWine() &&
        std::all_of(owners.begin(), owners.end(),
                    [](std::uint32_t id) { return id == kNoOwner; })) {
        const std::optional<UnixTcpView> unix = ReadUnixTcpView();
        return unix && UnixListenersAreOthers(*unix, port);
    }
    return ListenersAreOthers(rows, port, OwnIdentity(), IdentityOfProcess);
}

}  // namespace lv::platform::net
