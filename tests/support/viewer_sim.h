/* SPDX-License-Identifier: MIT */
// Runs tools/viewer-sim (the stand-in viewer) as a child process of a test and
// reads its frame log.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "support/child_process.h"
#include "support/files.h"
#include "support/log_line.h"

namespace lv::test {

class ViewerSim {
public:
    static constexpr std::uint16_t kFixedPort = 3333;
    // Generous upper bounds: the first start of a Windows program under Wine is slow.
    static constexpr std::chrono::milliseconds kReadyTimeout{60000};
    static constexpr std::chrono::milliseconds kLogTimeout{30000};

    using Predicate = std::function<bool(const LogLine&)>;

    ViewerSim();
    ~ViewerSim();  // stops the program
    ViewerSim(const ViewerSim&) = delete;
    ViewerSim& operator=(const ViewerSim&) = delete;

    static std::string ProgramPath();

    // Extra environment variables for the program (e.g. VIEWER_SIM_ARGS); set before starting.
    void SetEnvironment(std::vector<std::pair<std::string, std::string>> environment) {
        environment_ = std::move(environment);
    }

    // Starts on a port the OS picks and waits until it listens.
    bool Start(const std::vector<std::string>& extraArgs = {});
    // Starts on port 3333 (tests that do this carry OWN_NETWORK and LOCKS port3333) and waits.
    bool StartOnFixedPort(const std::vector<std::string>& extraArgs = {});
    // Starts without waiting (e.g. with --listen-delay-ms); WaitReady() later.
    bool Launch(const std::vector<std::string>& extraArgs, bool fixedPort);
    bool WaitReady(std::chrono::milliseconds timeout = kReadyTimeout);

    std::uint16_t Port() const { return port_; }
    // Why the last Start/WaitReady failed, with the program's error output.
    const std::string& Error() const { return error_; }
    const std::string& LogPath() const { return logPath_; }

    // The complete lines logged so far.
    std::vector<LogLine> LogLines() const;
    // The first logged line that matches, waiting for it up to timeout.
    std::optional<LogLine> WaitForLogLine(const Predicate& match,
                                          std::chrono::milliseconds timeout = kLogTimeout) const;
    // Waits until count lines match; returns the matching lines (fewer on timeout).
    std::vector<LogLine> WaitForLogLines(const Predicate& match, std::size_t count,
                                         std::chrono::milliseconds timeout = kLogTimeout) const;

    bool IsRunning() { return process_.IsRunning(); }
    // For runs with --exit-after: the exit code once it has ended.
    std::optional<int> WaitExit(std::chrono::milliseconds timeout = kLogTimeout) {
        return process_.WaitExit(timeout);
    }
    // Kills the program (if it still runs).
    void Stop() { process_.Kill(); }

private:
    std::string StderrText() const;

    TempDir dir_;  // declared first: removed after the child has gone
    ChildProcess process_;
    std::string readyPath_;
    std::string logPath_;
    std::string stderrPath_;
    std::vector<std::pair<std::string, std::string>> environment_;
    std::uint16_t port_ = 0;
    std::string error_;
};

}  // namespace lv::test
