// SPDX-License-Identifier: MIT
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

#include "support/tcp_table.h"

namespace lv::test {

namespace {

// The rows of the IPv4 TCP table, copied out of the buffer they come in.
std::vector<MIB_TCPROW> Rows() {
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the size query and the read.
    while (result == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size + 1024);
        size = static_cast<ULONG>(buffer.size());
        result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE);
    }
    if (result != NO_ERROR) return {};
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    return std::vector<MIB_TCPROW>(table->table, table->table + table->dwNumEntries);
}

}  // namespace

bool EstablishedAtLocalPort(std::uint16_t port) {
    for (const MIB_TCPROW& row : Rows()) {
        if (row.dwLocalAddr == htonl(INADDR_LOOPBACK) &&
            ntohs(static_cast<u_short>(row.dwLocalPort)) == port &&
            row.dwState == MIB_TCP_STATE_ESTAB)
            return true;
    }
    return false;
}

std::vector<std::uint16_t> ConnectingTo(std::uint16_t port) {
    std::vector<std::uint16_t> ports;
    for (const MIB_TCPROW& row : Rows()) {
        if (row.dwRemoteAddr == htonl(INADDR_LOOPBACK) &&
            ntohs(static_cast<u_short>(row.dwRemotePort)) == port &&
            row.dwState == MIB_TCP_STATE_SYN_SENT)
            ports.push_back(ntohs(static_cast<u_short>(row.dwLocalPort)));
    }
    return ports;
}

}  // namespace lv::test
