// SPDX-License-Identifier: MIT
#include "platform/sync.h"

namespace lv::platform {

Lock::Lock() { InitializeCriticalSection(&native_.section); }
Lock::~Lock() { DeleteCriticalSection(&native_.section); }
void Lock::Enter() { EnterCriticalSection(&native_.section); }
bool Lock::TryEnter() { return TryEnterCriticalSection(&native_.section) != 0; }
void Lock::Leave() { LeaveCriticalSection(&native_.section); }

Semaphore::Semaphore(std::int32_t initial, std::int32_t maximum) {
    native_.semaphore = CreateSemaphoreW(nullptr, initial, maximum, nullptr);
}

Semaphore::~Semaphore() {
    if (native_.semaphore != nullptr) CloseHandle(native_.semaphore);
}

bool Semaphore::Release() {
    return native_.semaphore != nullptr && ReleaseSemaphore(native_.semaphore, 1, nullptr) != 0;
}

bool Semaphore::Wait() {
    return native_.semaphore != nullptr &&
           WaitForSingleObject(native_.semaphore, INFINITE) == WAIT_OBJECT_0;
}

bool Semaphore::WaitFor(unsigned milliseconds) {
    return native_.semaphore != nullptr &&
           WaitForSingleObject(native_.semaphore, milliseconds) == WAIT_OBJECT_0;
}

bool Semaphore::TryWait() {
    return native_.semaphore != nullptr &&
           WaitForSingleObject(native_.semaphore, 0) == WAIT_OBJECT_0;
}

}  // namespace lv::platform
