// What the library's callbacks saw, for tests that connect as a client. The
// callbacks are plain functions (the library takes function pointers), so the
// log is one object per program.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "lvbridge.h"

namespace lv::test {

struct CallbackLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> commands;  // name, args
    int brokenCalls = 0;
    // While set, a command callback waits until it is cleared (a slow caller).
    bool hold = false;
    // Callbacks that ran (or were running) after the caller's LvDisconnect returned.
    std::atomic<int> lateCalls{0};
    std::atomic<bool> disconnected{false};

    void Reset();
    std::size_t CommandCount();
    int BrokenCalls();
    void SetHold(bool on);
    // Waits until `count` commands were seen (upper bound: kNetWait); false otherwise.
    bool WaitCommands(std::size_t count, std::chrono::milliseconds limit);
    bool WaitBroken(int count, std::chrono::milliseconds limit);
};

CallbackLog& Log();

// Records the command; its reply is code 0 and the argument text (cut to 63 bytes).
int32_t LVAPI RecordCommand(const char* name, const char* args, LvCommandReply* reply);
void LVAPI RecordBroken();

}  // namespace lv::test
