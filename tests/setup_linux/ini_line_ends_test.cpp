// The viewer's configuration patch on Linux: files written on Windows (CR LF) are
// read as the same lines and written back with LF.
#include <gtest/gtest.h>

#include <string>

#include "setup/install_log.h"
#include "setup/viewer_ini_patch.h"
#include "support/files.h"

namespace lv::setup {
namespace {

TEST(ViewerIniOnLinux, CarriageReturnsAtLineEndsDropOut) {
    struct Case {
        const char* name;
        std::string before;
        std::string after;
        bool found;
    };
    const Case cases[] = {
        {"CR LF file", "[Main]\r\nLanguage=en\r\nUseCommandReader=0\r\nEnd=1\r\n",
         "[Main]\nLanguage=en\nUseCommandReader=1\nEnd=1\n", true},
        {"last line without LF", "UseCommandReader=0\r\nlast\r", "UseCommandReader=1\nlast\n",
         true},
        {"empty CR LF lines stay", "\r\n\r\nUseCommandReader=0\r\n\r\n",
         "\n\nUseCommandReader=1\n\n", true},
        {"only the CR before the LF", "a=\rb\r\r\nUseCommandReader=0\n",
         "a=\rb\r\nUseCommandReader=1\n", true},
        {"a lone CR at the end is an empty last line", "UseCommandReader=0\n\r",
         "UseCommandReader=1\n\n", true},
        {"mixed line ends", "x=1\nUseCommandReader=0\r\ny=2", "x=1\nUseCommandReader=1\ny=2\n",
         true},
        {"setting missing", "[Main]\r\nOther=1\r\n", "[Main]\nOther=1\n", false},
    };
    lv::test::TempDir dir("lvinilinux");
    testing::SetLogPath(dir.File("lv.log"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(lv::test::WriteWholeFile(dir.File("Lumarra3D.ini"), c.before));
        EXPECT_EQ(PatchViewerIni(dir.File("")), c.found);
        EXPECT_EQ(lv::test::ReadWholeFile(dir.File("Lumarra3D.ini")), c.after);
    }
    CloseLog();
    EXPECT_EQ(lv::test::ReadWholeFile(dir.File("lv.log")), "Nenalezena polozka UseCommandReader\n");
    testing::SetLogPath(kLogPath);
}

}  // namespace
}  // namespace lv::setup
