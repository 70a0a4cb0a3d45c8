// SPDX-License-Identifier: MIT
// viewer-sim: the stand-in viewer. Run with --help for its flags.
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "environment_args.h"
#include "event_log.h"
#include "frame_trace.h"
#include "options.h"
#include "ready_file.h"
#include "session.h"
#include "socket.h"

namespace {

#ifndef LV_VERSION
#define LV_VERSION "unknown"
#endif

// The name messages give: the one the program was started under.
std::string gName = "viewer-sim";

int Serve(const lv::viewersim::Options& options, lv::viewersim::EventLog& log) {
    if (options.listenDelayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(options.listenDelayMs));
    }
    if (!options.listenWhen.empty()) lv::viewersim::WaitForFile(options.listenWhen);
    lv::viewersim::Listener listener;
    if (!listener.Open(options.port)) {
        std::fprintf(stderr, "%s: cannot listen on 127.0.0.1:%u\n", gName.c_str(), options.port);
        return 3;
    }
    std::uint16_t port = listener.Port();
    log.Write({"LISTEN", std::to_string(port)});
    if (!options.readyFile.empty() && !lv::viewersim::WriteReadyFile(options.readyFile, port)) {
        std::fprintf(stderr, "%s: cannot write %s\n", gName.c_str(), options.readyFile.c_str());
        return 2;
    }
    int served = 0;
    int failedAccepts = 0;
    while (options.exitAfter == 0 || served < options.exitAfter) {
        std::unique_ptr<lv::viewersim::Stream> peer = listener.Accept();
        if (peer == nullptr) {
            if (++failedAccepts > 100) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            continue;
        }
        failedAccepts = 0;
        lv::viewersim::ServeConnection(*peer, ++served, options, log);
    }
    return served == options.exitAfter ? 0 : 4;
}

}  // namespace

int main(int argc, char** argv) {
    gName = lv::viewersim::ProgramName(argc > 0 ? argv[0] : nullptr);
    std::vector<std::string> arguments = lv::viewersim::ArgumentsWithEnvironment(argc, argv);
    std::vector<char*> words;
    for (std::string& argument : arguments) words.push_back(argument.data());
    words.push_back(nullptr);
    lv::viewersim::Options options;
    std::string error;
    if (!lv::viewersim::ParseOptions(static_cast<int>(arguments.size()), words.data(), options,
                                     error)) {
        std::fprintf(stderr, "%s: %s\n%s", gName.c_str(), error.c_str(),
                     lv::viewersim::UsageText(gName).c_str());
        return 2;
    }
    if (options.help) {
        std::fputs(lv::viewersim::UsageText(gName).c_str(), stdout);
        return 0;
    }
    if (options.version) {
        std::printf("%s %s\n", gName.c_str(), LV_VERSION);
        return 0;
    }
    lv::viewersim::EventLog log;
    if (!log.Open(options.logPath)) {
        std::fprintf(stderr, "%s: cannot open log %s\n", gName.c_str(), options.logPath.c_str());
        return 2;
    }
    if (!options.tracePath.empty() && !lv::viewersim::OpenFrameTrace(options.tracePath)) {
        std::fprintf(stderr, "viewer-sim: cannot open trace %s\n", options.tracePath.c_str());
        return 2;
    }
    if (!lv::viewersim::StartSockets()) {
        std::fprintf(stderr, "%s: socket start-up failed\n", gName.c_str());
        return 3;
    }
    return Serve(options, log);
}
