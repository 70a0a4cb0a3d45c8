// Locks and counting semaphores.
#pragma once

#include <cstdint>

namespace lv::platform {

// A non-recursive lock (a critical section on Windows).
class Lock {
public:
    Lock();
    ~Lock();
    Lock(const Lock&) = delete;
    Lock& operator=(const Lock&) = delete;
    void Enter();
    void Leave();

private:
    alignas(8) unsigned char storage_[64];
};

class LockGuard {
public:
    explicit LockGuard(Lock& lock) : lock_(lock) { lock_.Enter(); }
    ~LockGuard() { lock_.Leave(); }
    LockGuard(const LockGuard&) = delete;
    LockGuard& operator=(const LockGuard&) = delete;

private:
    Lock& lock_;
};

// Counting semaphore with a maximum count, like a Win32 semaphore.
class Semaphore {
public:
    Semaphore(std::int32_t initial, std::int32_t maximum);
    ~Semaphore();
    Semaphore(const Semaphore&) = delete;
    Semaphore& operator=(const Semaphore&) = delete;
    // Adds one; false (and no change) when the count is at its maximum.
    bool Release();
    // Takes one, waiting without a time limit; false when the wait failed.
    bool Wait();
    // Takes one if the count is above zero; never waits.
    bool TryWait();

private:
    void* impl_;
};

}  // namespace lv::platform
