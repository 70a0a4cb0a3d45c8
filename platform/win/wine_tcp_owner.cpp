// SPDX-License-Identifier: MIT
#include "wine_tcp_owner.h"

#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <sstream>
#include <string>

#include "platform/proc_tcp_text.h"

namespace lv::platform::net {
namespace {

// A file of the Unix side, named through Wine's \\?\unix\ prefix.
std::optional<std::string> ReadUnixFile(const char* unixPath) {
    std::string name = std::string("\\\\?\\unix") + unixPath;
    for (char& c : name) {
        if (c == '/') c = '\\';
    }
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) return std::nullopt;
    std::string text;
    char buffer[4096];
    DWORD got = 0;
    while (ReadFile(file, buffer, sizeof buffer, &got, nullptr) && got > 0)
        text.append(buffer, got);
    CloseHandle(file);
    return text;
}

// "Uid:\treal\teffective\t..." of /proc/self/status.
std::optional<std::uint32_t> EffectiveUid(const std::string& status) {
    std::istringstream lines(status);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.rfind("Uid:", 0) != 0) continue;
        std::istringstream fields(line.substr(4));
        unsigned long real = 0, effective = 0;
        if (fields >> real >> effective) return static_cast<std::uint32_t>(effective);
    }
    return std::nullopt;
}

}  // namespace

bool UnderWine() {
    HMODULE ntdll = GetModuleHandleA("ntdll.dll");
    return ntdll != nullptr && GetProcAddress(ntdll, "wine_get_version") != nullptr;
}

std::optional<UnixTcpView> ReadUnixTcpView() {
    const std::optional<std::string> four = ReadUnixFile("/proc/self/net/tcp");
    const std::optional<std::string> six = ReadUnixFile("/proc/self/net/tcp6");
    const std::optional<std::string> status = ReadUnixFile("/proc/self/status");
    if (!four || !status) return std::nullopt;
    const std::optional<std::uint32_t> uid = EffectiveUid(*status);
    if (!uid) return std::nullopt;
    UnixTcpView view;
    view.uid = *uid;
    view.rows = ParseProcTcpTable(*four, false);
    if (six) {
        const std::vector<TcpRow> more = ParseProcTcpTable(*six, true);
        view.rows.insert(view.rows.end(), more.begin(), more.end());
    }
    return view;
}

bool UnixPeerIsOurs(const UnixTcpView& view, const TcpEnd& theirs, const TcpEnd& ours) {
    return OwnerOfConnection(view.rows, theirs, ours) == view.uid;
}

bool UnixListenersAreOthers(const UnixTcpView& view, std::uint16_t port) {
    const std::vector<std::uint32_t> uids = ListenerOwners(view.rows, port);
    return !uids.empty() && std::none_of(uids.begin(), uids.end(),
                                         [&](std::uint32_t uid) { return uid == view.uid; });
}

}  // namespace lv::platform::net
