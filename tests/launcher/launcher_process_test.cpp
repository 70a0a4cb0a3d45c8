// The real LvLauncher program against the stand-in viewer on port 3333: the
// viewer's installation is recorded in the registry (a registry file, or Wine's
// registry), the launcher starts it or finds it running, and the viewer's log
// shows exactly what arrived. The launcher ends with status 0 in every case.
#include <gtest/gtest.h>

#include <chrono>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/running_viewer.h"
#include "launch/viewer_copy.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/log_line.h"
#include "support/program_path.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

using namespace std::chrono_literals;

// Generous upper bounds: a launch that fails to connect takes six seconds, and
// the first start of a program under Wine is slow.
constexpr auto kLauncherTimeout = 120s;
constexpr auto kLogTimeout = 60s;

struct Command {
    std::string name;
    std::string args;
    bool operator==(const Command&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << c.name << "(" << c.args << ")";
}

// The EXE commands of each connection the viewer logged, in order.
std::vector<std::vector<Command>> CommandsByConnection(const std::string& logPath) {
    std::vector<std::vector<Command>> connections;
    const std::optional<std::string> text = ReadWholeFile(logPath);
    for (const LogLine& line : ParseLog(text.value_or(""))) {
        if (line.Is("CONNECT")) {
            connections.emplace_back();
        } else if (line.Is("EXE") && !connections.empty()) {
            connections.back().push_back({line.Field(0), line.Field(1)});
        }
    }
    return connections;
}

std::size_t CountLines(const std::string& logPath, const char* kind) {
    std::size_t n = 0;
    for (const LogLine& line : ParseLog(ReadWholeFile(logPath).value_or(""))) {
        n += line.Is(kind) ? 1 : 0;
    }
    return n;
}

// Waits (bounded) until the viewer has logged `count` ends of connections.
bool WaitForDisconnects(const std::string& logPath, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kLogTimeout;
    while (CountLines(logPath, "DISCONNECT") < count) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

const Command kSpecOpen{"OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"};
const Command kSpecMove{"MOVE_TO",
                        "33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"};
const char* const kSpecLink = "lwtp://demo/harbour.lws?x=100&y=200&targetx=200&targety=300";

class LauncherProcessTest : public testing::Test {
protected:
    void SetUp() override {
        // Another program on the viewer's port would answer in the viewer's place.
        RawConnection squatter = RawClient::Connect(3333, 0ms);
        ASSERT_FALSE(squatter.Valid()) << "port 3333 is taken by another program";
        viewer_ = CopyViewerSim(dir_, "Lumarra/Lumarra3D");
        ASSERT_FALSE(viewer_.empty());
    }

    void TearDown() override {
        own_.Kill();
        EXPECT_TRUE(KillProcessesOf(viewer_)) << viewer_;
        ClearProductsKey();
    }

    // Records `path` as the one Compact installation (and a Studio one beside it).
    static void RegisterCompact(const std::string& path, const char* edition = "Compact") {
        const std::string key = kProductsRegKey;
        const std::string text =
            "REGEDIT4\n\n[-" + key + "]\n\n[" + key + "]\n\"Total\"=dword:00000002\n\n[" + key +
            "\\0]\n\"AppName\"=\"Studio\"\n\"Version\"=\"1.0.0.0\"\n"
            "\"Path\"=" +
            RegString(path + "-studio") + "\n\"Language\"=\"en\"\n\n[" + key +
            "\\1]\n\"AppName\"=\"" + edition +
            "\"\n\"Version\"=\"1.0.0.0\"\n\"Path\"=" + RegString(path) + "\n\"Language\"=\"en\"\n";
        std::string error;
        ASSERT_TRUE(ImportRegistryText(text, error)) << error;
    }

    // Runs LvLauncher with `args`; a viewer it starts takes its flags from viewerArgs.
    // Returns its exit status, or nothing when it did not end in time.
    std::optional<int> RunLauncher(const std::vector<std::string>& args,
                                   const std::string& viewerArgs = "") {
        ChildProcess launcher;
        ChildOptions options;
        options.environment = {{"VIEWER_SIM_ARGS", viewerArgs}};
        if (!launcher.Start(ProgramPath("LvLauncher"), args, options)) {
            ADD_FAILURE() << "LvLauncher did not start: " << launcher.Error();
            return std::nullopt;
        }
        return launcher.WaitExit(kLauncherTimeout);
    }

    // Starts the viewer copy itself, listening on `port`, logging to OwnLog().
    void StartOwnViewer(const std::string& port) {
        std::string error;
        ASSERT_TRUE(StartViewerCopy(own_, viewer_, dir_, {"--port", port}, true, error)) << error;
    }
    std::string OwnLog() const { return dir_.File("own-viewer.log"); }

    TempDir dir_{"lvlauncher"};
    std::string viewer_;
    ChildProcess own_;
};

// The whole chain: the viewer is not running, the launch starts it, connects after
// its retries and the two commands arrive.
TEST_F(LauncherProcessTest, StartsTheViewerAndSendsBothCommands) {
    RegisterCompact(viewer_);
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log + " --exit-after 1"), 0);
    ASSERT_TRUE(WaitForDisconnects(log, 1)) << ReadWholeFile(log).value_or("(no log)");
    const std::vector<std::vector<Command>> expected = {{kSpecOpen, kSpecMove}};
    EXPECT_EQ(CommandsByConnection(log), expected);
}

struct LinkCase {
    std::vector<std::string> args;
    std::vector<Command> expected;  // nothing: the launcher must not connect at all
    bool connects;
};

// Links one after the other against a viewer that already runs: each launcher
// process makes a connection of its own (or none), in the order run.
TEST_F(LauncherProcessTest, RunningViewerReceivesExactlyTheLinksCommands) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333");
    const char* const defaults =
        "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0";
    const std::vector<LinkCase> cases = {
        {{kSpecLink}, {kSpecOpen, kSpecMove}, true},
        {{}, {}, false},
        {{""}, {}, false},
        {{"lwtp://demo/harbour.lws"}, {kSpecOpen}, true},
        {{"lwtp://demo/harbour.lws?"}, {kSpecOpen}, true},
        {{"?targetx=-1"},
         {{"OPEN_SCENARIO", "''"},
          {"MOVE_TO", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 270.000, 15.000, 0.000, 0"}},
         true},
        {{"ab"}, {{"OPEN_SCENARIO", "'lv'"}}, true},
        {{"a"}, {{"OPEN_SCENARIO", "'a'"}}, true},
        {{"lwtp://o'brien/x.lws?y=5"},
         {{"MOVE_TO", "33, 'L', 0.000, 10000005.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"}},
         true},
        {{"a?b?c"}, {{"OPEN_SCENARIO", "'a'"}, {"MOVE_TO", defaults}}, true},
        {{"lwtp://d/x y.lws?&&&"},
         {{"OPEN_SCENARIO", "'lvtp://d/x y.lws'"}, {"MOVE_TO", defaults}},
         true},
        {{"lwtp://d/x.lws?X=1%2E5&TargetY=-5&heading=30", "lwtp://other?x=9"},
         {{"OPEN_SCENARIO", "'lvtp://d/x.lws'"},
          {"MOVE_TO", "33, 'L', 1.000, 10000000.000, 1, 1000.000, 30.000, 15.000, 0.000, 0"}},
         true},
    };
    std::vector<std::vector<Command>> expected;
    for (const LinkCase& c : cases) {
        EXPECT_EQ(RunLauncher(c.args), 0) << (c.args.empty() ? "(no argument)" : c.args[0]);
        if (c.connects) {
            expected.push_back(c.expected);
        }
    }
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), expected.size()))
        << ReadWholeFile(OwnLog()).value_or("(no log)");
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}

// The viewer runs but does not listen on 3333: after its connect attempts the
// launcher sends nothing (the bridge refuses MOVE_TO) and still ends with 0.
TEST_F(LauncherProcessTest, UnreachableViewerEndsNormally) {
    RegisterCompact(viewer_);
    StartOwnViewer("0");
    EXPECT_EQ(RunLauncher({kSpecLink}), 0);
    EXPECT_EQ(CountLines(OwnLog(), "CONNECT"), 0u);
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
}

// The viewer cannot be started (its executable is missing) or is not installed.
TEST_F(LauncherProcessTest, ViewerThatCannotBeStartedEndsNormally) {
    RegisterCompact(dir_.File("missing-viewer"));
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log), 0);
    EXPECT_FALSE(ReadWholeFile(log).has_value());
}

TEST_F(LauncherProcessTest, ViewerNotInstalledEndsNormally) {
    RegisterCompact(viewer_, "Cloister");
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log), 0);
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_FALSE(ReadWholeFile(log).has_value());
}

}  // namespace
}  // namespace lv::test
