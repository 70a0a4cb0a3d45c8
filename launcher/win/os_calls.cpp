#include "launcher/os_calls.h"

#include <windows.h>

namespace lv::launcher {

unsigned long CurrentProcessId() { return GetCurrentProcessId(); }

std::tm UtcTime(std::time_t seconds) {
    std::tm utc{};
    gmtime_s(&utc, &seconds);
    return utc;
}

// TerminateProcess rather than ExitProcess: LvBridge's unload would otherwise run
// while its threads may be blocked on the peer.
void EndProcessNow(int status) {
    TerminateProcess(GetCurrentProcess(), static_cast<UINT>(status));
    for (;;) Sleep(INFINITE);
}

}  // namespace lv::launcher
