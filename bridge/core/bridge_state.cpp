// SPDX-License-Identifier: MIT
#include "bridge/core/bridge_state.h"

#include <algorithm>
#include <cstring>

#include "bridge/core/frame_trace.h"
#include "bridge/core/frames.h"
#include "bridge/core/result_code.h"

namespace lv::bridge {
namespace {

// The four objects in their load order; members are destroyed in reverse.
struct BridgeObjects {
    SocketChannel channel;
    ReaderThread reader;
    RequestDispatcher dispatcher;
    ResponseSlot responses;  // holds responseSemaphore

    bool objectsLinked = false;
    platform::Lock versionLock;
    char versionCache[kVersionCacheSize] = {};  // guarded by versionLock
    std::uint64_t versionGeneration = 0;        // guarded by versionLock
    platform::Lock linkLock;

    ~BridgeObjects() {
        // A connect in progress on another thread ends at once.
        channel.CancelConnect();
        // Unloading with a live connection: close it first, so that both threads
        // end, and wait for them before anything they use goes away.
        channel.CloseConnection();
        reader.Join();
        dispatcher.Join();
        // The dispatcher (owner of the signal) goes before the channel.
        channel.SetCloseSignal(nullptr);
    }
};

BridgeObjects objects;

}  // namespace

SocketChannel& Channel() { return objects.channel; }
ReaderThread& Reader() { return objects.reader; }
RequestDispatcher& Dispatcher() { return objects.dispatcher; }
ResponseSlot& Responses() { return objects.responses; }

std::int32_t LinkBridgeObjects() {
    if (objects.objectsLinked) return Ok;
    objects.reader.Link(&objects.dispatcher, &objects.channel, &objects.responses);
    objects.dispatcher.SetChannel(&objects.channel);
    objects.channel.SetCloseSignal(&objects.dispatcher.ReaderRoomSignal());
    objects.responses.SetWaitSignal(&objects.dispatcher.ReaderRoomSignal());
    objects.objectsLinked = true;
    return Ok;
}

bool ObjectsLinked() { return objects.objectsLinked; }

bool ReadVersionCache(std::string& text, std::uint64_t& generation) {
    platform::LockGuard g(objects.versionLock);
    generation = objects.versionGeneration;
    if (objects.versionCache[0] == 0) return false;
    text = objects.versionCache;
    return true;
}

void StoreVersionCache(std::string_view text, std::uint64_t generation) {
    platform::LockGuard g(objects.versionLock);
    if (generation != objects.versionGeneration) return;
    std::size_t n = std::min(text.size(), kVersionCacheSize - 1);
    std::memcpy(objects.versionCache, text.data(), n);
    objects.versionCache[n] = 0;
}

void EmptyVersionCache() {
    platform::LockGuard g(objects.versionLock);
    objects.versionCache[0] = 0;
    ++objects.versionGeneration;
}

platform::Lock& LinkLock() { return objects.linkLock; }

bool OnDispatcherThread() { return RequestDispatcher::OnDispatcherThread(); }

void StartConnectionThreads() {
    // Nothing of an earlier link may answer a command of this one, or be taken
    // as a command of this one's peer.
    const std::uint64_t link = objects.channel.Link();
    objects.responses.Reset(link);
    objects.dispatcher.BeginLink(link);
    StartFrameTrace();
    objects.dispatcher.Start();
    objects.reader.Start();
}

void JoinConnectionThreads() {
    objects.reader.Join();
    objects.dispatcher.Join();
}

void CloseAndJoin() {
    objects.channel.CloseConnection();
    JoinConnectionThreads();
}

namespace {

template <typename SendFn>
std::int32_t Exchange(SendFn send) {
    ResponseSlot& slot = objects.responses;
    slot.Clear();
    // Marked as waiting before the connection is looked at: a link that ends
    // from here on wakes this command.
    slot.BeginCommand();
    if (!objects.channel.IsConnected()) {
        slot.CancelCommand();
        return NotConnected;
    }
    std::uint64_t link = 0;
    std::int32_t r = send(&link);
    if (r != Ok) {
        slot.CancelCommand();
        return r;
    }
    return slot.WaitForReturn(link);
}

}  // namespace

std::int32_t RunCommand(const char* name, const char* args) {
    return Exchange(
        [&](std::uint64_t* link) { return SendExeFrame(objects.channel, name, args, link); });
}

std::int32_t RunSystemCommand(const char* text) {
    return Exchange([&](std::uint64_t* link) { return SendSysFrame(objects.channel, text, link); });
}

std::string LastResponse() {
    return objects.responses.ReadResponse([](std::string_view text) { return std::string(text); });
}

}  // namespace lv::bridge
