// Unloading the library while a connection is live closes it and ends both
// threads, without a hang (on Windows FreeLibrary holds the loader lock).
#include <gtest/gtest.h>

#include <string>

#include "core/loopback.h"
#include "lvbridge.h"

#ifdef _WIN32
#include <windows.h>
namespace {
void* Load() { return LoadLibraryW(L"LvBridge.dll"); }
void* Symbol(void* lib, const char* name) {
    return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(lib), name));
}
bool Unload(void* lib) { return FreeLibrary(static_cast<HMODULE>(lib)) != 0; }
}  // namespace
#else
#include <dlfcn.h>
namespace {
void* Load() { return dlopen(LV_BIN_DIR "/libLvBridge.so", RTLD_NOW | RTLD_LOCAL); }
void* Symbol(void* lib, const char* name) { return dlsym(lib, name); }
bool Unload(void* lib) { return dlclose(lib) == 0; }
}  // namespace
#endif

namespace {

using ConnectFn = LvResult(LVAPI*)(const char*, uint32_t, uint32_t, LvCommandCallback,
                                   LvBrokenCallback);

int32_t LVAPI Answer(const char*, const char*, LvCommandReply*) { return 0; }

TEST(Unload, ALiveConnectionIsClosedAndTheThreadsEnd) {
    for (int round = 0; round < 3; ++round) {
        lv::test::RawListener viewer;
        void* lib = Load();
        ASSERT_NE(lib, nullptr);
        auto connect = reinterpret_cast<ConnectFn>(Symbol(lib, "LvConnectA"));
        ASSERT_NE(connect, nullptr);
        ASSERT_EQ(connect("127.0.0.1", viewer.Port(), 0, &Answer, nullptr), LV_OK);
        lv::test::RawSocket peer = viewer.Accept();
        // A command from the viewer keeps the dispatcher busy for a moment.
        peer.SendAll(lv::test::Frame("EXE hello()\n"));
        EXPECT_EQ(peer.ReceiveFrameText(), "RET 0,2,OK");
        ASSERT_TRUE(Unload(lib));
        // The viewer sees the link close.
        EXPECT_EQ(peer.ReceiveExact(1), "");
    }
}

}  // namespace
