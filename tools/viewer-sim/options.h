/* SPDX-License-Identifier: MIT */
// Command-line options of viewer-sim.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lv::viewersim {

// A frame of our own, sent to every peer right after it connects.
struct OutgoingCommand {
    bool system = false;  // SYS frame; otherwise EXE
    std::string text;     // EXE: "NAME(ARGS)"; SYS: the system command
};

struct FixedAnswer {
    std::int32_t code = 0;
    std::string payload;
};

// A hostile peer's flood: `count` EXE frames FLOOD(<index>,<padding>), each
// argument text `bytes` long (at least the index and its comma).
struct Flood {
    int count = 0;
    std::uint32_t bytes = 0;
};

struct Options {
    std::uint16_t port = 3333;
    int exitAfter = 0;  // 0: serve connections until killed
    std::string logPath;
    std::string tracePath;  // --trace: frame trace as LvBridge writes it for LV_TRACE
    std::string readyFile;
    int listenDelayMs = 0;
    std::string listenWhen;  // listen only once this file exists
    std::int64_t productId = 1001;
    std::string versionText = "Lumarra3D 5.2.0 (viewer-sim)";
    bool emptyErrorText = false;
    std::vector<OutgoingCommand> sends;
    int sendCount = 1;
    int sendWindow = 0;  // most sent commands without their RET frame; 0: no limit
    std::optional<FixedAnswer> answer;
    int answerDelayMs = 0;
    std::string delayOnly;  // --answer-delay-ms for this command only; empty: every frame
    int talkEveryMs = 0;    // while an answer is delayed, a PROGRESS command this often; 0: none
    int closeAfter = 0;     // 0: never
    int dropAt = 0;         // 0: never
    int crashAt = 0;        // 0: never
    std::vector<FixedAnswer> unaskedReturns;  // RET frames sent first, answering nothing
    Flood flood;                              // sent after the list of sends
    std::string holdReadsUntil;               // read nothing until this file exists
    std::uint32_t maxFrameBytes = 64u * 1024u * 1024u;
    bool help = false;
    bool version = false;
};

// Parses argv (getopt_long: "--flag VALUE" and "--flag=VALUE"); on failure returns
// false and describes the problem in error, naming the flag.
bool ParseOptions(int argc, char** argv, Options& options, std::string& error);

// The name the program was started under, without folder and ".exe": the packages
// install it as lvbridge-viewer-sim, the build tree has it as viewer-sim.
std::string ProgramName(const char* argv0);

std::string UsageText(const std::string& name);

}  // namespace lv::viewersim
