// SPDX-License-Identifier: MIT
// The real LvLauncher program against the stand-in viewer on port 3333: the
// viewer's installation is recorded in the registry (a registry file, or Wine's
// registry), the launcher starts it or finds it running, and the viewer's log
// shows exactly what arrived. The exit status tells the outcome; peers that stall
// meet the run's deadline; concurrent launches start one viewer.
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <optional>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/running_viewer.h"
#include "launch/viewer_copy.h"
#include "launcher/deadline.h"
#include "launcher/exit_status.h"
#include "launcher/log_file.h"
#include "platform/sync.h"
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
                                   const std::string& viewerArgs = "", ChildOptions options = {}) {
        for (int attempt = 1;; ++attempt) {
            ChildProcess launcher;
            if (!StartLauncher(launcher, args, viewerArgs, options)) return std::nullopt;
            std::optional<int> status = launcher.WaitExit(kLauncherTimeout);
#ifdef _WIN32
            // Under Wine a new process now and then dies while a system DLL
            // initialises, before any code of the launcher runs (it imports
            // system DLLs only): seen once in 20 runs of this program with the
            // machine busy. Nothing of the launcher ran, so it is run again.
            constexpr int kDllInitFailed = static_cast<int>(0xC0000142);
            if (status == kDllInitFailed && attempt == 1) {
                std::cout << "[ wine     ] LvLauncher died while Wine started it (c0000142); "
                             "run again"
                          << std::endl;
                continue;
            }
#endif
            return status;
        }
    }

    static bool StartLauncher(ChildProcess& launcher, const std::vector<std::string>& args,
                              const std::string& viewerArgs, ChildOptions options) {
        options.environment.emplace_back("VIEWER_SIM_ARGS", viewerArgs);
        if (!launcher.Start(ProgramPath("LvLauncher"), args, options)) {
            ADD_FAILURE() << "LvLauncher did not start: " << launcher.Error();
            return false;
        }
        return true;
    }

    // Options that turn the launcher's step log on (into LauncherLog()), with limits.
    ChildOptions Logged(const std::string& capMs = "", const std::string& silenceMs = "") const {
        ChildOptions options;
        options.environment = {{launcher::kLogFileVariable, LauncherLog()}};
        if (!capMs.empty()) options.environment.emplace_back(launcher::kDeadlineVariable, capMs);
        if (!silenceMs.empty()) {
            options.environment.emplace_back(launcher::kSilenceVariable, silenceMs);
        }
        return options;
    }
    std::string LauncherLog() const { return dir_.File("launcher.log"); }
    std::string LauncherLogText() const { return ReadWholeFile(LauncherLog()).value_or(""); }

    // Starts the viewer copy itself, listening on `port`, logging to OwnLog().
    void StartOwnViewer(const std::string& port, std::vector<std::string> more = {}) {
        std::vector<std::string> args = {"--port", port};
        args.insert(args.end(), more.begin(), more.end());
        std::string error;
        ASSERT_TRUE(StartViewerCopy(own_, viewer_, dir_, args, true, error)) << error;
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
    int status = launcher::kDelivered;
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
         true,
         launcher::kBadLink},
        // Line feeds in the path: no OPEN_SCENARIO (no command smuggled in), MOVE_TO goes.
        {{"lwtp://a)\nEXE EVIL(x)\n?x=1e400&targetx=-0&targety=5"},
         {{"MOVE_TO", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"}},
         true,
         launcher::kBadLink},
        // Other control bytes end nothing: the path goes as it is.
        {{"lwtp://a\x1b\x7f"}, {{"OPEN_SCENARIO", "'lvtp://a\x1b\x7f'"}}, true},
        {{"a?b?c"}, {{"OPEN_SCENARIO", "'a'"}, {"MOVE_TO", defaults}}, true},
        {{"lwtp://d/x y.lws?&&&"},
         {{"OPEN_SCENARIO", "'lvtp://d/x y.lws'"}, {"MOVE_TO", defaults}},
         true},
        {{"lwtp://d/x.lws?X=1%2E5&TargetY=-5&heading=30"},
         {{"OPEN_SCENARIO", "'lvtp://d/x.lws'"},
          {"MOVE_TO", "33, 'L', 1.000, 10000000.000, 1, 1000.000, 30.000, 15.000, 0.000, 0"}},
         true},
        // Not one link: refused before anything is sent (see OnlyOneLinkIsTaken).
        {{"lwtp://d/x.lws?x=1", "lwtp://other?x=9"}, {}, false, launcher::kBadLink},
        {{"-h"}, {}, false, launcher::kBadLink},
    };
    std::vector<std::vector<Command>> expected;
    for (const LinkCase& c : cases) {
        EXPECT_EQ(RunLauncher(c.args), c.status) << (c.args.empty() ? "(no argument)" : c.args[0]);
        if (c.connects) {
            expected.push_back(c.expected);
        }
    }
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), expected.size()))
        << ReadWholeFile(OwnLog()).value_or("(no log)");
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}

// The viewer runs but does not listen on 3333: after its connect attempts the
// launcher sends nothing (the bridge refuses MOVE_TO) and says it could not connect.
TEST_F(LauncherProcessTest, UnreachableViewerEndsWithCannotConnect) {
    RegisterCompact(viewer_);
    StartOwnViewer("0");
    EXPECT_EQ(RunLauncher({kSpecLink}), launcher::kCannotConnect);
    EXPECT_EQ(CountLines(OwnLog(), "CONNECT"), 0u);
    EXPECT_EQ(CountProcessesOf(viewer_), 1);
}

// The viewer cannot be started (its executable is missing) or is not installed.
TEST_F(LauncherProcessTest, ViewerThatCannotBeStartedEndsWithCannotStart) {
    RegisterCompact(dir_.File("missing-viewer"));
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log), launcher::kCannotStart);
    EXPECT_FALSE(ReadWholeFile(log).has_value());
}

TEST_F(LauncherProcessTest, ViewerNotInstalledEndsWithNotInstalled) {
    RegisterCompact(viewer_, "Cloister");
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log, Logged()), launcher::kNotInstalled);
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_FALSE(ReadWholeFile(log).has_value());
    EXPECT_NE(LauncherLogText().find("-14 (Lumarra3D is not installed)"), std::string::npos)
        << LauncherLogText();
}

// A record whose path is relative would start whatever has that name in the
// launcher's current directory (the browser's): it is not started.
TEST_F(LauncherProcessTest, RelativeViewerPathIsNotStarted) {
    const std::string relative = CopyViewerSim(dir_, "relviewer");
    ASSERT_FALSE(relative.empty());
    const std::string name = relative.substr(relative.find_last_of("/\\") + 1);
    RegisterCompact(name);
    ChildOptions options = Logged();
    options.workingDirectory = dir_.Path().string();
    EXPECT_EQ(RunLauncher({kSpecLink}, "", options), launcher::kCannotStart);
    EXPECT_EQ(CountProcessesOf(relative), 0);
    EXPECT_NE(LauncherLogText().find("not absolute"), std::string::npos) << LauncherLogText();
}

#ifndef _WIN32
// A records file that others could write (it chooses the program every link starts)
// is refused, and the log says why. (On Windows the records are the registry's.)
TEST_F(LauncherProcessTest, UnsafeRecordsFileIsRefused) {
    RegisterCompact(viewer_);
    const char* file = std::getenv("LV_REGISTRY_FILE");
    ASSERT_NE(file, nullptr) << "the fixture names the records file in LV_REGISTRY_FILE";
    namespace fs = std::filesystem;
    fs::permissions(file, fs::perms::group_write | fs::perms::others_write, fs::perm_options::add);
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged()), launcher::kNotInstalled);
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_NE(LauncherLogText().find("refused: writable by group or others (mode 0666)"),
              std::string::npos)
        << LauncherLogText();
    fs::permissions(file, fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    // A folder in which others may rename can have another file put in its place.
    const fs::path folder = fs::path(file).parent_path();
    const fs::perms before = fs::status(folder).permissions();
    fs::permissions(folder, fs::perms::all);
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged()), launcher::kNotInstalled);
    fs::permissions(folder, before);
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_NE(LauncherLogText().find("refused: folder " + folder.string() +
                                     " is writable by group or others (mode 0777)"),
              std::string::npos)
        << LauncherLogText();
    EXPECT_EQ(RunLauncher({kSpecLink}, "--exit-after 1"), launcher::kDelivered);
}
#endif

// With the log asked for, every step is written: the link, the records, the record
// and viewer chosen, each result with its English text, the exit status.
TEST_F(LauncherProcessTest, StepLogTellsEveryStep) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333");
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged()), launcher::kDelivered);
    const std::string text = LauncherLogText();
    for (const std::string& step :
         {std::string("link: ") + kSpecLink, std::string("records: "),
          std::string("installation: record 1, Compact 1.0.0.0, path ") + viewer_,
          std::string("viewer: running"),
          std::string("launch and connect to 127.0.0.1:3333: 0 (Operation has been successfully "
                      "completed)"),
          "send OPEN_SCENARIO(" + kSpecOpen.args + "): 0 (",
          "send MOVE_TO(" + kSpecMove.args + "): 0 (", std::string("exit status 0 (delivered)")}) {
        EXPECT_NE(text.find(step), std::string::npos) << "missing: " << step << "\n" << text;
    }
}

// A full log file is moved aside to "<name>.old" when a run opens it.
TEST_F(LauncherProcessTest, StepLogStaysBounded) {
    RegisterCompact(viewer_, "Cloister");
    const std::string full(static_cast<std::size_t>(launcher::kLogFileLimit), 'x');
    ASSERT_TRUE(WriteWholeFile(LauncherLog(), full));
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged()), launcher::kNotInstalled);
    EXPECT_EQ(ReadWholeFile(LauncherLog() + ".old").value_or("").size(), full.size());
    const std::string text = LauncherLogText();
    EXPECT_LT(text.size(), 4096u);
    EXPECT_NE(text.find("exit status 3 (not installed)"), std::string::npos) << text;
}

// --help and --version answer on standard output and touch nothing else: the viewer
// that runs sees no connection from them.
TEST_F(LauncherProcessTest, HelpAndVersionAnswerWithoutTheNetwork) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333");
    for (const char* option : {"--help", "--version"}) {
        ChildOptions options;
        options.stdoutPath = dir_.File("answer.txt");
        EXPECT_EQ(RunLauncher({option}, "", options), 0) << option;
        const std::string answer = ReadWholeFile(options.stdoutPath).value_or("");
        EXPECT_NE(
            answer.find(std::string(option) == "--help" ? "Usage: LvLauncher" : "LvLauncher "),
            std::string::npos)
            << answer;
    }
#ifndef _WIN32
    // An option of no meaning is named on stderr (the Windows program has no console).
    for (const char* option : {"--verbose", "-x"}) {
        ChildOptions options;
        options.stderrPath = dir_.File("refusal.txt");
        EXPECT_EQ(RunLauncher({option}, "", options), launcher::kBadLink) << option;
        EXPECT_EQ(ReadWholeFile(options.stderrPath)
                      .value_or("")
                      .rfind(std::string("LvLauncher: unknown option '") + option + "'\n", 0),
                  0u);
    }
#endif
    // A link afterwards is the first and only connection the viewer sees.
    EXPECT_EQ(RunLauncher({kSpecLink}), launcher::kDelivered);
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), 1));
    const std::vector<std::vector<Command>> expected = {{kSpecOpen, kSpecMove}};
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}

// A viewer that accepts and never says anything: the launcher ends at the silence
// limit with its own status and says why; it does not stay behind.
TEST_F(LauncherProcessTest, SilentViewerMeetsTheSilenceLimit) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333", {"--answer-delay-ms", "600000"});  // answers after ten minutes
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged("120000", "2000")), launcher::kDeadlinePassed);
    EXPECT_NE(LauncherLogText().find("silence: the viewer said nothing for 2000 ms"),
              std::string::npos)
        << LauncherLogText();
}

// A viewer busy with a long load that still talks (commands of its own) is waited for
// past the silence limit: it gets MOVE_TO after its late answer.
TEST_F(LauncherProcessTest, SlowViewerThatTalksGetsBothCommands) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333", {"--answer-delay-ms", "4000", "--delay-only", "OPEN_SCENARIO",
                            "--talk-every-ms", "250"});
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged("120000", "1500")), launcher::kDelivered)
        << LauncherLogText();
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), 1)) << ReadWholeFile(OwnLog()).value_or("(no log)");
    const std::vector<std::vector<Command>> expected = {{kSpecOpen, kSpecMove}};
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}

// A peer that keeps sending commands of its own and never answers ends at the cap.
TEST_F(LauncherProcessTest, TalkingPeerThatNeverAnswersMeetsTheCap) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333", {"--answer-delay-ms", "600000", "--talk-every-ms", "200"});
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged("5000", "2000")), launcher::kDeadlinePassed);
    EXPECT_NE(LauncherLogText().find("deadline: the run took 5000 ms, its cap"), std::string::npos)
        << LauncherLogText();
}

#ifdef LV_PAST_OLD_DEADLINE_CASE
// With the default limits (the cap only), a viewer that says nothing for 35 s while it
// loads the scenario, and then answers, still gets MOVE_TO: an honest slow load is not
// cut by a silence limit nobody asked for.
TEST_F(LauncherProcessTest, AnswerAfterThirtyFiveSilentSecondsGetsMoveToWithTheDefaults) {
    RegisterCompact(viewer_);
    StartOwnViewer("3333", {"--answer-delay-ms", "35000", "--delay-only", "OPEN_SCENARIO"});
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged()), launcher::kDelivered) << LauncherLogText();
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), 1)) << ReadWholeFile(OwnLog()).value_or("(no log)");
    const std::vector<std::vector<Command>> expected = {{kSpecOpen, kSpecMove}};
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}
#endif

// A peer that answers one byte a second never completes an answer: the launcher sees
// no frame from it, and the silence limit holds.
TEST_F(LauncherProcessTest, TricklingPeerMeetsTheSilenceLimit) {
    RegisterCompact(viewer_);
    StartOwnViewer("0");  // the installed viewer runs, so the launcher starts nothing
    RawPeerServer server;
    ASSERT_TRUE(server.Listen(3333));
    std::atomic<bool> stop{false};
    std::thread peer([&] {
        RawConnection link = server.Accept(kLauncherTimeout);
        // The start of a long RET frame, one byte at a time, for as long as it is read.
        const std::string frame =
            std::string("\xE8\x03\x00\x00", 4) + "RET 0,990," + std::string(990, 'a');
        for (std::size_t i = 0; link.Valid() && !stop && i < frame.size(); ++i) {
            if (!link.Send(frame.substr(i, 1))) break;
            std::this_thread::sleep_for(1s);
        }
    });
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged("120000", "2000")), launcher::kDeadlinePassed);
    stop = true;
    peer.join();
    EXPECT_NE(LauncherLogText().find("silence: the viewer said nothing for 2000 ms"),
              std::string::npos)
        << LauncherLogText();
}

// Exactly one link: a second argument (smuggled in beside the link) or an argument
// that looks like an option is refused with the usage on stderr and status 2; no
// viewer is started and nothing is sent.
TEST_F(LauncherProcessTest, OnlyOneLinkIsTaken) {
    RegisterCompact(viewer_);
    const std::string log = dir_.File("started-viewer.log");
    const std::vector<std::vector<std::string>> lines = {{kSpecLink, "lwtp://other/x.lws"},
                                                         {"-h"},
                                                         {"--bogus"},
                                                         {kSpecLink, "--help"},
                                                         {"lwtp://a/\" x", "y"}};
    for (const std::vector<std::string>& args : lines) {
        ChildOptions options = Logged();
        options.stderrPath = dir_.File("refused.err");
        EXPECT_EQ(RunLauncher(args, "--log " + log, options), launcher::kBadLink) << args[0];
#ifndef _WIN32
        const std::string err = ReadWholeFile(options.stderrPath).value_or("");
        EXPECT_NE(err.find("Usage: LvLauncher LINK"), std::string::npos) << err;
#endif
    }
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_FALSE(ReadWholeFile(log).has_value());
    EXPECT_NE(LauncherLogText().find("command line refused"), std::string::npos)
        << LauncherLogText();
}

#ifdef _WIN32
// A browser that decodes a link's escapes (Firefox) hands over characters outside the
// ANSI code page in the UTF-16 command line; another (Chromium) passes the escapes.
// Under the code pages 1250 (Czech) and 1252 (Western) each character the code page
// holds arrives as its byte there, any other as the %XX escapes of its UTF-8 bytes:
// never a "?" that would split the path from the query, and both forms of a character
// outside the code page give the same commands. (Wine takes the code page from the
// locale of the environment it was started in.)
TEST_F(LauncherProcessTest, NonAsciiLinksKeepTheirCharacters) {
    // The suite's own run has the code page of its locale (1252 for C and English);
    // launcher_non_ascii_cp1250 runs this case again in a Czech locale.
    const char* page = std::getenv("LV_EXPECT_CODE_PAGE");
    const unsigned codePage = page != nullptr ? static_cast<unsigned>(std::atoi(page)) : GetACP();
    ASSERT_EQ(GetACP(), codePage) << "the locale did not give the code page";
    ASSERT_TRUE(codePage == 1250 || codePage == 1252)
        << "the table holds the code pages 1250 and 1252; run under a locale with one of them";
    RegisterCompact(viewer_);
    StartOwnViewer("3333");
    // "P", r with caron, i acute, "stav-", n tilde, "-", two CJK characters (UTF-8).
    const std::string decoded =
        "lwtp://d/P\xC5\x99\xC3\xADstav-\xC3\xB1-\xE6\x97\xA5\xE6\x9C\xAC.lws?x=1";
    const std::string cjk = "lwtp://d/\xE6\x97\xA5\xE6\x9C\xAC.lws?x=1";
    const std::string cjkEscaped = "lwtp://d/%E6%97%A5%E6%9C%AC.lws?x=1";
    const Command move{"MOVE_TO",
                       "33, 'L', 1.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"};
    struct Case {
        unsigned codePage;  // 0: every code page
        std::string link;
        std::string open;
    };
    const Case cases[] = {
        {1250, decoded, "'lvtp://d/P\xF8\xEDstav-%C3%B1-%E6%97%A5%E6%9C%AC.lws'"},
        {1252, decoded, "'lvtp://d/P%C5%99\xEDstav-\xF1-%E6%97%A5%E6%9C%AC.lws'"},
        {0, cjk, "'lvtp://d/%E6%97%A5%E6%9C%AC.lws'"},
        {0, cjkEscaped, "'lvtp://d/%E6%97%A5%E6%9C%AC.lws'"},
    };
    std::vector<std::vector<Command>> expected;
    for (const Case& c : cases) {
        if (c.codePage != 0 && c.codePage != codePage) continue;
        EXPECT_EQ(RunLauncher({c.link}), launcher::kDelivered) << c.link;
        expected.push_back({{"OPEN_SCENARIO", c.open}, move});
    }
    ASSERT_TRUE(WaitForDisconnects(OwnLog(), expected.size()))
        << ReadWholeFile(OwnLog()).value_or("(no log)");
    EXPECT_EQ(CommandsByConnection(OwnLog()), expected);
}
#endif

// Waits (bounded) until the step log holds `count` lines with `text`.
bool WaitForLogLines(const std::string& path, const std::string& text, std::size_t count) {
    const auto deadline = std::chrono::steady_clock::now() + kLogTimeout;
    for (;;) {
        const std::string log = ReadWholeFile(path).value_or("");
        std::size_t found = 0;
        for (std::size_t at = log.find(text); at != std::string::npos;
             at = log.find(text, at + 1)) {
            ++found;
        }
        if (found >= count) return true;
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
}

// Looking for the viewer and starting it happen under the machine-wide lock: while
// another process holds it, a launch starts nothing (here it meets its deadline).
TEST_F(LauncherProcessTest, ViewerIsStartedOnlyUnderTheStartLock) {
    RegisterCompact(viewer_);
    platform::MachineLock held;
    ASSERT_TRUE(held.Acquire("Lumarra3D.ViewerStart", 0));
    EXPECT_EQ(RunLauncher({kSpecLink}, "", Logged("3000")), launcher::kDeadlinePassed);
    EXPECT_NE(LauncherLogText().find("deadline: the run took 3000 ms"), std::string::npos)
        << LauncherLogText();
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    held.Release();
    const std::string log = dir_.File("started-viewer.log");
    EXPECT_EQ(RunLauncher({kSpecLink}, "--log " + log + " --exit-after 1"), launcher::kDelivered);
    ASSERT_TRUE(WaitForDisconnects(log, 1));
}

// Two links clicked together with no viewer running: one viewer is started and both
// links' commands reach it. The test holds the start lock until both launches have
// found the viewer missing, so that both then meet at the lock.
TEST_F(LauncherProcessTest, ConcurrentLinksStartOneViewer) {
    RegisterCompact(viewer_);
    const std::string log = dir_.File("started-viewer.log");
    const char* const second = "lwtp://demo/second.lws?x=1";
    platform::MachineLock held;
    ASSERT_TRUE(held.Acquire("Lumarra3D.ViewerStart", 0));
    ChildProcess a;
    ChildProcess b;
    ChildOptions optionsA = Logged();
    optionsA.stderrPath = dir_.File("a.err");  // a started viewer writes here too (Linux)
    ChildOptions optionsB = Logged();
    optionsB.stderrPath = dir_.File("b.err");
    ASSERT_TRUE(StartLauncher(a, {kSpecLink}, "--log " + log + " --exit-after 2", optionsA));
    ASSERT_TRUE(StartLauncher(b, {second}, "--log " + log + " --exit-after 2", optionsB));
    EXPECT_TRUE(WaitForLogLines(LauncherLog(), "viewer: not running", 2)) << LauncherLogText();
    held.Release();
    EXPECT_EQ(a.WaitExit(kLauncherTimeout), launcher::kDelivered);
    EXPECT_EQ(b.WaitExit(kLauncherTimeout), launcher::kDelivered);
    ASSERT_TRUE(WaitForDisconnects(log, 2)) << ReadWholeFile(log).value_or("(no log)");
    EXPECT_EQ(CountLines(log, "LISTEN"), 1u);
    const std::vector<std::vector<Command>> got = CommandsByConnection(log);
    const std::vector<Command> first = {kSpecOpen, kSpecMove};
    const std::vector<Command> other = {
        {"OPEN_SCENARIO", "'lvtp://demo/second.lws'"},
        {"MOVE_TO", "33, 'L', 1.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"}};
    const std::vector<std::vector<Command>> oneOrder = {first, other};
    const std::vector<std::vector<Command>> otherOrder = {other, first};
    EXPECT_TRUE(got == oneOrder || got == otherOrder) << ReadWholeFile(log).value_or("");
    // A second viewer would have failed to listen and said so on the stream it inherited.
    for (const char* err : {"a.err", "b.err"}) {
        const std::string text = ReadWholeFile(dir_.File(err)).value_or("");
        EXPECT_EQ(text.find("cannot listen"), std::string::npos) << err << ": " << text;
    }
    EXPECT_TRUE(WaitForProcessCount(viewer_, 0));
}

}  // namespace
}  // namespace lv::test
