/* SPDX-License-Identifier: MIT */
// The kernel's TCP tables, /proc/net/tcp and /proc/net/tcp6, as rows whose owner is
// the uid column.
#pragma once

#include <string_view>
#include <vector>

#include "platform/tcp_ends.h"

namespace lv::platform::net {

// The rows of the text of one table (`ipv6`: a tcp6 table). Lines that do not have
// the table's form are skipped.
std::vector<TcpRow> ParseProcTcpTable(std::string_view text, bool ipv6);

// Both tables of the calling thread's network namespace.
std::vector<TcpRow> ReadProcTcpTables();

}  // namespace lv::platform::net
