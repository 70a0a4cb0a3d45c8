/* SPDX-License-Identifier: MIT */
/**
 * @file lvbridge.h
 * @brief LvBridge: drive a Lumarra3D viewer over its local TCP frame protocol.
 *
 * Every export is a plain C function. On 32-bit Windows the exports and the
 * callbacks use the __stdcall convention (#LVAPI) and are exported under their
 * plain names, with the fixed ordinals of LvBridge.def. Results are #LvResult
 * codes: 0 (#LV_OK) for success, -1..-20 the library's own errors, and any
 * value above 0 is the viewer's own code, passed through unchanged from its
 * answer (ask the viewer for its text with LvGetErrorStringA()).
 *
 * @par One connection, one command at a time
 * All state is per process: one connection (client or server mode), one "last
 * response", one current language. Nothing pairs an answer with the command
 * that caused it, so two threads that send commands at the same time can get
 * each other's results and responses. Send from one thread, or hold a lock of
 * your own around each command and the LvGetLastResponseA() that reads its
 * answer.
 *
 * @par Threads
 * A connection has two threads of the library: a reader that takes frames off
 * the socket and a dispatcher that runs your callbacks. Callbacks run on the
 * dispatcher thread, one at a time, in the order the peer sent the commands;
 * while one runs, the next waits. A callback may send commands of its own (the
 * reader still delivers their answers). Calls that send a command block the
 * calling thread until the answer arrives or the link ends; there is no timeout.
 *
 * @par Links: connect, disconnect, reconnect
 * LvConnectA()/W, LvLaunchAndConnect(), LvConnectAsServer(), LvAccept() and
 * LvDisconnect() run one after the other: called from two threads at once, the
 * second waits for the first (a second connect then gets
 * #LV_SOCKET_ALREADY_CONNECTED and opens nothing). Inside a callback (on the
 * dispatcher thread) the connect calls and LvAccept() check their arguments and
 * the state as always (LvConnectA() on an open connection gives
 * #LV_SOCKET_ALREADY_CONNECTED, LvLaunchAndConnect() with the viewer running and
 * connected gives #LV_OK), but where they would start or wait for the link's
 * threads they return #LV_UNSUPPORTED_MODE and change nothing more: they would
 * have to wait for the thread they run on.
 * LvDisconnect() inside a callback only closes the link. To reconnect after the
 * broken-link callback, let that callback signal a thread of yours, and call
 * LvConnectA() there: it first waits until the ended link's callbacks have
 * returned, so exactly one dispatcher serves each link. LvDisconnect() from any
 * other thread returns only after every callback has returned and both threads
 * have ended, also when the link had already ended by itself; after it the
 * library may be unloaded. A command that waits for its answer on another
 * thread meanwhile returns #LV_COMMUNICATION_BROKEN. A connect in progress on
 * another thread (name look-up, TCP connect) is ended by LvDisconnect() at once
 * and returns #LV_HOST_NOT_FOUND.
 *
 * What a peer sent belongs to its link: its RET frames never answer a command
 * of a later link. Commands kept for LvRecvCmd() in client mode (each answered
 * "OK" already on its own link) stay across a disconnect and a reconnect with
 * LvConnectA()/W or LvLaunchAndConnect(); LvConnectAsServer() and LvAccept()
 * drop every kept command and the petition, so that no command of an earlier
 * peer is answered to the next one.
 *
 * @par Memory
 * Every block the library hands out (texts, responses, versions) belongs to the
 * caller and is released with LvFreeA() (8-bit texts) or LvFreeW() (16-bit
 * texts); never with free() or delete, which may use another heap on Windows.
 * The one exception is LvReadRawPetition(), which lends the library's own buffer.
 *
 * @par Text encodings
 * The "A" exports take and give bytes as they are, without any code page: what
 * you pass is what the viewer receives. The "W" exports are thin wrappers:
 * - texts going in keep the low byte of each 16-bit unit (U+00E9 "é" is sent
 *   as the byte 0xE9; a unit above U+00FF loses its high byte), at most 32767
 *   units;
 * - texts coming out widen each byte with its sign: bytes 0x00..0x7F become
 *   U+0000..U+007F, but bytes 0x80..0xFF become U+FF80..U+FFFF (the byte 0xE9
 *   comes back as U+FFE9, not U+00E9). Mask each unit with 0xFF to get the byte.
 *
 * So only ASCII survives a round trip through the W exports unchanged.
 * The library's error texts are English in ASCII and Spanish and Catalan in
 * Windows-1252 bytes, on every platform (not UTF-8 on Linux either).
 *
 * @par Buffers
 * Exports that fill a caller's buffer (LvGetErrorMessageA(),
 * LvLastLumarraErrorMessageA()) take its size in bytes in @c *size, zero-fill
 * it, copy as much of the text as fits and set @c *size to the bytes copied.
 * A text that fills the buffer is NOT terminated: the text is complete and
 * terminated only when the returned @c *size is below the size passed in.
 * Exports that return a new block (LvGetErrorStringA(), LvGetLastResponseA(), ...)
 * have no such limit and always terminate it.
 *
 * The wire protocol is described in protocol.html, the link format in
 * links.html (pages of the HTML reference, in share/doc/lvbridge/html/ of the
 * packages), and working programs are in share/doc/lvbridge/examples/
 * (docs/protocol.md, docs/links.md and examples/ in the source tree).
 *
 * @par Seeing the frames (LV_TRACE)
 * When the environment variable LV_TRACE names a file as a connection starts
 * (LvConnectA/W, LvAccept, LvLaunchAndConnect), the library appends one line to
 * it for every frame it sends or receives on that connection: monotonic time,
 * direction, kind, command name or code, length and the first 64 bytes as
 * printable text (format in docs/protocol.md). The variable is read once per
 * connection; while it is unset or empty nothing is opened or written, and a
 * frame costs one test of a flag. Bytes sent with LvSendRaw() are traced frame
 * by frame, and what is no whole frame as one "raw" line. A file that reaches 1 MiB gets ".old" added
 * to its name (replacing an older one) and is started anew. The file is closed
 * when the link ends; a file that cannot be opened is passed over silently.
 * Warning: the trace holds the text of every command and answer (scenario
 * paths, positions, whatever the program sends); keep it out of shared places.
 * The Wireshark dissector tools/wireshark/lvbridge.lua (in the SDK:
 * share/lvbridge/wireshark/) shows the same frames in a capture.
 *
 * @par What a peer can make the library hold
 * - Commands of the peer wait for the dispatcher in a queue of at most 1024
 *   commands and 4 MiB (texts plus 128 bytes each; one command of any size is
 *   always taken). At the bound the library stops reading: the peer's sends back
 *   up into its own socket, nothing is dropped, and everything goes on in order
 *   once the callback takes commands again and the peer reads its answers (in
 *   server mode commands are kept for LvRecvCmd() directly, bounded as below).
 *   While a command of this process waits for its RET frame the queue may grow
 *   to 16384 commands and 16 MiB, so that a RET behind a burst of commands is
 *   still read when the dispatcher itself waits (a callback that sends a
 *   command). Measured against a peer that floods 8 KB commands and never
 *   reads: the process stays near 20 MB resident.
 * - Commands kept for LvRecvCmd(): at most 1024, their texts cut to the record's
 *   fields. In server mode the reader then stops reading until LvRecvCmd()
 *   takes one (the peer's sends back up as above); in client mode without a
 *   command callback, where each has been answered already, the oldest gives way.
 * - A frame whose text would not fit its 4-byte length field is refused with
 *   LV_INVALID_PARAMETER and nothing is sent.
 * - Connecting (LvConnectA/W, LvAccept) drops the RET frames of earlier links:
 *   none answers a command of the new one. The text of the last response stays
 *   readable until the next command.
 * - In server mode, too, the reader reads on past 1024 kept commands (up to
 *   16384) while a command of this process waits for its RET frame.
 */
#ifndef LVBRIDGE_H
#define LVBRIDGE_H

#include <stddef.h>
#include <stdint.h>

/** @defgroup lv_basics Version, calling convention and text types
 *  The header's version, the export and calling-convention macros, and the
 *  16-bit text unit of the "W" exports.
 *  @{ */

/** @name Version of this header
 * The library's own version is LvGetLibVersion(); #LV_VERSION_NUMBER is this
 * header's version in the same form, to compare the two. @{ */
#define LV_VERSION_MAJOR 1 /**< Major version: changes with the binary interface (the SONAME). */
#define LV_VERSION_MINOR 0 /**< Minor version: additions that keep the interface. */
#define LV_VERSION_PATCH 0 /**< Patch version: fixes only; not reported by LvGetLibVersion(). */
/** The version in LvGetLibVersion()'s form: major in bits 24..31, minor in bits 16..23. */
#define LV_VERSION_NUMBER (((uint32_t)LV_VERSION_MAJOR << 24) | ((uint32_t)LV_VERSION_MINOR << 16))
/** @} */

#if defined(_WIN32) && !defined(_WIN64)
#define LVAPI __stdcall
#else
/** Calling convention of every export and callback: __stdcall on 32-bit
 *  Windows, the platform's default elsewhere. Declare your callbacks with it. */
#define LVAPI
#endif

#if defined(_WIN32)
#define LVBRIDGE_EXPORT
#elif defined(LVBRIDGE_BUILDING)
#define LVBRIDGE_EXPORT __attribute__((visibility("default")))
#else
/** Marks the exports (symbol visibility while the library is built; empty for callers). */
#define LVBRIDGE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/** 16-bit text unit of the "W" exports: wchar_t on Windows, char16_t in C++11
 *  and later elsewhere, uint16_t in C and C++98 elsewhere. */
#if defined(_WIN32)
typedef wchar_t LvWChar;
#elif defined(__cplusplus) && __cplusplus >= 201103L
typedef char16_t LvWChar;
#else
typedef uint16_t LvWChar;
#endif

/** A 16-bit text literal for the "W" exports: LVW("text") (outside Windows
 *  it needs C11 or C++11). */
#if defined(_WIN32)
#define LVW(s) L##s
#else
#define LVW(s) u##s
#endif

/** @} */

/** @defgroup lv_results Results, records and callbacks
 *  The result codes, the two fixed-layout records and the two callback types.
 *  @{ */

/** Result of an export: #LV_OK, one of the library's negative codes, or the
 *  viewer's own positive code. */
typedef int32_t LvResult;

/** Result codes of the library. Each has a text in English, Spanish and Catalan
 *  (LvGetErrorStringA()). Codes no export returns today are kept for callers
 *  that test for them. */
enum {
    LV_OK = 0,                 /**< Success. */
    LV_INVALID_PARAMETER = -1, /**< A parameter out of its range (reserved not 0, code below -20, a
                                  text longer than a frame's 4-byte length field holds). */
    LV_INVALID_ID = -2,        /**< Not returned by this version. */
    LV_NOT_CONNECTED = -3,     /**< No connection, or an accept that failed. */
    LV_UNSUPPORTED_MODE = -4,  /**< A connect call made inside a callback (on the dispatcher
                                  thread) where it would start or wait for the link's threads:
                                  LvConnectA()/W, LvLaunchAndConnect(), LvConnectAsServer(),
                                  LvAccept(). Refused there; nothing more changed. */
    LV_HOST_NOT_FOUND = -5,    /**< The host did not resolve, refused the connection, or the port
                                  cannot be listened on. */
    LV_COMMUNICATION_BROKEN = -6, /**< The link ended before the answer, or a send failed. */
    LV_UNSUPPORTED_LANGUAGE = -7, /**< No language, or not three characters (LvSetLanguageA()). */
    LV_BUFFER_TOO_SMALL = -8,     /**< Not returned by the exports of this version. */
    LV_BUFFER_TOO_BIG = -9,    /**< Not returned by the exports: an incoming frame above 2,000,000
                                  bytes ends the link. */
    LV_INVALID_RESPONSE = -10, /**< An answer that is not a readable RET frame. */
    LV_NOT_ENOUGH_MEMORY =
        -11, /**< Out of memory; also an absent (NULL) text where one is needed. */
    LV_CANNOT_FREE_INVALID_BUFFER = -12, /**< Not returned by this version. */
    LV_FUNCTION_NOT_FOUND = -13,         /**< Not returned by this version. */
    LV_VIEWER_NOT_INSTALLED = -14,       /**< No installation record of the wanted product. */
    LV_INVALID_COMMAND = -15,            /**< Not returned by this version. */
    LV_UNKNOWN_PRODUCT = -16,       /**< A product id other than 1001 (Compact) or 1002 (Studio). */
    LV_CANNOT_CREATE_PROCESS = -17, /**< The viewer's program could not be started. */
    LV_INVALID_URL = -18, /**< Not returned by the library (LvLauncher's own link errors). */
    LV_NO_DATA = -19,     /**< No petition waiting (LvReadRawPetition()). */
    LV_SOCKET_ALREADY_CONNECTED = -20 /**< LvConnectA() while a connection is open, or while
                                           another thread connects. */
};

/** The reply a command callback fills in; it goes back to the peer as
 *  "RET code,length,text" when the callback returns. */
typedef struct LvCommandReply {
    int32_t code;     /**< Result for the peer; 0 before the call. Use 0 or a positive code. */
    int32_t reserved; /**< 0 before the call; not read. */
    char text[64];    /**< "OK" before the call; sent up to its NUL, at most 64 bytes. */
} LvCommandReply;

/** A command kept for LvRecvCmd(). Each field is padded with NUL bytes in server
 *  mode and with blanks after LvConnectA() without a command callback; a longer
 *  text is cut at the field's width and is then not terminated. */
typedef struct LvReceivedCommand {
    char name[64];       /**< The command's name; "SYS" for a SYS frame. */
    char arguments[512]; /**< The text between the parentheses (a SYS frame: its text). */
} LvReceivedCommand;

/* The two records' sizes are part of the interface. Compilers without C11 or
 * C++11 (MSVC's C without /std:c11, C89/C99, C++98) check them with an array
 * whose size is negative when a record has the wrong size. */
/** @cond */
#if (defined(__cplusplus) && \
     (__cplusplus >= 201103L || (defined(_MSVC_LANG) && _MSVC_LANG >= 201103L)))
static_assert(sizeof(LvCommandReply) == 72, "LvCommandReply is 72 bytes");
static_assert(sizeof(LvReceivedCommand) == 576, "LvReceivedCommand is 576 bytes");
#elif !defined(__cplusplus) && defined(__STDC_VERSION__) && __STDC_VERSION__ >= 201112L
_Static_assert(sizeof(LvCommandReply) == 72, "LvCommandReply is 72 bytes");
_Static_assert(sizeof(LvReceivedCommand) == 576, "LvReceivedCommand is 576 bytes");
#else
typedef char LvCommandReplyIs72Bytes[sizeof(LvCommandReply) == 72 ? 1 : -1];
typedef char LvReceivedCommandIs576Bytes[sizeof(LvReceivedCommand) == 576 ? 1 : -1];
#endif
/** @endcond */

/** Called on the dispatcher thread for each command the peer sends (client
 *  mode). @p name is the command's name ("SYS" for a SYS frame), @p args the
 *  text between its parentheses; both are valid during the call only. Fill
 *  @p reply; it is sent when the callback returns. The result is ignored.
 *  Declare it with #LVAPI.
 *
 *  Inside it you may send commands, read responses and texts, and call
 *  LvDisconnect() (which then only closes the link: the reply goes nowhere).
 *  LvConnectA()/W, LvLaunchAndConnect(), LvConnectAsServer() and LvAccept()
 *  give their usual results for arguments and state, and #LV_UNSUPPORTED_MODE
 *  where they would start or wait for the link's threads. */
typedef int32_t(LVAPI* LvCommandCallback)(const char* name, const char* args,
                                          LvCommandReply* reply);
/** Called on the dispatcher thread once when the link ends: the peer closed
 *  it, a send or read failed, or LvDisconnect() closed it. Declare it with #LVAPI.
 *
 *  Do not reconnect from here: LvConnectA()/W, LvLaunchAndConnect(),
 *  LvConnectAsServer() and LvAccept() return #LV_UNSUPPORTED_MODE. Signal
 *  a thread of yours instead (an event, a condition variable, a message), which
 *  calls LvConnectA(); that call waits until this callback has returned. */
typedef void(LVAPI* LvBrokenCallback)(void);

/** @} */

/* ---- library and memory (ordinals 1, 10, 19, 30, 31): bridge/core/library_exports.cpp ---- */
/** @defgroup lv_library Library and memory
 *  The library's version and the release of the blocks it hands out.
 *  @{ */

/** @brief The library's version.
 *  @param[out] version Receives major in bits 24..31 and minor in bits 16..23;
 *              bits 0..15 are 0 (the patch level is not reported). Version 1.0
 *              is 0x01000000. Compare with #LV_VERSION_NUMBER. Must not be NULL.
 *  @return #LV_OK always. */
LVBRIDGE_EXPORT LvResult LVAPI LvGetLibVersion(uint32_t* version);
/** @brief Releases a block of 8-bit text the library handed out.
 *  @param block A block from LvGetErrorStringA(), LvGetLastResponseA() or
 *         LvGetRemoteProductVersionA(); NULL is allowed and does nothing.
 *  @return #LV_OK always (a block that is not the library's is not detected). */
LVBRIDGE_EXPORT LvResult LVAPI LvFreeA(void* block);
/** @brief Releases a block of 16-bit text the library handed out.
 *  @param block A block from LvGetLastResponseW() or LvGetRemoteProductVersionW();
 *         NULL is allowed and does nothing.
 *  @return #LV_OK always. */
LVBRIDGE_EXPORT LvResult LVAPI LvFreeW(void* block);
/** @brief Returns @p value unchanged: turns a pointer into a number for callers
 *  whose language has no pointers.
 *  @param value Any value.
 *  @return @p value. */
LVBRIDGE_EXPORT intptr_t LVAPI LvGetPtr(intptr_t value);
/** @brief Adds a reference to a COM object (calls its AddRef) and returns it.
 *  @param object A COM interface pointer (its first member is the table of
 *         QueryInterface, AddRef, Release); must not be NULL.
 *  @return @p object, now with one more reference that the caller releases. */
LVBRIDGE_EXPORT void* LVAPI LvGetIUnknown(void* object);

/** @} */

/* ---- client commands (ordinals 3, 5-8, 12, 16, 17, 21, 40, 42): bridge/core/client_commands.cpp
 * ---- */
/** @defgroup lv_client Client commands
 *  Connecting to a viewer, sending commands and reading their answers.
 *  @{ */

/** @brief Connects to a viewer (or any peer) that listens on @p host and @p port,
 *  and starts the reader and dispatcher threads.
 *
 *  Commands the peer sends are answered on the dispatcher thread: with
 *  @p onCommand's reply, or, without a callback, with "RET 0,2,OK" and the
 *  command kept for LvRecvCmd(). Each connect forgets the cached product version
 *  and an earlier link's RET frames (commands kept for LvRecvCmd() in client mode
 *  stay); it waits until the callbacks of a link that ended by itself have
 *  returned. LvDisconnect() from another thread ends a connect in progress.
 *  @param host Host name or address, 8-bit text (e.g. "127.0.0.1", "localhost").
 *  @param port TCP port; only the low 16 bits are used. The viewer listens on 3333.
 *  @param reserved Must be 0.
 *  @param onCommand Called for each command of the peer, or NULL.
 *  @param onBroken Called once when the link ends, or NULL.
 *  @return #LV_OK; #LV_SOCKET_ALREADY_CONNECTED while a connection is open (also
 *          one another thread has just opened); #LV_INVALID_PARAMETER when
 *          @p reserved is not 0; #LV_UNSUPPORTED_MODE inside a callback (after
 *          those two checks); #LV_HOST_NOT_FOUND when the host does not resolve,
 *          nobody accepts the connection, or LvDisconnect() ended the connect;
 *          #LV_NOT_ENOUGH_MEMORY. */
LVBRIDGE_EXPORT LvResult LVAPI LvConnectA(const char* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken);
/** @brief LvConnectA() with a 16-bit host name (the low byte of each unit is used).
 *  @param host Host name or address; NULL gives #LV_NOT_ENOUGH_MEMORY.
 *  @param port As LvConnectA().
 *  @param reserved As LvConnectA().
 *  @param onCommand As LvConnectA().
 *  @param onBroken As LvConnectA().
 *  @return As LvConnectA(). */
LVBRIDGE_EXPORT LvResult LVAPI LvConnectW(const LvWChar* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken);
/** @brief Ends the connection (client or accepted peer) and waits for the
 *  library's threads; the broken-link callback runs once.
 *
 *  Called from any thread but the dispatcher's, it returns only after every
 *  callback has returned and both threads have ended, also when the link had
 *  ended by itself (a callback may still have been running): afterwards no
 *  callback runs and the library may be unloaded. A command that waits for its
 *  answer on another thread returns #LV_COMMUNICATION_BROKEN. In server mode the
 *  listening socket stays open.
 *
 *  Because it waits for a callback that is running, do not call it while holding
 *  anything that callback may wait for (a lock of yours the callback takes, or
 *  the message loop of a window the callback sends to): the two would wait for
 *  each other.
 *
 *  A connect in progress on another thread (LvConnectA()/W, the attempts of
 *  LvLaunchAndConnect()) is ended at once, and gives #LV_HOST_NOT_FOUND.
 *
 *  Called from inside a callback it only closes the connection: the dispatcher
 *  cannot wait for itself, and its threads are joined by the next connect, a
 *  disconnect from another thread, or the unload.
 *  @return #LV_OK always, also when nothing was connected. */
LVBRIDGE_EXPORT LvResult LVAPI LvDisconnect(void);
/** @brief Sends the command "EXE name(args)" and waits for its answer.
 *
 *  Blocks until the peer's RET frame arrives or the link ends (no timeout).
 *  The answer's text becomes the last response (LvGetLastResponseA()); it is
 *  emptied when the command starts. One command at a time per process.
 *  @param name The command's name, e.g. "OPEN_SCENARIO"; 8-bit text as is.
 *  @param args The text between the parentheses, e.g. "'lvtp://demo/harbour.lws'";
 *         may be "" but not NULL.
 *  @return The answer's code: #LV_OK or the viewer's positive code;
 *          #LV_NOT_CONNECTED; #LV_COMMUNICATION_BROKEN when the send failed or the
 *          link ended before the answer (LvDisconnect() from another thread
 *          included); #LV_INVALID_RESPONSE for an answer that is not a readable RET
 *          frame (a negative code in it included); #LV_INVALID_PARAMETER when the
 *          command's text would not fit a frame (4 GiB or more; nothing is sent);
 *          #LV_NOT_ENOUGH_MEMORY when @p name or @p args is NULL. */
LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdA(const char* name, const char* args);
/** @brief LvSendCmdA() with 16-bit texts (the low byte of each unit is sent).
 *  @param name As LvSendCmdA().
 *  @param args As LvSendCmdA().
 *  @return As LvSendCmdA(); #LV_NOT_ENOUGH_MEMORY when either text is NULL. */
LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdW(const LvWChar* name, const LvWChar* args);
/** @brief Sends "SYS FLUSH": waits until the viewer has carried out every command
 *  sent before it.
 *  @return As LvSendCmdA(). */
LVBRIDGE_EXPORT LvResult LVAPI LvWaitFor(void);
/** @brief Sends "SYS CANCELALL": asks the viewer to drop the commands it has not
 *  carried out yet, and waits for its answer.
 *  @return As LvSendCmdA(). */
LVBRIDGE_EXPORT LvResult LVAPI LvCancelAll(void);
/** @brief The text of the last answer (RET frame) a command of this process received.
 *
 *  Safe beside commands of other threads (a callback's): the copy is always one
 *  whole answer, whichever command's it is. It stays readable across a
 *  disconnect and a reconnect until the next command starts.
 *  @param[out] length Receives the text's length in bytes (0: no text).
 *  @param[out] text Receives a new block with the text and a terminating NUL, or
 *              NULL when the length is 0. The text may itself hold NUL bytes: use
 *              @p length. Release it with LvFreeA().
 *  @return #LV_OK; #LV_NOT_ENOUGH_MEMORY (then @p text is left unchanged). */
LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseA(uint32_t* length, char** text);
/** @brief LvGetLastResponseA() in 16-bit units: each byte widened with its sign
 *  (bytes 0x80..0xFF become U+FF80..U+FFFF).
 *  @param[out] length Receives the length in units (the same as in bytes).
 *  @param[out] text Receives a new block with a terminating 0, or NULL when the
 *              length is 0. Release it with LvFreeW().
 *  @return #LV_OK; #LV_NOT_ENOUGH_MEMORY. */
LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseW(uint32_t* length, LvWChar** text);
/** @brief Whether the link has ended since the last call; reading it resets it.
 *  It is set after the broken-link callback has returned.
 *  @return 1 once after the link ended, else 0. */
LVBRIDGE_EXPORT uint8_t LVAPI LvIsConnectionBroken(void);
/** @brief Sends bytes on the connection as they are, without waiting for any answer.
 *
 *  The caller writes whole frames itself (see protocol.md); an answer the peer
 *  sends becomes the last response only while a command waits for one. With
 *  LV_TRACE set, each whole frame among the bytes is traced as one line, and
 *  what is left over as one "raw" line (protocol.md).
 *  @param bytes The bytes to send.
 *  @param length Their count.
 *  @return #LV_OK; #LV_INVALID_PARAMETER when @p bytes is NULL with a length above 0;
 *          also #LV_OK when listening with no peer connected (nothing is sent);
 *          #LV_COMMUNICATION_BROKEN when not connected otherwise or the send failed. */
LVBRIDGE_EXPORT LvResult LVAPI LvSendRaw(const void* bytes, uint32_t length);

/** @} */

/* ---- server mode (ordinals 33-39, 41, 43): bridge/services/server_mode.cpp ---- */
/** @defgroup lv_server Server mode
 *  Listening for a peer, taking its commands and answering them.
 *  @{ */

/** @brief Server mode: listens for a peer on the loopback address (127.0.0.1) only.
 *
 *  Ends any open connection first, as LvDisconnect() does. In server mode no
 *  callback runs, nothing waits and nothing is answered for you; the caller
 *  polls: LvAccept() until it gives #LV_OK; then LvAvailableBytes() until it gives
 *  a count above 0, LvReadRawPetition() to read the command, and exactly one of
 *  LvSendRetCmd(), LvSendRetStrA(), LvSendRetStrW() or LvSendAck() to answer it.
 *  When LvAvailableBytes() gives -1 the peer has gone and LvAccept() takes the next.
 *  @param port TCP port; only the low 16 bits are used.
 *  @param flags Must be 0.
 *  @return #LV_OK; #LV_INVALID_PARAMETER when @p flags is not 0; #LV_HOST_NOT_FOUND
 *          when the port cannot be listened on (e.g. in use); #LV_NOT_ENOUGH_MEMORY;
 *          #LV_UNSUPPORTED_MODE inside a callback (after the check of @p flags). */
LVBRIDGE_EXPORT LvResult LVAPI LvConnectAsServer(uint32_t port, uint32_t flags);
/** @brief Takes a peer that is waiting to connect, and starts the reader and
 *  dispatcher threads for it. It does not wait: the listening socket does not
 *  block, so call it until it gives #LV_OK. One peer at a time: a peer that was
 *  connected is disconnected first, also when no new one is waiting. What the
 *  earlier peer sent and the caller has not taken (kept commands, the petition)
 *  is dropped when the new peer is accepted.
 *  @return #LV_OK; #LV_NOT_CONNECTED when no peer is waiting or the accept failed;
 *          #LV_HOST_NOT_FOUND when not listening (no LvConnectAsServer());
 *          #LV_UNSUPPORTED_MODE inside a callback (when listening). */
LVBRIDGE_EXPORT LvResult LVAPI LvAccept(void);
/** @brief Takes the oldest command kept for the caller, without waiting.
 *
 *  Commands are kept in server mode, and in client mode when no command callback
 *  was given. In server mode the command's frame text becomes the waiting petition
 *  (LvReadRawPetition()) as well.
 *  @param[out] record Receives the command; see #LvReceivedCommand for padding and cutting.
 *  @return 1 when a command was taken, 0 when none is waiting. */
LVBRIDGE_EXPORT uint8_t LVAPI LvRecvCmd(LvReceivedCommand* record);
/** @brief Length of the waiting petition: the frame text of the peer's next command.
 *
 *  When no petition waits, takes the next command as LvRecvCmd() does (outside
 *  server mode that command is dropped).
 *  @return The petition's length in bytes; 0 when no command waits; -1 when not connected. */
LVBRIDGE_EXPORT int32_t LVAPI LvAvailableBytes(void);
/** @brief Takes the waiting petition: the command's frame text, e.g.
 *  "EXE MOVE_TO(1, 2)\n" or "SYS FLUSH\n".
 *  @param[out] text Receives a pointer into the library's own buffer: NOT to be
 *              released, valid until the next command is taken; not terminated.
 *  @param[out] length Receives the text's length in bytes.
 *  @return #LV_OK; #LV_NO_DATA when no petition waits (call LvAvailableBytes() or
 *          LvRecvCmd() first). */
LVBRIDGE_EXPORT LvResult LVAPI LvReadRawPetition(char** text, uint32_t* length);
/** @brief Answers the peer's command: sends "RET code,length," and the data.
 *  @param code The result; use 0 or a positive code (a peer using this library
 *         reads a negative one as #LV_INVALID_RESPONSE).
 *  @param data The answer's bytes (may be NULL when @p length is 0).
 *  @param length Their count.
 *  @return #LV_OK; #LV_INVALID_PARAMETER when the frame would not fit its 4-byte
 *          length field (nothing is sent) or @p data is NULL with a length above 0;
 *          also #LV_OK when listening with no peer connected (nothing is sent);
 *          #LV_COMMUNICATION_BROKEN when not connected otherwise or the send failed. */
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetCmd(int32_t code, const void* data, uint32_t length);
/** @brief LvSendRetCmd() with a NUL-terminated text.
 *  @param code As LvSendRetCmd().
 *  @param text The answer; NULL gives #LV_NOT_ENOUGH_MEMORY.
 *  @return As LvSendRetCmd(); #LV_INVALID_PARAMETER for a text of 4 GiB or more
 *          (nothing is sent). */
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrA(int32_t code, const char* text);
/** @brief LvSendRetStrA() with a 16-bit text (the low byte of each unit is sent).
 *  @param code As LvSendRetCmd().
 *  @param text The answer; NULL gives #LV_NOT_ENOUGH_MEMORY.
 *  @return As LvSendRetCmd(). */
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrW(int32_t code, const LvWChar* text);
/** @brief Answers the peer's command with "RET 0,6,OK_ACK".
 *  @return As LvSendRetCmd(). */
LVBRIDGE_EXPORT LvResult LVAPI LvSendAck(void);

/** @} */

/* ---- error texts and languages (ordinals 2, 11, 28, 29, 32): bridge/services/error_texts.cpp ----
 */
/** @defgroup lv_texts Error texts and languages
 *  Result codes as text in English, Spanish or Catalan, and the viewer's language.
 *  @{ */

/** @brief The text of a result code in a language, as a new block.
 *
 *  Codes -20..0 are the library's own: their text comes from its tables.
 *  Codes above 0 are the viewer's: the connected viewer is asked with the command
 *  "GetErrorString('lng',hex)" (so this is a command: one at a time, and it
 *  replaces the last response).
 *  @param language "eng", "spa" or "cat" (the first three characters count); any
 *         other text falls back to English and still gives #LV_OK.
 *  @param code The result code.
 *  @param[out] text Receives a new, NUL-terminated block; English in ASCII, Spanish
 *              and Catalan in Windows-1252 bytes on every platform. Release it
 *              with LvFreeA(). Valid only when the result is #LV_OK.
 *  @return #LV_OK; #LV_UNSUPPORTED_LANGUAGE when @p language is NULL;
 *          #LV_INVALID_PARAMETER for a code below -20; #LV_NOT_ENOUGH_MEMORY; for
 *          a code above 0, any result of LvSendCmdA() (#LV_NOT_CONNECTED, ...). */
LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorStringA(const char* language, int32_t code, char** text);
/** @brief LvGetErrorStringA() into the caller's buffer.
 *  @param language As LvGetErrorStringA().
 *  @param code As LvGetErrorStringA().
 *  @param buffer The caller's buffer of @c *size bytes; zero-filled, then as much
 *         of the text as fits is copied. A text that fills it is NOT terminated.
 *  @param[in,out] size In: the buffer's size in bytes (a negative size counts as 0).
 *         Out: the bytes copied. The text is complete only when this is below the
 *         size passed in. Unchanged when no text was found.
 *  @return As LvGetErrorStringA(); a buffer too small is not an error. */
LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorMessageA(const char* language, int32_t code, char* buffer,
                                                  int32_t* size);
/** @brief The last response (see LvGetLastResponseA()) into the caller's buffer;
 *  after a command that failed with the viewer's code it is the viewer's message.
 *  @param buffer The caller's buffer, filled as by LvGetErrorMessageA().
 *  @param[in,out] size As LvGetErrorMessageA(); 0 out when there is no response.
 *  @return #LV_OK always (the response is copied straight into @p buffer). */
LVBRIDGE_EXPORT LvResult LVAPI LvLastLumarraErrorMessageA(char* buffer, int32_t* size);
/** @brief Sets the language the viewer uses for its texts and tells the viewer
 *  with the command "LvSetLanguage('lng')".
 *
 *  A known code ("eng", "spa", "cat") becomes the process's current language;
 *  another code of three characters keeps the current one, which is sent again.
 *  The language is kept even when sending fails.
 *  @param language Exactly three characters.
 *  @return As LvSendCmdA() (#LV_NOT_CONNECTED, ...); #LV_UNSUPPORTED_LANGUAGE when
 *          @p language is NULL or not three characters long. */
LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageA(const char* language);
/** @brief LvSetLanguageA() with a 16-bit text (the low byte of each unit is used).
 *  @param language As LvSetLanguageA().
 *  @return As LvSetLanguageA(); #LV_NOT_ENOUGH_MEMORY when out of memory. */
LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageW(const LvWChar* language);

/** @} */

/* ---- remote product queries (ordinals 4, 13, 22): bridge/services/product_queries.cpp ---- */
/** @defgroup lv_products Remote product queries
 *  Which viewer is connected, and its version.
 *  @{ */

/** @brief Which product the connected viewer is: asks it with "LvGetTypeViewer".
 *  @param[out] id Receives the number the answer starts with (1001 Compact, 1002
 *              Studio), or 0 when the command or its answer fails.
 *  @return #LV_OK (also when the command failed: then @p id is 0);
 *          #LV_NOT_CONNECTED. */
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductId(int32_t* id);
/** @brief The connected viewer's version text: asked once per connection with
 *  "LvProductVersion" and kept (at most 511 bytes).
 *  @param[out] version Receives a new, NUL-terminated block (empty when the viewer
 *              gave no text); release it with LvFreeA(). NULL when the command fails.
 *  @return #LV_OK; any result of LvSendCmdA() (#LV_NOT_CONNECTED, ...);
 *          #LV_NOT_ENOUGH_MEMORY. */
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionA(char** version);
/** @brief LvGetRemoteProductVersionA() in 16-bit units (each byte widened with its sign).
 *  @param[out] version Receives a new block; release it with LvFreeW().
 *  @return As LvGetRemoteProductVersionA(). */
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionW(LvWChar** version);

/** @} */

/* ---- launch and connect (ordinal 25): bridge/launch/launch_and_connect.cpp ---- */
/** @defgroup lv_launch Launch and connect
 *  Finding the installed viewer, starting it and connecting.
 *  @{ */

/** @brief Makes sure the installed viewer runs and is connected.
 *
 *  Finds the product's installation record (Windows: the registry under
 *  HKEY_LOCAL_MACHINE\\SOFTWARE\\Quorvane\\Lumarra; Linux: the REGEDIT4 file named by
 *  LV_REGISTRY_FILE, default /etc/lumarra/registry.reg), starts its program when no
 *  viewer of that path runs as the caller's user (a "Path" in one pair of double
 *  quotes is taken without them), and then tries LvConnectA() up to 6 times, 1 second
 *  apart, while the viewer starts. An open connection is kept as it is.
 *
 *  On a loopback @p host each connection is kept only when the program at its other
 *  end runs as the caller's user (Windows: and in the caller's session); another
 *  user's is closed before anything is sent and counts as a refused attempt (-5).
 *  LvConnectA() itself checks no owner.
 *  @param productId 1001 (Compact) or 1002 (Studio).
 *  @param host As LvConnectA().
 *  @param port As LvConnectA().
 *  @param onCommand As LvConnectA().
 *  @param onBroken As LvConnectA().
 *  @return #LV_OK; #LV_UNKNOWN_PRODUCT; #LV_VIEWER_NOT_INSTALLED;
 *          #LV_CANNOT_CREATE_PROCESS; #LV_UNSUPPORTED_MODE inside a callback
 *          when a connect is needed (after the product and installation checks;
 *          nothing is started or closed); else the result of the last LvConnectA(). */
LVBRIDGE_EXPORT LvResult LVAPI LvLaunchAndConnect(int32_t productId, const char* host,
                                                  uint32_t port, LvCommandCallback onCommand,
                                                  LvBrokenCallback onBroken);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* LVBRIDGE_H */
