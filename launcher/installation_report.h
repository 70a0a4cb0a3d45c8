/* SPDX-License-Identifier: MIT */
// The launcher's own look at the installation records, for its step log: which
// record a launch chooses and whether its viewer runs. It reads what the library
// reads, the same way, so the log shows why a launch failed before it is tried.
#pragma once

#include <cstdint>

#include "launcher/step_log.h"

namespace lv::launcher {

void ReportInstallation(std::int32_t productId, StepLog& log);

// After a launch that did not connect: whether the program listening on host:port
// belongs to another user (the library closes such a connection before anything is
// sent, and reports only that it could not connect).
void ReportListener(const char* host, std::uint32_t port, StepLog& log);

}  // namespace lv::launcher
