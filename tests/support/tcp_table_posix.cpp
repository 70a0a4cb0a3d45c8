// SPDX-License-Identifier: MIT
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "support/tcp_table.h"

namespace lv::test {

bool EstablishedAtLocalPort(std::uint16_t port) {
    // Lines of /proc/net/tcp: "sl local rem st ...", addresses as
    // "0100007F:1F90" (address in the kernel's byte order, port in hex);
    // state 01 is ESTABLISHED.
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        unsigned address = 0, localPort = 0;
        if (std::sscanf(local.c_str(), "%8X:%4X", &address, &localPort) != 2) continue;
        if (address == 0x0100007Fu && localPort == port && state == "01") return true;
    }
    return false;
}

std::vector<std::uint16_t> ConnectingTo(std::uint16_t port) {
    // State 02 is SYN_SENT.
    std::vector<std::uint16_t> ports;
    std::ifstream table("/proc/net/tcp");
    std::string line;
    std::getline(table, line);  // header
    while (std::getline(table, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state;
        if (!(fields >> slot >> local >> remote >> state)) continue;
        unsigned localAddress = 0, localPort = 0, address = 0, remotePort = 0;
        if (std::sscanf(local.c_str(), "%8X:%4X", &localAddress, &localPort) != 2) continue;
        if (std::sscanf(remote.c_str(), "%8X:%4X", &address, &remotePort) != 2) continue;
        if (address == 0x0100007Fu && remotePort == port && state == "02") {
            ports.push_back(static_cast<std::uint16_t>(localPort));
        }
    }
    return ports;
}

}  // namespace lv::test
