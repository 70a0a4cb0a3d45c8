// SPDX-License-Identifier: MIT
#include "platform/peer_owner.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>

#include "proc_tcp_table.h"

namespace lv::platform::net {
namespace {

bool EndOf(SocketHandle s, bool peer, TcpEnd& end) {
    sockaddr_in sa{};
    socklen_t size = sizeof sa;
    const int fd = static_cast<int>(s);
    const int r = peer ? getpeername(fd, reinterpret_cast<sockaddr*>(&sa), &size)
                       : getsockname(fd, reinterpret_cast<sockaddr*>(&sa), &size);
    if (r != 0 || sa.sin_family != AF_INET) return false;
    end = V4End(reinterpret_cast<const std::uint8_t*>(&sa.sin_addr.s_addr), ntohs(sa.sin_port));
    return true;
}

}  // namespace

bool PeerIsOurOwn(SocketHandle s) {
    TcpEnd ours, theirs;
    if (!EndOf(s, false, ours) || !EndOf(s, true, theirs)) return false;
    // Their row: local end the address we connected to, remote end our socket.
    const std::optional<std::uint32_t> owner = OwnerOfConnection(ReadProcTcpTables(), theirs, ours);
    return owner.has_value() && *owner == ::geteuid();
}

bool ListenerOfAnotherUser(std::uint16_t port) {
    const std::vector<std::uint32_t> owners = ListenerOwners(ReadProcTcpTables(), port);
    const std::uint32_t me = ::geteuid();
    return !owners.empty() && std::none_of(owners.begin(), owners.end(),
                                           [me](std::uint32_t owner) { return owner == me; });
}

}  // namespace lv::platform::net
