// SPDX-License-Identifier: MIT
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <vector>

#include "support/tcp_table.h"

namespace lv::test {

namespace {

std::vector<unsigned char> ReadTcpTable() {
    ULONG size = 0;
    std::vector<unsigned char> buffer;
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    // The table may grow between the size query and the read.
    while (result == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size + 1024);
        size = static_cast<ULONG>(buffer.size());
        result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE);
    }
    if (result != NO_ERROR) buffer.clear();
    return buffer;
}

}  // namespace

bool EstablishedAtLocalPort(std::uint16_t port) {
    std::vector<unsigned char> buffer = ReadTcpTable();
    if (buffer.empty()) return false;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW& row = table->table[i];
        if (row.dwLocalAddr == htonl(INADDR_LOOPBACK) &&
            ntohs(static_cast<u_short>(row.dwLocalPort)) == port &&
            row.dwState == MIB_TCP_STATE_ESTAB)
            return true;
    }
    return false;
}

std::vector<std::uint16_t> ConnectingTo(std::uint16_t port) {
    std::vector<std::uint16_t> ports;
    std::vector<unsigned char> buffer = ReadTcpTable();
    if (buffer.empty()) return ports;
    const auto* table = reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    for (DWORD i = 0; i < table->dwNumEntries; ++i) {
        const MIB_TCPROW& row = table->table[i];
        if (row.dwRemoteAddr == htonl(INADDR_LOOPBACK) &&
            ntohs(static_cast<u_short>(row.dwRemotePort)) == port &&
            row.dwState == MIB_TCP_STATE_SYN_SENT)
            ports.push_back(ntohs(static_cast<u_short>(row.dwLocalPort)));
    }
    return ports;
}

}  // namespace lv::test
