/* SPDX-License-Identifier: MIT */
// The ends of TCP connections as the system's tables list them, and the look-ups the
// owner checks make in such a table. IPv4 ends are held in their IPv6-mapped form
// (::ffff:a.b.c.d), so that a viewer listening on both families (its connections
// then show in the IPv6 table) is matched alike.
#pragma once

#include <array>
#include <cstdint>
#include <cstring>
#include <optional>
#include <vector>

namespace lv::platform::net {

struct TcpEnd {
    std::array<std::uint8_t, 16> address{};
    std::uint16_t port = 0;
    bool operator==(const TcpEnd&) const = default;
};

inline TcpEnd V4End(const std::uint8_t address[4], std::uint16_t port) {
    TcpEnd end;
    end.address[10] = end.address[11] = 0xFF;
    std::memcpy(end.address.data() + 12, address, 4);
    end.port = port;
    return end;
}

// One row of a table: its two ends, whether it is a listener, and who owns it (a uid
// on Linux, a process id on Windows).
struct TcpRow {
    TcpEnd local;
    TcpEnd remote;
    bool listening = false;
    std::uint32_t owner = 0;
};

// The owner of the row whose local end is `local` and remote end `remote`: the other
// end of our connection, seen from its side. None when no row has them.
inline std::optional<std::uint32_t> OwnerOfConnection(const std::vector<TcpRow>& rows,
                                                      const TcpEnd& local, const TcpEnd& remote) {
    for (const TcpRow& row : rows) {
        if (!row.listening && row.local == local && row.remote == remote) return row.owner;
    }
    return std::nullopt;
}

// Whether a listener at `end` takes connections to 127.0.0.1:`port`: it listens on
// that port at 127.0.0.1 or at every address (0.0.0.0, ::).
inline bool TakesLoopbackPort(const TcpEnd& end, std::uint16_t port) {
    static const std::uint8_t loopback[4] = {127, 0, 0, 1};
    static const std::uint8_t any[4] = {0, 0, 0, 0};
    return end.port == port &&
           (end.address == V4End(loopback, port).address ||
            end.address == V4End(any, port).address || end.address == TcpEnd{}.address);
}

// The owners of the listeners that take connections to 127.0.0.1:`port`.
inline std::vector<std::uint32_t> ListenerOwners(const std::vector<TcpRow>& rows,
                                                 std::uint16_t port) {
    std::vector<std::uint32_t> owners;
    for (const TcpRow& row : rows) {
        if (row.listening && TakesLoopbackPort(row.local, port)) owners.push_back(row.owner);
    }
    return owners;
}

}  // namespace lv::platform::net
