/* SPDX-License-Identifier: MIT */
// The limits of the launcher's run. The library waits without a limit (its callers
// expect that); the launcher is started by a click and must not stay behind when a
// peer stalls, yet must wait out a viewer that takes minutes to load a scenario.
// The cap is the one limit by default:
// - cap: the whole run (launch, connect and both commands) takes this long: a peer
//   that stalls, or keeps talking and never answers, ends here;
// - silence, only when asked for (an honest viewer may load a scenario for minutes
//   without a word): while a command waits for its answer, the viewer says nothing
//   (no answer, no command of its own) for this long.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "launcher/step_log.h"
#include "launcher/viewer_watch.h"

namespace lv::launcher {

constexpr std::uint32_t kNoSilenceLimit = 0;  // the default: only the cap holds
constexpr std::uint32_t kDefaultSilenceMs = kNoSilenceLimit;
constexpr std::uint32_t kDefaultCapMs = 600000;
// Milliseconds, 1 to 3600000; anything else means the default (for the silence: none).
constexpr const char* kSilenceVariable = "LV_LAUNCHER_SILENCE_MS";
constexpr const char* kDeadlineVariable = "LV_LAUNCHER_DEADLINE_MS";  // the cap

struct RunLimits {
    std::uint32_t silenceMs = kDefaultSilenceMs;
    std::uint32_t capMs = kDefaultCapMs;
};

RunLimits LimitsFromEnvironment();

class RunDeadline : public ViewerWatch {
public:
    // Starts the clock of the cap. When a limit passes before Finish, the log says
    // which and the process ends at once with kDeadlinePassed; the connection closes
    // with it.
    RunDeadline(RunLimits limits, StepLog* log);
    ~RunDeadline() override;
    RunDeadline(const RunDeadline&) = delete;
    RunDeadline& operator=(const RunDeadline&) = delete;

    void Waiting() override;
    void Heard() override;
    void Answered() override;

    // Stops the clocks and joins the watcher (once; later calls do nothing). When a
    // limit has passed already, never returns: the process is ending with
    // kDeadlinePassed.
    void Finish();

private:
    using Clock = std::chrono::steady_clock;
    void Watch();

    RunLimits limits_;
    StepLog* log_;
    std::mutex lock_;
    std::condition_variable changed_;
    const Clock::time_point started_;
    Clock::time_point lastHeard_;
    bool waiting_ = false;
    bool finished_ = false;
    bool passed_ = false;
    std::thread watcher_;
};

}  // namespace lv::launcher
