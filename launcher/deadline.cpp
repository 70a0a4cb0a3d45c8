// SPDX-License-Identifier: MIT
#include "launcher/deadline.h"

#include <cstdlib>
#include <string>

#include "launcher/exit_status.h"
#include "launcher/os_calls.h"

namespace lv::launcher {
namespace {

std::uint32_t MillisecondsFromEnvironment(const char* variable, std::uint32_t fallback) {
    const char* text = std::getenv(variable);
    if (text == nullptr || *text == '\0') return fallback;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 3600000) return fallback;
    return static_cast<std::uint32_t>(value);
}

std::string Ending() {
    return "; disconnecting, exit status " + std::to_string(kDeadlinePassed) + " (" +
           StatusName(kDeadlinePassed) + ")";
}

}  // namespace

RunLimits LimitsFromEnvironment() {
    return {MillisecondsFromEnvironment(kSilenceVariable, kDefaultSilenceMs),
            MillisecondsFromEnvironment(kDeadlineVariable, kDefaultCapMs)};
}

RunDeadline::RunDeadline(RunLimits limits, StepLog* log)
    : limits_(limits), log_(log), started_(Clock::now()), lastHeard_(started_), watcher_([this] {
          Watch();
      }) {}

RunDeadline::~RunDeadline() { Finish(); }

void RunDeadline::Waiting() {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_ = true;
    lastHeard_ = Clock::now();
    changed_.notify_all();
}

void RunDeadline::Heard() {
    // The watcher wakes at the old end of the silence and finds it moved on.
    std::lock_guard<std::mutex> guard(lock_);
    lastHeard_ = Clock::now();
}

void RunDeadline::Answered() {
    std::lock_guard<std::mutex> guard(lock_);
    waiting_ = false;
    lastHeard_ = Clock::now();
}

void RunDeadline::Finish() {
    std::unique_lock<std::mutex> guard(lock_);
    if (passed_) {
        // The watcher is ending the process with its own status.
        guard.unlock();
        for (;;) std::this_thread::sleep_for(std::chrono::hours(1));
    }
    finished_ = true;
    changed_.notify_all();
    guard.unlock();
    // The watcher returns at once now; the object itself stays for late Heard calls.
    if (watcher_.joinable() && watcher_.get_id() != std::this_thread::get_id()) watcher_.join();
}

void RunDeadline::Watch() {
    const auto cap = started_ + std::chrono::milliseconds(limits_.capMs);
    const auto silence = std::chrono::milliseconds(limits_.silenceMs);
    std::string reason;
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        if (finished_) return;
        const auto now = Clock::now();
        if (now >= cap) {
            reason = "deadline: the run took " + std::to_string(limits_.capMs) +
                     " ms, its cap, before the commands were answered";
            break;
        }
        auto until = cap;
        if (waiting_ && limits_.silenceMs != kNoSilenceLimit) {
            const auto silentAt = lastHeard_ + silence;
            if (now >= silentAt) {
                reason = "silence: the viewer said nothing for " +
                         std::to_string(limits_.silenceMs) + " ms while a command waited";
                break;
            }
            if (silentAt < until) until = silentAt;
        }
        changed_.wait_until(guard, until);
    }
    passed_ = true;
    guard.unlock();
    Note(log_, reason + Ending());
    EndProcessNow(kDeadlinePassed);
}

}  // namespace lv::launcher
