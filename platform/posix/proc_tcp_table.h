/* SPDX-License-Identifier: MIT */
// The kernel's TCP tables, /proc/net/tcp and /proc/net/tcp6, as rows whose owner is
// the uid column.
#pragma once

#include <string_view>
#include <vector>

#include "platform/proc_tcp_text.h"

namespace lv::platform::net {

// Both tables of the calling thread's network namespace.
std::vector<TcpRow> ReadProcTcpTables();

}  // namespace lv::platform::net
