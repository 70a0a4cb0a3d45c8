/* SPDX-License-Identifier: MIT */
// The text of the Linux kernel's TCP tables (/proc/net/tcp and tcp6) as rows whose
// owner is the uid column. Read by the Linux backend, and by the Windows one under
// Wine, whose own table knows no owners (see platform/win/wine_tcp_owner.h).
#pragma once

#include <cstdlib>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "platform/tcp_ends.h"

namespace lv::platform::net {
namespace proc_tcp {

inline constexpr const char* kListenState = "0A";

// One 32-bit word as the kernel prints it: eight hex digits of the value in the
// machine's byte order, which in memory are the address's bytes in network order.
inline bool ParseWord(std::string_view hex, std::uint8_t* out) {
    if (hex.size() != 8) return false;
    std::uint32_t value = 0;
    for (char c : hex) {
        int digit = c >= '0' && c <= '9'   ? c - '0'
                    : c >= 'A' && c <= 'F' ? c - 'A' + 10
                    : c >= 'a' && c <= 'f' ? c - 'a' + 10
                                           : -1;
        if (digit < 0) return false;
        value = value << 4 | static_cast<std::uint32_t>(digit);
    }
    std::memcpy(out, &value, 4);
    return true;
}

// "0100007F:0D05" (tcp) or 32 hex digits and a port (tcp6).
inline bool ParseEnd(std::string_view text, bool ipv6, TcpEnd& end) {
    const std::size_t colon = text.find(':');
    const std::size_t digits = ipv6 ? 32 : 8;
    if (colon != digits || text.size() != colon + 5) return false;
    std::uint8_t bytes[16];
    for (std::size_t word = 0; word < digits / 8; ++word) {
        if (!ParseWord(text.substr(word * 8, 8), bytes + word * 4)) return false;
    }
    char* stop = nullptr;
    const std::string port(text.substr(colon + 1));
    const unsigned long value = std::strtoul(port.c_str(), &stop, 16);
    if (*stop != '\0') return false;
    if (ipv6) {
        std::memcpy(end.address.data(), bytes, 16);
        end.port = static_cast<std::uint16_t>(value);
    } else {
        end = V4End(bytes, static_cast<std::uint16_t>(value));
    }
    return true;
}

}  // namespace proc_tcp

// The rows of the text of one table (`ipv6`: a tcp6 table). Lines that do not have
// the table's form are skipped.
inline std::vector<TcpRow> ParseProcTcpTable(std::string_view text, bool ipv6) {
    // "sl local_address rem_address st tx_queue:rx_queue tr:tm->when retrnsmt uid ..."
    std::vector<TcpRow> rows;
    std::istringstream lines{std::string(text)};
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid))
            continue;
        TcpRow row;
        char* stop = nullptr;
        const unsigned long owner = std::strtoul(uid.c_str(), &stop, 10);
        if (*stop != '\0' || !proc_tcp::ParseEnd(local, ipv6, row.local) ||
            !proc_tcp::ParseEnd(remote, ipv6, row.remote))
            continue;
        row.listening = state == proc_tcp::kListenState;
        row.owner = static_cast<std::uint32_t>(owner);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace lv::platform::net
