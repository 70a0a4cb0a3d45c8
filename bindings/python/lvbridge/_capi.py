# SPDX-License-Identifier: MIT
"""ctypes declarations of every LvBridge export, and the loading of the library.

This module is the one place that knows the C interface (include/lvbridge.h).
The tests compare each declaration here with the header and with
bridge/export_table.txt, so a change on either side that is not made here too
fails them.

Which library is loaded:

* the one shipped inside this package (``libLvBridge.so.1`` on Linux,
  ``LvBridge.dll`` on Windows), always, unless asked otherwise;
* the file named by the environment variable ``LVBRIDGE_LIBRARY``, or given to
  :func:`use_library` before the first call;
* the system's own (found by the dynamic loader) only with
  ``LVBRIDGE_LIBRARY=system`` or ``use_library("system")``.
"""

from __future__ import annotations

import ctypes
import os
import sys
import threading
from ctypes import POINTER, Structure, c_char, c_char_p, c_int32, c_ssize_t, c_uint8, c_uint16
from ctypes import c_uint32, c_void_p
from typing import Any, Callable, Dict, Optional, Tuple

#: Windows x86 (32-bit): every export and both callbacks are __stdcall.
STDCALL = sys.platform == "win32" and ctypes.sizeof(c_void_p) == 4

if sys.platform == "win32":
    LIBRARY_FILE = "LvBridge.dll"
    SYSTEM_NAME = "LvBridge.dll"
else:
    LIBRARY_FILE = "libLvBridge.so.1"
    SYSTEM_NAME = "libLvBridge.so.1"

_FUNCTYPE = ctypes.WINFUNCTYPE if STDCALL else ctypes.CFUNCTYPE  # type: ignore[attr-defined]

#: One 16-bit unit of the W exports (LvWChar: wchar_t on Windows, char16_t elsewhere).
LvWChar = c_uint16


class LvCommandReply(Structure):
    """The reply a command callback fills in (72 bytes)."""

    _fields_ = [("code", c_int32), ("reserved", c_int32), ("text", c_char * 64)]


class LvReceivedCommand(Structure):
    """A command kept for LvRecvCmd (576 bytes)."""

    _fields_ = [("name", c_char * 64), ("arguments", c_char * 512)]


LvCommandCallback = _FUNCTYPE(c_int32, c_char_p, c_char_p, POINTER(LvCommandReply))
LvBrokenCallback = _FUNCTYPE(None)

_u32p = POINTER(c_uint32)
_i32p = POINTER(c_int32)
_blockp = POINTER(c_void_p)  # char** / LvWChar** out: a block released with LvFreeA/W
_wtext = POINTER(LvWChar)

#: name -> (result type, argument types), in the header's order.
SIGNATURES: Dict[str, Tuple[Any, Tuple[Any, ...]]] = {
    # library and memory
    "LvGetLibVersion": (c_int32, (_u32p,)),
    "LvFreeA": (c_int32, (c_void_p,)),
    "LvFreeW": (c_int32, (c_void_p,)),
    "LvGetPtr": (c_ssize_t, (c_ssize_t,)),
    "LvGetIUnknown": (c_void_p, (c_void_p,)),
    # client commands
    "LvConnectA": (c_int32, (c_char_p, c_uint32, c_uint32, LvCommandCallback, LvBrokenCallback)),
    "LvConnectW": (c_int32, (_wtext, c_uint32, c_uint32, LvCommandCallback, LvBrokenCallback)),
    "LvDisconnect": (c_int32, ()),
    "LvSendCmdA": (c_int32, (c_char_p, c_char_p)),
    "LvSendCmdW": (c_int32, (_wtext, _wtext)),
    "LvWaitFor": (c_int32, ()),
    "LvCancelAll": (c_int32, ()),
    "LvGetLastResponseA": (c_int32, (_u32p, _blockp)),
    "LvGetLastResponseW": (c_int32, (_u32p, _blockp)),
    "LvIsConnectionBroken": (c_uint8, ()),
    "LvSendRaw": (c_int32, (c_void_p, c_uint32)),
    # server mode
    "LvConnectAsServer": (c_int32, (c_uint32, c_uint32)),
    "LvAccept": (c_int32, ()),
    "LvRecvCmd": (c_uint8, (POINTER(LvReceivedCommand),)),
    "LvAvailableBytes": (c_int32, ()),
    "LvReadRawPetition": (c_int32, (_blockp, _u32p)),
    "LvSendRetCmd": (c_int32, (c_int32, c_void_p, c_uint32)),
    "LvSendRetStrA": (c_int32, (c_int32, c_char_p)),
    "LvSendRetStrW": (c_int32, (c_int32, _wtext)),
    "LvSendAck": (c_int32, ()),
    # error texts and languages
    "LvGetErrorStringA": (c_int32, (c_char_p, c_int32, _blockp)),
    "LvGetErrorMessageA": (c_int32, (c_char_p, c_int32, POINTER(c_char), _i32p)),
    "LvLastLumarraErrorMessageA": (c_int32, (POINTER(c_char), _i32p)),
    "LvSetLanguageA": (c_int32, (c_char_p,)),
    "LvSetLanguageW": (c_int32, (_wtext,)),
    # remote product queries
    "LvGetRemoteProductId": (c_int32, (_i32p,)),
    "LvGetRemoteProductVersionA": (c_int32, (_blockp,)),
    "LvGetRemoteProductVersionW": (c_int32, (_blockp,)),
    # launch and connect
    "LvLaunchAndConnect": (
        c_int32,
        (c_int32, c_char_p, c_uint32, LvCommandCallback, LvBrokenCallback),
    ),
}


class Library:
    """The loaded library with every export declared (attribute access: ``lib.LvSendCmdA``)."""

    def __init__(self, path: str) -> None:
        loader = ctypes.WinDLL if STDCALL else ctypes.CDLL  # type: ignore[attr-defined]
        self.path = path
        self.dll = loader(path)
        for name, (restype, argtypes) in SIGNATURES.items():
            function = getattr(self.dll, name)
            function.restype = restype
            function.argtypes = list(argtypes)
            setattr(self, name, function)

    def __getattr__(self, name: str) -> Callable[..., Any]:
        # Only for the type checker: every export is set on the object above.
        raise AttributeError(f"LvBridge has no export {name}")


_lock = threading.Lock()
_library: Optional[Library] = None
_requested: Optional[str] = None


def bundled_path() -> str:
    """Where the library shipped inside this package is (it may be absent in a source tree)."""
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), LIBRARY_FILE)


def use_library(path: str) -> None:
    """Loads ``path`` instead of the bundled library; ``"system"`` asks the dynamic loader.

    Must come before the first call into the library: one process holds one library
    (its state, its connection) for its whole life.
    """
    global _requested
    with _lock:
        if _library is not None and _library.path != _resolve(path):
            raise RuntimeError(f"LvBridge is already loaded from {_library.path}")
        _requested = path


def _resolve(request: Optional[str]) -> str:
    if request is None:
        request = os.environ.get("LVBRIDGE_LIBRARY") or None
    if request is None:
        path = bundled_path()
        if not os.path.exists(path):
            raise OSError(
                f"no {LIBRARY_FILE} inside the lvbridge package ({path}); install a wheel "
                "built by ./lv package, or set LVBRIDGE_LIBRARY to a library file "
                "(LVBRIDGE_LIBRARY=system: the system's own)"
            )
        return path
    if request == "system":
        return SYSTEM_NAME
    return os.path.abspath(request)


def library() -> Library:
    """The library, loaded on first use."""
    global _library
    with _lock:
        if _library is None:
            _library = Library(_resolve(_requested))
        return _library
