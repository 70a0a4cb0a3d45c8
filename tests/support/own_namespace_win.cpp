// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/sync.h"
#include "support/environment.h"
#include "support/own_namespace.h"

namespace lv::test {

bool UseOwnLaunchLock(std::string&) {
    // The process id and the start time: unique among the processes alive together.
    FILETIME created{}, exited{}, kernel{}, user{};
    GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
    SetEnvironment(platform::kLockScopeVariable, "test-" + std::to_string(GetCurrentProcessId()) +
                                                     "-" + std::to_string(created.dwLowDateTime));
    return true;
}

// Sockets under Wine belong to the prefix's wineserver, which other programs share: a
// namespace of this process's own would not hold them. ctest starts the programs that
// need one in a prefix of their own inside a new namespace (tests/support/isolate).
bool UseOwnNetwork(std::string& why) {
    why = "not from inside a Windows program";
    return false;
}

}  // namespace lv::test
