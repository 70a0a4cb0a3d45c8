/* Server mode: the library listens and a peer connects to it, the way a viewer
 * listens for programs. This one answers a few commands and serves a single
 * peer.
 *
 *   server_mode [port]     (default 3333; listens on 127.0.0.1 only)
 *
 * ECHO answers its arguments; GetErrorString answers a text; any other command
 * gets code 1. Exits 0 when the peer has disconnected. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "lvbridge.h"

#if defined(_WIN32)
#include <windows.h>
static void Pause10ms(void) { Sleep(10); }
#else
#include <time.h>
static void Pause10ms(void) {
    struct timespec t = {0, 10 * 1000 * 1000};
    nanosleep(&t, NULL);
}
#endif

/* A field of LvReceivedCommand as a terminated text (fields are padded, not always terminated). */
static void FieldText(char* out, size_t outSize, const char* field, size_t width) {
    size_t n = 0;
    while (n < width && n + 1 < outSize && field[n] != '\0') ++n;
    memcpy(out, field, n);
    out[n] = '\0';
}

static void Answer(const LvReceivedCommand* record) {
    char name[sizeof record->name + 1];
    char args[sizeof record->arguments + 1];
    FieldText(name, sizeof name, record->name, sizeof record->name);
    FieldText(args, sizeof args, record->arguments, sizeof record->arguments);

    /* The frame as it came in (the library's buffer: not released by us). */
    char* petition = NULL;
    uint32_t length = 0;
    if (LvReadRawPetition(&petition, &length) == LV_OK) {
        printf("petition: %.*s", (int)length, petition);
    }

    if (strcmp(name, "ECHO") == 0) {
        LvSendRetStrA(0, args);
    } else if (strcmp(name, "GetErrorString") == 0) {
        LvSendRetStrA(0, "Unknown command");
    } else {
        char text[128];
        snprintf(text, sizeof text, "Unknown command: %s", name);
        LvSendRetStrA(1, text);
    }
}

int main(int argc, char** argv) {
    uint32_t port = argc > 1 ? (uint32_t)strtoul(argv[1], NULL, 10) : 3333u;
    LvResult r = LvConnectAsServer(port, 0);
    if (r != LV_OK) {
        printf("listen: %d\n", (int)r);
        return 1;
    }
    printf("listening on %u\n", (unsigned)port);
    fflush(stdout);

    r = LvAccept(); /* waits for the peer */
    if (r != LV_OK) {
        printf("accept: %d\n", (int)r);
        return 1;
    }
    printf("peer connected\n");

    /* Server mode has no callbacks: take the commands as they come, answer each once. */
    int served = 0;
    for (;;) {
        LvReceivedCommand record;
        if (LvRecvCmd(&record)) {
            Answer(&record);
            ++served;
            continue;
        }
        if (LvIsConnectionBroken()) break;
        Pause10ms();
    }
    printf("peer gone after %d commands\n", served);
    fflush(stdout);
    LvDisconnect();
    return served > 0 ? 0 : 1;
}
