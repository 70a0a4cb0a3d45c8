// SPDX-License-Identifier: MIT
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <algorithm>

#include "tcp_owner_table.h"

namespace lv::platform::net {
namespace {

// The table of one family, grown until it fits (it may grow between the calls).
std::vector<unsigned char> ReadTable(ULONG family, TCP_TABLE_CLASS kind) {
    std::vector<unsigned char> buffer;
    DWORD size = 0;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    while (result == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size + 4096);
        size = static_cast<DWORD>(buffer.size());
        result = GetExtendedTcpTable(buffer.data(), &size, FALSE, family, kind, 0);
    }
    if (result != NO_ERROR) buffer.clear();
    return buffer;
}

std::uint16_t PortOf(DWORD field) { return ntohs(static_cast<u_short>(field & 0xFFFF)); }

}  // namespace

std::vector<TcpRow> ReadOwnedTcpRows(bool listening) {
    const TCP_TABLE_CLASS kind =
        listening ? TCP_TABLE_OWNER_PID_LISTENER : TCP_TABLE_OWNER_PID_CONNECTIONS;
    std::vector<TcpRow> rows;
    const std::vector<unsigned char> four = ReadTable(AF_INET, kind);
    if (!four.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCPTABLE_OWNER_PID*>(four.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCPROW_OWNER_PID& r = table->table[i];
            TcpRow row;
            row.local =
                V4End(reinterpret_cast<const std::uint8_t*>(&r.dwLocalAddr), PortOf(r.dwLocalPort));
            row.remote = V4End(reinterpret_cast<const std::uint8_t*>(&r.dwRemoteAddr),
                               PortOf(r.dwRemotePort));
            row.listening = listening;
            row.owner = r.dwOwningPid;
            rows.push_back(row);
        }
    }
    const std::vector<unsigned char> six = ReadTable(AF_INET6, kind);
    if (!six.empty()) {
        const auto* table = reinterpret_cast<const MIB_TCP6TABLE_OWNER_PID*>(six.data());
        for (DWORD i = 0; i < table->dwNumEntries; ++i) {
            const MIB_TCP6ROW_OWNER_PID& r = table->table[i];
            TcpRow row;
            std::copy(r.ucLocalAddr, r.ucLocalAddr + 16, row.local.address.begin());
            std::copy(r.ucRemoteAddr, r.ucRemoteAddr + 16, row.remote.address.begin());
            row.local.port = PortOf(r.dwLocalPort);
            row.remote.port = PortOf(r.dwRemotePort);
            row.listening = listening;
            row.owner = r.dwOwningPid;
            rows.push_back(row);
        }
    }
    return rows;
}

bool ConnectionPeerIsOurs(const std::vector<TcpRow>& rows, const TcpEnd& theirs, const TcpEnd& ours,
                          const ProcessIdentity& own, IdentityLookup lookup) {
    const std::optional<std::uint32_t> owner = OwnerOfConnection(rows, theirs, ours);
    return owner.has_value() && SameOwner(lookup(*owner), own);
}

bool ListenersAreOthers(const std::vector<TcpRow>& rows, std::uint16_t port,
                        const ProcessIdentity& own, IdentityLookup lookup) {
    const std::vector<std::uint32_t> owners = ListenerOwners(rows, port);
    return !owners.empty() && std::none_of(owners.begin(), owners.end(), [&](std::uint32_t id) {
        return SameOwner(lookup(id), own);
    });
}

}  // namespace lv::platform::net
