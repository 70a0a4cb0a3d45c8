// SPDX-License-Identifier: MIT
#include "launch/viewer_of_user.h"

#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/log_line.h"
#include "support/private_network.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;

std::vector<LogLine> LogOf(const std::string& folder) {
    return ParseLog(ReadWholeFile(fs::path(folder) / "viewer.log").value_or(""));
}

}  // namespace

ViewerOfUser::ViewerOfUser(const TempDir& dir, std::string program) : program_(std::move(program)) {
    // Every folder from the test's own down to the program's may be entered by anyone.
    for (fs::path p = fs::path(program_).parent_path(); !p.empty(); p = p.parent_path()) {
        fs::permissions(p, fs::perms(0755));
        if (p == dir.Path()) break;
    }
    folder_ = dir.File("viewer-of-user");
}

ViewerOfUser::~ViewerOfUser() { Stop(); }

bool ViewerOfUser::Start(std::optional<std::uint32_t> user, std::string& error) {
    Stop();
    // A fresh folder for its log, owned by the user it runs as.
    std::error_code ignored;
    fs::remove_all(folder_, ignored);
    fs::create_directory(folder_);
    if (user && ::chown(folder_.c_str(), *user, *user) != 0) {
        error = "chown " + folder_ + " failed";
        return false;
    }
    const std::string ready = folder_ + "/ready";
    const std::vector<std::string> args = {"--port", "3333",  "--ready-file",
                                           ready,    "--log", folder_ + "/viewer.log"};
    ChildOptions options;
    options.environment = {{"VIEWER_SIM_ARGS", ""}};
    const bool started = user ? process_.Start(kSetpriv, AsUser(*user, program_, args), options)
                              : process_.Start(program_, args, options);
    if (!started) {
        error = process_.Error();
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!ReadWholeFile(ready)) {
        if (!process_.IsRunning() || std::chrono::steady_clock::now() > deadline) {
            error = program_ + " did not begin to listen on 3333";
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

void ViewerOfUser::Stop() { process_.Kill(); }

std::size_t ViewerOfUser::Connections() const {
    std::size_t n = 0;
    for (const LogLine& line : LogOf(folder_)) n += line.Is("CONNECT") ? 1 : 0;
    return n;
}

std::vector<ViewerCommand> ViewerOfUser::Commands() const {
    std::vector<ViewerCommand> commands;
    for (const LogLine& line : LogOf(folder_)) {
        if (line.Is("EXE")) commands.push_back({line.Field(0), line.Field(1)});
    }
    return commands;
}

std::vector<std::string> ViewerOfUser::Received() const {
    std::vector<std::string> received;
    for (const LogLine& line : LogOf(folder_)) {
        if (!line.Is("LISTEN") && !line.Is("CONNECT") && !line.Is("DISCONNECT")) {
            received.push_back(line.kind);
        }
    }
    return received;
}

}  // namespace lv::test
