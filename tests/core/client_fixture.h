// The library connected, as a client, to a viewer played by the test over loopback.
#pragma once

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "core/loopback.h"
#include "lvbridge.h"

namespace lv::test {

// What the callbacks saw; shared by all tests of a program.
struct CallbackLog {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<std::string, std::string>> commands;
    int brokenCalls = 0;
    int replyCode = 0;
    std::string replyText;  // empty: leave "OK"
    bool sawDefaultReply = true;

    void Reset() {
        std::lock_guard<std::mutex> g(mutex);
        commands.clear();
        brokenCalls = 0;
        replyCode = 0;
        replyText.clear();
        sawDefaultReply = true;
    }
    template <typename Pred>
    bool WaitFor(Pred pred) {
        std::unique_lock<std::mutex> g(mutex);
        return changed.wait_for(g, std::chrono::seconds(20), [&] { return pred(*this); });
    }
};

CallbackLog& Callbacks();
int32_t LVAPI RecordCommand(const char* name, const char* args, LvCommandReply* reply);
void LVAPI RecordBroken();

class ClientTest : public ::testing::Test {
protected:
    void SetUp() override {
        Callbacks().Reset();
        while (LvIsConnectionBroken() != 0) {
        }
    }
    void TearDown() override {
        LvDisconnect();
        while (LvIsConnectionBroken() != 0) {
        }
    }
    // Connects the library to a fresh viewer played by `viewer`.
    void Connect(LvCommandCallback onCommand = &RecordCommand,
                 LvBrokenCallback onBroken = &RecordBroken) {
        ASSERT_EQ(LvConnectA("127.0.0.1", viewerListener.Port(), 0, onCommand, onBroken), LV_OK);
        viewer = viewerListener.Accept();
        ASSERT_TRUE(viewer.Valid());
    }
    // Answers the next frame the library sends with `ret`; returns that frame's text.
    std::string AnswerNext(const std::string& ret) {
        std::string text = viewer.ReceiveFrameText();
        viewer.SendAll(Frame(ret));
        return text;
    }

    RawListener viewerListener;
    RawSocket viewer;
};

}  // namespace lv::test
