// LvSetup end to end on a desktop without a desktop environment, with Debian's
// xdg-utils, in a scratch home: the viewer (a copy of the stand-in viewer) has
// its own lvtp handler and installation record; LvSetup installs from a folder
// that holds it and the two deliverables; then `xdg-open` of an lwtp link goes
// through our handler's desktop entry to LvLauncher in the viewer's folder, which
// starts the viewer and delivers the link's two commands (on port 3333).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/viewer_copy.h"
#include "scoped_environment.h"
#include "support/child_process.h"
#include "support/files.h"
#include "support/log_line.h"
#include "support/program_path.h"
#include "support/raw_socket.h"

namespace lv::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Generous upper bounds only.
constexpr auto kProgramTimeout = 120s;
constexpr auto kViewerTimeout = 60s;

constexpr char kLink[] = "lwtp://demo/harbour.lws?x=1&y=2";
constexpr char kOpenArgs[] = "'lvtp://demo/harbour.lws'";
constexpr char kMoveArgs[] = "33, 'L', 1.000, 10000002.000, 1, 1000.000, 0.000, 15.000, 0.000, 0";
// "Aplikace LvLauncher byla úspěšně nainstalována" in UTF-8, then the line end.
constexpr char kSuccessOutput[] =
    "Aplikace LvLauncher byla \xC3\xBAsp\xC4\x9B\xC5\xA1n\xC4\x9B nainstalov\xC3\xA1na\n";
constexpr char kFailureOutput[] = "Aplikaci LvLauncher nelze nainstalovat\n";
constexpr char kHandlerId[] = "lumarra-lwtp.desktop";

struct Outcome {
    std::optional<int> status;
    std::string output;  // standard output and error
};

std::set<std::string> Names(const fs::path& folder) {
    std::set<std::string> names;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator(folder, error)) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

int CountLines(const std::string& text, const std::string& line) {
    int count = 0;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        count += text.substr(at, end - at) == line ? 1 : 0;
        if (end == std::string::npos) break;
        at = end + 1;
    }
    return count;
}

class XdgInstallTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Another program on the viewer's port would answer in the viewer's place.
        ASSERT_FALSE(RawClient::Connect(3333, 0ms).Valid())
            << "port 3333 is taken by another program";

        for (const char* folder : {"home", "data", "config", "state", "system/applications",
                                   "system-config", "viewer", "package"}) {
            fs::create_directories(dir_.File(folder));
        }
        // The user's desktop: scratch XDG folders and no desktop environment, so that
        // xdg-open and xdg-mime take their generic way through mimeapps.list and the
        // desktop entries. BROWSER is their last resort: it records what reaches it.
        env_.Set("HOME", dir_.File("home"));
        env_.Set("XDG_DATA_HOME", dir_.File("data"));
        env_.Set("XDG_CONFIG_HOME", dir_.File("config"));
        env_.Set("XDG_STATE_HOME", dir_.File("state"));
        env_.Set("XDG_DATA_DIRS", dir_.File("system"));
        env_.Set("XDG_CONFIG_DIRS", dir_.File("system-config"));
        env_.Set("XDG_CURRENT_DESKTOP", "X-Generic");
        env_.Set("DISPLAY", ":0");  // xdg-open looks for scheme handlers only with a display
        for (const char* name : {"WAYLAND_DISPLAY", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                                 "MATE_DESKTOP_SESSION_ID", "DESKTOP_SESSION", "XDG_MENU_PREFIX",
                                 "XDG_UTILS_DEBUG_LEVEL", "VIEWER_SIM_ARGS"}) {
            env_.Unset(name);
        }
        const std::string browser = dir_.File("browser");
        ASSERT_TRUE(WriteWholeFile(
            browser, "#!/bin/sh\nprintf '%s\\n' \"$@\" >>'" + BrowserLog() + "'\nexit 3\n"));
        fs::permissions(browser, fs::perms::owner_all);
        env_.Set("BROWSER", browser);

        // The viewer's installation: its executable, configuration and record.
        viewer_ = CopyViewerSim(dir_, "viewer/Lumarra3D");
        ASSERT_FALSE(viewer_.empty());
        ASSERT_TRUE(
            WriteWholeFile(Viewer("Lumarra3D.ini"),
                           "[Main]\r\nLanguage=en\r\nUseCommandReader=0\r\nWindow=Max\r\n"));
        ASSERT_TRUE(
            WriteWholeFile(dir_.File("registry.reg"),
                           std::string("REGEDIT4\n\n[") + kProductsRegKey +
                               "]\n\"Total\"=dword:00000001\n\n[" + kProductsRegKey +
                               "\\0]\n\"AppName\"=\"Compact\"\n\"Version\"=\"1.0.0.0\"\n\"Path\"=" +
                               RegString(viewer_) + "\n\"Language\"=\"en\"\n"));
        env_.Set("LV_REGISTRY_FILE", dir_.File("registry.reg"));
        // The viewer that LvLauncher starts takes its flags from here.
        env_.Set("VIEWER_SIM_ARGS", "--log " + ViewerLog() + " --exit-after 1");

        // LvSetup as shipped: the program with the two files it installs beside it.
        built_ = fs::path(ProgramPath("LvLauncher")).parent_path();
        for (const char* file : {"LvSetup", "LvLauncher", "libLvBridge.so.1"}) {
            ASSERT_TRUE(fs::copy_file(built_ / file, dir_.File("package") + "/" + file));
        }
    }

    void TearDown() override { EXPECT_TRUE(KillProcessesOf(viewer_)) << viewer_; }

    std::string Viewer(const std::string& file) const { return dir_.File("viewer") + "/" + file; }
    std::string ViewerLog() const { return dir_.File("viewer.log"); }
    std::string BrowserLog() const { return dir_.File("browser.log"); }
    std::string StateLog() const { return dir_.File("state") + "/lumarra/lv.log"; }
    std::string Handler() const { return dir_.File("data") + "/applications/" + kHandlerId; }
    std::string Built(const char* file) const { return (built_ / file).string(); }

    // The viewer's own handler of lvtp links, as its package would install it, in
    // the system's applications folder.
    void WriteViewerHandler(const std::string& body,
                            const std::string& relative = "lumarra3d.desktop") {
        const fs::path file = dir_.File("system/applications") + "/" + relative;
        fs::create_directories(file.parent_path());
        ASSERT_TRUE(WriteWholeFile(file, "[Desktop Entry]\nType=Application\nName=Lumarra3D\n" +
                                             body + "MimeType=x-scheme-handler/lvtp;\n"));
    }
    // The same in a vendor subfolder (id lumarra-viewer.desktop), chosen by the
    // user as the lvtp handler.
    void RegisterViewerHandler() {
        WriteViewerHandler("Exec=" + viewer_ + " %u\nIcon=" + Viewer("lumarra3d.png") + "\n",
                           "lumarra/viewer.desktop");
        const Outcome run =
            RunProgram("xdg-mime", {"default", "lumarra-viewer.desktop", "x-scheme-handler/lvtp"});
        ASSERT_EQ(run.status, 0) << run.output;
        ASSERT_EQ(RunProgram("xdg-mime", {"query", "default", "x-scheme-handler/lvtp"}).output,
                  "lumarra-viewer.desktop\n");
    }

    // Runs a program (a path, or a name searched on PATH through env) to its end.
    Outcome RunProgram(const std::string& program, const std::vector<std::string>& args) {
        const std::string output = dir_.File("output.txt");
        ChildProcess child;
        ChildOptions options;
        options.stdoutPath = output;
        options.stderrPath = dir_.File("errors.txt");
        const bool named = program.find('/') == std::string::npos;
        std::vector<std::string> all = args;
        if (named) all.insert(all.begin(), program);
        if (!child.Start(named ? "/usr/bin/env" : program, all, options)) {
            ADD_FAILURE() << child.Error();
            return {};
        }
        Outcome run{child.WaitExit(kProgramTimeout), ReadWholeFile(output).value_or("")};
        if (!run.status) ADD_FAILURE() << program << " did not end in time";
        const std::string errors = ReadWholeFile(dir_.File("errors.txt")).value_or("");
        if (!errors.empty()) std::cout << program << " (stderr): " << errors;
        return run;
    }
    Outcome RunSetup() { return RunProgram(dir_.File("package") + "/LvSetup", {}); }

    // The EXE lines the viewer logged (name and arguments), once it has ended.
    std::vector<std::vector<std::string>> ViewerCommands() {
        const auto deadline = std::chrono::steady_clock::now() + kViewerTimeout;
        std::vector<std::vector<std::string>> commands;
        bool ended = false;
        while (!ended && std::chrono::steady_clock::now() < deadline) {
            commands.clear();
            for (const LogLine& line : ParseLog(ReadWholeFile(ViewerLog()).value_or(""))) {
                if (line.Is("EXE")) commands.push_back({line.Field(0), line.Field(1)});
                ended = ended || line.Is("DISCONNECT");
            }
            if (!ended) std::this_thread::sleep_for(20ms);
        }
        EXPECT_TRUE(ended) << "the viewer logged no end of its connection:\n"
                           << ReadWholeFile(ViewerLog()).value_or("(no log)");
        EXPECT_TRUE(WaitForProcessCount(viewer_, 0))
            << "the viewer did not end after its connection";
        return commands;
    }

    // Opens the link as a browser or a user would, and checks what the viewer got.
    void ExpectLinkReachesViewer() {
        const Outcome open = RunProgram("xdg-open", {kLink});
        EXPECT_EQ(open.status, 0) << open.output;
        const std::vector<std::vector<std::string>> expected{{"OPEN_SCENARIO", kOpenArgs},
                                                             {"MOVE_TO", kMoveArgs}};
        EXPECT_EQ(ViewerCommands(), expected);
        EXPECT_FALSE(fs::exists(BrowserLog())) << "the link went to BROWSER";
    }

    void ExpectInstalled() {
        EXPECT_EQ(ReadWholeFile(Viewer("LvLauncher")), ReadWholeFile(Built("LvLauncher")));
        EXPECT_EQ(ReadWholeFile(Viewer("libLvBridge.so.1")),
                  ReadWholeFile(Built("libLvBridge.so.1")));
        EXPECT_EQ(fs::status(Viewer("LvLauncher")).permissions() & fs::perms::owner_exec,
                  fs::perms::owner_exec);
        EXPECT_EQ(ReadWholeFile(Viewer("Lumarra3D.ini")),
                  "[Main]\nLanguage=en\nUseCommandReader=1\nWindow=Max\n");
        EXPECT_EQ(ReadWholeFile(Handler()),
                  "[Desktop Entry]\nType=Application\nName=Lumarra Transfer Protocol\nExec=" +
                      Viewer("LvLauncher") + " %u\nIcon=" + Viewer("lumarra3d.png") +
                      "\nTerminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/lwtp;\n");
        EXPECT_EQ(RunProgram("xdg-mime", {"query", "default", "x-scheme-handler/lwtp"}).output,
                  std::string(kHandlerId) + "\n");
        // Nothing else in the viewer's folder: no temporary files were left.
        EXPECT_EQ(Names(dir_.File("viewer")),
                  (std::set<std::string>{"Lumarra3D", "Lumarra3D.ini", "LvLauncher",
                                         "libLvBridge.so.1"}));
        for (const std::string& name : Names(dir_.File("data") + "/applications")) {
            EXPECT_FALSE(name.starts_with('.')) << "left in applications: " << name;
        }
        EXPECT_FALSE(fs::exists(StateLog())) << ReadWholeFile(StateLog()).value_or("");
    }

    TempDir dir_{"lvxdg"};
    lv::setup::test::ScopedEnvironment env_;
    std::string viewer_;
    fs::path built_;
};

TEST_F(XdgInstallTest, LinkReachesTheViewerThroughOurHandler) {
    RegisterViewerHandler();
    const Outcome setup = RunSetup();
    EXPECT_EQ(setup.status, 0);
    EXPECT_EQ(setup.output, kSuccessOutput);
    ExpectInstalled();

    ExpectLinkReachesViewer();

    // The way went through our desktop entry: without it the same link finds no
    // handler and falls to BROWSER, and no viewer is started.
    fs::rename(Handler(), dir_.File("handler.away"));
    const Outcome open = RunProgram("xdg-open", {kLink});
    EXPECT_NE(open.status, 0);
    // (xdg-open tries BROWSER more than once before it gives up.)
    const std::string browser = ReadWholeFile(BrowserLog()).value_or("");
    EXPECT_GE(CountLines(browser, kLink), 1) << browser;
    EXPECT_EQ(browser.size(), CountLines(browser, kLink) * (std::string(kLink).size() + 1))
        << browser;
    EXPECT_EQ(CountProcessesOf(viewer_), 0);
    EXPECT_EQ(CountLines(ReadWholeFile(ViewerLog()).value_or(""), "CONNECT\t1"), 1);
}

TEST_F(XdgInstallTest, SecondRunReplacesFilesAndRegistration) {
    RegisterViewerHandler();
    ASSERT_EQ(RunSetup().status, 0);

    // What an older installation might have left: other files, another handler of
    // lwtp links registered, a stale entry of ours. A program still runs from the
    // old LvLauncher (here: a reader holds it open).
    ASSERT_TRUE(WriteWholeFile(Viewer("LvLauncher"), "#!/bin/sh\nexit 0\n"));
    ASSERT_TRUE(WriteWholeFile(Viewer("libLvBridge.so.1"), "old library"));
    ASSERT_TRUE(WriteWholeFile(Handler(), "[Desktop Entry]\nExec=/old/LvLauncher %u\n"));
    const Outcome other =
        RunProgram("xdg-mime", {"default", "other-lwtp.desktop", "x-scheme-handler/lwtp"});
    ASSERT_EQ(other.status, 0) << other.output;
    struct stat before {};
    ASSERT_EQ(::stat(Viewer("LvLauncher").c_str(), &before), 0);
    std::ifstream held(Viewer("LvLauncher"), std::ios::binary);
    ASSERT_TRUE(held.is_open());

    const Outcome again = RunSetup();
    EXPECT_EQ(again.status, 0);
    EXPECT_EQ(again.output, kSuccessOutput);
    ExpectInstalled();
    const std::string mimeapps = ReadWholeFile(dir_.File("config") + "/mimeapps.list").value_or("");
    EXPECT_EQ(CountLines(mimeapps, "x-scheme-handler/lwtp=lumarra-lwtp.desktop"), 1) << mimeapps;
    EXPECT_EQ(mimeapps.find("other-lwtp.desktop"), std::string::npos) << mimeapps;
    EXPECT_EQ(CountLines(mimeapps, "x-scheme-handler/lvtp=lumarra-viewer.desktop"), 1) << mimeapps;

    // Replaced by a new file, not overwritten in place: the holder still reads the old one.
    struct stat now {};
    ASSERT_EQ(::stat(Viewer("LvLauncher").c_str(), &now), 0);
    EXPECT_NE(now.st_ino, before.st_ino);
    const std::string stillHeld{std::istreambuf_iterator<char>(held),
                                std::istreambuf_iterator<char>()};
    EXPECT_EQ(stillHeld, "#!/bin/sh\nexit 0\n");

    ExpectLinkReachesViewer();
}

// Each failure ends the installation with the failure text and exit status 1 and
// leaves its messages in lumarra/lv.log of the state directory; what was done
// before it stays.
TEST_F(XdgInstallTest, FailuresAreLoggedInTheStateDirectory) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::string log;
        bool handlerWritten;
        bool bridgeWritten;
        bool launcherWritten;
    };
    const std::string icon = "Icon=lumarra3d\n";
    const std::string exec = "Exec=" + viewer_ + " %u\n";
    const std::string package = dir_.File("package");
    const Case cases[] = {
        {"no lvtp handler at all", [] {}, "Klic lvtp icon nelze vytvorit\n\n", false, false, false},
        {"handler without an icon", [&] { WriteViewerHandler(exec); },
         "Klic lvtp icon nelze vytvorit\n\n", false, false, false},
        {"handler without a command", [&] { WriteViewerHandler(icon); }, "Nenalezen lvtp klic\n\n",
         false, false, false},
        {"command without the program's path",
         [&] { WriteViewerHandler(icon + "Exec=Lumarra3D %u\n"); },
         "Klic lvtp command nelze vytvorit\n\n", false, false, false},
        {"applications folder cannot be made",
         [&] {
             WriteViewerHandler(icon + exec);
             ASSERT_TRUE(WriteWholeFile(dir_.File("data-file"), ""));
             env_.Set("XDG_DATA_HOME", dir_.File("data-file"));
         },
         "Klic lvtp nelze vytvorit\n\n", false, false, false},
        {"LvSetup without libLvBridge.so.1 beside it",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(package + "/libLvBridge.so.1");
         },
         "Nelze zapsat lvbridge.dll\n", true, false, false},
        {"LvSetup without LvLauncher beside it",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(package + "/LvLauncher");
         },
         "Nelze zapsat lvlauncher.dll\n", true, true, false},
        {"configuration without the setting",
         [&] {
             WriteViewerHandler(icon + exec);
             ASSERT_TRUE(WriteWholeFile(Viewer("Lumarra3D.ini"), "[Main]\nLanguage=en\n"));
         },
         "Nenalezena polozka UseCommandReader\nNelze modifikovat .ini soubor\n", true, true, true},
        {"no configuration file",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(Viewer("Lumarra3D.ini"));
         },
         "Nelze otevrit .ini soubor pro cteni\nNelze modifikovat .ini soubor\n", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh start: no handlers, no logs, the deliverables beside LvSetup.
        env_.Set("XDG_DATA_HOME", dir_.File("data"));
        for (const char* path : {"data", "state", "config", "system/applications"}) {
            fs::remove_all(dir_.File(path));
            fs::create_directories(dir_.File(path));
        }
        for (const char* file : {"LvLauncher", "libLvBridge.so.1"}) {
            fs::remove(Viewer(file));
            fs::copy_file(Built(file), package + "/" + file, fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(WriteWholeFile(Viewer("Lumarra3D.ini"), "UseCommandReader=0\n"));
        c.arrange();

        const Outcome setup = RunSetup();
        EXPECT_EQ(setup.status, 1);
        EXPECT_EQ(setup.output, kFailureOutput);
        EXPECT_EQ(ReadWholeFile(StateLog()), c.log);
        EXPECT_EQ(fs::exists(Handler()), c.handlerWritten);
        EXPECT_EQ(fs::exists(Viewer("libLvBridge.so.1")), c.bridgeWritten);
        EXPECT_EQ(fs::exists(Viewer("LvLauncher")), c.launcherWritten);
    }
}

// Without XDG_STATE_HOME the log goes to ~/.local/state; each failing run appends.
TEST_F(XdgInstallTest, LogDefaultsToLocalStateAndAppends) {
    env_.Unset("XDG_STATE_HOME");
    for (int run = 0; run < 2; ++run) {
        const Outcome setup = RunSetup();
        EXPECT_EQ(setup.status, 1);
        EXPECT_EQ(setup.output, kFailureOutput);
    }
    EXPECT_EQ(ReadWholeFile(dir_.File("home") + "/.local/state/lumarra/lv.log"),
              "Klic lvtp icon nelze vytvorit\n\nKlic lvtp icon nelze vytvorit\n\n");
    EXPECT_FALSE(fs::exists(StateLog()));
}

}  // namespace
}  // namespace lv::test
