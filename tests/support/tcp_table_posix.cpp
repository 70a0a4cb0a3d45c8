// SPDX-License-Identifier: MIT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/tcp_table.h"

namespace lv::test {
namespace {

struct Row {
    unsigned localAddress = 0, localPort = 0, remoteAddress = 0, remotePort = 0;
    std::string state;
};

// The IPv4 rows of /proc/net/tcp: "sl local rem st ...", addresses as "0100007F:1F90"
// (address in the kernel's byte order, port in hex).
std::vector<Row> IPv4Rows() {
    std::vector<Row> rows;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote;
        Row row;
        if (!(fields >> slot >> local >> remote >> row.state)) continue;
        if (std::sscanf(local.c_str(), "%8X:%4X", &row.localAddress, &row.localPort) != 2) continue;
        if (std::sscanf(remote.c_str(), "%8X:%4X", &row.remoteAddress, &row.remotePort) != 2) {
            continue;
        }
        rows.push_back(row);
    }
    return rows;
}

constexpr unsigned kLoopback = 0x0100007Fu;

}  // namespace

bool EstablishedAtLocalPort(std::uint16_t port) {
    for (const Row& row : IPv4Rows()) {
        // State 01 is ESTABLISHED.
        if (row.localAddress == kLoopback && row.localPort == port && row.state == "01")
            return true;
    }
    return false;
}

std::vector<std::uint16_t> ConnectingTo(std::uint16_t port) {
    std::vector<std::uint16_t> ports;
    for (const Row& row : IPv4Rows()) {
        // State 02 is SYN_SENT.
        if (row.remoteAddress == kLoopback && row.remotePort == port && row.state == "02") {
            ports.push_back(static_cast<std::uint16_t>(row.localPort));
        }
    }
    return ports;
}

}  // namespace lv::test
