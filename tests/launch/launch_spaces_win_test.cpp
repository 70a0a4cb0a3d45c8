// SPDX-License-Identifier: MIT
// The command line the launch starts the viewer with. Why a path with spaces is quoted:
// unquoted, Windows reads "...\Program" as the program to start.
#include <windows.h>

#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "launch/launch_fixture.h"
#include "support/environment.h"
#include "support/program_path.h"

namespace lv::test {
namespace {

TEST_F(LaunchTest, UnquotedCommandLineWouldStartAnotherProgram) {
    std::string inSpaces = Viewer("Program Files/Lumarra 3D/Lumarra3D");
    std::string decoy = Viewer("Program");
    ASSERT_FALSE(inSpaces.empty());
    ASSERT_FALSE(decoy.empty());
    ScopedEnvironment args("VIEWER_SIM_ARGS", "--listen-delay-ms 600000");

    std::string commandLine = inSpaces;
    STARTUPINFOA startup{};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION started{};
    ASSERT_TRUE(CreateProcessA(nullptr, commandLine.data(), nullptr, nullptr, TRUE, 0, nullptr,
                               nullptr, &startup, &started));
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    EXPECT_EQ(CountProcessesOf(decoy), 1);
    EXPECT_EQ(CountProcessesOf(inSpaces), 0);
}

LvResult LVAPI ConnectedAtOnce(const char*, std::uint32_t, std::uint32_t, LvCommandCallback,
                               LvBrokenCallback) {
    return LV_OK;
}

// The viewer is started with the record's path as its whole command line, as the record
// gives it: unquoted where that names the file, quoted where a space would split it, and
// quoted where the record quoted it. (A probe in the viewer's place writes the command
// line it was given.)
TEST_F(LaunchTest, CommandLineIsThePathQuotedOnlyWhereNeeded) {
    namespace fs = std::filesystem;
    struct Case {
        std::string relative;
        bool recordQuoted;
        bool expectQuoted;
    };
    const Case cases[] = {{"Lumarra/Probe.exe", false, false},
                          {"Program Files/Lumarra 3D/Probe.exe", false, true},
                          {"Lumarra2/Probe.exe", true, true}};
    const bridge::ConnectSteps steps{ConnectedAtOnce, CountedSteps().pause};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.relative);
        const fs::path probe = dir_.Path() / fs::path(c.relative).make_preferred();
        fs::create_directories(probe.parent_path());
        ASSERT_TRUE(fs::copy_file(ProgramPath("lv-child-probe"), probe));
        const std::string path = probe.string();
        RegisterCompact(c.recordQuoted ? "\"" + path + "\"" : path);
        const std::string written = dir_.File("command-line.txt");
        fs::remove(written);
        ScopedEnvironment report("LV_PROBE_COMMAND_LINE", written);
        EXPECT_EQ(bridge::LaunchAndConnect(1001, "127.0.0.1", kPort, nullptr, nullptr, steps),
                  bridge::Ok);
        std::optional<std::string> line;
        for (auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
             (!line || line->empty()) && std::chrono::steady_clock::now() < deadline;) {
            line = ReadWholeFile(written);
            if (!line || line->empty()) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_EQ(line.value_or("(not started)"), c.expectQuoted ? "\"" + path + "\"" : path);
    }
}

}  // namespace
}  // namespace lv::test
