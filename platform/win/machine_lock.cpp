// SPDX-License-Identifier: MIT
#include <windows.h>

#include <string>

#include "platform/sync.h"
#include "platform/trace_file.h"

namespace lv::platform {
namespace {

constexpr std::size_t kMaxScopeLength = 64;

// LV_LOCK_SCOPE, when it is a plain word, gives the lock a name of its own: a test
// run (or anyone who wants launches apart from the user's others) sets it, and
// only processes that share the scope share the lock. Anything else is ignored, so
// a stray value never leaves a launch without the user's lock by accident.
std::string ScopedName(const char* name) {
    std::string full = std::string("Local\\") + name;
    std::string scope;
    if (!ReadEnvironment(kLockScopeVariable, scope) || scope.empty() ||
        scope.size() > kMaxScopeLength) {
        return full;
    }
    for (char c : scope) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '.' || c == '-' || c == '_';
        if (!plain) return full;
    }
    return full + "." + scope;
}

}  // namespace

bool MachineLock::Acquire(const char* name, unsigned waitMs) {
    Release();
    HANDLE mutex = CreateMutexA(nullptr, FALSE, ScopedName(name).c_str());
    if (mutex == nullptr) return false;
    // An abandoned mutex (its holder died) is ours now, like a free one.
    DWORD waited = WaitForSingleObject(mutex, waitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    native_.mutex = mutex;
    return true;
}

void MachineLock::Release() {
    if (native_.mutex == nullptr) return;
    ReleaseMutex(native_.mutex);
    CloseHandle(native_.mutex);
    native_.mutex = nullptr;
}

}  // namespace lv::platform
