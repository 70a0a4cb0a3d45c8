/* SPDX-License-Identifier: MIT */
// Under Wine the system's table of connections knows no owners: wineserver holds the
// sockets, and every row's process id is 0 (which no live connection has on Windows).
// There the Unix side tells: the kernel's table (/proc/net/tcp, through Wine's
// \\?\unix\ paths) with its uid column, against the uid Wine runs as.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/tcp_ends.h"

namespace lv::platform::net {

// True inside Wine (its ntdll exports wine_get_version).
bool UnderWine();

struct UnixTcpView {
    std::vector<TcpRow> rows;  // owner: the uid
    std::uint32_t uid = 0;     // the effective uid of this process
};

// Nothing when the tables or the uid cannot be read.
std::optional<UnixTcpView> ReadUnixTcpView();

// The decisions of platform/peer_owner.h made on the Unix side: the row whose local end
// is `theirs` and remote end `ours` has our uid; some listener takes 127.0.0.1:`port`
// and none of them has our uid.
bool UnixPeerIsOurs(const UnixTcpView& view, const TcpEnd& theirs, const TcpEnd& ours);
bool UnixListenersAreOthers(const UnixTcpView& view, std::uint16_t port);

}  // namespace lv::platform::net
