#include "reliability/callback_log.h"

#include <cstring>

namespace lv::test {

CallbackLog& Log() {
    static CallbackLog log;
    return log;
}

void CallbackLog::Reset() {
    std::lock_guard<std::mutex> g(mutex);
    commands.clear();
    brokenCalls = 0;
    hold = false;
    lateCalls = 0;
    disconnected = false;
}

std::size_t CallbackLog::CommandCount() {
    std::lock_guard<std::mutex> g(mutex);
    return commands.size();
}

int CallbackLog::BrokenCalls() {
    std::lock_guard<std::mutex> g(mutex);
    return brokenCalls;
}

void CallbackLog::SetHold(bool on) {
    {
        std::lock_guard<std::mutex> g(mutex);
        hold = on;
    }
    changed.notify_all();
}

bool CallbackLog::WaitCommands(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, limit, [&] { return commands.size() >= count; });
}

bool CallbackLog::WaitBroken(int count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> g(mutex);
    return changed.wait_for(g, limit, [&] { return brokenCalls >= count; });
}

int32_t LVAPI RecordCommand(const char* name, const char* args, LvCommandReply* reply) {
    CallbackLog& log = Log();
    if (log.disconnected) ++log.lateCalls;
    {
        std::unique_lock<std::mutex> g(log.mutex);
        log.commands.emplace_back(name, args);
        log.changed.notify_all();
        log.changed.wait(g, [&] { return !log.hold; });
    }
    std::size_t n = strnlen(args, sizeof reply->text - 1);
    std::memcpy(reply->text, args, n);
    reply->text[n] = 0;
    return 0;
}

void LVAPI RecordBroken() {
    CallbackLog& log = Log();
    if (log.disconnected) ++log.lateCalls;
    std::lock_guard<std::mutex> g(log.mutex);
    ++log.brokenCalls;
    log.changed.notify_all();
}

}  // namespace lv::test
