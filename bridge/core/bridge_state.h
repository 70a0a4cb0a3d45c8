/* SPDX-License-Identifier: MIT */
// The library's process-wide objects, created at load in this order and
// destroyed in reverse at unload: the channel, the reader, the dispatcher and
// responseSemaphore (inside the response slot).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "bridge/core/reader_thread.h"
#include "bridge/core/request_dispatcher.h"
#include "bridge/core/response_slot.h"
#include "bridge/core/socket_channel.h"

namespace lv::bridge {

constexpr std::size_t kVersionCacheSize = 512;

SocketChannel& Channel();
ReaderThread& Reader();
RequestDispatcher& Dispatcher();
ResponseSlot& Responses();

// Links reader, dispatcher, channel and semaphore; once per process. Returns 0.
std::int32_t LinkBridgeObjects();
bool ObjectsLinked();

// The viewer's version text, at most 511 characters, under a lock of its own
// (queries run on any thread, beside connects). Every EmptyVersionCache (each
// connect) begins a new generation of the cache; a text is stored only for the
// generation its query began in, so that an earlier link's answer that comes
// late never serves a later link.
// The cached text, when there is one; generation receives the current generation.
bool ReadVersionCache(std::string& text, std::uint64_t& generation);
// Stores text unless the cache was emptied since generation was read.
void StoreVersionCache(std::string_view text, std::uint64_t generation);
void EmptyVersionCache();

// LvConnectA, with `keep` asked about the connection before anything goes out on it
// (nullptr: every connection is kept).
std::int32_t ConnectClient(const char* host, std::uint32_t port, std::uint32_t reserved,
                           LvCommandCallback onCommand, LvBrokenCallback onBroken, PeerCheck keep);

// Connect, accept and disconnect hold this lock for their whole run, so that
// they happen one after the other. Never taken on a dispatcher thread (a
// disconnect holding it waits for that thread).
platform::Lock& LinkLock();
// True inside a callback (on the dispatcher thread): connect and accept are
// refused there (-4) where they would start or join threads, and a disconnect
// only closes the link.
bool OnDispatcherThread();

// For the connection just opened or accepted: drops what belonged to earlier
// links (RET frames and wake-ups; commands not taken, except those kept in
// client mode for a client link), then starts the dispatcher and the reader.
void StartConnectionThreads();
// Joins the reader, then the dispatcher (threads of a link that has ended).
void JoinConnectionThreads();
// What LvDisconnect does: close the connection, then join both threads.
void CloseAndJoin();

// A command: send the EXE (or SYS) frame, wait for its RET, fill the response slot.
std::int32_t RunCommand(const char* name, const char* args);
std::int32_t RunSystemCommand(const char* text);
// A copy of the text of the last command's answer (what LvGetLastResponseA
// gives); empty when there is none.
std::string LastResponse();
// Calls read(text) with the last answer's text, under the response slot's lock.
template <typename Read>
auto WithLastResponse(Read read) {
    return Responses().ReadResponse(read);
}

}  // namespace lv::bridge
