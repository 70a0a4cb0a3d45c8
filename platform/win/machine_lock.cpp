#include <windows.h>

#include <string>

#include "platform/sync.h"

namespace lv::platform {

bool MachineLock::Acquire(const char* name, unsigned waitMs) {
    Release();
    const std::string full = std::string("Local\\") + name;
    HANDLE mutex = CreateMutexA(nullptr, FALSE, full.c_str());
    if (mutex == nullptr) return false;
    // An abandoned mutex (its holder died) is ours now, like a free one.
    DWORD waited = WaitForSingleObject(mutex, waitMs);
    if (waited != WAIT_OBJECT_0 && waited != WAIT_ABANDONED) {
        CloseHandle(mutex);
        return false;
    }
    handle_ = mutex;
    return true;
}

void MachineLock::Release() {
    if (handle_ == nullptr) return;
    ReleaseMutex(static_cast<HANDLE>(handle_));
    CloseHandle(static_cast<HANDLE>(handle_));
    handle_ = nullptr;
}

}  // namespace lv::platform
