// viewer-sim's command line: help, bad flags.
#include <gtest/gtest.h>

#include "support/child_process.h"
#include "support/files.h"
#include "support/raw_socket.h"
#include "support/viewer_sim.h"

namespace lv::test {
namespace {

TEST(ViewerSimCommandLine, HelpAndBadFlags) {
    struct Case {
        std::vector<std::string> args;
        int exitCode;
        std::string output;  // expected in stdout (0) or stderr (otherwise)
    };
    const Case cases[] = {
        {{"--help"}, 0, "--ready-file PATH"},
        {{"--bogus"}, 2, "unknown flag --bogus"},
        {{"--port", "70000"}, 2, "--port: bad value '70000'"},
        {{"--port", "12x"}, 2, "--port: bad value '12x'"},
        {{"--answer", "nocomma"}, 2, "--answer: bad value 'nocomma'"},
        {{"--send-count"}, 2, "--send-count: missing value"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0]);
        TempDir dir;
        ChildOptions options;
        options.stdoutPath = dir.File("out.txt");
        options.stderrPath = dir.File("err.txt");
        ChildProcess child;
        ASSERT_TRUE(child.Start(ViewerSim::ProgramPath(), c.args, options)) << child.Error();
        ASSERT_EQ(child.WaitExit(ViewerSim::kReadyTimeout), c.exitCode);
        auto text = ReadWholeFile(c.exitCode == 0 ? options.stdoutPath : options.stderrPath);
        EXPECT_NE(text.value_or("").find(c.output), std::string::npos) << text.value_or("");
    }
}

TEST(ViewerSimCommandLine, FlagsFromTheEnvironmentComeBeforeTheCommandLine) {
    ViewerSim sim;
    sim.SetEnvironment({{"VIEWER_SIM_ARGS", "--product-id 55  --version-text env --port 1"}});
    ASSERT_TRUE(sim.Start({"--version-text", "argv"})) << sim.Error();  // its --port 0 wins
    RawConnection connection = RawClient::Connect(sim.Port());
    ASSERT_TRUE(connection.SendFrame("EXE LvGetTypeViewer()\n"));
    EXPECT_EQ(connection.ReadFrame(), "RET 0,2,55");
    ASSERT_TRUE(connection.SendFrame("EXE LvProductVersion()\n"));
    EXPECT_EQ(connection.ReadFrame(), "RET 0,4,argv");
}

TEST(ViewerSimCommandLine, BusyPortIsReported) {
    ViewerSim first;
    ASSERT_TRUE(first.Start()) << first.Error();
    ViewerSim second;
    EXPECT_FALSE(second.Start({"--port", std::to_string(first.Port())}));
    EXPECT_NE(second.Error().find("cannot listen"), std::string::npos) << second.Error();
}

}  // namespace
}  // namespace lv::test
