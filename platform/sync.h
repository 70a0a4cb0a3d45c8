/* SPDX-License-Identifier: MIT */
// Locks and counting semaphores.
#pragma once

#include <cstdint>

// The native members of each class, from the backend the build selects
// (platform/posix or platform/win is on the include path).
#include "sync_types.h"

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
    native::Lock native_;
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
    native::Semaphore native_;
};

// A lock shared by this user's processes on the machine, found by its name: a named
// mutex (in the session's namespace) on Windows, a locked file in the user's runtime
// directory elsewhere. The system releases it when its holder dies.
// Processes that must not meet the user's lock (a test suite) give it a scope of their
// own: on Windows kLockScopeVariable, a word of at most 64 letters, digits, '.', '-'
// or '_' added to the name; elsewhere a runtime directory (XDG_RUNTIME_DIR) of their own.
constexpr const char* kLockScopeVariable = "LV_LOCK_SCOPE";

class MachineLock {
public:
    MachineLock() = default;
    ~MachineLock() { Release(); }
    MachineLock(const MachineLock&) = delete;
    MachineLock& operator=(const MachineLock&) = delete;

    // Takes the lock, waiting at most waitMs. False when it was not taken in time or
    // cannot be made; the caller then decides whether to go on without it.
    bool Acquire(const char* name, unsigned waitMs);
    void Release();

private:
    native::MachineLock native_;
};

}  // namespace lv::platform
