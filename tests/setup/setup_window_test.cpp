// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "registry_fixture.h"
#include "support/files.h"
#include "setup/install_log.h"
#include "setup/win/resource_ids.h"
#include "setup/win/setup_app.h"
#include "setup/win/setup_dialog.h"
#include "setup/setup_messages.h"
#include "wine_paths.h"

namespace lv::setup {
namespace {

using lv::test::OnDisk;
using lv::test::ReadWholeFile;
using lv::test::TempDir;
using lv::test::WriteWholeFile;

constexpr WORD kRunScript = 5000;

const std::wstring kSuccessWide =
    L"Aplikace LvLauncher byla \u00FAsp\u011B\u0161n\u011B nainstalov\u00E1na";
const std::wstring kFailureWide = L"Aplikaci LvLauncher nelze nainstalovat";

std::wstring TextOf(HWND window) {
    wchar_t text[512] = {};
    GetWindowTextW(window, text, 512);
    return text;
}

RECT DialogRect(HWND dialog, int x, int y, int cx, int cy) {
    RECT rect{x, y, x + cx, y + cy};
    MapDialogRect(dialog, &rect);
    return rect;
}

RECT ChildRect(HWND dialog, HWND child) {
    RECT rect;
    GetWindowRect(child, &rect);
    MapWindowPoints(nullptr, dialog, reinterpret_cast<POINT*>(&rect), 2);
    return rect;
}

// A timer of the thread: its callback runs inside whatever modal loop is active.
class ThreadTimer {
public:
    explicit ThreadTimer(std::function<bool()> tick) {
        current_ = this;
        tick_ = std::move(tick);
        id_ = SetTimer(nullptr, 0, 50, &ThreadTimer::Proc);
    }
    ~ThreadTimer() {
        if (id_ != 0) KillTimer(nullptr, id_);
        current_ = nullptr;
    }

private:
    static void CALLBACK Proc(HWND, UINT, UINT_PTR, DWORD) {
        if (current_ != nullptr && current_->tick_ && current_->tick_()) {
            KillTimer(nullptr, current_->id_);
            current_->id_ = 0;
        }
    }
    static inline ThreadTimer* current_ = nullptr;
    std::function<bool()> tick_;
    UINT_PTR id_ = 0;
};

class ProbeSetupDialog : public SetupDialog {
public:
    using SetupDialog::SetupDialog;
    std::function<void(ProbeSetupDialog&)> script;

    bool PaintNow() { return SetupDialog::OnPaint(); }

protected:
    bool OnInitDialog() override {
        const bool result = SetupDialog::OnInitDialog();
        PostMessageW(Handle(), WM_COMMAND, kRunScript, 0);
        return result;
    }
    bool OnCommand(WORD id, WORD code, HWND control) override {
        if (id != kRunScript) return SetupDialog::OnCommand(id, code, control);
        if (script) script(*this);
        return true;
    }
};

TEST(SetupResources, PictureIs394By265With24Bits) {
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDB_PICTURE), MAKEINTRESOURCEW(2));
    ASSERT_NE(found, nullptr);
    const auto* header =
        static_cast<const BITMAPINFOHEADER*>(LockResource(LoadResource(nullptr, found)));
    EXPECT_EQ(header->biWidth, 394);
    EXPECT_EQ(header->biHeight, 265);
    EXPECT_EQ(header->biBitCount, 24);
}

TEST(SetupResources, IconHasThreeSizesInThreeDepths) {
#pragma pack(push, 2)
    struct GroupEntry {
        BYTE width, height, colours, reserved;
        WORD planes, bitCount;
        DWORD bytes;
        WORD id;
    };
    struct GroupHeader {
        WORD reserved, type, count;
    };
#pragma pack(pop)
    HRSRC found = FindResourceW(nullptr, MAKEINTRESOURCEW(IDR_MAINFRAME), MAKEINTRESOURCEW(14));
    ASSERT_NE(found, nullptr);
    const auto* header =
        static_cast<const GroupHeader*>(LockResource(LoadResource(nullptr, found)));
    ASSERT_EQ(header->count, 9);
    const auto* entries = reinterpret_cast<const GroupEntry*>(header + 1);
    std::vector<std::pair<int, int>> images;
    for (int i = 0; i < header->count; ++i)
        images.emplace_back(entries[i].width, entries[i].bitCount);
    for (int size : {48, 32, 16}) {
        for (int depth : {4, 8, 24}) {
            EXPECT_NE(std::find(images.begin(), images.end(), std::make_pair(size, depth)),
                      images.end())
                << size << " px, " << depth << " bits";
        }
    }
}

TEST(SetupDialog, ShowsTheOutcomeOnWhiteWithItsControls) {
    ProbeSetupDialog dialog(kOutcomeSuccess);
    dialog.script = [](ProbeSetupDialog& d) {
        HWND window = d.Handle();
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        EXPECT_TRUE(style & WS_POPUP);
        EXPECT_TRUE(style & WS_VISIBLE);
        EXPECT_TRUE(style & WS_SYSMENU);
        EXPECT_EQ(style & WS_CAPTION, WS_CAPTION) << "a title bar";
        EXPECT_EQ(TextOf(window), L"LvSetup");
        EXPECT_FALSE(style & (WS_THICKFRAME | DS_MODALFRAME)) << "no frame";
        EXPECT_EQ(GetParent(window), nullptr);

        RECT client;
        GetClientRect(window, &client);
        const RECT size = DialogRect(window, 0, 0, 277, 200);
        EXPECT_EQ(client.right, size.right);
        EXPECT_EQ(client.bottom, size.bottom);

        HWND text = GetDlgItem(window, IDC_OUTCOME);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(TextOf(text), kSuccessWide);
        const RECT textRect = DialogRect(window, 7, 181, 194, 8);
        const RECT placed = ChildRect(window, text);
        EXPECT_EQ(placed.left, textRect.left);
        EXPECT_EQ(placed.top, textRect.top);
        HWND ok = GetDlgItem(window, IDOK);
        ASSERT_NE(ok, nullptr);
        EXPECT_EQ(TextOf(ok), L"OK");
        EXPECT_TRUE(GetWindowLongW(ok, GWL_STYLE) & BS_DEFPUSHBUTTON);
        const RECT okRect = DialogRect(window, 220, 177, 50, 16);
        EXPECT_EQ(ChildRect(window, ok).left, okRect.left);
        EXPECT_EQ(ChildRect(window, ok).top, okRect.top);

        // The picture: a bitmap control holding picture 132.
        HWND picture = GetWindow(window, GW_CHILD);
        ASSERT_NE(picture, nullptr);
        EXPECT_EQ(GetWindowLongW(picture, GWL_STYLE) & SS_TYPEMASK, SS_BITMAP);
        const RECT pictureRect = DialogRect(window, 7, 7, 263, 163);
        EXPECT_EQ(ChildRect(window, picture).left, pictureRect.left);
        EXPECT_EQ(ChildRect(window, picture).top, pictureRect.top);
        auto bitmap =
            reinterpret_cast<HBITMAP>(SendMessageW(picture, STM_GETIMAGE, IMAGE_BITMAP, 0));
        ASSERT_NE(bitmap, nullptr);
        BITMAP info{};
        GetObjectW(bitmap, sizeof(info), &info);
        EXPECT_EQ(info.bmWidth, 394);
        EXPECT_EQ(info.bmHeight, 265);

        // Icons: 128 as large and small icon and as the drag icon.
        EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_BIG, 0), 0);
        EXPECT_NE(SendMessageW(window, WM_GETICON, ICON_SMALL, 0), 0);
        EXPECT_EQ(SendMessageW(window, WM_QUERYDRAGICON, 0, 0),
                  reinterpret_cast<LRESULT>(
                      LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(IDR_MAINFRAME))));

        // Colours: white brush and transparent text for the window and every control.
        HDC dc = GetDC(window);
        for (auto [message, control] :
             {std::pair{WM_CTLCOLORDLG, window}, std::pair{WM_CTLCOLORSTATIC, text},
              std::pair{WM_CTLCOLORSTATIC, picture}, std::pair{WM_CTLCOLORBTN, ok}}) {
            SetBkMode(dc, OPAQUE);
            auto brush = reinterpret_cast<HBRUSH>(SendMessageW(
                window, message, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(control)));
            ASSERT_NE(brush, nullptr);
            LOGBRUSH logBrush{};
            GetObjectW(brush, sizeof(logBrush), &logBrush);
            EXPECT_EQ(logBrush.lbColor, RGB(255, 255, 255)) << message;
            EXPECT_EQ(GetBkMode(dc), TRANSPARENT) << message;
        }
        // Erasing fills the whole client area with white.
        RECT all;
        GetClientRect(window, &all);
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SendMessageW(window, WM_ERASEBKGND, reinterpret_cast<WPARAM>(dc), 0);
        const RECT corner = DialogRect(window, 272, 196, 1, 1);
        EXPECT_EQ(GetPixel(dc, corner.left, corner.top), RGB(255, 255, 255));
        EXPECT_EQ(GetPixel(dc, 1, all.bottom - 2), RGB(255, 255, 255));
        ReleaseDC(window, dc);

        // A click on the text changes nothing; OK closes.
        SendMessageW(window, WM_COMMAND, MAKEWPARAM(IDC_OUTCOME, STN_CLICKED),
                     reinterpret_cast<LPARAM>(text));
        EXPECT_TRUE(IsWindowVisible(window));
        PostMessageW(ok, BM_CLICK, 0, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
}

TEST(SetupDialog, ShowsTheFailureTextAndClosesOnEscape) {
    ProbeSetupDialog dialog(kOutcomeFailure);
    dialog.script = [](ProbeSetupDialog& d) {
        EXPECT_EQ(TextOf(GetDlgItem(d.Handle(), IDC_OUTCOME)), kFailureWide);
        PostMessageW(GetFocus(), WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    };
    EXPECT_EQ(dialog.DoModal(), IDCANCEL);
}

TEST(SetupDialog, SystemMenuOpensTheAboutBox) {
    ProbeSetupDialog dialog(kOutcomeSuccess);
    int aboutShown = 0;
    dialog.script = [&](ProbeSetupDialog& d) {
        HWND window = d.Handle();
        HMENU menu = GetSystemMenu(window, FALSE);
        ASSERT_NE(menu, nullptr);
        const int count = GetMenuItemCount(menu);
        ASSERT_GE(count, 2);
        EXPECT_EQ(GetMenuItemID(menu, count - 1), static_cast<UINT>(IDM_ABOUTBOX));
        wchar_t entry[64] = {};
        GetMenuStringW(menu, count - 1, entry, 64, MF_BYPOSITION);
        EXPECT_EQ(std::wstring(entry), L"&About LvSetup...");
        MENUITEMINFOW item{};
        item.cbSize = sizeof(item);
        item.fMask = MIIM_FTYPE;
        GetMenuItemInfoW(menu, count - 2, TRUE, &item);
        EXPECT_TRUE(item.fType & MFT_SEPARATOR);

        // 16 with any of its low four bits opens the About box, modally, owned by the window.
        for (WPARAM command : {WPARAM{0x0010}, WPARAM{0x001F}}) {
            ThreadTimer closer([&] {
                HWND about = FindWindowW(nullptr, L"About LvSetup");
                if (about == nullptr) return false;
                ++aboutShown;
                EXPECT_EQ(GetWindow(about, GW_OWNER), window);
                EXPECT_FALSE(IsWindowEnabled(window)) << "modal";
                EXPECT_NE(FindWindowExW(about, nullptr, L"Static", L"LvSetup Version 1.0"),
                          nullptr);
                HWND ok = GetDlgItem(about, IDOK);
                EXPECT_NE(ok, nullptr);
                EXPECT_TRUE(GetWindowLongW(about, GWL_STYLE) & WS_CAPTION);
                PostMessageW(about, WM_COMMAND, IDOK, 0);
                return true;
            });
            SendMessageW(window, WM_SYSCOMMAND, command, 0);
        }
        EXPECT_TRUE(IsWindowEnabled(window));

        // Other commands get the default handling. Minimised, the window paints
        // its icon itself (the platform sends a minimised window no paint of its
        // own, so the hook is called directly).
        SendMessageW(window, WM_SYSCOMMAND, SC_MINIMIZE, 0);
        EXPECT_TRUE(IsIconic(window));
        InvalidateRect(window, nullptr, TRUE);
        EXPECT_TRUE(d.PaintNow());
        SendMessageW(window, WM_SYSCOMMAND, SC_RESTORE, 0);
        EXPECT_FALSE(IsIconic(window));
        EXPECT_FALSE(d.PaintNow());
        PostMessageW(window, WM_COMMAND, IDOK, 0);
    };
    EXPECT_EQ(dialog.DoModal(), IDOK);
    EXPECT_EQ(aboutShown, 2);
}

// The whole program flow: install at start-up, then the window with the outcome.
class SetupAppTest : public ::testing::Test {
protected:
    void SetUp() override { Clean(); }
    void TearDown() override { Clean(); }
    static void Clean() {
        CloseLog();
        testing::SetLogPath(kLogPath);
        test::RemoveClassesKey("lvtp");
        test::RemoveClassesKey("lwtp");
        DeleteFileA(kLogPath);
    }

    // Runs the application; returns the text its window showed and its exit code.
    std::pair<std::wstring, int> RunApp() {
        SetupApp app;
        std::wstring shown;
        ThreadTimer closer([&] {
            auto* main = app.MainWindow();
            if (main == nullptr || main->Handle() == nullptr) return false;
            shown = TextOf(GetDlgItem(main->Handle(), IDC_OUTCOME));
            PostMessageW(main->Handle(), WM_COMMAND, IDOK, 0);
            return true;
        });
        const int code = app.Run(GetModuleHandleW(nullptr));
        EXPECT_EQ(app.MainWindow(), nullptr);
        EXPECT_FALSE(TheInstallLog().IsOpen()) << "the log is closed at the end";
        return {shown, code};
    }

    TempDir viewer_;
    TempDir scratch_;
};

TEST_F(SetupAppTest, InstallsThenShowsSuccess) {
    std::string dir = viewer_.Prefix();
    dir.pop_back();
    ASSERT_TRUE(test::ImportViewerRegistration(
        test::HostPath(LV_SOURCE_DIR "/tests/setup/fixtures/lvtp.reg"), dir,
        scratch_.File("lvtp.reg")));
    WriteWholeFile(viewer_.File("Lumarra3D.ini"), "UseCommandReader=0\n");
    auto [shown, code] = RunApp();
    EXPECT_EQ(shown, kSuccessWide);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(std::filesystem::exists(kLogPath));
    // The file's bytes are kept, its line ends too.
    EXPECT_EQ(ReadWholeFile(viewer_.File("Lumarra3D.ini")).value_or(""), "UseCommandReader=1\n");
}

TEST_F(SetupAppTest, ShowsFailureWhenTheConfigurationPatchFails) {
    std::string dir = viewer_.Prefix();
    dir.pop_back();
    ASSERT_TRUE(test::ImportViewerRegistration(
        test::HostPath(LV_SOURCE_DIR "/tests/setup/fixtures/lvtp.reg"), dir,
        scratch_.File("lvtp.reg")));
    WriteWholeFile(viewer_.File("Lumarra3D.ini"), "[Main]\n");
    auto [shown, code] = RunApp();
    EXPECT_EQ(shown, kFailureWide);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(kLogPath).value_or(""),
              OnDisk("Nenalezena polozka UseCommandReader\nNelze modifikovat .ini soubor\n"));
}

TEST_F(SetupAppTest, ShowsFailureWithoutTheViewersRegistration) {
    auto [shown, code] = RunApp();
    EXPECT_EQ(shown, kFailureWide);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(kLogPath).value_or(""), OnDisk("Klic lvtp icon nelze vytvorit\n\n"));
}

// A launcher that runs cannot be replaced: the window says so below the failure text.
TEST_F(SetupAppTest, ShowsWhyWhenLvLauncherRuns) {
    std::string dir = viewer_.Prefix();
    dir.pop_back();
    ASSERT_TRUE(test::ImportViewerRegistration(
        test::HostPath(LV_SOURCE_DIR "/tests/setup/fixtures/lvtp.reg"), dir,
        scratch_.File("lvtp.reg")));
    WriteWholeFile(viewer_.File("Lumarra3D.ini"), "UseCommandReader=0\n");
    WriteWholeFile(viewer_.File("LvLauncher.exe"), "running");
    // A running program's file opens for reading only, as this hold allows.
    HANDLE held = CreateFileA(viewer_.File("LvLauncher.exe").c_str(), GENERIC_READ, FILE_SHARE_READ,
                              nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    auto [shown, code] = RunApp();
    CloseHandle(held);
    EXPECT_EQ(shown, kFailureWide + L"\n" +
                         L"LvLauncher.exe b\u011B\u017E\u00ED, ukon\u010Dete ho a "
                         L"spus\u0165te instalaci znovu");
    EXPECT_EQ(code, 0);
    EXPECT_EQ(ReadWholeFile(viewer_.File("LvLauncher.exe")).value_or(""), "running");
}

}  // namespace
}  // namespace lv::setup
