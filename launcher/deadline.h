// One deadline for the launcher's whole run: launch, connect and both commands.
// The library waits without a limit (its callers expect that); the launcher is
// started by a click and must not stay behind when a peer stalls.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "launcher/step_log.h"

namespace lv::launcher {

constexpr std::uint32_t kDefaultDeadlineMs = 30000;
// Milliseconds, 1 to 3600000; anything else means the default. Meant for tests.
constexpr const char* kDeadlineVariable = "LV_LAUNCHER_DEADLINE_MS";

std::uint32_t DeadlineFromEnvironment();

class RunDeadline {
public:
    // Starts the clock. When it runs out before Finish, the log says so and the process
    // ends at once with kDeadlinePassed; the connection closes with it.
    RunDeadline(std::uint32_t milliseconds, StepLog* log);
    ~RunDeadline();
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    // Stops the clock. When the deadline has passed already, never returns: the
    // process is ending with kDeadlinePassed.
    void Finish();

private:
    void Watch();

    std::uint32_t milliseconds_;
    StepLog* log_;
    std::mutex lock_;
    std::condition_variable changed_;
    bool finished_ = false;
    bool passed_ = false;
    std::thread watcher_;
};

}  // namespace lv::launcher
