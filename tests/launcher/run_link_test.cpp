// SPDX-License-Identifier: MIT
// RunLink in-process against the real LvBridge and the stand-in viewer: the
// launch-and-connect call is recorded and connects to the viewer's own port,
// every command goes through the real LvSendCmdA.
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

#include "launcher/callbacks.h"
#include "launcher/run_link.h"
#include "lvbridge.h"
#include "support/viewer_sim.h"

namespace lv::launcher {
namespace {

using lv::test::LogLine;
using lv::test::ViewerSim;

struct LaunchCall {
    int32_t productId;
    std::string host;
    uint32_t port;
    LvCommandCallback onCommand;
    LvBrokenCallback onBroken;
    LvResult result;
};

struct SentCommand {
    std::string name;
    std::string args;
    LvResult result;
};

// What the bridge calls of the test see; they run on the test's thread only.
std::vector<LaunchCall> launchCalls;
std::vector<SentCommand> sentCommands;
uint16_t viewerPort = 0;
bool viewerReachable = true;
// Connections the suite's viewer accepted from us so far: the n-th connection
// is the n-th CONNECT line of its log.
std::size_t connectionsMade = 0;

LvResult LVAPI ConnectToTestViewer(int32_t productId, const char* host, uint32_t port,
                                   LvCommandCallback onCommand, LvBrokenCallback onBroken) {
    const LvResult result = viewerReachable ? LvConnectA(host, viewerPort, 0, onCommand, onBroken)
                                            : LV_VIEWER_NOT_INSTALLED;
    launchCalls.push_back({productId, host, port, onCommand, onBroken, result});
    if (result == LV_OK) {
        ++connectionsMade;
    }
    return result;
}

LvResult LVAPI SendAndRecord(const char* name, const char* args) {
    const LvResult result = LvSendCmdA(name, args);
    sentCommands.push_back({name, args, result});
    return result;
}

const BridgeCalls kTestBridge{&ConnectToTestViewer, &SendAndRecord};

struct Command {
    std::string name;
    std::string args;
    bool operator==(const Command&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Command& c) {
    return out << c.name << "(" << c.args << ")";
}

const char* const kDefaultMove =
    "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0";

struct LinkCase {
    const char* label;
    std::vector<const char*> argv;  // without the program name
    std::vector<Command> expected;  // in the order the viewer receives them
};

class RunLinkTest : public testing::TestWithParam<LinkCase> {
protected:
    static void SetUpTestSuite() {
        viewer_ = new ViewerSim;
        ASSERT_TRUE(viewer_->Start()) << viewer_->Error();
        viewerPort = viewer_->Port();
        connectionsMade = 0;  // counted against this viewer's log only
    }
    static void TearDownTestSuite() {
        delete viewer_;
        viewer_ = nullptr;
    }
    void SetUp() override {
        ASSERT_NE(viewer_, nullptr);
        launchCalls.clear();
        sentCommands.clear();
        viewerReachable = true;
    }
    void TearDown() override { LvDisconnect(); }

    // Runs the link and returns the commands the viewer received for it. Whether
    // a connection happened is known from our side (the connect call's result),
    // never from the viewer's log, which may still be catching up; the log is
    // read once it shows that connection's end.
    static std::vector<Command> Run(const std::vector<const char*>& args) {
        std::vector<const char*> argv = {"LvLauncher"};
        argv.insert(argv.end(), args.begin(), args.end());
        const std::size_t before = connectionsMade;
        RunLink(static_cast<int>(argv.size()), argv.data(), kTestBridge);
        LvDisconnect();  // the program's exit does this; here the next case reconnects
        if (connectionsMade == before) {
            return {};
        }
        return ReceivedOnConnection(connectionsMade);
    }

    // The commands of the n-th connection (1-based), once its DISCONNECT is
    // logged: all frames of a connection are logged before that line.
    static std::vector<Command> ReceivedOnConnection(std::size_t n) {
        const auto done =
            viewer_->WaitForLogLines([](const LogLine& l) { return l.Is("DISCONNECT"); }, n);
        EXPECT_EQ(done.size(), n) << "the viewer did not see the link end";
        std::vector<Command> received;
        std::size_t connects = 0;
        for (const LogLine& line : viewer_->LogLines()) {
            connects += line.Is("CONNECT") ? 1 : 0;
            if (connects == n && line.Is("EXE")) {
                received.push_back({line.Field(0), line.Field(1)});
            }
        }
        return received;
    }

    static std::size_t Count(const char* kind) {
        std::size_t n = 0;
        for (const LogLine& line : viewer_->LogLines()) {
            n += line.Is(kind) ? 1 : 0;
        }
        return n;
    }

    static ViewerSim* viewer_;
};

ViewerSim* RunLinkTest::viewer_ = nullptr;

TEST_P(RunLinkTest, ViewerReceivesTheCommandsOfTheLink) {
    const LinkCase& c = GetParam();
    const std::vector<Command> received = Run(c.argv);
    EXPECT_EQ(received, c.expected);

    // Launch and connect once, with the launcher's fixed arguments, for every
    // non-empty link; every command sent reached the viewer and was answered 0.
    const bool hasLink = !c.argv.empty() && c.argv[0][0] != '\0';
    ASSERT_EQ(launchCalls.size(), hasLink ? 1u : 0u);
    if (hasLink) {
        const LaunchCall& call = launchCalls[0];
        EXPECT_EQ(call.productId, 1001);
        EXPECT_EQ(call.host, "127.0.0.1");
        EXPECT_EQ(call.port, 3333u);
        EXPECT_EQ(call.onCommand, &OnViewerCommand);
        EXPECT_EQ(call.onBroken, &OnConnectionLost);
        EXPECT_EQ(call.result, LV_OK);
    }
    ASSERT_EQ(sentCommands.size(), c.expected.size());
    for (std::size_t i = 0; i < sentCommands.size(); ++i) {
        EXPECT_EQ(sentCommands[i].result, LV_OK) << sentCommands[i].name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Links, RunLinkTest,
    testing::Values(
        LinkCase{"NoArgument", {}, {}}, LinkCase{"EmptyArgument", {""}, {}},
        LinkCase{"EmptyArgumentThenALink", {"", "lwtp://demo/a.lws?x=1"}, {}},
        LinkCase{
            "SpecExample",
            {"lwtp://demo/harbour.lws?x=100&y=200&targetx=200&targety=300"},
            {{"OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"},
             {"MOVE_TO", "33, 'L', 100.000, 10000200.000, 1, 1000.000, 45.000, 15.000, 0.000, 0"}}},
        LinkCase{"NoQuestionMark",
                 {"lwtp://demo/harbour.lws"},
                 {{"OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"}}},
        LinkCase{"TrailingQuestionMark",
                 {"lwtp://demo/harbour.lws?"},
                 {{"OPEN_SCENARIO", "'lvtp://demo/harbour.lws'"}}},
        LinkCase{
            "LeadingQuestionMark",
            {"?y=5"},
            {{"OPEN_SCENARIO", "''"},
             {"MOVE_TO", "33, 'L', 0.000, 10000005.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"}}},
        LinkCase{"TwoCharacterPath", {"ab"}, {{"OPEN_SCENARIO", "'lv'"}}},
        LinkCase{"OneCharacterPath", {"a"}, {{"OPEN_SCENARIO", "'a'"}}},
        LinkCase{
            "SingleQuoteInPath",
            {"lwtp://o'brien/x.lws?targetx=10"},
            {{"MOVE_TO", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 90.000, 15.000, 0.000, 0"}}},
        LinkCase{"SingleQuoteInPathNoQuery", {"lwtp://o'brien/x.lws"}, {}},
        // A line feed would end the command early and start one of the link's own.
        LinkCase{
            "LineFeedsInPath",
            {"lwtp://a)\nEXE EVIL(x)\n?targetx=-0&targety=5&x=1e400"},
            {{"MOVE_TO", "33, 'L', 0.000, 10000000.000, 1, 1000.000, 0.000, 15.000, 0.000, 0"}}},
        // Other control bytes end nothing: the path goes as it is.
        LinkCase{"CarriageReturnEscapeAndDelete",
                 {"lwtp://a\r\x1b\x7f"},
                 {{"OPEN_SCENARIO", "'lvtp://a\r\x1b\x7f'"}}},
        LinkCase{"OnlyTheFirstQuestionMarkSplits",
                 {"a?b?c"},
                 {{"OPEN_SCENARIO", "'a'"}, {"MOVE_TO", kDefaultMove}}},
        LinkCase{"OnlyAmpersands",
                 {"lwtp://d/x.lws?&&&"},
                 {{"OPEN_SCENARIO", "'lvtp://d/x.lws'"}, {"MOVE_TO", kDefaultMove}}},
        LinkCase{
            "NamesIgnoreCaseAndEscapesStay",
            {"lwtp://d/x%20y.lws?X=1%2E5&TargetY=-3&heading=0"},
            {{"OPEN_SCENARIO", "'lvtp://d/x%20y.lws'"},
             {"MOVE_TO", "33, 'L', 1.000, 10000000.000, 1, 1000.000, 198.435, 15.000, 0.000, 0"}}},
        LinkCase{"LaterArgumentsIgnored",
                 {"lwtp://d/a.lws?heading=400&x=abc&x=1.5e2", "lwtp://d/b.lws?x=7"},
                 {{"OPEN_SCENARIO", "'lvtp://d/a.lws'"},
                  {"MOVE_TO",
                   "33, 'L', 150.000, 10000000.000, 1, 1000.000, 400.000, 15.000, 0.000, "
                   "0"}}}),
    [](const testing::TestParamInfo<LinkCase>& info) { return info.param.label; });

// Without a connection OPEN_SCENARIO is left out and MOVE_TO still goes to the
// bridge, which refuses it: nothing reaches the viewer.
TEST_F(RunLinkTest, WithoutConnectionOnlyMoveToIsHandedToTheBridge) {
    viewerReachable = false;
    const char* argv[] = {"LvLauncher", "lwtp://demo/harbour.lws?targety=-5"};
    const std::size_t before = connectionsMade;
    RunLink(2, argv, kTestBridge);
    ASSERT_EQ(launchCalls.size(), 1u);
    EXPECT_EQ(launchCalls[0].result, LV_VIEWER_NOT_INSTALLED);
    ASSERT_EQ(sentCommands.size(), 1u);
    EXPECT_EQ(sentCommands[0].name, "MOVE_TO");
    EXPECT_EQ(sentCommands[0].args,
              "33, 'L', 0.000, 10000000.000, 1, 1000.000, 180.000, 15.000, 0.000, 0");
    EXPECT_EQ(sentCommands[0].result, LV_NOT_CONNECTED);
    EXPECT_EQ(connectionsMade, before);
    // Every earlier connection has ended in the log (each Run waits for it), so
    // a CONNECT beyond them would be one this case made.
    EXPECT_EQ(Count("CONNECT"), connectionsMade);
}

TEST_F(RunLinkTest, WithoutConnectionALinkWithoutQuerySendsNothing) {
    viewerReachable = false;
    const char* argv[] = {"LvLauncher", "lwtp://demo/harbour.lws"};
    RunLink(2, argv, kTestBridge);
    EXPECT_EQ(launchCalls.size(), 1u);
    EXPECT_TRUE(sentCommands.empty());
}

// Commands the viewer sends meanwhile are answered with code 0 and "OK".
TEST(RunLinkViewerCommandsTest, ViewerCommandsAreAnsweredOk) {
    ViewerSim viewer;
    ASSERT_TRUE(viewer.Start({"--send", "SHOW_LAYER(3)", "--send-sys", "PING"})) << viewer.Error();
    viewerPort = viewer.Port();
    viewerReachable = true;
    const char* argv[] = {"LvLauncher", "lwtp://demo/harbour.lws?x=1"};
    RunLink(2, argv, kTestBridge);
    const auto answers = viewer.WaitForLogLines([](const LogLine& l) { return l.Is("RET"); }, 2);
    LvDisconnect();
    ASSERT_EQ(answers.size(), 2u);
    for (const LogLine& answer : answers) {
        EXPECT_EQ(answer.Field(0), "0");
        EXPECT_EQ(answer.Field(1), "OK");
    }
}

TEST(OnViewerCommandTest, SetsCodeZeroAndKeepsTheText) {
    LvCommandReply reply{};
    reply.code = 7;
    reply.reserved = 9;
    std::snprintf(reply.text, sizeof reply.text, "%s", "OK");
    EXPECT_EQ(OnViewerCommand("NAME", "args", &reply), 0);
    EXPECT_EQ(reply.code, 0);
    EXPECT_EQ(reply.reserved, 9);
    EXPECT_STREQ(reply.text, "OK");
    OnConnectionLost();  // has no effect and must simply return
}

}  // namespace
}  // namespace lv::launcher
