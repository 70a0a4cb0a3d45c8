// SPDX-License-Identifier: MIT
#include "proc_tcp_table.h"

#include <fstream>
#include <iterator>
#include <string>

namespace lv::platform::net {
namespace {

std::string ReadTable(const char* name) {
    // The thread's own namespace: /proc/net is the process leader's.
    std::ifstream in(std::string("/proc/thread-self/net/") + name);
    if (!in) in.open(std::string("/proc/net/") + name);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

std::vector<TcpRow> ReadProcTcpTables() {
    std::vector<TcpRow> rows = ParseProcTcpTable(ReadTable("tcp"), false);
    std::vector<TcpRow> six = ParseProcTcpTable(ReadTable("tcp6"), true);
    rows.insert(rows.end(), six.begin(), six.end());
    return rows;
}

}  // namespace lv::platform::net
