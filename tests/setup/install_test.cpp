// SPDX-License-Identifier: MIT
#include "setup/win/install.h"

#include <windows.h>
#include <aclapi.h>
#include <sddl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "registry_fixture.h"
#include "support/child_process.h"
#include "support/files.h"
#include "setup/install_log.h"
#include "wine_paths.h"

namespace lv::setup {
namespace {

using lv::test::OnDisk;
using lv::test::ReadWholeFile;
using lv::test::TempDir;
using lv::test::WriteWholeFile;
using test::ClassesKeyExists;
using test::FetchClassesValue;
using test::SetClassesValue;

const char kIniBefore[] = "[Main]\r\nLanguage=Cs\r\nUseCommandReader=0\r\n";
const char kIniAfter[] = "[Main]\r\nLanguage=Cs\r\nUseCommandReader=1\r\n";

std::string Sz(const std::string& text) { return text + '\0'; }

// Gives Everyone full access to a folder, as a folder outside Program Files may have.
bool GrantEveryoneFullAccess(const std::string& folder) {
    BYTE everyone[SECURITY_MAX_SID_SIZE];
    DWORD size = sizeof everyone;
    if (!CreateWellKnownSid(WinWorldSid, nullptr, everyone, &size)) return false;
    EXPLICIT_ACCESSA access{};
    access.grfAccessPermissions = GENERIC_ALL;
    access.grfAccessMode = GRANT_ACCESS;
    access.grfInheritance = SUB_CONTAINERS_AND_OBJECTS_INHERIT;
    access.Trustee.TrusteeForm = TRUSTEE_IS_SID;
    access.Trustee.TrusteeType = TRUSTEE_IS_WELL_KNOWN_GROUP;
    access.Trustee.ptstrName = reinterpret_cast<LPSTR>(everyone);
    PACL acl = nullptr;
    if (SetEntriesInAclA(1, &access, nullptr, &acl) != ERROR_SUCCESS) return false;
    const DWORD set =
        SetNamedSecurityInfoA(const_cast<char*>(folder.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION, nullptr, nullptr, acl, nullptr);
    LocalFree(acl);
    return set == ERROR_SUCCESS;
}

// Each test starts without "lvtp", "lwtp" and the installer's log in the Wine
// prefix, and with a viewer directory of its own holding Lumarra3D.ini.
class InstallTest : public ::testing::Test {
public:  // the table of failing steps reaches in through lambdas
    void SetUp() override {
        Clean();
        testing::SetLogPath(kLogPath);
        WriteWholeFile(viewer_.File("Lumarra3D.ini"), kIniBefore);
    }
    void TearDown() override { Clean(); }

    static void Clean() {
        CloseLog();
        test::RemoveClassesKey("lvtp");
        test::RemoveClassesKey("lwtp");
        DeleteFileA(kLogPath);
    }

    void Register(const std::string& viewerDir) {
        ASSERT_TRUE(test::ImportViewerRegistration(
            test::HostPath(LV_SOURCE_DIR "/tests/setup/fixtures/lvtp.reg"), viewerDir,
            scratch_.File("lvtp.reg")));
        ASSERT_FALSE(FetchClassesValue("lvtp\\Shell\\open\\command", "").bytes.empty());
    }
    void Register() { Register(ViewerDir()); }

    // The viewer's directory without its trailing backslash.
    std::string ViewerDir() const {
        std::string prefix = viewer_.Prefix();
        return prefix.substr(0, prefix.size() - 1);
    }

    static std::string Log() {
        CloseLog();
        return ReadWholeFile(kLogPath).value_or("");
    }

    // The names in the viewer's directory, in order.
    std::vector<std::string> Listing() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(viewer_.Path()))
            names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }

    TempDir viewer_;
    TempDir scratch_;
    HANDLE held_ = INVALID_HANDLE_VALUE;  // a file another program holds during Install
    InstallOutcome outcome_;
    std::string launcherBefore_;
    std::vector<std::string> listingBefore_;
    const std::string builtBridge_ = ReadWholeFile(test::HostPath(LV_BUILT_BRIDGE)).value_or("");
    const std::string builtLauncher_ =
        ReadWholeFile(test::HostPath(LV_BUILT_LAUNCHER)).value_or("");
};

TEST_F(InstallTest, TheBuiltDeliverablesAreThere) {
    ASSERT_GT(builtBridge_.size(), 10000u);
    ASSERT_GT(builtLauncher_.size(), 10000u);
    EXPECT_EQ(builtBridge_.substr(0, 2), "MZ");
    EXPECT_EQ(builtLauncher_.substr(0, 2), "MZ");
}

TEST_F(InstallTest, RegistersTheSchemeDeploysAndPatches) {
    Register();
    ASSERT_TRUE(Install());

    const std::string dir = ViewerDir();
    struct Expected {
        const char* key;
        const char* name;
        std::string text;
    };
    const Expected values[] = {
        {"lwtp", "", "URL:Lumarra Transfer Protocol"},
        {"lwtp", "URL Protocol", ""},
        {"lwtp\\DefaultIcon", "", dir + "\\Lumarra3D.exe,1"},
        {"lwtp\\Shell\\open\\command", "", "\"" + dir + "\\LvLauncher.exe\" \"%1\""},
    };
    for (const Expected& e : values) {
        test::StoredValue stored = FetchClassesValue(e.key, e.name);
        EXPECT_TRUE(stored.present) << e.key << " " << e.name;
        EXPECT_EQ(stored.type, static_cast<DWORD>(REG_SZ)) << e.key;
        EXPECT_EQ(stored.bytes, Sz(e.text)) << e.key << " " << e.name;
    }
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvBridge.dll")).value_or(""), builtBridge_);
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), builtLauncher_);
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), kIniAfter);
    CloseLog();
    EXPECT_FALSE(std::filesystem::exists(kLogPath)) << "a run without failure writes no log";

    // Running it again writes the same again.
    ASSERT_TRUE(Install());
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), builtLauncher_);
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), kIniAfter);
    CloseLog();
    EXPECT_FALSE(std::filesystem::exists(kLogPath));
}

TEST_F(InstallTest, ReplacesOlderDeliverables) {
    Register();
    WriteWholeFile(viewer_.File("LvBridge.dll"), std::string(builtBridge_.size() + 4096, 'o'));
    WriteWholeFile(viewer_.File("LvLauncher.exe"), "old launcher");
    ASSERT_TRUE(Install());
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvBridge.dll")).value_or(""), builtBridge_);
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), builtLauncher_);
}

TEST_F(InstallTest, UnquotedViewerCommandGivesTheSameDirectory) {
    Register();
    SetClassesValue("lvtp\\Shell\\open\\command", "", ViewerDir() + "\\Lumarra3D.exe %1");
    ASSERT_TRUE(Install());
    EXPECT_EQ(FetchClassesValue("lwtp\\Shell\\open\\command", "").bytes,
              Sz("\"" + ViewerDir() + "\\LvLauncher.exe\" \"%1\""));
}

// Where the launcher goes when the viewer's open command is REG_EXPAND_SZ: the
// files into the expanded directory, the lwtp command with the variable kept.
TEST(PlaceOfLauncher, ExpandsBeforeTakingTheDirectory) {
    ASSERT_TRUE(SetEnvironmentVariableA("LV_TEST_VIEWER", "D:\\Apps\\Viewer"));
    ASSERT_TRUE(SetEnvironmentVariableA("LV_TEST_PROGRAM", "D:\\Apps\\Viewer\\Lumarra3D.exe"));
    ASSERT_TRUE(SetEnvironmentVariableA("LV_TEST_TAIL", "Sub\\Viewer"));
    ASSERT_TRUE(SetEnvironmentVariableA("LV_TEST_NAME", "harbour"));
    char drive[16] = {};
    ASSERT_GT(GetEnvironmentVariableA("SystemDrive", drive, sizeof drive), 0u);
    const std::string systemDrive = drive;
    struct Case {
        std::string command;
        bool expandable;
        std::string files;
        std::string command_prefix;
        DWORD type;
    };
    const Case cases[] = {
        {"\"%SystemDrive%\\Viewer\\Lumarra3D.exe\" \"%1\"", true, systemDrive + "\\Viewer\\",
         "%SystemDrive%\\Viewer\\", REG_EXPAND_SZ},
        {"%LV_TEST_VIEWER%\\Lumarra3D.exe %1", true, "D:\\Apps\\Viewer\\", "%LV_TEST_VIEWER%\\",
         REG_EXPAND_SZ},
        // The variable holds the whole program: its directory is known only expanded.
        {"\"%LV_TEST_PROGRAM%\" \"%1\"", true, "D:\\Apps\\Viewer\\", "D:\\Apps\\Viewer\\", REG_SZ},
        // A backslash inside the variable moves the last one of the command.
        {"\"C:\\%LV_TEST_TAIL%\\Lumarra3D.exe\" \"%1\"", true, "C:\\Sub\\Viewer\\",
         "C:\\%LV_TEST_TAIL%\\", REG_EXPAND_SZ},
        // An unknown variable stays as it is, as the shell leaves it: plain text, REG_SZ.
        {"\"%LV_TEST_UNSET%\\Lumarra3D.exe\"", true, "%LV_TEST_UNSET%\\", "%LV_TEST_UNSET%\\",
         REG_SZ},
        // Expandable, but nothing to expand ("%1" is the shell's, not a variable): REG_SZ.
        {"\"C:\\Viewer\\Lumarra3D.exe\" \"%1\"", true, "C:\\Viewer\\", "C:\\Viewer\\", REG_SZ},
        // The variable is in the arguments only: the directory has nothing to expand.
        {"\"C:\\Viewer\\Lumarra3D.exe\" %LV_TEST_NAME% \"%1\"", true, "C:\\Viewer\\",
         "C:\\Viewer\\", REG_SZ},
        // REG_SZ is taken as it is written, percent signs and all.
        {"\"%SystemDrive%\\Viewer\\Lumarra3D.exe\" \"%1\"", false, "%SystemDrive%\\Viewer\\",
         "%SystemDrive%\\Viewer\\", REG_SZ},
        {"C:\\Viewer\\Lumarra3D.exe %1", false, "C:\\Viewer\\", "C:\\Viewer\\", REG_SZ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const LauncherPlace place = PlaceOfLauncher(c.command, c.expandable);
        EXPECT_EQ(place.filesPrefix, c.files);
        EXPECT_EQ(place.commandPrefix, c.command_prefix);
        EXPECT_EQ(place.commandType, c.type);
    }
    SetEnvironmentVariableA("LV_TEST_VIEWER", nullptr);
    SetEnvironmentVariableA("LV_TEST_PROGRAM", nullptr);
    SetEnvironmentVariableA("LV_TEST_TAIL", nullptr);
    SetEnvironmentVariableA("LV_TEST_NAME", nullptr);
}

// The whole installation with the viewer registered through expandable values
// in the real registry: the files land in the expanded directory, the lwtp
// command and icon stay expandable. Expandable values without a variable are
// plain text: the lwtp values are REG_SZ, as all others.
TEST_F(InstallTest, ExpandableViewerCommandIsExpandedForTheFiles) {
    struct Case {
        const char* name;
        std::string variable;  // set to `value` in the installer's environment
        std::string value;
        std::string directory;  // the viewer's directory as the registry holds it
        DWORD written = REG_EXPAND_SZ;
    };
    std::vector<Case> cases{
        {"own variable", "LV_TEST_VIEWER_DIR", ViewerDir(), "%LV_TEST_VIEWER_DIR%"},
        {"no variable", "", "", ViewerDir(), REG_SZ}};
    // The scratch folders are in the temporary folder on the system drive.
    char drive[16] = {};
    ASSERT_GT(GetEnvironmentVariableA("SystemDrive", drive, sizeof drive), 0u);
    ASSERT_EQ(_strnicmp(ViewerDir().c_str(), drive, strlen(drive)), 0) << ViewerDir();
    cases.push_back({"%SystemDrive%", "", "", "%SystemDrive%" + ViewerDir().substr(strlen(drive))});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        testing::SetLogPath(kLogPath);
        DeleteFileA(viewer_.File("LvBridge.dll").c_str());
        DeleteFileA(viewer_.File("LvLauncher.exe").c_str());
        WriteWholeFile(viewer_.File("Lumarra3D.ini"), kIniBefore);
        if (!c.variable.empty()) {
            ASSERT_TRUE(SetEnvironmentVariableA(c.variable.c_str(), c.value.c_str()));
        }
        Register();
        SetClassesValue("lvtp\\Shell\\open\\command", "",
                        "\"" + c.directory + "\\Lumarra3D.exe\" \"%1\"", REG_EXPAND_SZ);
        SetClassesValue("lvtp\\DefaultIcon", "", c.directory + "\\Lumarra3D.exe,1", REG_EXPAND_SZ);

        EXPECT_TRUE(Install());
        EXPECT_EQ(Log(), "");
        EXPECT_EQ(ReadWholeFile(viewer_.File("LvBridge.dll")).value_or(""), builtBridge_);
        EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), builtLauncher_);
        EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), kIniAfter);
        const test::StoredValue command = FetchClassesValue("lwtp\\Shell\\open\\command", "");
        EXPECT_EQ(command.type, c.written);
        EXPECT_EQ(command.bytes, Sz("\"" + c.directory + "\\LvLauncher.exe\" \"%1\""));
        const test::StoredValue icon = FetchClassesValue("lwtp\\DefaultIcon", "");
        EXPECT_EQ(icon.type, c.written);
        EXPECT_EQ(icon.bytes, Sz(c.directory + "\\Lumarra3D.exe,1"));
        if (!c.variable.empty()) SetEnvironmentVariableA(c.variable.c_str(), nullptr);
    }
}

// Each failing step: its message in the log (a message with its own line end is
// followed by an empty line), false, and what earlier steps did stays.
TEST_F(InstallTest, EachFailingStepLeavesItsMessage) {
    struct Case {
        const char* name;
        std::function<void(InstallTest&)> arrange;
        std::string log;  // "\n" is the text-mode line end
        std::function<void(InstallTest&)> check;
    };
    auto noRegistration = [](InstallTest&) {};
    // A failing installation leaves nothing behind: no lwtp registration, no files.
    static const auto nothingChanged = [](InstallTest& t) {
        EXPECT_FALSE(ClassesKeyExists("lwtp"));
        EXPECT_FALSE(std::filesystem::exists(t.viewer_.File("LvBridge.dll")));
        EXPECT_EQ(ReadWholeFile(t.viewer_.File("LvLauncher.exe")).value_or("(none)"),
                  t.launcherBefore_);
        EXPECT_EQ(t.Listing(), t.listingBefore_) << "no file added or left behind";
    };
    const Case cases[] = {
        {"no lvtp registration at all", noRegistration, "Klic lvtp icon nelze vytvorit\n\n",
         nothingChanged},
        {"empty lvtp icon",
         [](InstallTest& t) {
             t.Register();
             SetClassesValue("lvtp\\DefaultIcon", "", "");
         },
         "Klic lvtp icon nelze vytvorit\n\n", nothingChanged},
        {"icon text too long for the lwtp value",
         [](InstallTest& t) {
             t.Register();
             SetClassesValue("lvtp\\DefaultIcon", "", std::string(1500, 'i'));
         },
         "Klic lvtp icon nelze vytvorit\n\n", nothingChanged},
        {"no lvtp open command",
         [](InstallTest& t) {
             t.Register();
             test::RemoveClassesKey("lvtp\\Shell");
         },
         "Nenalezen lvtp klic\n\n", nothingChanged},
        {"empty lvtp open command",
         [](InstallTest& t) {
             t.Register();
             SetClassesValue("lvtp\\Shell\\open\\command", "", "");
         },
         "Nenalezen lvtp klic\n\n", nothingChanged},
        {"launcher command too long for the lwtp value",
         [](InstallTest& t) {
             t.Register();
             SetClassesValue("lvtp\\Shell\\open\\command", "",
                             "C:\\" + std::string(1000, 'd') + "\\Lumarra3D.exe");
         },
         "Klic lvtp command nelze vytvorit\n\n", nothingChanged},
        {"viewer directory missing",
         [](InstallTest& t) { t.Register(t.ViewerDir() + "\\missing"); },
         "Nelze zapsat lvbridge.dll\n", nothingChanged},
        {"LvLauncher.exe in use",
         [](InstallTest& t) {
             t.Register();
             WriteWholeFile(t.viewer_.File("LvLauncher.exe"), "running");
         },
         "LvLauncher.exe je spusten nebo otevren jinym programem, nelze ho nahradit\n"
         "Nelze zapsat lvlauncher.dll\n",
         [](InstallTest& t) {
             nothingChanged(t);
             EXPECT_TRUE(t.outcome_.launcherHeld);
         }},
        {"configuration file missing",
         [](InstallTest& t) {
             t.Register();
             DeleteFileA(t.viewer_.File("Lumarra3D.ini").c_str());
         },
         "Nelze otevrit .ini soubor pro cteni\nNelze modifikovat .ini soubor\n",
         [](InstallTest& t) {
             nothingChanged(t);
             EXPECT_FALSE(std::filesystem::exists(t.viewer_.File("Lumarra3D.ini")));
         }},
        {"configuration file without the setting",
         [](InstallTest& t) {
             t.Register();
             WriteWholeFile(t.viewer_.File("Lumarra3D.ini"), "[Main]\nLanguage=Cs");
         },
         "Nenalezena polozka UseCommandReader\nNelze modifikovat .ini soubor\n",
         [](InstallTest& t) {
             nothingChanged(t);
             EXPECT_EQ(ReadWholeFile(t.viewer_.File("Lumarra3D.ini")).value_or(""),
                       "[Main]\nLanguage=Cs");
         }},
        {"empty configuration file",
         [](InstallTest& t) {
             t.Register();
             WriteWholeFile(t.viewer_.File("Lumarra3D.ini"), "");
         },
         "Nenalezena polozka UseCommandReader\nNelze modifikovat .ini soubor\n",
         [](InstallTest& t) {
             nothingChanged(t);
             EXPECT_EQ(ReadWholeFile(t.viewer_.File("Lumarra3D.ini")).value_or(""), "");
         }},
        {"configuration file held by the viewer, which lets others only read it",
         [](InstallTest& t) {
             t.Register();
             t.held_ = CreateFileA(t.viewer_.File("Lumarra3D.ini").c_str(), GENERIC_READ,
                                   FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
         },
         "Nelze otevrit .ini soubor pro zapis\nNelze modifikovat .ini soubor\n",
         [](InstallTest& t) {
             nothingChanged(t);
             EXPECT_EQ(ReadWholeFile(t.viewer_.File("Lumarra3D.ini")).value_or(""), kIniBefore);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        testing::SetLogPath(kLogPath);
        WriteWholeFile(viewer_.File("Lumarra3D.ini"), kIniBefore);
        DeleteFileA(viewer_.File("LvBridge.dll").c_str());
        DeleteFileA(viewer_.File("LvLauncher.exe").c_str());
        c.arrange(*this);

        launcherBefore_ = ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or("(none)");
        listingBefore_ = Listing();
        if (std::filesystem::exists(viewer_.File("LvLauncher.exe"))) {
            // A running launcher: its file cannot be replaced.
            held_ = CreateFileA(viewer_.File("LvLauncher.exe").c_str(), GENERIC_READ, 0, nullptr,
                                OPEN_EXISTING, 0, nullptr);
            ASSERT_NE(held_, INVALID_HANDLE_VALUE);
        }
        EXPECT_FALSE(Install(&outcome_));
        if (held_ != INVALID_HANDLE_VALUE) CloseHandle(held_);
        held_ = INVALID_HANDLE_VALUE;

        EXPECT_EQ(Log(), OnDisk(c.log));
        c.check(*this);
    }
}

// Registry writes that the registry refuses fail their step.
TEST_F(InstallTest, RefusedRegistryWritesFailTheirStep) {
    struct Case {
        const char* name;
        std::function<bool()> arrange;
        const char* log;
    };
    const Case cases[] = {
        {"lwtp cannot be opened", [] { return test::MakeDanglingClassesLink("lwtp"); },
         "Klic lvtp nelze vytvorit\n\n"},
        {"lwtp takes no lasting DefaultIcon", [] { return test::MakeVolatileClassesKey("lwtp"); },
         "Klic lvtp icon nelze vytvorit\n\n"},
        {"lwtp\\Shell takes no lasting open command",
         [] {
             SetClassesValue("lwtp", "", "");  // a lasting lwtp
             return test::MakeVolatileClassesKey("lwtp\\Shell");
         },
         "Klic lvtp command nelze vytvorit\n\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Clean();
        test::RemoveClassesLink("lwtp");
        testing::SetLogPath(kLogPath);
        Register();
        ASSERT_TRUE(c.arrange());
        EXPECT_FALSE(Install());
        EXPECT_EQ(Log(), OnDisk(c.log));
        test::RemoveClassesLink("lwtp");
    }
}

// The configuration file is held by a viewer that lets others read and write it but
// not replace it: the check passes, the replacement fails after both deliverables were
// replaced. They get their old content back and the registry its old state.
TEST_F(InstallTest, LateFailureTakesBackTheEarlierSteps) {
    Register();
    ASSERT_TRUE(WriteWholeFile(viewer_.File("LvBridge.dll"), "old bridge"));
    ASSERT_TRUE(WriteWholeFile(viewer_.File("LvLauncher.exe"), "old launcher"));
    SetClassesValue("lwtp", "", "an older registration");
    HANDLE held =
        CreateFileA(viewer_.File("Lumarra3D.ini").c_str(), GENERIC_READ,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    const bool installed = Install();
    CloseHandle(held);
    EXPECT_FALSE(installed);
    EXPECT_EQ(Log(),
              OnDisk("Nelze otevrit .ini soubor pro zapis\nNelze modifikovat .ini soubor\n"));
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvBridge.dll")).value_or(""), "old bridge");
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), "old launcher");
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), kIniBefore);
    EXPECT_EQ(FetchClassesValue("lwtp", "").bytes, Sz("an older registration"));
    EXPECT_FALSE(FetchClassesValue("lwtp", "URL Protocol").present);
    EXPECT_FALSE(ClassesKeyExists("lwtp\\DefaultIcon"));
    EXPECT_FALSE(ClassesKeyExists("lwtp\\Shell"));
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"Lumarra3D.ini", "LvBridge.dll", "LvLauncher.exe"}));
}

// The configuration file is read and written as bytes: a 0x1A byte (the end of a
// text file to the C runtime's text mode) and every other byte not patched stay, line
// ends included; no temporary file is left beside it.
TEST_F(InstallTest, ConfigurationBytesSurviveThePatch) {
    Register();
    const std::string before =
        "[Main]\r\nUseCommandReader=0\r\n; \x1A marks no end "
        "here\r\n[Render]\nShadows=\xFE\xFF\r\n";
    const std::string after =
        "[Main]\r\nUseCommandReader=1\r\n; \x1A marks no end "
        "here\r\n[Render]\nShadows=\xFE\xFF\r\n";
    WriteWholeFile(viewer_.File("Lumarra3D.ini"), before);
    ASSERT_TRUE(Install());
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), after);
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"Lumarra3D.ini", "LvBridge.dll", "LvLauncher.exe"}));
}

// The file's own DACL as SDDL text ("" when it cannot be read).
std::string DaclText(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (GetNamedSecurityInfoA(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr,
                              nullptr, nullptr, nullptr, &descriptor) != ERROR_SUCCESS) {
        return "";
    }
    char* text = nullptr;
    std::string sddl;
    if (ConvertSecurityDescriptorToStringSecurityDescriptorA(
            descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
        sddl = text;
        LocalFree(text);
    }
    LocalFree(descriptor);
    return sddl;
}

// Gives a file rights of its own: a protected DACL in which everyone may write it.
bool GiveEveryoneWriteAccess(const std::string& path) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    if (!ConvertStringSecurityDescriptorToSecurityDescriptorA(
            "D:P(A;;FA;;;BA)(A;;FA;;;SY)(A;;FRFW;;;WD)", SDDL_REVISION_1, &descriptor, nullptr)) {
        return false;
    }
    BOOL present = FALSE, defaulted = FALSE;
    PACL dacl = nullptr;
    GetSecurityDescriptorDacl(descriptor, &present, &dacl, &defaulted);
    const DWORD set =
        SetNamedSecurityInfoA(const_cast<char*>(path.c_str()), SE_FILE_OBJECT,
                              DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
                              nullptr, nullptr, dacl, nullptr);
    LocalFree(descriptor);
    return set == ERROR_SUCCESS;
}

// A configuration file with rights of its own (a viewer under Program Files whose users
// may save their settings) and hidden files keep their DACL and attributes through
// the patch and the replacement of older deliverables.
TEST_F(InstallTest, ReplacedFilesKeepTheirRightsAndAttributes) {
    Register();
    WriteWholeFile(viewer_.File("LvBridge.dll"), "older");
    const std::string files[] = {viewer_.File("Lumarra3D.ini"), viewer_.File("LvBridge.dll")};
    // What a new file in the folder gets: the rights the move alone would give.
    const std::string fresh = viewer_.File("fresh.txt");
    ASSERT_TRUE(WriteWholeFile(fresh, "x"));
    const std::string folderRights = DaclText(fresh);
    ASSERT_TRUE(DeleteFileA(fresh.c_str()));
    std::vector<std::string> rights;
    for (const std::string& file : files) {
        ASSERT_TRUE(GiveEveryoneWriteAccess(file)) << file;
        ASSERT_TRUE(SetFileAttributesA(file.c_str(), FILE_ATTRIBUTE_HIDDEN)) << file;
        rights.push_back(DaclText(file));
        // (Wine keeps no DACL itself: it maps one to the file's Unix mode bits and back,
        // which here gives everyone write access too.)
        ASSERT_NE(rights.back(), folderRights) << file;
    }
    ASSERT_TRUE(Install());
    EXPECT_EQ(ReadWholeFile(files[0]).value_or(""), kIniAfter);
    EXPECT_EQ(ReadWholeFile(files[1]).value_or(""), builtBridge_);
    for (std::size_t i = 0; i < std::size(files); ++i) {
        SCOPED_TRACE(files[i]);
        EXPECT_EQ(DaclText(files[i]), rights[i]);
        EXPECT_EQ(GetFileAttributesA(files[i].c_str()) & FILE_ATTRIBUTE_HIDDEN,
                  static_cast<DWORD>(FILE_ATTRIBUTE_HIDDEN));
    }
    EXPECT_EQ(Listing(),
              (std::vector<std::string>{"Lumarra3D.ini", "LvBridge.dll", "LvLauncher.exe"}));
}

// A folder that ordinary users may write in is used, with a warning in the log.
TEST_F(InstallTest, FolderOpenToOrdinaryUsersIsWarnedAbout) {
    Register();
    ASSERT_TRUE(Install());
    EXPECT_FALSE(std::filesystem::exists(kLogPath)) << Log();
    ASSERT_TRUE(GrantEveryoneFullAccess(ViewerDir()));
    ASSERT_TRUE(Install());
    EXPECT_EQ(Log(),
              OnDisk("Varovani: do slozky mohou zapisovat bezni uzivatele: " + ViewerDir() + "\n"));
}

#ifdef LV_RUNNING_PROGRAM
// A launcher that runs (a link being opened) cannot be replaced: the log and the
// result window say so, and nothing is left changed.
TEST_F(InstallTest, RunningLauncherIsNotReplacedAndIsNamed) {
    Register();
    const std::string running = ReadWholeFile(test::HostPath(LV_RUNNING_PROGRAM)).value_or("");
    ASSERT_FALSE(running.empty());
    ASSERT_TRUE(WriteWholeFile(viewer_.File("LvLauncher.exe"), running));
    lv::test::ChildProcess launcher;
    ASSERT_TRUE(launcher.Start(viewer_.File("LvLauncher.exe"), {"--port", "0"}))
        << launcher.Error();
    InstallOutcome outcome;
    EXPECT_FALSE(Install(&outcome));
    EXPECT_TRUE(outcome.launcherHeld);
    EXPECT_EQ(Log(), OnDisk("LvLauncher.exe je spusten nebo otevren jinym programem, nelze ho "
                            "nahradit\nNelze zapsat lvlauncher.dll\n"));
    launcher.Kill();
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), running);
    EXPECT_FALSE(std::filesystem::exists(viewer_.File("LvBridge.dll")));
    EXPECT_FALSE(ClassesKeyExists("lwtp"));
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), kIniBefore);
}
#endif

TEST_F(InstallTest, FailingRunsAppendToTheLog) {
    EXPECT_FALSE(Install());
    CloseLog();  // end of the first run of the program
    testing::SetLogPath(kLogPath);
    Register();
    WriteWholeFile(viewer_.File("Lumarra3D.ini"), "nothing\n");
    EXPECT_FALSE(Install());
    EXPECT_EQ(Log(),
              OnDisk("Klic lvtp icon nelze vytvorit\n\n"
                     "Nenalezena polozka UseCommandReader\nNelze modifikovat .ini soubor\n"));
}

}  // namespace
}  // namespace lv::setup
