/* SPDX-License-Identifier: MIT */
// Whose a process is on Windows: its token's user and its session. On a terminal
// server every user's processes share one machine (and one loopback); a process of
// ours has our user and runs in our session.
#pragma once

#include <windows.h>

#include <cstdint>
#include <vector>

namespace lv::platform {

struct ProcessIdentity {
    bool known = false;                 // false: the process could not be opened or asked
    std::vector<std::uint8_t> userSid;  // the token's user, as the SID's bytes
    DWORD session = 0;
};

// The identity of the calling process.
ProcessIdentity OwnIdentity();
// The identity of process `id` (opened with PROCESS_QUERY_LIMITED_INFORMATION).
ProcessIdentity IdentityOfProcess(DWORD id);
// The identity of an open process handle with PROCESS_QUERY_(LIMITED_)INFORMATION.
ProcessIdentity IdentityOfHandle(HANDLE process, DWORD id);

// Both known, the same user (EqualSid) and the same session.
bool SameOwner(const ProcessIdentity& a, const ProcessIdentity& b);

}  // namespace lv::platform
