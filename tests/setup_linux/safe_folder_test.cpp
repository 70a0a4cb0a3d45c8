// SPDX-License-Identifier: MIT
// The rule for the folders LvLauncher goes into, and the records file lies in: the
// folder writable by nobody else, the folders above it not writable by others unless
// sticky, every one owned by root or the user.
#include "platform/posix/safe_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "support/files.h"

namespace lv::test {
namespace {

TEST(FolderDistrust, FollowsTheStrictModesRule) {
    struct Case {
        const char* name;
        mode_t parentMode;
        mode_t folderMode;
        uid_t parentOwner;
        uid_t folderOwner;
        const char* problem;  // "" when the folder is safe
    };
    const uid_t me = ::geteuid();
    const uid_t other = me == 0 ? 65534 : me + 1;
    const Case cases[] = {
        {"private folder", 0755, 0755, me, me, ""},
        {"folder others may write", 0755, 0777, me, me, "writable by group or others (mode 0777)"},
        {"folder its group may write", 0755, 0775, me, me,
         "writable by group or others (mode 0775)"},
        {"sticky folder others may write", 0755, 01777, me, me,
         "writable by group or others (mode 1777)"},
        {"parent others may write", 0777, 0755, me, me, "writable by group or others (mode 0777)"},
        {"sticky parent, as /tmp", 01777, 0755, me, me, ""},
        {"folder of another user", 0755, 0755, me, other, "belongs to uid"},
        {"parent of another user", 0755, 0755, other, me, "belongs to uid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if ((c.parentOwner != me || c.folderOwner != me) && me != 0) continue;  // needs chown
        TempDir dir("safefolder");
        const std::string parent = dir.File("parent");
        const std::string folder = parent + "/folder";
        std::filesystem::create_directories(folder);
        ASSERT_EQ(::chmod(folder.c_str(), c.folderMode), 0);
        ASSERT_EQ(::chmod(parent.c_str(), c.parentMode), 0);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, static_cast<gid_t>(-1)), 0);
        ASSERT_EQ(::chown(parent.c_str(), c.parentOwner, static_cast<gid_t>(-1)), 0);
        const std::string why = platform::FolderDistrust(folder, me);
        if (*c.problem == '\0') {
            EXPECT_EQ(why, "");
        } else {
            EXPECT_NE(why.find(c.problem), std::string::npos) << why;
        }
        EXPECT_EQ(::chmod(parent.c_str(), 0755), 0);
        EXPECT_EQ(::chown(parent.c_str(), me, static_cast<gid_t>(-1)), 0);
        EXPECT_EQ(::chown(folder.c_str(), me, static_cast<gid_t>(-1)), 0);
    }
}

// A symbolic link is judged by the folder it leads to.
TEST(FolderDistrust, FollowsSymbolicLinks) {
    TempDir dir("safefolder");
    const std::string open = dir.File("open");
    std::filesystem::create_directory(open);
    ASSERT_EQ(::chmod(open.c_str(), 0777), 0);
    const std::string link = dir.File("link");
    std::filesystem::create_directory_symlink(open, link);
    EXPECT_NE(platform::FolderDistrust(link, ::geteuid()).find("writable by group or others"),
              std::string::npos);
    EXPECT_NE(platform::FolderDistrust(dir.File("missing"), ::geteuid()), "");
}

// The path is judged as given: whoever may rename in a folder that holds a link on the
// way (or above it) can re-point the link later, whatever the link leads to now. Each row:
// the mode of the folder "hold" that holds the link, the path asked about (in the test's
// folder, where "real/viewer" is a safe folder), and the problem ("" when it is safe).
TEST(FolderDistrust, JudgesEveryLinkOnTheWay) {
    struct Case {
        const char* name;
        mode_t holdMode;
        const char* path;
        const char* problem;
    };
    const Case cases[] = {
        {"link in a folder others may write", 0777, "hold/viewer",
         "folder @/hold is writable by group or others (mode 0777)"},
        {"link in a sticky folder others may write", 01777, "hold/viewer", ""},
        {"link in a private folder", 0755, "hold/viewer", ""},
        {"link below a folder others may write", 0777, "hold/deeper/viewer",
         "folder @/hold is writable by group or others (mode 0777)"},
        {"safe link whose target goes through an unsafe one", 0777, "safe-link",
         "folder @/hold is writable by group or others (mode 0777)"},
        {"the same when the unsafe one is safe", 0755, "safe-link", ""},
        {"relative link with ..", 0777, "real/up/real/viewer", ""},
        {"a folder named through .. of a link", 0777, "hold/viewer/../viewer",
         "folder @/hold is writable by group or others (mode 0777)"},
    };
    TempDir dir("safefolder");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 0755), 0);
    const std::string root = dir.Path().string();
    std::filesystem::create_directories(root + "/real/viewer");
    std::filesystem::create_directories(root + "/hold/deeper");
    ASSERT_EQ(::chmod((root + "/real").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root + "/real/viewer").c_str(), 0755), 0);
    ASSERT_EQ(::chmod((root + "/hold/deeper").c_str(), 0755), 0);
    std::filesystem::create_directory_symlink(root + "/real/viewer", root + "/hold/viewer");
    std::filesystem::create_directory_symlink(root + "/real/viewer", root + "/hold/deeper/viewer");
    std::filesystem::create_directory_symlink(root + "/hold/viewer", root + "/safe-link");
    std::filesystem::create_directory_symlink("..", root + "/real/up");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_EQ(::chmod((root + "/hold").c_str(), c.holdMode), 0);
        std::string problem = c.problem;
        if (const std::size_t at = problem.find('@'); at != std::string::npos) {
            problem.replace(at, 1, root);
        }
        EXPECT_EQ(platform::FolderDistrust(root + "/" + c.path, ::geteuid()), problem);
    }
    ASSERT_EQ(::chmod((root + "/hold").c_str(), 0755), 0);
}

// A link in a sticky folder is safe only while its owner is the user or root: another
// user may replace their own link there.
TEST(FolderDistrust, LinkOfAnotherUserInAStickyFolder) {
    ASSERT_EQ(::geteuid(), 0u) << "run the suite as root: the link is given to another owner";
    TempDir dir("safefolder");
    ASSERT_EQ(::chmod(dir.Path().c_str(), 01777), 0);
    const std::string link = dir.File("viewer");
    std::filesystem::create_directory_symlink("/usr", link);
    ASSERT_EQ(::lchown(link.c_str(), 65534, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(platform::FolderDistrust(link, 0),
              "link " + link + " belongs to uid 65534, neither root nor uid 0");
    ASSERT_EQ(::lchown(link.c_str(), 0, static_cast<gid_t>(-1)), 0);
    EXPECT_EQ(platform::FolderDistrust(link, 0), "");
}

}  // namespace
}  // namespace lv::test
