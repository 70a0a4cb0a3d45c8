# Number of 4-byte arguments of each export: the @N suffix of its 32-bit __stdcall symbol.
set(LV_STDCALL_ARGS
    LvGetLibVersion 1
    LvSetLanguageA 1
    LvDisconnect 0
    LvGetRemoteProductId 1
    LvWaitFor 0
    LvCancelAll 0
    LvConnectA 5
    LvSendCmdA 2
    LvFreeA 1
    LvGetErrorStringA 3
    LvGetLastResponseA 2
    LvGetRemoteProductVersionA 1
    LvConnectW 5
    LvSendCmdW 2
    LvFreeW 1
    LvGetLastResponseW 2
    LvGetRemoteProductVersionW 1
    LvLaunchAndConnect 5
    LvGetErrorMessageA 4
    LvSetLanguageW 1
    LvGetPtr 1
    LvGetIUnknown 1
    LvLastLumarraErrorMessageA 2
    LvConnectAsServer 2
    LvAvailableBytes 0
    LvReadRawPetition 2
    LvAccept 0
    LvSendAck 0
    LvSendRetStrA 2
    LvSendRetStrW 2
    LvSendRaw 2
    LvSendRetCmd 3
    LvIsConnectionBroken 0
    LvRecvCmd 1
)
