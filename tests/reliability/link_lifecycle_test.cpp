// SPDX-License-Identifier: MIT
// One link after another, and several threads around one: what a peer sent
// stays with its link, the last response is read whole beside a callback's
// command, connect calls inside a callback are refused only where they would
// start or join threads, connects race safely,
// server mode reads past its bound for our own answer, lengths are never cut
// to 32 bits, and a reconnect keeps the last response's text.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "lvbridge.h"
#include "reliability/last_response.h"
#include "reliability/reliability.h"

#ifndef _WIN32
#include <dirent.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace lv::test {
namespace {

using namespace std::chrono_literals;

void Drain() {
    LvReceivedCommand record;
    while (LvRecvCmd(&record) == 1) {
    }
    char* text = nullptr;
    std::uint32_t length = 0;
    LvReadRawPetition(&text, &length);
    while (LvIsConnectionBroken() != 0) {
    }
}

// The name without its padding (NUL bytes in server mode, blanks in client mode).
std::string RecordName(const LvReceivedCommand& r) {
    std::string name(r.name, strnlen(r.name, sizeof r.name));
    return name.substr(0, name.find_last_not_of(' ') + 1);
}
std::string RecordArgs(const LvReceivedCommand& r) {
    return std::string(r.arguments, strnlen(r.arguments, sizeof r.arguments));
}

// The next petition of server mode, waiting for it; nothing when the peer went first.
std::optional<std::string> NextPetition() {
    std::int32_t available = 0;
    if (!WaitUntil([&] { return (available = LvAvailableBytes()) != 0; }) || available < 0) {
        return std::nullopt;
    }
    char* text = nullptr;
    std::uint32_t length = 0;
    if (LvReadRawPetition(&text, &length) != LV_OK) return std::nullopt;
    return std::string(text, length);
}

class LinkLifecycle : public ::testing::Test {
protected:
    void SetUp() override {
        LvDisconnect();
        Drain();
    }
    void TearDown() override {
        LvDisconnect();
        Drain();
    }
    // A port nobody listens on yet, for server mode.
    static std::uint16_t FreePort() {
        RawPeerServer probe;
        if (!probe.Listen(0)) return 0;
        std::uint16_t port = probe.Port();
        probe.Close();
        return port;
    }
};

// ---- 1: what a peer sent belongs to its link ----

TEST_F(LinkLifecycle, DepartedServerClientsCommandsNeverReachTheNextClient) {
    const std::uint16_t port = FreePort();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    RawConnection departed = RawClient::Connect(port);
    ASSERT_TRUE(departed.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    for (int i = 0; i < 5; ++i) ASSERT_TRUE(departed.SendFrame("EXE DELETE_ALL_SCENARIOS()\n"));
    departed.Close();
    // The reader reports the end only after everything before it.
    ASSERT_TRUE(WaitUntil([] { return LvIsConnectionBroken() == 1; }));
    // Until the next accept the departed client's commands can still be read...
    LvReceivedCommand record;
    ASSERT_EQ(LvRecvCmd(&record), 1);
    EXPECT_EQ(RecordName(record), "DELETE_ALL_SCENARIOS");

    RawConnection next = RawClient::Connect(port);
    ASSERT_TRUE(next.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    // ...but not after: neither their petition nor the commands still kept.
    char* text = nullptr;
    std::uint32_t length = 0;
    EXPECT_EQ(LvReadRawPetition(&text, &length), LV_NO_DATA);
    ASSERT_TRUE(next.SendFrame("EXE GET_STATUS()\n"));
    EXPECT_EQ(NextPetition(), std::optional<std::string>("EXE GET_STATUS()\n"));
    ASSERT_EQ(LvSendRetStrA(0, "status"), LV_OK);
    EXPECT_EQ(next.ReadFrame(), std::optional<std::string>("RET 0,6,status"));
    EXPECT_EQ(LvRecvCmd(&record), 0);
    EXPECT_EQ(LvAvailableBytes(), 0);
}

// Client mode answers each kept command "OK" on its own link: keeping them
// across a reconnect misroutes nothing, and LvRecvCmd gives them in order.
TEST_F(LinkLifecycle, KeptCommandsOfAClientLinkStayAcrossAReconnect) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, nullptr, nullptr), LV_OK);
    RawConnection first = viewer.Accept();
    ASSERT_TRUE(first.Valid());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(first.SendFrame("EXE OLD(" + std::to_string(i) + ")\n"));
    // Each is kept once it has been answered.
    for (int i = 0; i < 3; ++i)
        ASSERT_EQ(first.ReadFrame(), std::optional<std::string>("RET 0,2,OK"));
    ASSERT_EQ(LvDisconnect(), LV_OK);

    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, nullptr, nullptr), LV_OK);
    RawConnection second = viewer.Accept();
    ASSERT_TRUE(second.Valid());
    ASSERT_TRUE(second.SendFrame("EXE NEW(1)\n"));
    ASSERT_EQ(second.ReadFrame(), std::optional<std::string>("RET 0,2,OK"));
    LvReceivedCommand record;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(LvRecvCmd(&record), 1) << i;
        EXPECT_EQ(RecordName(record), "OLD");
        EXPECT_EQ(std::string(record.arguments, 1), std::to_string(i));
    }
    // The dispatcher keeps the command right after it has answered it.
    ASSERT_TRUE(WaitUntil([&] { return LvRecvCmd(&record) == 1; }));
    EXPECT_EQ(RecordName(record), "NEW");
    EXPECT_EQ(LvRecvCmd(&record), 0);
}

// Server mode would make petitions of them and answer them to its client.
TEST_F(LinkLifecycle, KeptCommandsOfAClientLinkAreDroppedWhenServerModeBegins) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, nullptr, nullptr), LV_OK);
    RawConnection peer = viewer.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(peer.SendFrame("EXE OLD(0)\n"));
    ASSERT_EQ(peer.ReadFrame(), std::optional<std::string>("RET 0,2,OK"));
    // Kept once answered; the disconnect waits for the dispatcher that keeps it.
    ASSERT_EQ(LvDisconnect(), LV_OK);
    ASSERT_EQ(LvConnectAsServer(FreePort(), 0), LV_OK);
    LvReceivedCommand record;
    EXPECT_EQ(LvRecvCmd(&record), 0) << RecordArgs(record);
}

// Kept unanswered in server mode: a client link must not take them.
TEST_F(LinkLifecycle, KeptCommandsOfServerModeAreDroppedAtAClientConnect) {
    const std::uint16_t port = FreePort();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    RawConnection client = RawClient::Connect(port);
    ASSERT_TRUE(client.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    ASSERT_TRUE(client.SendFrame("EXE UNANSWERED()\n"));
    ASSERT_TRUE(WaitUntil([] { return LvAvailableBytes() > 0; }));
    ASSERT_TRUE(client.SendFrame("EXE UNANSWERED2()\n"));
    client.Close();
    ASSERT_TRUE(WaitUntil([] { return LvIsConnectionBroken() == 1; }));

    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, nullptr, nullptr), LV_OK);
    LvReceivedCommand record;
    EXPECT_EQ(LvRecvCmd(&record), 0) << RecordName(record);
}

// ---- 2: the last response beside a callback's commands ----

// Answer i is one letter repeated a length that i gives: a reader can tell a
// whole answer from pieces of two. Each is longer than the one before, so that
// the library's receive blocks keep growing (and the old ones are freed).
std::string AnswerText(int i) {
    return std::string(100 + 150 * static_cast<std::size_t>(i), static_cast<char>('a' + i % 26));
}
bool WholeAnswer(const char* text, std::size_t length) {
    if (length == 0) return true;
    if (length < 100 || (length - 100) % 150 != 0) return false;
    std::size_t i = (length - 100) / 150;
    for (std::size_t k = 0; k < length; ++k) {
        if (text[k] != static_cast<char>('a' + i % 26)) return false;
    }
    return true;
}

std::atomic<int> callbackAnswers{0};

int32_t LVAPI AskOnEachCommand(const char* name, const char* args, LvCommandReply* reply) {
    (void)name;
    if (LvSendCmdA("ASK", args) == LV_OK) ++callbackAnswers;
    reply->code = 0;
    return 0;
}

TEST_F(LinkLifecycle, LastResponseReadBesideACallbacksCommandsIsAlwaysOneWholeAnswer) {
    const int commands = Rounds(300, 60, 200);
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    callbackAnswers = 0;
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, &AskOnEachCommand, nullptr), LV_OK);
    RawConnection peer = viewer.Accept();
    ASSERT_TRUE(peer.Valid());
    std::atomic<bool> done{false};
    std::thread script([&] {
        // GO(i); the callback asks ASK(i); the answer; the callback's RET; next.
        int answered = 0;
        peer.SendFrame("EXE GO(0)\n");
        while (answered < commands) {
            std::optional<std::string> frame = peer.ReadFrame();
            if (!frame) break;
            if (frame->rfind("EXE ASK(", 0) == 0) {
                int i = std::stoi(frame->substr(8));
                std::string text = AnswerText(i);
                peer.SendFrame("RET 0," + std::to_string(text.size()) + "," + text);
            } else if (frame->rfind("RET ", 0) == 0) {
                ++answered;
                if (answered < commands)
                    peer.SendFrame("EXE GO(" + std::to_string(answered) + ")\n");
            }
        }
        done = true;
    });
    int reads = 0;
    int torn = 0;
    while (!done) {
        std::uint32_t length = 0;
        char* text = nullptr;
        ASSERT_EQ(LvGetLastResponseA(&length, &text), LV_OK);
        if (!WholeAnswer(text, length)) ++torn;
        LvFreeA(text);
        std::this_thread::yield();  // the callback's commands need the processor too
        std::vector<char> buffer(AnswerText(commands).size() + 1);
        std::int32_t size = static_cast<std::int32_t>(buffer.size());
        LvLastLumarraErrorMessageA(buffer.data(), &size);
        if (!WholeAnswer(buffer.data(), static_cast<std::size_t>(size))) ++torn;
        LvWChar* wide = nullptr;
        ASSERT_EQ(LvGetLastResponseW(&length, &wide), LV_OK);
        if (length > 0 && (wide[0] & 0xFF) != wide[length - 1]) ++torn;
        LvFreeW(wide);
        ++reads;
    }
    script.join();
    EXPECT_EQ(callbackAnswers.load(), commands);
    EXPECT_EQ(torn, 0) << "of " << reads << " reads";
}

// ---- 3: calls from inside callbacks; LvDisconnect waits for every callback ----

struct InsideResults {
    struct Row {
        std::string what;
        LvResult result;
        LvResult expected;
    };
    std::mutex mutex;
    std::vector<Row> rows;
    void Add(const std::string& what, LvResult r, LvResult expected) {
        std::lock_guard<std::mutex> g(mutex);
        rows.push_back({what, r, expected});
    }
} inside;
std::uint16_t insidePort = 0;
std::uint16_t insideServerPort = 0;  // nobody listens on it
std::atomic<int> brokenInside{0};

int32_t LVAPI NoOp(const char*, const char*, LvCommandReply*) { return 0; }

// Arguments and state are checked as always; only the step that would start or
// join the link's threads is refused (-4). Connected: LvConnectA gives -20 before
// anything else. The test listens (server mode) before it connects, so LvAccept
// passes its check and is refused at the join.
void CallEveryConnectExport(const char* where, bool connected) {
    const std::string at = std::string(where) + ": ";
    const LvResult connect = connected ? LV_SOCKET_ALREADY_CONNECTED : LV_UNSUPPORTED_MODE;
    inside.Add(at + "LvConnectA", LvConnectA("127.0.0.1", insidePort, 0, &NoOp, nullptr), connect);
    inside.Add(at + "LvConnectW", LvConnectW(LVW("127.0.0.1"), insidePort, 0, &NoOp, nullptr),
               connect);
    inside.Add(at + "LvConnectA reserved 1", LvConnectA("127.0.0.1", insidePort, 1, &NoOp, nullptr),
               connected ? LV_SOCKET_ALREADY_CONNECTED : LV_INVALID_PARAMETER);
    inside.Add(at + "LvLaunchAndConnect 1003",
               LvLaunchAndConnect(1003, "127.0.0.1", insidePort, &NoOp, nullptr),
               LV_UNKNOWN_PRODUCT);
    inside.Add(at + "LvConnectAsServer flags 1", LvConnectAsServer(insideServerPort, 1),
               LV_INVALID_PARAMETER);
    inside.Add(at + "LvConnectAsServer", LvConnectAsServer(insideServerPort, 0),
               LV_UNSUPPORTED_MODE);
    inside.Add(at + "LvAccept", LvAccept(), LV_UNSUPPORTED_MODE);
}

int32_t LVAPI ConnectInsideCommand(const char* name, const char*, LvCommandReply* reply) {
    CallEveryConnectExport("command", true);
    if (std::strcmp(name, "LEAVE") == 0) {
        inside.Add("command: LvDisconnect", LvDisconnect(), LV_OK);
        inside.Add("command: LvConnectA after LvDisconnect",
                   LvConnectA("127.0.0.1", insidePort, 0, &NoOp, nullptr), LV_UNSUPPORTED_MODE);
    }
    std::strcpy(reply->text, name);
    return 0;
}

void LVAPI ConnectInsideBroken() {
    CallEveryConnectExport("broken", false);
    inside.Add("broken: LvDisconnect", LvDisconnect(), LV_OK);
    inside.Add("broken: LvSendCmdA", LvSendCmdA("AFTER", "end"), LV_NOT_CONNECTED);
    ++brokenInside;
}

TEST_F(LinkLifecycle, ConnectCallsInsideACallbackCheckFirstAndRefuseOnlyTheThreadStep) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    insidePort = viewer.Port();
    insideServerPort = FreePort();
    const std::uint16_t listening = FreePort();
    ASSERT_EQ(LvConnectAsServer(listening, 0), LV_OK);
    brokenInside = 0;
    inside.rows.clear();
    ASSERT_EQ(
        LvConnectA("127.0.0.1", viewer.Port(), 0, &ConnectInsideCommand, &ConnectInsideBroken),
        LV_OK);
    RawConnection peer = viewer.Accept();
    ASSERT_TRUE(peer.Valid());
    ASSERT_TRUE(peer.SendFrame("EXE STAY()\n"));
    ASSERT_EQ(peer.ReadFrame(), std::optional<std::string>("RET 0,4,STAY"));
    // The link is as it was: a command of the caller gets its answer on it.
    auto command = std::async(std::launch::async, [] { return LvSendCmdA("PING", ""); });
    ASSERT_EQ(peer.ReadFrame(), std::optional<std::string>("EXE PING()\n"));
    ASSERT_TRUE(peer.SendFrame("RET 0,4,pong"));
    ASSERT_EQ(command.wait_for(kNetWait), std::future_status::ready);
    EXPECT_EQ(command.get(), LV_OK);
    // Disconnecting inside the callback ends the link; its reply goes nowhere.
    ASSERT_TRUE(peer.SendFrame("EXE LEAVE()\n"));
    EXPECT_TRUE(peer.WaitClosed());
    ASSERT_TRUE(WaitUntil([] { return brokenInside.load() == 1; }));
    // Nobody connected or listened from inside: the listener has no second
    // connection, and the library still listens where it listened before.
    EXPECT_FALSE(viewer.Accept(0ms).Valid());
    EXPECT_TRUE(RawClient::Connect(listening).Valid());

    std::lock_guard<std::mutex> g(inside.mutex);
    ASSERT_EQ(inside.rows.size(), 7u + 7u + 2u + 7u + 2u);
    for (const auto& row : inside.rows) EXPECT_EQ(row.result, row.expected) << row.what;
}

// After the reconnect, exactly one dispatcher serves the new link: each of its
// commands is answered once, and no answer of the old link comes on it.
TEST_F(LinkLifecycle, ReconnectAfterADisconnectInsideACallbackServesTheNewLinkOnce) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    insidePort = viewer.Port();
    brokenInside = 0;
    ASSERT_EQ(
        LvConnectA("127.0.0.1", viewer.Port(), 0, &ConnectInsideCommand, &ConnectInsideBroken),
        LV_OK);
    RawConnection old = viewer.Accept();
    ASSERT_TRUE(old.Valid());
    ASSERT_TRUE(old.SendFrame("EXE LEAVE()\n"));
    ASSERT_TRUE(old.WaitClosed());
    // The pattern for callbacks: tell another thread, which reconnects.
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, &NoOp, nullptr), LV_OK);
    EXPECT_EQ(brokenInside.load(), 1) << "the old link's callbacks have returned";
    RawConnection fresh = viewer.Accept();
    ASSERT_TRUE(fresh.Valid());
    const int commands = 40;
    for (int i = 0; i < commands; ++i)
        ASSERT_TRUE(fresh.SendFrame("EXE N(" + std::to_string(i) + ")\n"));
    for (int i = 0; i < commands; ++i) {
        ASSERT_EQ(fresh.ReadFrame(), std::optional<std::string>("RET 0,2,OK")) << i;
    }
    ASSERT_EQ(LvDisconnect(), LV_OK);
    EXPECT_TRUE(fresh.WaitClosed());
    EXPECT_EQ(fresh.ReadFor(0ms), "") << "more answers than commands";
}

std::atomic<bool> holdCallback{false};
std::atomic<bool> callbackEntered{false};
std::atomic<bool> disconnectReturned{false};
std::atomic<bool> returnedBeforeCallback{false};
std::atomic<bool> callbackDone{false};

int32_t LVAPI HeldCommand(const char*, const char*, LvCommandReply*) {
    callbackEntered = true;
    while (holdCallback) std::this_thread::yield();
    if (disconnectReturned) returnedBeforeCallback = true;
    callbackDone = true;
    return 0;
}

TEST_F(LinkLifecycle, DisconnectFromAnotherThreadReturnsOnlyAfterTheCallbackReturned) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    holdCallback = true;
    callbackEntered = false;
    disconnectReturned = false;
    returnedBeforeCallback = false;
    callbackDone = false;
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, &HeldCommand, nullptr), LV_OK);
    RawConnection peer = viewer.Accept();
    ASSERT_TRUE(peer.SendFrame("EXE HOLD()\n"));
    ASSERT_TRUE(WaitUntil([] { return callbackEntered.load(); }));
    // The link ends while the callback runs: nothing is connected any more.
    peer.Close();
    ASSERT_TRUE(WaitUntil([] { return LvAvailableBytes() == -1; }));
    std::thread disconnect([] {
        LvDisconnect();
        disconnectReturned = true;
    });
    // The callback is held until the disconnect returns; a sound library does
    // not return before it, so the wait below only bounds the test on a faulty one.
    WaitUntil([] { return disconnectReturned.load(); }, 300ms);
    holdCallback = false;
    disconnect.join();
    ASSERT_TRUE(WaitUntil([] { return callbackDone.load(); }));
    EXPECT_FALSE(returnedBeforeCallback.load()) << "LvDisconnect returned while a callback ran";
}

// ---- 4: two threads connecting at once ----

#ifndef _WIN32
std::size_t OpenDescriptors() {
    std::size_t n = 0;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}
#endif

TEST_F(LinkLifecycle, TwoThreadsConnectingAtOnceMakeOneLinkAndLeakNothing) {
    const int rounds = Rounds(200, 20);
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
#ifndef _WIN32
    const std::size_t descriptors = OpenDescriptors();
#endif
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::atomic<int> ready{0};
        auto connect = [&] {
            ++ready;
            while (ready < 2) std::this_thread::yield();
            return LvConnectA("127.0.0.1", viewer.Port(), 0, &NoOp, nullptr);
        };
        auto a = std::async(std::launch::async, connect);
        auto b = std::async(std::launch::async, connect);
        LvResult ra = a.get();
        LvResult rb = b.get();
        EXPECT_TRUE((ra == LV_OK && rb == LV_SOCKET_ALREADY_CONNECTED) ||
                    (rb == LV_OK && ra == LV_SOCKET_ALREADY_CONNECTED))
            << ra << " " << rb;
        RawConnection peer = viewer.Accept();
        ASSERT_TRUE(peer.Valid());
        ASSERT_EQ(LvDisconnect(), LV_OK);
        EXPECT_TRUE(peer.WaitClosed());
        EXPECT_FALSE(viewer.Accept(0ms).Valid()) << "a second connection was made";
        while (LvIsConnectionBroken() != 0) {
        }
    }
#ifndef _WIN32
    EXPECT_EQ(OpenDescriptors(), descriptors);
#endif
}

// ---- 5: server mode at its bound, with a command of ours waiting ----

TEST_F(LinkLifecycle, ServerModeCommandGetsItsAnswerBehindMoreCommandsThanTheBound) {
    const std::uint16_t port = FreePort();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    RawConnection client = RawClient::Connect(port);
    ASSERT_TRUE(client.Valid());
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    const int flood = 1100;
    std::string burst;
    for (int i = 0; i < flood; ++i) burst += FrameBytes("EXE S(" + std::to_string(i) + ")\n");
    ASSERT_TRUE(client.Send(burst));
    auto command = std::async(std::launch::async, [] { return LvSendCmdA("STATUS", ""); });
    ASSERT_EQ(client.ReadFrame(), std::optional<std::string>("EXE STATUS()\n"));
    ASSERT_TRUE(client.SendFrame("RET 0,5,ready"));
    if (command.wait_for(kNetWait) != std::future_status::ready) {
        LvDisconnect();  // ends the wait (-6), so that the program can go on
        FAIL() << "the command is still waiting behind the kept commands";
    }
    EXPECT_EQ(command.get(), LV_OK);
    EXPECT_EQ(ResponseText(), "ready");
    // Nothing was lost or reordered meanwhile.
    LvReceivedCommand record;
    for (int i = 0; i < flood; ++i) {
        ASSERT_TRUE(WaitUntil([&] { return LvRecvCmd(&record) == 1; })) << i;
        ASSERT_EQ(RecordArgs(record), std::to_string(i));
    }
}

// ---- 6: lengths of 4 GiB and more ----

// Linux: a text of 4 GiB without 4 GiB of memory needs mmap. Not under
// ThreadSanitizer, which would shadow every byte the library measures.
#if !defined(_WIN32) && !defined(__SANITIZE_THREAD__)
// A text of `length` bytes (no NUL inside) that begins with `head`, made of
// one small block mapped again and again, so that it takes little memory.
class HugeText {
public:
    HugeText(std::size_t length, const std::string& head) {
        const std::size_t piece = 2u << 20;
        const std::size_t pieces = (length + piece - 1) / piece + 1;
        size_ = pieces * piece + piece;
        void* base =
            mmap(nullptr, size_, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<char*>(base);
        int fd = memfd_create("huge-text", 0);
        if (fd < 0 || ftruncate(fd, static_cast<off_t>(piece)) != 0) return;
        std::string filler(piece, 'Z');
        if (write(fd, filler.data(), piece) != static_cast<ssize_t>(piece)) return;
        for (std::size_t i = 0; i < pieces; ++i) {
            // Populated at once: a page fault for each of a million pages costs seconds.
            if (mmap(base_ + i * piece, piece, PROT_READ, MAP_SHARED | MAP_FIXED | MAP_POPULATE, fd,
                     0) == MAP_FAILED) {
                return;
            }
        }
        close(fd);
        // The piece after the text: zeros (the terminator).
        if (mmap(base_ + pieces * piece, piece, PROT_READ | PROT_WRITE,
                 MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0) == MAP_FAILED) {
            return;
        }
        text_ = base_ + pieces * piece - length;
        // The head goes into a private copy of the first page it touches.
        char* page = base_ + ((text_ - base_) & ~static_cast<std::size_t>(4095));
        std::string copy(page, 4096);
        if (mmap(page, 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1,
                 0) == MAP_FAILED) {
            text_ = nullptr;
            return;
        }
        std::memcpy(page, copy.data(), 4096);
        std::memcpy(text_, head.data(), head.size());
    }
    ~HugeText() {
        if (base_ != nullptr) munmap(base_, size_);
    }
    const char* c_str() const { return text_; }

private:
    char* base_ = nullptr;
    std::size_t size_ = 0;
    char* text_ = nullptr;
};

// The command path is refused before the text is read at all (core_internals_test,
// Frames.TextsLongerThanALengthFieldHoldsAreRefusedWhole); an answer's text is
// measured here, so one real text of 4 GiB + 2 bytes (measuring it takes seconds).
TEST_F(LinkLifecycle, AnswerTextOf4GiBAndMoreIsRefusedWholeAndNothingIsSent) {
    // Cut to 32 bits its length would be 2: "RET 0,2,Z!" would go out as the answer.
    HugeText huge((std::size_t{1} << 32) + 2, "Z!");
    ASSERT_NE(huge.c_str(), nullptr);
    const std::uint16_t port = FreePort();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    RawConnection client = RawClient::Connect(port);
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    EXPECT_EQ(LvSendRetStrA(0, huge.c_str()), LV_INVALID_PARAMETER);
    ASSERT_EQ(LvSendAck(), LV_OK);
    EXPECT_EQ(client.ReadFrame(), std::optional<std::string>("RET 0,6,OK_ACK")) << "sent before it";
}
#endif

// ---- 7: a reconnect keeps the last response's text ----

TEST_F(LinkLifecycle, ReconnectKeepsTheLastResponsesText) {
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, &NoOp, nullptr), LV_OK);
    RawConnection first = viewer.Accept();
    auto command = std::async(std::launch::async, [] { return LvSendCmdA("BREAK", ""); });
    ASSERT_EQ(first.ReadFrame(), std::optional<std::string>("EXE BREAK()\n"));
    ASSERT_TRUE(first.SendFrame("RET 7,9,bad thing"));
    ASSERT_EQ(command.get(), 7);
    ASSERT_EQ(LvDisconnect(), LV_OK);
    ASSERT_EQ(LvConnectA("127.0.0.1", viewer.Port(), 0, &NoOp, nullptr), LV_OK);
    RawConnection second = viewer.Accept();
    EXPECT_EQ(ResponseText(), "bad thing");
    char buffer[32];
    std::int32_t size = sizeof buffer;
    ASSERT_EQ(LvLastLumarraErrorMessageA(buffer, &size), LV_OK);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(size)), "bad thing");
    // Server mode's accept keeps it as well; the next command replaces it.
    ASSERT_EQ(LvDisconnect(), LV_OK);
    const std::uint16_t port = FreePort();
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
    RawConnection client = RawClient::Connect(port);
    ASSERT_TRUE(WaitUntil([] { return LvAccept() == LV_OK; }));
    EXPECT_EQ(ResponseText(), "bad thing");
    auto next = std::async(std::launch::async, [] { return LvSendCmdA("FINE", ""); });
    ASSERT_EQ(client.ReadFrame(), std::optional<std::string>("EXE FINE()\n"));
    ASSERT_TRUE(client.SendFrame("RET 0,4,fine"));
    ASSERT_EQ(next.get(), LV_OK);
    EXPECT_EQ(ResponseText(), "fine");
}

}  // namespace
}  // namespace lv::test
