// SPDX-License-Identifier: MIT
// LvSetup end to end on a desktop without a desktop environment, with Debian's
// xdg-utils, in a scratch home: the viewer (a copy of the stand-in viewer) has
// its own lvtp handler and installation record; LvSetup installs from a folder
// that holds it and the two deliverables; then `xdg-open` of an lwtp link goes
// through our handler's desktop entry to LvLauncher in the viewer's folder, which
// starts the viewer and delivers the link's two commands (on port 3333).
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "launch/process_census.h"
#include "launch/registry_fixture.h"
#include "launch/viewer_copy.h"
#include "support/environment.h"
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
constexpr char kSuccessOutput[] = "LvLauncher has been installed\n";
// "Aplikace LvLauncher byla úspěšně nainstalována" in UTF-8, then the line end.
constexpr char kCzechSuccessOutput[] =
    "Aplikace LvLauncher byla \xC3\xBAsp\xC4\x9B\xC5\xA1n\xC4\x9B nainstalov\xC3\xA1na\n";
constexpr char kRemovedOutput[] = "LvLauncher has been removed\n";
constexpr char kHandlerId[] = "lumarra-lwtp.desktop";

struct Outcome {
    std::optional<int> status;
    std::string output;  // standard output
    std::string errors;  // standard error
};

// Every file and folder below a folder: its kind, permission bits and content.
using Tree = std::map<std::string, std::string>;
Tree Snapshot(const fs::path& root, const std::set<std::string>& skipped) {
    Tree tree;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
         ++it) {
        const std::string relative = it->path().lexically_relative(root).string();
        if (skipped.count(relative) != 0) continue;
        const fs::file_status status = it->symlink_status();
        std::string& entry = tree[relative];
        entry = std::to_string(static_cast<int>(status.type())) + " " +
                std::to_string(static_cast<unsigned>(status.permissions())) + " ";
        if (fs::is_symlink(status)) {
            entry += fs::read_symlink(it->path()).string();
        } else if (fs::is_regular_file(status)) {
            entry += ReadWholeFile(it->path()).value_or("(unreadable)");
        }
    }
    return tree;
}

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
        // Messages in English unless a test asks for Czech.
        env_.Set("LANG", "C.UTF-8");
        env_.Unset("LC_ALL");
        env_.Unset("LC_MESSAGES");
        env_.Unset("LANGUAGE");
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
    std::string ViewerDir() const { return dir_.File("viewer"); }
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
        Outcome run{child.WaitExit(kProgramTimeout), ReadWholeFile(output).value_or(""),
                    ReadWholeFile(dir_.File("errors.txt")).value_or("")};
        if (!run.status) ADD_FAILURE() << program << " did not end in time";
        if (!run.errors.empty()) std::cout << program << " (stderr): " << run.errors;
        return run;
    }
    Outcome RunSetup(const std::vector<std::string>& args = {}) {
        return RunProgram(dir_.File("package") + "/LvSetup", args);
    }
    std::string DefaultLinkHandler() {
        return RunProgram("xdg-mime", {"query", "default", "x-scheme-handler/lwtp"}).output;
    }
    // Everything the installer could change, without the outputs of the programs run.
    Tree Everything() { return Snapshot(dir_.Path(), {"output.txt", "errors.txt"}); }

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

    void ExpectInstalled(const std::string& previousHandler = "") {
        EXPECT_EQ(ReadWholeFile(Viewer("LvLauncher")), ReadWholeFile(Built("LvLauncher")));
        EXPECT_EQ(ReadWholeFile(Viewer("libLvBridge.so.1")),
                  ReadWholeFile(Built("libLvBridge.so.1")));
        // Fixed modes, whatever the files beside LvSetup had.
        EXPECT_EQ(fs::status(Viewer("LvLauncher")).permissions(), fs::perms(0755));
        EXPECT_EQ(fs::status(Viewer("libLvBridge.so.1")).permissions(), fs::perms(0644));
        // The configuration keeps its CR LF line ends.
        EXPECT_EQ(ReadWholeFile(Viewer("Lumarra3D.ini")),
                  "[Main]\r\nLanguage=en\r\nUseCommandReader=1\r\nWindow=Max\r\n");
        EXPECT_EQ(
            ReadWholeFile(Handler()),
            "[Desktop Entry]\nType=Application\nName=Lumarra Transfer Protocol\nExec=" +
                Viewer("LvLauncher") + " %u\nIcon=" + Viewer("lumarra3d.png") +
                "\nTerminal=false\nNoDisplay=true\nMimeType=x-scheme-handler/lwtp;\n" +
                (previousHandler.empty() ? std::string()
                                         : "X-Lumarra-Previous-Handler=" + previousHandler + "\n"));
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
    lv::test::ScopedEnvironment env_;
    std::string viewer_;
    fs::path built_;
};

TEST_F(XdgInstallTest, LinkReachesTheViewerThroughOurHandler) {
    RegisterViewerHandler();
    // Files as an unpacked archive or a FAT stick gives them: anybody may write them.
    for (const char* file : {"LvLauncher", "libLvBridge.so.1"}) {
        fs::permissions(dir_.File("package") + "/" + file, fs::perms::all);
    }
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

// Each failure ends the installation with the failure text and exit status 1
// and leaves one line in lumarra/lv.log of the state directory (and on stderr)
// that names the path and the system's reason; what was done before it stays.
TEST_F(XdgInstallTest, FailuresAreLoggedWithPathAndReason) {
    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<std::string()> log;  // after the arrangement (paths may move)
        bool handlerWritten;
        bool bridgeWritten;
        bool launcherWritten;
    };
    const std::string icon = "Icon=lumarra3d\n";
    const std::string exec = "Exec=" + viewer_ + " %u\n";
    const std::string package = dir_.File("package");
    const std::string viewerEntry = dir_.File("system/applications") + "/lumarra3d.desktop";
    const std::string ini = Viewer("Lumarra3D.ini");
    auto reason = [](int code) { return std::string(std::strerror(code)); };
    const Case cases[] = {
        {"no lvtp handler at all", [] {},
         [] {
             return "No handler of the viewer's lvtp links: x-scheme-handler/lvtp: no handler is "
                    "set\n";
         },
         false, false, false},
        {"the handler xdg-mime names has no desktop entry",
         [&] {
             ASSERT_EQ(RunProgram("xdg-mime", {"default", "gone.desktop", "x-scheme-handler/lvtp"})
                           .status,
                       0);
             // xdg-mime skips a default whose file is missing; the cache still names it.
             fs::create_directories(dir_.File("data") + "/applications");
             ASSERT_TRUE(WriteWholeFile(dir_.File("data") + "/applications/mimeinfo.cache",
                                        "[MIME Cache]\nx-scheme-handler/lvtp=gone.desktop;\n"));
         },
         [] {
             return "No handler of the viewer's lvtp links: gone.desktop: no such desktop entry in "
                    "the data directories\n";
         },
         false, false, false},
        {"handler without an icon", [&] { WriteViewerHandler(exec); },
         [&] { return "The lvtp handler names no icon: " + viewerEntry + ": no Icon key\n"; },
         false, false, false},
        {"handler without a command", [&] { WriteViewerHandler(icon); },
         [&] { return "The lvtp handler names no command: " + viewerEntry + ": no Exec key\n"; },
         false, false, false},
        {"command without the program's path",
         [&] { WriteViewerHandler(icon + "Exec=Lumarra3D %u\n"); },
         [&] {
             return "The lvtp handler's command does not name the viewer by an absolute path: " +
                    viewerEntry + ": Lumarra3D %u\n";
         },
         false, false, false},
        {"applications folder cannot be made",
         [&] {
             WriteViewerHandler(icon + exec);
             ASSERT_TRUE(WriteWholeFile(dir_.File("data-file"), ""));
             env_.Set("XDG_DATA_HOME", dir_.File("data-file"));
         },
         [&] {
             return "Cannot write the lwtp handler: " + dir_.File("data-file") +
                    "/applications: " + reason(ENOTDIR) + "\n";
         },
         false, false, false},
        {"LvSetup without libLvBridge.so.1 beside it",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(package + "/libLvBridge.so.1");
         },
         [&] {
             return "Cannot write libLvBridge.so.1: " + package +
                    "/libLvBridge.so.1: " + reason(ENOENT) + "\n";
         },
         false, false, false},
        {"a folder in the place of libLvBridge.so.1",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::create_directories(Viewer("libLvBridge.so.1") + "/inside");
         },
         [&] {
             return "Cannot write libLvBridge.so.1: " + Viewer("libLvBridge.so.1") + ": " +
                    reason(EISDIR) + "\n";
         },
         false, false, false},
        {"LvSetup without LvLauncher beside it",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(package + "/LvLauncher");
         },
         [&] {
             return "Cannot write LvLauncher: " + package + "/LvLauncher: " + reason(ENOENT) + "\n";
         },
         false, false, false},
        {"configuration without the setting",
         [&] {
             WriteViewerHandler(icon + exec);
             ASSERT_TRUE(WriteWholeFile(ini, "[Main]\nLanguage=en\n"));
         },
         [&] {
             return "The viewer's configuration has no UseCommandReader setting: " +
                    fs::canonical(ini).string() + ": no line mentions UseCommandReader\n";
         },
         false, false, false},
        {"viewer's directory others may write in",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::permissions(ViewerDir(), fs::perms::all);
         },
         [&] {
             return "Others may replace files in the viewer's directory: " + ViewerDir() +
                    ": folder " + ViewerDir() + " is writable by group or others (mode 0777)\n";
         },
         false, false, false},
        {"the viewer's directory through a link in a folder others may write in",
         [&] {
             fs::create_directories(dir_.File("shared"));
             fs::permissions(dir_.File("shared"), fs::perms::all);
             fs::create_directory_symlink(ViewerDir(), dir_.File("shared") + "/viewer");
             WriteViewerHandler(icon + "Exec=" + dir_.File("shared") + "/viewer/Lumarra3D %u\n");
         },
         [&] {
             return "Others may replace files in the viewer's directory: " + dir_.File("shared") +
                    "/viewer: folder " + dir_.File("shared") +
                    " is writable by group or others (mode 0777)\n";
         },
         false, false, false},
        {"a folder above the viewer's directory others may write in",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::permissions(fs::path(ViewerDir()).parent_path(), fs::perms::all);
         },
         [&] {
             const std::string above = fs::path(ViewerDir()).parent_path().string();
             return "Others may replace files in the viewer's directory: " + ViewerDir() +
                    ": folder " + above + " is writable by group or others (mode 0777)\n";
         },
         false, false, false},
        {"no configuration file",
         [&] {
             WriteViewerHandler(icon + exec);
             fs::remove(ini);
         },
         [&] {
             return "Cannot read the viewer's configuration: " + ini + ": " + reason(ENOENT) + "\n";
         },
         false, false, false},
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
            fs::remove_all(Viewer(file));
            fs::copy_file(Built(file), package + "/" + file, fs::copy_options::overwrite_existing);
        }
        ASSERT_TRUE(WriteWholeFile(ini, "UseCommandReader=0\n"));
        fs::permissions(ViewerDir(), fs::perms(0755));
        fs::permissions(fs::path(ViewerDir()).parent_path(), fs::perms(0755));
        c.arrange();

        const Outcome setup = RunSetup();
        const std::string log = c.log();
        EXPECT_EQ(setup.status, 1);
        EXPECT_EQ(setup.output, "LvLauncher could not be installed\nDetails: " + StateLog() + "\n");
        EXPECT_EQ(setup.errors, log);
        EXPECT_EQ(ReadWholeFile(StateLog()), log);
        EXPECT_EQ(fs::exists(Handler()), c.handlerWritten);
        EXPECT_EQ(fs::is_regular_file(Viewer("libLvBridge.so.1")), c.bridgeWritten);
        EXPECT_EQ(fs::exists(Viewer("LvLauncher")), c.launcherWritten);
        // Nothing is left of a failing run: no default handler of lwtp links either.
        EXPECT_EQ(RunProgram("xdg-mime", {"query", "default", "x-scheme-handler/lwtp"}).output, "")
            << c.name;
    }
    fs::permissions(ViewerDir(), fs::perms(0755));
    fs::permissions(fs::path(ViewerDir()).parent_path(), fs::perms(0755));
}

// A failing run leaves the user's files as they were, a configuration file that is a
// symbolic link (dotfiles kept elsewhere) included: a deliverable that is missing stops
// the run before its first change, and a failure after xdg-mime wrote the defaults puts
// the link back, not a file in its place, nor nothing.
TEST_F(XdgInstallTest, FailedRunLeavesALinkedConfigurationAsItWas) {
    const std::string package = dir_.File("package");
    const std::function<void()> failures[] = {
        [&] { fs::remove(package + "/libLvBridge.so.1"); },
        [&] { fs::remove(package + "/LvLauncher"); },
        [&] { fs::create_directories(Viewer("libLvBridge.so.1") + "/inside"); },
    };
    RegisterViewerHandler();
    fs::create_directories(dir_.File("dotfiles"));
    const std::string kept = dir_.File("dotfiles") + "/mimeapps.list";
    ASSERT_TRUE(WriteWholeFile(kept,
                               "[Default Applications]\ntext/html=firefox.desktop;\n"
                               "x-scheme-handler/lvtp=lumarra-viewer.desktop\n"));
    const std::string mimeapps = dir_.File("config") + "/mimeapps.list";
    fs::remove(mimeapps);
    fs::create_symlink(kept, mimeapps);
    for (std::size_t i = 0; i < std::size(failures); ++i) {
        SCOPED_TRACE(i);
        for (const char* file : {"LvLauncher", "libLvBridge.so.1"}) {
            fs::copy_file(Built(file), package + "/" + file, fs::copy_options::overwrite_existing);
        }
        failures[i]();
        // What the run could have changed (the log of the failure aside).
        auto userFiles = [&] {
            Tree tree;
            for (const char* folder : {"config", "data", "dotfiles"}) {
                for (const auto& [path, entry] : Snapshot(dir_.File(folder), {})) {
                    tree[std::string(folder) + "/" + path] = entry;
                }
            }
            for (const std::string& name : Names(ViewerDir())) tree["viewer/" + name] = "";
            return tree;
        };
        const Tree before = userFiles();
        EXPECT_EQ(RunSetup().status, 1);
        EXPECT_EQ(userFiles(), before);
        EXPECT_TRUE(fs::is_symlink(mimeapps));
        fs::remove_all(Viewer("libLvBridge.so.1"));
    }
}

// Without XDG_STATE_HOME the log goes to ~/.local/state; each failing run appends.
TEST_F(XdgInstallTest, LogDefaultsToLocalStateAndAppends) {
    env_.Unset("XDG_STATE_HOME");
    const std::string log = dir_.File("home") + "/.local/state/lumarra/lv.log";
    for (int run = 0; run < 2; ++run) {
        const Outcome setup = RunSetup();
        EXPECT_EQ(setup.status, 1);
        EXPECT_EQ(setup.output, "LvLauncher could not be installed\nDetails: " + log + "\n");
    }
    const std::string line =
        "No handler of the viewer's lvtp links: x-scheme-handler/lvtp: no handler is set\n";
    EXPECT_EQ(ReadWholeFile(log), line + line);
    EXPECT_FALSE(fs::exists(StateLog()));
}

// Messages are English unless the locale is Czech (LC_ALL, LC_MESSAGES, LANG).
TEST_F(XdgInstallTest, MessagesFollowTheLocale) {
    RegisterViewerHandler();
    env_.Set("LANG", "cs_CZ.UTF-8");
    Outcome setup = RunSetup();
    EXPECT_EQ(setup.status, 0);
    EXPECT_EQ(setup.output, kCzechSuccessOutput);

    fs::remove(dir_.File("package") + "/LvLauncher");
    setup = RunSetup();
    EXPECT_EQ(setup.status, 1);
    const std::string czech = "Nelze zapsat LvLauncher: " + dir_.File("package") +
                              "/LvLauncher: " + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(setup.errors, czech);
    EXPECT_EQ(setup.output,
              "Aplikaci LvLauncher nelze nainstalovat\nPodrobnosti: " + StateLog() + "\n");

    env_.Set("LC_ALL", "en_US.UTF-8");  // wins over LANG
    setup = RunSetup();
    EXPECT_EQ(setup.status, 1);
    const std::string english = "Cannot write LvLauncher: " + dir_.File("package") +
                                "/LvLauncher: " + std::strerror(ENOENT) + "\n";
    EXPECT_EQ(setup.errors, english);
    EXPECT_EQ(ReadWholeFile(StateLog()), czech + english);
}

// --help, --version and wrong arguments change nothing: no handler, no files, no log folder.
TEST_F(XdgInstallTest, HelpAndWrongArgumentsChangeNothing) {
    RegisterViewerHandler();
    const Tree before = Everything();
    const Outcome help = RunSetup({"--help"});
    EXPECT_EQ(help.status, 0);
    EXPECT_NE(help.output.find("Usage: LvSetup [--dry-run] [--uninstall]"), std::string::npos)
        << help.output;
    EXPECT_NE(help.output.find("--uninstall"), std::string::npos);
    EXPECT_EQ(help.errors, "");
    const Outcome version = RunSetup({"--version"});
    EXPECT_EQ(version.status, 0);
    EXPECT_EQ(version.output.rfind("LvSetup ", 0), 0u) << version.output;
    EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << "one line";
    // Each refusal names the argument, then shows the usage, on stderr.
    const std::pair<std::vector<std::string>, std::string> refusals[] = {
        {{"--bogus"}, "LvSetup: unknown option '--bogus'\n"},
        {{"--uninstall", "now"}, "LvSetup: unexpected argument 'now'\n"},
        {{"lwtp://demo/x"}, "LvSetup: unexpected argument 'lwtp://demo/x'\n"},
        {{"--dry-run=1"}, "LvSetup: unknown option '--dry-run=1'\n"},
        {{"-u"}, "LvSetup: unknown option '-u'\n"},
    };
    for (const auto& [args, named] : refusals) {
        SCOPED_TRACE(args.front());
        const Outcome wrong = RunSetup(args);
        EXPECT_EQ(wrong.status, 2);
        EXPECT_EQ(wrong.output, "");
        EXPECT_EQ(wrong.errors, named + help.output);
    }
    EXPECT_EQ(Everything(), before);
    EXPECT_FALSE(fs::exists(dir_.File("state") + "/lumarra"));
}

// --dry-run goes through the same steps and tells each change; nothing changes.
TEST_F(XdgInstallTest, DryRunTellsAndChangesNothing) {
    RegisterViewerHandler();
    fs::permissions(Viewer("Lumarra3D.ini"), fs::perms(0644));
    Tree before = Everything();
    const std::string package = dir_.File("package");
    const Outcome install = RunSetup({"--dry-run"});
    EXPECT_EQ(install.status, 0) << install.errors;
    EXPECT_EQ(install.output,
              "Would write: " + Handler() +
                  " (0644)\n"
                  "Would run: update-desktop-database -q " +
                  dir_.File("data") +
                  "/applications\n"
                  "Would run: xdg-mime default lumarra-lwtp.desktop x-scheme-handler/lwtp\n"
                  "Would copy: " +
                  package + "/libLvBridge.so.1 -> " + Viewer("libLvBridge.so.1") +
                  " (0644)\n"
                  "Would copy: " +
                  package + "/LvLauncher -> " + Viewer("LvLauncher") +
                  " (0755)\n"
                  "Would write: " +
                  fs::canonical(Viewer("Lumarra3D.ini")).string() +
                  " (0644)\n"
                  "Dry run: nothing has been changed.\n");
    EXPECT_EQ(Everything(), before);

    // A dry run that would fail says why, exits 1 and writes no log.
    fs::remove(package + "/LvLauncher");
    before = Everything();
    const Outcome failing = RunSetup({"--dry-run"});
    EXPECT_EQ(failing.status, 1);
    EXPECT_EQ(failing.errors, "Cannot write LvLauncher: " + package +
                                  "/LvLauncher: " + std::strerror(ENOENT) + "\n");
    EXPECT_EQ(Everything(), before);

    // The removal's dry run, after a real installation.
    fs::copy_file(Built("LvLauncher"), package + "/LvLauncher");
    ASSERT_EQ(RunSetup().status, 0);
    fs::permissions(dir_.File("config") + "/mimeapps.list", fs::perms(0644));
    before = Everything();
    const Outcome uninstall = RunSetup({"--uninstall", "--dry-run"});
    EXPECT_EQ(uninstall.status, 0) << uninstall.errors;
    EXPECT_EQ(uninstall.output, "Would remove: " + Viewer("LvLauncher") +
                                    "\n"
                                    "Would remove: " +
                                    Viewer("libLvBridge.so.1") +
                                    "\n"
                                    "Would remove: " +
                                    Handler() +
                                    "\n"
                                    "Would write: " +
                                    dir_.File("config") +
                                    "/mimeapps.list (0644)\n"
                                    "Would run: update-desktop-database -q " +
                                    dir_.File("data") +
                                    "/applications\n"
                                    "Dry run: nothing has been changed.\n");
    EXPECT_EQ(Everything(), before);
    EXPECT_EQ(DefaultLinkHandler(), std::string(kHandlerId) + "\n");
}

// The removal takes our files and handler away and gives lwtp links back to the
// handler that had them before; the desktop's cache forgets ours at once.
TEST_F(XdgInstallTest, UninstallRestoresThePreviousHandler) {
    RegisterViewerHandler();
    // Another program handled lwtp links before us.
    ASSERT_TRUE(WriteWholeFile(
        dir_.File("system/applications") + "/other-lwtp.desktop",
        "[Desktop Entry]\nType=Application\nName=Other\nExec=" + dir_.File("browser") +
            " %u\nMimeType=x-scheme-handler/lwtp;\n"));
    ASSERT_EQ(
        RunProgram("xdg-mime", {"default", "other-lwtp.desktop", "x-scheme-handler/lwtp"}).status,
        0);
    ASSERT_EQ(DefaultLinkHandler(), "other-lwtp.desktop\n");

    ASSERT_EQ(RunSetup().status, 0);
    ExpectInstalled("other-lwtp.desktop");
    // A second run keeps the record of the handler before ours.
    ASSERT_EQ(RunSetup().status, 0);
    ExpectInstalled("other-lwtp.desktop");

    const Outcome removed = RunSetup({"--uninstall"});
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(removed.output, kRemovedOutput);
    EXPECT_EQ(DefaultLinkHandler(), "other-lwtp.desktop\n");
    EXPECT_FALSE(fs::exists(Handler()));
    EXPECT_EQ(Names(dir_.File("viewer")), (std::set<std::string>{"Lumarra3D", "Lumarra3D.ini"}));
    // The configuration line stays: the viewer's own file.
    EXPECT_EQ(ReadWholeFile(Viewer("Lumarra3D.ini")),
              "[Main]\r\nLanguage=en\r\nUseCommandReader=1\r\nWindow=Max\r\n");
    EXPECT_FALSE(fs::exists(StateLog()));
}

TEST_F(XdgInstallTest, UninstallWithoutPreviousHandlerLeavesNoneAndRunsAgain) {
    RegisterViewerHandler();
    ASSERT_EQ(RunSetup().status, 0);
    ASSERT_EQ(DefaultLinkHandler(), std::string(kHandlerId) + "\n");

    const Outcome removed = RunSetup({"--uninstall"});
    EXPECT_EQ(removed.status, 0) << removed.errors;
    EXPECT_EQ(removed.output, kRemovedOutput);
    // Neither mimeapps.list nor the desktop's cache names our handler any more.
    EXPECT_EQ(DefaultLinkHandler(), "");
    const std::string mimeapps = ReadWholeFile(dir_.File("config") + "/mimeapps.list").value_or("");
    EXPECT_EQ(mimeapps.find(kHandlerId), std::string::npos) << mimeapps;
    EXPECT_EQ(CountLines(mimeapps, "x-scheme-handler/lvtp=lumarra-viewer.desktop"), 1) << mimeapps;
    const std::string cache =
        ReadWholeFile(dir_.File("data") + "/applications/mimeinfo.cache").value_or("");
    EXPECT_EQ(cache.find(kHandlerId), std::string::npos) << cache;
    EXPECT_EQ(Names(dir_.File("viewer")), (std::set<std::string>{"Lumarra3D", "Lumarra3D.ini"}));

    // A link now goes to BROWSER, and removing again finds nothing to do.
    EXPECT_NE(RunProgram("xdg-open", {kLink}).status, 0);
    EXPECT_GE(CountLines(ReadWholeFile(BrowserLog()).value_or(""), kLink), 1);
    const Outcome again = RunSetup({"--uninstall"});
    EXPECT_EQ(again.status, 0) << again.errors;
    EXPECT_EQ(again.output, kRemovedOutput);
    EXPECT_FALSE(fs::exists(StateLog()));
}

// A step of the removal that fails is reported with its path and reason; the
// other steps are still done, and the exit status is 1.
TEST_F(XdgInstallTest, UninstallGoesOnAfterAFailure) {
    RegisterViewerHandler();
    ASSERT_EQ(RunSetup().status, 0);
    fs::remove(Viewer("LvLauncher"));
    fs::create_directories(Viewer("LvLauncher") + "/inside");

    const Outcome removed = RunSetup({"--uninstall"});
    EXPECT_EQ(removed.status, 1);
    const std::string line =
        "Cannot remove: " + Viewer("LvLauncher") + ": " + std::strerror(EISDIR) + "\n";
    EXPECT_EQ(removed.errors, line);
    EXPECT_EQ(removed.output,
              "LvLauncher could not be removed completely\nDetails: " + StateLog() + "\n");
    EXPECT_EQ(ReadWholeFile(StateLog()), line);
    EXPECT_FALSE(fs::exists(Viewer("libLvBridge.so.1")));
    EXPECT_FALSE(fs::exists(Handler()));
    EXPECT_EQ(DefaultLinkHandler(), "");
}

}  // namespace
}  // namespace lv::test
