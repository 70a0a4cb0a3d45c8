#include "platform/sync.h"

#include <windows.h>

namespace lv::platform {

static_assert(sizeof(CRITICAL_SECTION) <= 64, "Lock storage too small");

Lock::Lock() { InitializeCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
Lock::~Lock() { DeleteCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void Lock::Enter() { EnterCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }
void Lock::Leave() { LeaveCriticalSection(reinterpret_cast<CRITICAL_SECTION*>(storage_)); }

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum)
    : impl_(CreateSemaphoreW(nullptr, initial, maximum, nullptr)) {}

Semaphore::~Semaphore() {
    if (impl_ != nullptr) CloseHandle(static_cast<HANDLE>(impl_));
}

bool Semaphore::Release() {
    return impl_ != nullptr && ReleaseSemaphore(static_cast<HANDLE>(impl_), 1, nullptr) != 0;
}

bool Semaphore::Wait() {
    return impl_ != nullptr &&
           WaitForSingleObject(static_cast<HANDLE>(impl_), INFINITE) == WAIT_OBJECT_0;
}

bool Semaphore::TryWait() {
    return impl_ != nullptr && WaitForSingleObject(static_cast<HANDLE>(impl_), 0) == WAIT_OBJECT_0;
}

}  // namespace lv::platform
