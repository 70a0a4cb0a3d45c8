// The few calls of the launcher that each system spells its own way.
#pragma once

#include <ctime>

namespace lv::launcher {

unsigned long CurrentProcessId();

// The broken-down UTC time of `seconds` (thread-safe).
std::tm UtcTime(std::time_t seconds);

// Ends the process at once with `status`: no destructors, no unload handlers, which
// could wait on a peer that does not answer. Open sockets close with the process.
[[noreturn]] void EndProcessNow(int status);

}  // namespace lv::launcher
