// SPDX-License-Identifier: MIT
// A stateful, seeded, randomized test of the public interface across links and
// threads. A driver takes random steps (commands, floods of the peer, the peer
// leaving, disconnects, connects, two connects racing, kept commands taken),
// callbacks send commands and try calls that are refused inside them, a thread
// reads the last response all the time, and a scripted peer on loopback answers
// at once or late, floods, leaves and comes back: the library as a client, and
// in server mode with clients that come and go. After every step the invariants
// are checked:
// - a command of ours is answered by a RET frame of its own link, or fails with
//   -3 or -6; the last response is always one whole answer;
// - no command of one link is seen on another (callbacks, petitions), and those
//   of a link come in order, each once; commands kept for LvRecvCmd in client
//   mode stay across reconnects, in the order of their links;
// - no callback runs after LvDisconnect returned; every link reports its end once;
// - a version query (driver and a thread of its own, beside connects) gives the
//   version of a link that was current when it began, never one of a link before
//   the last connect; a language set beside it reaches the peer as one of the
//   three codes;
// - a connect inside a callback gives -20 on an open link and is refused with -4
//   otherwise; of two racing connects at most one succeeds;
// - at the end, descriptors and threads are back to their count (linux).
// The seed is printed; LV_RELIABILITY_SEED=<seed> replays the same steps.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <future>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "lvbridge.h"
#include "reliability/reliability.h"

#ifndef _WIN32
#include <dirent.h>
#endif

namespace lv::test {
namespace {

using namespace std::chrono_literals;

// ---- what every thread records ----

struct Findings {
    std::mutex mutex;
    std::vector<std::string> faults;
    void Fault(const std::string& what) {
        std::lock_guard<std::mutex> g(mutex);
        if (faults.size() < 20) faults.push_back(what);
    }
    std::vector<std::string> Take() {
        std::lock_guard<std::mutex> g(mutex);
        return std::exchange(faults, {});
    }
} findings;

// Answers are "<link>:<body>", the body "FLUSH" or a token "T<id>." followed by
// id % 61 letters 'a' + id % 26: a reader tells one whole answer from pieces.
std::string Token(std::uint64_t id) {
    return "T" + std::to_string(id) + "." + std::string(id % 61, static_cast<char>('a' + id % 26));
}
bool WholeToken(const std::string& body) {
    if (body.size() < 3 || body[0] != 'T') return false;
    std::size_t dot = body.find('.');
    if (dot == std::string::npos || dot == 1) return false;
    for (std::size_t i = 1; i < dot; ++i) {
        if (body[i] < '0' || body[i] > '9') return false;
    }
    return body == Token(std::stoull(body.substr(1, dot - 1)));
}
// The link of a whole answer; 0 when the text is not one.
std::uint64_t AnswerLink(const std::string& text) {
    std::size_t colon = text.find(':');
    if (colon == std::string::npos || colon == 0 || colon > 12) return 0;
    for (std::size_t i = 0; i < colon; ++i) {
        if (text[i] < '0' || text[i] > '9') return 0;
    }
    std::string body = text.substr(colon + 1);
    bool language = body == "LANG'eng'" || body == "LANG'spa'" || body == "LANG'cat'";
    if (body != "FLUSH" && body != "VERSION" && !language && !WholeToken(body)) return 0;
    return std::stoull(text.substr(0, colon));
}

std::string Response() {
    uint32_t length = 0;
    char* text = nullptr;
    if (LvGetLastResponseA(&length, &text) != LV_OK) return "<failed>";
    std::string out = text == nullptr ? "" : std::string(text, length);
    LvFreeA(text);
    return out;
}

std::atomic<std::uint64_t> nextTokenId{1};

// A command of ours sent while the links from..to were current: its result
// and its answer's link.
void CheckCommand(LvResult r, std::uint64_t from, std::uint64_t to, const char* who) {
    if (r == LV_NOT_CONNECTED || r == LV_COMMUNICATION_BROKEN) return;
    if (r != LV_OK && r != 5) {
        findings.Fault(std::string(who) + ": command gave " + std::to_string(r));
        return;
    }
    // Another thread's command (a callback's) may have answered meanwhile; its
    // answer is of the same link, or the text is empty.
    std::string text = Response();
    if (text.empty()) return;
    std::uint64_t link = AnswerLink(text);
    if (link == 0) {
        findings.Fault(std::string(who) + ": torn response \"" + text.substr(0, 80) + "\"");
    } else if (link < from || link > to) {
        findings.Fault(std::string(who) + ": answer of link " + std::to_string(link) +
                       " for a command of links " + std::to_string(from) + ".." +
                       std::to_string(to));
    }
}

// ---- client mode: the library's callbacks ----

struct ClientWorld {
    std::atomic<std::uint64_t> begun{0};   // links whose connect has been called
    std::atomic<std::uint64_t> oldest{0};  // no callback of a link below this may run
    std::atomic<bool> callbacksAllowed{false};
    std::atomic<int> inCallback{0};
    std::atomic<int> brokenCalls{0};
    std::atomic<int> commandCalls{0};
    std::mutex mutex;
    std::map<std::uint64_t, std::int64_t> lastSeq;  // per link: last command seen
    std::uint64_t lastKeptLink = 0;                 // link of the last command LvRecvCmd gave
    std::uint16_t port = 0;
} client;

// A command of the peer: "<link>:<seq>:<action>".
void SawPeerCommand(const char* args, const char* where, std::uint64_t* linkOut, int* actionOut) {
    unsigned long long link = 0;
    long long seq = 0;
    int action = 0;
    if (std::sscanf(args, "%llu:%lld:%d", &link, &seq, &action) != 3) {
        findings.Fault(std::string(where) + ": not a command of the peer: " + args);
        return;
    }
    *linkOut = link;
    *actionOut = action;
    const bool kept = std::strcmp(where, "LvRecvCmd") == 0;
    // Kept commands (answered "OK" on their own link) stay across reconnects.
    if ((!kept && link < client.oldest.load()) || link > client.begun.load()) {
        findings.Fault(std::string(where) + ": command of link " + std::to_string(link) +
                       " while links " + std::to_string(client.oldest.load()) + ".." +
                       std::to_string(client.begun.load()) + " may deliver");
    }
    std::lock_guard<std::mutex> g(client.mutex);
    if (kept) {
        if (link < client.lastKeptLink) {
            findings.Fault("LvRecvCmd: command of link " + std::to_string(link) +
                           " after one of link " + std::to_string(client.lastKeptLink));
        }
        client.lastKeptLink = link;
    }
    auto [it, fresh] = client.lastSeq.emplace(link, -1);
    // Callbacks see every command in order; kept commands may have lost their
    // oldest at the bound, but never come twice or backwards.
    bool inOrder = std::strcmp(where, "callback") == 0 ? seq == it->second + 1 : seq > it->second;
    if (!inOrder) {
        findings.Fault(std::string(where) + ": link " + std::to_string(link) + " command " +
                       std::to_string(seq) + " after " + std::to_string(it->second));
    }
    it->second = seq;
}

int32_t LVAPI ClientCommand(const char* name, const char* args, LvCommandReply* reply) {
    ++client.inCallback;
    ++client.commandCalls;
    if (!client.callbacksAllowed) findings.Fault("command callback after LvDisconnect returned");
    std::uint64_t link = 0;
    int action = 0;
    if (std::strcmp(name, "P") != 0) findings.Fault(std::string("callback got ") + name);
    SawPeerCommand(args, "callback", &link, &action);
    switch (action) {
        case 1: {  // a command of the callback's own
            std::uint64_t id = nextTokenId++;
            CheckCommand(LvSendCmdA("C", Token(id).c_str()), link, link, "callback");
            break;
        }
        case 2: {  // reconnect from inside: -20 while the link is open, else refused
            LvResult r = LvConnectA("127.0.0.1", client.port, 0, &ClientCommand, nullptr);
            if (r != LV_SOCKET_ALREADY_CONNECTED && r != LV_UNSUPPORTED_MODE)
                findings.Fault("LvConnectA inside a callback gave " + std::to_string(r));
            // Client mode has no listening socket.
            r = LvAccept();
            if (r != LV_HOST_NOT_FOUND)
                findings.Fault("LvAccept inside a callback gave " + std::to_string(r));
            break;
        }
        case 3:  // disconnect from inside: the link ends after this callback
            if (LvDisconnect() != LV_OK) findings.Fault("LvDisconnect inside a callback failed");
            break;
        default:
            break;
    }
    std::snprintf(reply->text, sizeof reply->text, "%s", args);
    --client.inCallback;
    return 0;
}

void LVAPI ClientBroken() {
    ++client.inCallback;
    if (!client.callbacksAllowed) findings.Fault("broken callback after LvDisconnect returned");
    // A reconnect from here is the common mistake: refused, nothing changes (the
    // link has ended; no other begins before this callback has returned).
    LvResult r = LvConnectA("127.0.0.1", client.port, 0, &ClientCommand, &ClientBroken);
    if (r != LV_UNSUPPORTED_MODE)
        findings.Fault("LvConnectA in the broken callback gave " + std::to_string(r));
    ++client.brokenCalls;
    --client.inCallback;
}

// ---- the scripted peer of one link (client mode: the viewer; server mode: a client) ----

struct ScriptedPeer {
    std::uint64_t link = 0;
    bool server = false;  // the peer of server mode: its commands are "S"
    bool echoes = true;   // client mode with a command callback: answers echo the command
    RawConnection connection;
    std::mt19937 random;
    std::atomic<int> floodRequest{0};
    std::atomic<int> specialAction{-1};  // one command with this action
    std::atomic<int> leave{0};           // 1: close, 2: reset
    std::atomic<bool> ended{false};
    std::atomic<std::int64_t> sent{0};     // commands of this peer sent
    std::atomic<std::int64_t> answers{0};  // answers to them received
    std::thread thread;

    ~ScriptedPeer() {
        leave = 1;
        Join();
    }
    void Start() {
        thread = std::thread([this] { Run(); });
    }
    void Join() {
        if (thread.joinable()) thread.join();
    }
    void Run() {
        std::int64_t seq = 0;
        std::int64_t answered = 0;
        std::vector<std::string> held;  // answers held back (a peer that answers late)
        const std::string prefix = std::to_string(link) + ":";
        for (;;) {
            if (int how = leave.load(); how != 0) {
                how == 2 ? ResetAndClose(connection) : connection.Close();
                break;
            }
            std::string burst;
            auto add = [&](int action) {
                std::string text = server ? "EXE S(" + prefix + std::to_string(seq) + ")\n"
                                          : "EXE P(" + prefix + std::to_string(seq) + ":" +
                                                std::to_string(action) + ")\n";
                burst += FrameBytes(text);
                ++seq;
            };
            for (int n = floodRequest.exchange(0); n > 0; --n) {
                std::uint32_t roll = random() % 100;
                add(roll < 2 ? 1 : roll < 3 ? 2 : 0);
            }
            if (int action = specialAction.exchange(-1); action >= 0) add(action);
            if (!burst.empty() && !connection.Send(burst)) break;
            sent = seq;
            if (!held.empty() && random() % 3 == 0) {
                for (const std::string& answer : held) connection.SendFrame(answer);
                held.clear();
            }
            std::optional<std::string> frame = connection.ReadFrame(2ms);
            if (!frame) {
                if (connection.WaitClosed(0ms)) break;
                continue;
            }
            if (frame->rfind("RET ", 0) == 0) {
                // The answer to a command of this peer: in order, each once.
                std::size_t comma = frame->find(',', 4);
                std::size_t second =
                    comma == std::string::npos ? comma : frame->find(',', comma + 1);
                std::string text = second == std::string::npos ? "" : frame->substr(second + 1);
                std::string expected = server ? prefix + std::to_string(answered)
                                              : prefix + std::to_string(answered) + ":";
                bool ok = server   ? (text == expected || text == "OK_ACK")
                          : echoes ? text.rfind(expected, 0) == 0
                                   : text == "OK";
                if (!ok) {
                    findings.Fault("peer of link " + std::to_string(link) + ": answer \"" + text +
                                   "\" where " + (echoes ? expected : std::string("OK")) +
                                   " was due");
                }
                answers = ++answered;
                continue;
            }
            std::string body;
            if (*frame == "EXE LvProductVersion()\n") {
                body = "VERSION";
            } else if (frame->rfind("EXE LvSetLanguage(", 0) == 0) {
                body = "LANG" + frame->substr(18, frame->size() - 20);
                if (AnswerLink("1:" + body) == 0)
                    findings.Fault("peer: language sent as " + frame->substr(0, 60));
            } else if (frame->rfind("EXE ", 0) == 0) {
                std::size_t open = frame->find('(');
                std::size_t close = frame->rfind(')');
                if (open == std::string::npos || close == std::string::npos || close < open) {
                    findings.Fault("peer: unreadable command " + *frame);
                    continue;
                }
                body = frame->substr(open + 1, close - open - 1);
            } else if (*frame == "SYS FLUSH\n") {
                body = "FLUSH";
            } else {
                findings.Fault("peer: unexpected frame " + frame->substr(0, 60));
                continue;
            }
            std::string text = prefix + body;
            // Every 7th token is answered with a code of the viewer's own.
            int code = body[0] == 'T' && std::stoull(body.substr(1)) % 7 == 0 ? 5 : 0;
            std::string answer =
                "RET " + std::to_string(code) + "," + std::to_string(text.size()) + "," + text;
            if (random() % 4 == 0) {
                held.push_back(answer);
            } else {
                for (const std::string& late : held) connection.SendFrame(late);
                held.clear();
                connection.SendFrame(answer);
            }
        }
        ended = true;
    }
};

// ---- what both modes share ----

#ifndef _WIN32
std::size_t CountEntries(const char* folder);

// A joined thread may still be listed for a moment after pthread_join returned
// (the kernel lets the joiner go before it removes the thread): wait until the
// counts are back, and fail with them when they never come back.
void ExpectBackToCount(std::size_t descriptors, std::size_t threads) {
    WaitUntil([&] {
        return CountEntries("/proc/self/fd") == descriptors &&
               CountEntries("/proc/self/task") == threads;
    });
    EXPECT_EQ(CountEntries("/proc/self/fd"), descriptors);
    EXPECT_EQ(CountEntries("/proc/self/task"), threads);
}

std::size_t CountEntries(const char* folder) {
    std::size_t n = 0;
    if (DIR* d = opendir(folder)) {
        while (readdir(d) != nullptr) ++n;
        closedir(d);
    }
    return n;
}
#endif

// Reads the last response (A, W and into a buffer) until told to stop; every
// text must be one whole answer.
class ResponseWatcher {
public:
    ResponseWatcher() {
        thread_ = std::thread([this] {
            while (!stop_) {
                std::string text = Response();
                if (!text.empty() && AnswerLink(text) == 0) {
                    findings.Fault("last response torn: \"" + text.substr(0, 80) + "\"");
                }
                char buffer[128];
                std::int32_t size = sizeof buffer;
                LvLastLumarraErrorMessageA(buffer, &size);
                std::string copied(buffer, static_cast<std::size_t>(size));
                if (!copied.empty() && AnswerLink(copied) == 0) {
                    findings.Fault("LvLastLumarraErrorMessageA torn: \"" + copied + "\"");
                }
                std::this_thread::yield();
            }
        });
    }
    ~ResponseWatcher() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A version query begun while `floor` was the link of the last connect: its text
// is a whole answer of that link or a later one (a link before it would be an
// answer of an earlier link kept across the connect). Commands of other threads
// (callbacks, the version thread) run beside it, and nothing pairs an answer
// with its command: the answer may be theirs, with their code.
void CheckVersion(std::uint64_t floor, const char* who) {
    char* text = nullptr;
    LvResult r = LvGetRemoteProductVersionA(&text);
    std::string version = text == nullptr ? "" : text;
    LvFreeA(text);
    if (r == LV_NOT_CONNECTED || r == LV_COMMUNICATION_BROKEN || r == 5) return;
    if (r != LV_OK) {
        findings.Fault(std::string(who) + ": version query gave " + std::to_string(r));
        return;
    }
    // Another thread's command may have begun (and emptied the response) before
    // the answer was read.
    if (version.empty()) return;
    std::uint64_t link = AnswerLink(version);
    if (link == 0) {
        findings.Fault(std::string(who) + ": version \"" + version.substr(0, 80) + "\"");
    } else if (link < floor) {
        findings.Fault(std::string(who) + ": version of link " + std::to_string(link) +
                       " after the connect of link " + std::to_string(floor));
    }
}

// Asks for the version and sets the language, over and over, beside the driver's
// connects and disconnects.
class VersionWatcher {
public:
    explicit VersionWatcher(std::uint32_t seed) : random_(seed) {
        thread_ = std::thread([this] {
            static const char* const kCodes[] = {"eng", "spa", "cat", "xyz"};
            while (!stop_) {
                if (random_() % 2 == 0) {
                    CheckVersion(client.oldest.load(), "version thread");
                } else {
                    LvResult r = LvSetLanguageA(kCodes[random_() % 4]);
                    if (r != LV_OK && r != 5 && r != LV_NOT_CONNECTED &&
                        r != LV_COMMUNICATION_BROKEN)
                        findings.Fault("LvSetLanguageA gave " + std::to_string(r));
                }
                std::this_thread::yield();
            }
        });
    }
    ~VersionWatcher() { Stop(); }
    void Stop() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mt19937 random_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// Ends the program with the seed when a step does not end (a hang is a fault
// too); the bound is far beyond any step of a sound library.
class Watchdog {
public:
    Watchdog() {
        thread_ = std::thread([this] {
            std::unique_lock<std::mutex> g(mutex_);
            while (!stop_) {
                std::uint64_t seen = steps_;
                if (!changed_.wait_for(g, 120s, [&] { return stop_ || steps_ != seen; })) {
                    std::fprintf(stderr,
                                 "no step ended within 120 s after step %llu (%s): "
                                 "LV_RELIABILITY_SEED=%u\n",
                                 static_cast<unsigned long long>(steps_), what_.c_str(),
                                 LastSeed());
                    std::fflush(stderr);
                    std::abort();
                }
            }
        });
    }
    ~Watchdog() {
        {
            std::lock_guard<std::mutex> g(mutex_);
            stop_ = true;
        }
        changed_.notify_all();
        thread_.join();
    }
    void Step(const std::string& what) {
        std::lock_guard<std::mutex> g(mutex_);
        ++steps_;
        what_ = what;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::uint64_t steps_ = 0;
    std::string what_;
    bool stop_ = false;
    std::thread thread_;
};

std::string Report(int step, const std::string& what, const std::vector<std::string>& faults) {
    std::ostringstream out;
    out << "after step " << step << " (" << what
        << "), replay with LV_RELIABILITY_SEED=" << LastSeed() << ":";
    for (const std::string& f : faults) out << "\n  " << f;
    return out.str();
}

// ---- client mode ----

TEST(LifecycleProperty, ClientLinksThreadsAndCallbacks) {
    const int steps = Rounds(1000, 150, 400);
    std::mt19937 random = SeededRandom();
    findings.Take();
    RawPeerServer viewer;
    ASSERT_TRUE(viewer.Listen(0));
    client.port = viewer.Port();
    while (LvIsConnectionBroken() != 0) {
    }
#ifndef _WIN32
    // A first thread makes the runtime start its own helpers (ThreadSanitizer's
    // background thread): they are not counted against the library.
    std::thread([] {}).join();
    const std::size_t descriptors = CountEntries("/proc/self/fd");
    const std::size_t threads = CountEntries("/proc/self/task");
#endif
    std::vector<std::unique_ptr<ScriptedPeer>> peers;
    bool disconnected = true;  // LvDisconnect returned and nothing connected since
    std::uint64_t links = 0;   // links made
    {
        Watchdog watchdog;
        ResponseWatcher watcher;
        VersionWatcher versions(static_cast<std::uint32_t>(random()));
        auto current = [&]() -> ScriptedPeer* {
            return peers.empty() ? nullptr : peers.back().get();
        };
        // Connects; the peer accepts. Gives the result.
        auto connect = [&](bool withCallback) {
            client.begun = links + 1;
            client.callbacksAllowed = true;
            LvResult r = LvConnectA("127.0.0.1", viewer.Port(), 0,
                                    withCallback ? &ClientCommand : nullptr, &ClientBroken);
            if (r == LV_OK) {
                ++links;
                client.oldest = links;
                // The earlier link's threads were joined: its end was reported.
                if (client.brokenCalls != static_cast<int>(links - 1)) {
                    findings.Fault("connect of link " + std::to_string(links) + " after " +
                                   std::to_string(client.brokenCalls.load()) + " reported ends");
                }
                auto peer = std::make_unique<ScriptedPeer>();
                peer->link = links;
                peer->echoes = withCallback;
                peer->random.seed(static_cast<std::uint32_t>(random()));
                peer->connection = viewer.Accept();
                if (!peer->connection.Valid()) findings.Fault("the peer saw no connection");
                peer->Start();
                peers.push_back(std::move(peer));
                disconnected = false;
            } else {
                client.begun = links;
                if (r != LV_SOCKET_ALREADY_CONNECTED || disconnected) {
                    findings.Fault("LvConnectA gave " + std::to_string(r));
                }
            }
            return r;
        };
        connect(true);
        for (int step = 0; step < steps; ++step) {
            std::uint32_t roll = random() % 100;
            std::string what;
            ScriptedPeer* peer = current();
            if (roll < 30) {
                what = "command";
                std::uint64_t from = links;
                std::uint64_t id = nextTokenId++;
                LvResult r = random() % 5 == 0 ? LvWaitFor() : LvSendCmdA("C", Token(id).c_str());
                CheckCommand(r, from, links, "caller");
            } else if (roll < 42) {
                what = "peer floods";
                if (peer != nullptr) peer->floodRequest += static_cast<int>(random() % 1200);
                // Half the time the link works through it: every command answered,
                // or the link has ended.
                if (peer != nullptr && random() % 2 == 0) {
                    ScriptedPeer* p = peer;
                    if (!WaitUntil([p] {
                            return p->ended || (p->floodRequest == 0 && p->answers == p->sent);
                        })) {
                        findings.Fault("the peer's commands are not answered");
                    }
                }
            } else if (roll < 50) {
                what = "peer sends a command that asks for a reconnect inside";
                if (peer != nullptr) peer->specialAction = 2;
            } else if (roll < 53) {
                what = "peer sends a command that disconnects inside";
                if (peer != nullptr) peer->specialAction = 3;
            } else if (roll < 58) {
                what = "peer leaves";
                if (peer != nullptr && !peer->ended) {
                    peer->leave = random() % 2 == 0 ? 1 : 2;
                    peer->Join();
                }
            } else if (roll < 68) {
                what = "LvDisconnect";
                EXPECT_EQ(LvDisconnect(), LV_OK);
                client.callbacksAllowed = false;
                disconnected = true;
                if (client.inCallback != 0)
                    findings.Fault("a callback runs after LvDisconnect returned");
                if (client.brokenCalls != static_cast<int>(links)) {
                    findings.Fault(std::to_string(links) + " links, " +
                                   std::to_string(client.brokenCalls.load()) + " reported ends");
                }
                if (peer != nullptr) peer->Join();
            } else if (roll < 78) {
                what = "LvConnectA";
                connect(random() % 4 != 0);
            } else if (roll < 82) {
                what = "version query and language";
                CheckVersion(client.oldest.load(), "caller");
                static const char* const kCodes[] = {"eng", "spa", "cat", "xyz"};
                LvResult r = LvSetLanguageA(kCodes[random() % 4]);
                if (r != LV_OK && r != 5 && r != LV_NOT_CONNECTED && r != LV_COMMUNICATION_BROKEN)
                    findings.Fault("caller: LvSetLanguageA gave " + std::to_string(r));
            } else if (roll < 88) {
                what = "two threads connect at once";
                bool was = disconnected;
                std::uint64_t before = links;
                std::atomic<int> ready{0};
                client.begun = links + 1;
                client.callbacksAllowed = true;
                auto racer = [&] {
                    ++ready;
                    while (ready < 2) std::this_thread::yield();
                    return LvConnectA("127.0.0.1", viewer.Port(), 0, &ClientCommand, &ClientBroken);
                };
                auto a = std::async(std::launch::async, racer);
                auto b = std::async(std::launch::async, racer);
                LvResult ra = a.get();
                LvResult rb = b.get();
                int made = (ra == LV_OK) + (rb == LV_OK);
                for (LvResult r : {ra, rb}) {
                    if (r != LV_OK && r != LV_SOCKET_ALREADY_CONNECTED) {
                        findings.Fault("racing connect gave " + std::to_string(r));
                    }
                }
                if (made > 1) findings.Fault("two racing connects both succeeded");
                if (was && made != 1)
                    findings.Fault("no racing connect succeeded while disconnected");
                if (made == 1) {
                    links = before + 1;
                    client.oldest = links;
                    if (client.brokenCalls != static_cast<int>(links - 1)) {
                        findings.Fault("racing connect of link " + std::to_string(links) +
                                       " after " + std::to_string(client.brokenCalls.load()) +
                                       " reported ends");
                    }
                    auto fresh = std::make_unique<ScriptedPeer>();
                    fresh->link = links;
                    fresh->random.seed(static_cast<std::uint32_t>(random()));
                    fresh->connection = viewer.Accept();
                    fresh->Start();
                    peers.push_back(std::move(fresh));
                    disconnected = false;
                } else {
                    client.begun = links;
                }
                if (viewer.Accept(0ms).Valid())
                    findings.Fault("a racing connect made a second link");
            } else {
                what = "LvRecvCmd";
                LvReceivedCommand record;
                for (int n = static_cast<int>(random() % 50); n > 0 && LvRecvCmd(&record) == 1;
                     --n) {
                    std::string args(record.arguments, sizeof record.arguments);
                    args = args.substr(0, args.find_last_not_of(' ') + 1);
                    std::uint64_t link = 0;
                    int action = 0;
                    SawPeerCommand(args.c_str(), "LvRecvCmd", &link, &action);
                }
            }
            watchdog.Step(what);
            std::vector<std::string> faults = findings.Take();
            ASSERT_TRUE(faults.empty()) << Report(step, what, faults);
        }
        versions.Stop();
        EXPECT_EQ(LvDisconnect(), LV_OK);
        client.callbacksAllowed = false;
        for (auto& p : peers) {
            p->leave = 1;
            p->Join();
        }
        watcher.Stop();
        EXPECT_EQ(client.brokenCalls.load(), static_cast<int>(links));
        std::cout << "[ measured ] " << steps << " steps, " << links << " links, "
                  << client.commandCalls.load() << " commands of the peer in callbacks, "
                  << nextTokenId.load() - 1 << " commands of ours" << std::endl;
        std::vector<std::string> faults = findings.Take();
        EXPECT_TRUE(faults.empty()) << Report(steps, "end", faults);
    }
    peers.clear();
    while (LvIsConnectionBroken() != 0) {
    }
#ifndef _WIN32
    ExpectBackToCount(descriptors, threads);
#endif
}

// ---- server mode ----

TEST(LifecycleProperty, ServerClientsThatComeAndGo) {
    const int steps = Rounds(1000, 150, 400);
    std::mt19937 random = SeededRandom();
    findings.Take();
    std::uint16_t port = 0;
    {
        RawPeerServer probe;
        ASSERT_TRUE(probe.Listen(0));
        port = probe.Port();
    }
    ASSERT_EQ(LvConnectAsServer(port, 0), LV_OK);
#ifndef _WIN32
    // A first thread makes the runtime start its own helpers (ThreadSanitizer's
    // background thread): they are not counted against the library.
    std::thread([] {}).join();
    const std::size_t descriptors = CountEntries("/proc/self/fd");
    const std::size_t threads = CountEntries("/proc/self/task");
#endif
    std::vector<std::unique_ptr<ScriptedPeer>> clients;
    std::uint64_t accepted = 0;                   // the client LvAccept took last
    std::map<std::uint64_t, std::int64_t> taken;  // per client: last command taken
    // LvRecvCmd in server mode leaves the command's petition waiting as well: the
    // next petition read is that command again, already answered.
    bool petitionOfTakenCommand = false;
    {
        Watchdog watchdog;
        ResponseWatcher watcher;
        auto takeOne = [&](bool raw) -> bool {
            std::string name;
            std::string args;
            if (raw) {
                std::int32_t n = LvAvailableBytes();
                if (n <= 0) return false;
                char* text = nullptr;
                std::uint32_t length = 0;
                if (LvReadRawPetition(&text, &length) != LV_OK) {
                    findings.Fault("LvAvailableBytes gave " + std::to_string(n) +
                                   " but no petition");
                    return false;
                }
                std::string petition(text, length);
                if (static_cast<std::uint32_t>(n) != length || petition.rfind("EXE S(", 0) != 0 ||
                    petition.size() < 8 || petition.substr(petition.size() - 2) != ")\n") {
                    findings.Fault("petition \"" + petition + "\" of length " + std::to_string(n));
                    return false;
                }
                args = petition.substr(6, petition.size() - 8);
            } else {
                LvReceivedCommand record;
                if (LvRecvCmd(&record) != 1) return false;
                args = std::string(record.arguments,
                                   strnlen(record.arguments, sizeof record.arguments));
            }
            unsigned long long from = 0;
            long long seq = 0;
            if (std::sscanf(args.c_str(), "%llu:%lld", &from, &seq) != 2) {
                findings.Fault("not a client's command: " + args);
                return false;
            }
            if (from != accepted) {
                findings.Fault("command of client " + std::to_string(from) +
                               " taken while client " + std::to_string(accepted) +
                               " is the accepted one");
            }
            auto [it, fresh] = taken.emplace(from, -1);
            bool again = raw && petitionOfTakenCommand && seq == it->second;
            petitionOfTakenCommand = !raw;
            if (again) return true;
            if (seq != it->second + 1) {
                findings.Fault("client " + std::to_string(from) + " command " +
                               std::to_string(seq) + " after " + std::to_string(it->second));
            }
            it->second = seq;
            LvResult r = random() % 3 == 0 ? LvSendAck() : LvSendRetStrA(0, args.c_str());
            if (r != LV_OK && r != LV_NOT_CONNECTED && r != LV_COMMUNICATION_BROKEN) {
                findings.Fault("answer gave " + std::to_string(r));
            }
            return true;
        };
        for (int step = 0; step < steps; ++step) {
            std::uint32_t roll = random() % 100;
            std::string what;
            ScriptedPeer* current = clients.empty() ? nullptr : clients.back().get();
            if (roll < 12 || current == nullptr) {
                what = "a new client, accepted";
                auto fresh = std::make_unique<ScriptedPeer>();
                fresh->link = clients.size() + 1;
                fresh->server = true;
                fresh->random.seed(static_cast<std::uint32_t>(random()));
                fresh->connection = RawClient::Connect(port);
                if (!WaitUntil([] { return LvAccept() == LV_OK; }))
                    findings.Fault("LvAccept never succeeded");
                accepted = fresh->link;
                petitionOfTakenCommand = false;
                fresh->Start();
                // The one before was closed by the accept; its thread ends.
                if (current != nullptr) current->Join();
                clients.push_back(std::move(fresh));
            } else if (roll < 24) {
                what = "client floods";
                current->floodRequest += static_cast<int>(random() % 1200);
            } else if (roll < 54) {
                what = "commands taken";
                bool raw = random() % 2 == 0;
                for (int n = static_cast<int>(random() % 300); n > 0 && takeOne(raw); --n) {
                }
            } else if (roll < 74) {
                what = "a command of ours";
                std::uint64_t id = nextTokenId++;
                std::uint64_t before = accepted;
                LvResult r = LvSendCmdA("Q", Token(id).c_str());
                CheckCommand(r, before, accepted, "server");
            } else if (roll < 84) {
                what = "client leaves";
                if (!current->ended) {
                    current->leave = random() % 2 == 0 ? 1 : 2;
                    current->Join();
                }
            } else if (roll < 90) {
                what = "LvDisconnect";
                EXPECT_EQ(LvDisconnect(), LV_OK);
                current->Join();
            } else {
                what = "one petition";
                takeOne(true);
            }
            watchdog.Step(what);
            std::vector<std::string> faults = findings.Take();
            ASSERT_TRUE(faults.empty()) << Report(step, what, faults);
        }
        EXPECT_EQ(LvDisconnect(), LV_OK);
        for (auto& c : clients) {
            c->leave = 1;
            c->Join();
        }
        watcher.Stop();
        std::vector<std::string> faults = findings.Take();
        EXPECT_TRUE(faults.empty()) << Report(steps, "end", faults);
        std::uint64_t total = 0;
        for (const auto& [who, last] : taken) total += static_cast<std::uint64_t>(last + 1);
        std::cout << "[ measured ] " << steps << " steps, " << clients.size() << " clients, "
                  << total << " of their commands taken" << std::endl;
    }
    clients.clear();
    LvReceivedCommand record;
    while (LvRecvCmd(&record) == 1) {
    }
    while (LvIsConnectionBroken() != 0) {
    }
#ifndef _WIN32
    ExpectBackToCount(descriptors, threads);
#endif
}

}  // namespace
}  // namespace lv::test
