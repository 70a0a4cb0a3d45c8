/*
 * LvBridge: drive a Lumarra3D viewer over its local TCP frame protocol.
 *
 * Every export is a plain C function. On 32-bit Windows the exports and the
 * callbacks use the __stdcall convention and are exported under their plain
 * names, with the fixed ordinals of LvBridge.def. Results are LvResult codes
 * (0 success, -1..-20 the library's errors, > 0 the viewer's own codes).
 * Blocks handed to the caller are released with LvFreeA / LvFreeW.
 *
 * Notes on what a peer can make the library hold:
 * - Commands of the peer wait for the dispatcher in a queue of at most 1024
 *   commands and 4 MiB (texts plus 128 bytes each; one command of any size is
 *   always taken). At the bound the library stops reading: the peer's sends back
 *   up into its own socket, nothing is dropped, and everything goes on in order
 *   once the callback (or, in server mode, the caller) takes commands again and
 *   the peer reads its answers. While a command of this process waits for its
 *   RET frame the queue may grow to 16384 commands and 16 MiB, so that a RET
 *   behind a burst of commands is still read when the dispatcher itself waits (a
 *   callback that sends a command). Measured against a peer that floods 8 KB
 *   commands and never reads: the process stays near 20 MB resident.
 * - Commands kept for LvRecvCmd: at most 1024, their texts cut to the record's
 *   fields. In server mode the dispatcher then waits for LvRecvCmd (and the
 *   reader for the dispatcher); in client mode without a command callback,
 *   where each has been answered already, the oldest gives way.
 * - A frame whose text would not fit its 4-byte length field is refused with
 *   LV_INVALID_PARAMETER and nothing is sent; a send with no peer connected in
 *   server mode gives LV_NOT_CONNECTED.
 * - Connecting (LvConnectA/W, LvAccept) starts with an empty response slot: no
 *   RET frame of an earlier link answers a command of the new one.
 */
#ifndef LVBRIDGE_H
#define LVBRIDGE_H

#include <stddef.h>
#include <stdint.h>

#if defined(_WIN32) && !defined(_WIN64)
#define LVAPI __stdcall
#else
#define LVAPI
#endif

#if defined(_WIN32)
#define LVBRIDGE_EXPORT
#elif defined(LVBRIDGE_BUILDING)
#define LVBRIDGE_EXPORT __attribute__((visibility("default")))
#else
#define LVBRIDGE_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* 16-bit text unit of the "W" exports. */
#if defined(_WIN32)
typedef wchar_t LvWChar;
#elif defined(__cplusplus)
typedef char16_t LvWChar;
#else
typedef uint16_t LvWChar;
#endif

/* A 16-bit text literal for the "W" exports: LVW("text"). */
#if defined(_WIN32)
#define LVW(s) L##s
#else
#define LVW(s) u##s
#endif

typedef int32_t LvResult;

/* Result codes. */
enum {
    LV_OK = 0,
    LV_INVALID_PARAMETER = -1,
    LV_INVALID_ID = -2,
    LV_NOT_CONNECTED = -3,
    LV_UNSUPPORTED_MODE = -4,
    LV_HOST_NOT_FOUND = -5,
    LV_COMMUNICATION_BROKEN = -6,
    LV_UNSUPPORTED_LANGUAGE = -7,
    LV_BUFFER_TOO_SMALL = -8,
    LV_BUFFER_TOO_BIG = -9,
    LV_INVALID_RESPONSE = -10,
    LV_NOT_ENOUGH_MEMORY = -11,
    LV_CANNOT_FREE_INVALID_BUFFER = -12,
    LV_FUNCTION_NOT_FOUND = -13,
    LV_VIEWER_NOT_INSTALLED = -14,
    LV_INVALID_COMMAND = -15,
    LV_UNKNOWN_PRODUCT = -16,
    LV_CANNOT_CREATE_PROCESS = -17,
    LV_INVALID_URL = -18,
    LV_NO_DATA = -19,
    LV_SOCKET_ALREADY_CONNECTED = -20
};

/* The reply a command callback fills in; it goes back to the peer in a RET frame. */
typedef struct LvCommandReply {
    int32_t code;     /* 0 before the call */
    int32_t reserved; /* 0 before the call; not read */
    char text[64];    /* "OK" before the call; NUL-terminated */
} LvCommandReply;

/* A command kept for LvRecvCmd: NUL-padded in server mode, space-padded otherwise. */
typedef struct LvReceivedCommand {
    char name[64];
    char arguments[512];
} LvReceivedCommand;

#ifdef __cplusplus
static_assert(sizeof(LvCommandReply) == 72, "LvCommandReply is 72 bytes");
static_assert(sizeof(LvReceivedCommand) == 576, "LvReceivedCommand is 576 bytes");
#else
_Static_assert(sizeof(LvCommandReply) == 72, "LvCommandReply is 72 bytes");
_Static_assert(sizeof(LvReceivedCommand) == 576, "LvReceivedCommand is 576 bytes");
#endif

/* Called on the dispatcher thread for each command the peer sends; the result is ignored. */
typedef int32_t(LVAPI* LvCommandCallback)(const char* name, const char* args,
                                          LvCommandReply* reply);
/* Called on the dispatcher thread once when the link ends. */
typedef void(LVAPI* LvBrokenCallback)(void);

/* ---- library and memory (ordinals 1, 10, 19, 30, 31): bridge/core/library_exports.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvGetLibVersion(uint32_t* version);
LVBRIDGE_EXPORT LvResult LVAPI LvFreeA(void* block);
LVBRIDGE_EXPORT LvResult LVAPI LvFreeW(void* block);
LVBRIDGE_EXPORT intptr_t LVAPI LvGetPtr(intptr_t value);
LVBRIDGE_EXPORT void* LVAPI LvGetIUnknown(void* object);

/* ---- client commands (ordinals 3, 5-8, 12, 16, 17, 21, 40, 42): bridge/core/client_commands.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvConnectA(const char* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken);
LVBRIDGE_EXPORT LvResult LVAPI LvConnectW(const LvWChar* host, uint32_t port, uint32_t reserved,
                                          LvCommandCallback onCommand, LvBrokenCallback onBroken);
LVBRIDGE_EXPORT LvResult LVAPI LvDisconnect(void);
LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdA(const char* name, const char* args);
LVBRIDGE_EXPORT LvResult LVAPI LvSendCmdW(const LvWChar* name, const LvWChar* args);
LVBRIDGE_EXPORT LvResult LVAPI LvWaitFor(void);
LVBRIDGE_EXPORT LvResult LVAPI LvCancelAll(void);
LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseA(uint32_t* length, char** text);
LVBRIDGE_EXPORT LvResult LVAPI LvGetLastResponseW(uint32_t* length, LvWChar** text);
LVBRIDGE_EXPORT uint8_t LVAPI LvIsConnectionBroken(void);
LVBRIDGE_EXPORT LvResult LVAPI LvSendRaw(const void* bytes, uint32_t length);

/* ---- server mode (ordinals 33-39, 41, 43): bridge/services/server_mode.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvConnectAsServer(uint32_t port, uint32_t flags);
LVBRIDGE_EXPORT LvResult LVAPI LvAccept(void);
LVBRIDGE_EXPORT uint8_t LVAPI LvRecvCmd(LvReceivedCommand* record);
LVBRIDGE_EXPORT int32_t LVAPI LvAvailableBytes(void);
LVBRIDGE_EXPORT LvResult LVAPI LvReadRawPetition(char** text, uint32_t* length);
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetCmd(int32_t code, const void* data, uint32_t length);
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrA(int32_t code, const char* text);
LVBRIDGE_EXPORT LvResult LVAPI LvSendRetStrW(int32_t code, const LvWChar* text);
LVBRIDGE_EXPORT LvResult LVAPI LvSendAck(void);

/* ---- error texts and languages (ordinals 2, 11, 28, 29, 32): bridge/services/error_texts.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorStringA(const char* language, int32_t code, char** text);
LVBRIDGE_EXPORT LvResult LVAPI LvGetErrorMessageA(const char* language, int32_t code,
                                                  char* buffer, int32_t* size);
LVBRIDGE_EXPORT LvResult LVAPI LvLastLumarraErrorMessageA(char* buffer, int32_t* size);
LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageA(const char* language);
LVBRIDGE_EXPORT LvResult LVAPI LvSetLanguageW(const LvWChar* language);

/* ---- remote product queries (ordinals 4, 13, 22): bridge/services/product_queries.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductId(int32_t* id);
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionA(char** version);
LVBRIDGE_EXPORT LvResult LVAPI LvGetRemoteProductVersionW(LvWChar** version);

/* ---- launch and connect (ordinal 25): bridge/launch/launch_and_connect.cpp ---- */
LVBRIDGE_EXPORT LvResult LVAPI LvLaunchAndConnect(int32_t productId, const char* host,
                                                  uint32_t port, LvCommandCallback onCommand,
                                                  LvBrokenCallback onBroken);

#ifdef __cplusplus
}
#endif

#endif /* LVBRIDGE_H */
