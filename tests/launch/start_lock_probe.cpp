// SPDX-License-Identifier: MIT
#include "launch/start_lock_probe.h"

#include <thread>

#include "bridge/launch/launch_and_connect.h"
#include "platform/sync.h"

namespace lv::test {

bool StartLockIsFree() {
    bool free = false;
    std::thread probe([&free] {
        platform::MachineLock lock;
        free = lock.Acquire(bridge::kViewerStartLockName, 0);
    });
    probe.join();
    return free;
}

}  // namespace lv::test
