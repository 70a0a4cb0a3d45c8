#include "launcher/deadline.h"

#include <chrono>
#include <cstdlib>
#include <string>

#include "launcher/exit_status.h"
#include "launcher/os_calls.h"

namespace lv::launcher {

std::uint32_t DeadlineFromEnvironment() {
    const char* text = std::getenv(kDeadlineVariable);
    if (text == nullptr || *text == '\0') return kDefaultDeadlineMs;
    char* end = nullptr;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (*end != '\0' || value < 1 || value > 3600000) return kDefaultDeadlineMs;
    return static_cast<std::uint32_t>(value);
}

RunDeadline::RunDeadline(std::uint32_t milliseconds, StepLog* log)
    : milliseconds_(milliseconds), log_(log), watcher_([this] { Watch(); }) {}

RunDeadline::~RunDeadline() {
    Finish();
    if (watcher_.joinable()) watcher_.join();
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
}

void RunDeadline::Watch() {
    std::unique_lock<std::mutex> guard(lock_);
    if (changed_.wait_for(guard, std::chrono::milliseconds(milliseconds_),
                          [this] { return finished_; })) {
        return;
    }
    passed_ = true;
    guard.unlock();
    Note(log_, "deadline: " + std::to_string(milliseconds_) +
                   " ms passed before the commands were answered; disconnecting, exit status " +
                   std::to_string(kDeadlinePassed) + " (" + StatusName(kDeadlinePassed) + ")");
    EndProcessNow(kDeadlinePassed);
}

}  // namespace lv::launcher
