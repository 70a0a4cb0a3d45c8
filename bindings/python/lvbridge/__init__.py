# SPDX-License-Identifier: MIT
"""Drive the Lumarra3D viewer from Python, over the LvBridge library inside this package.

    import lvbridge
    with lvbridge.connect() as viewer:                  # 127.0.0.1:3333
        viewer.open_scenario("lvtp://demo/harbour.lws")
        viewer.move_to(100, 200, target=(200, 300))
        print(viewer.product_version(timeout=5))

Threads, encodings and timeouts: see :mod:`lvbridge.viewer`. asyncio:
:mod:`lvbridge.aio`. Server mode: :func:`serve`. LvLauncher's link rules:
:mod:`lvbridge.links`. The command line: ``python -m lvbridge --help``. Records
go to the logger ``lvbridge`` (it has a NullHandler: configure logging to see them).
"""

import logging
from typing import Tuple

from ._capi import use_library
from ._version import __version__
from .errors import (
    LANGUAGES,
    LinkError,
    LvError,
    ResultCode,
    ViewerError,
    error_language,
    error_text,
    set_error_language,
)
from .links import move_to_argument, open_scenario_argument, plan_link
from .server import Command, Server, serve
from .viewer import (
    CALLBACK_ERROR_CODE,
    COMPACT,
    STUDIO,
    Viewer,
    connect,
    current,
    launch_and_connect,
)

# A library's logger: records go where the application's logging sends them, and
# nowhere (not to stderr by Python's last resort) when it sets up none.
logging.getLogger("lvbridge").addHandler(logging.NullHandler())


def library_version() -> "Tuple[int, int]":
    """The loaded library's version as (major, minor) (LvGetLibVersion)."""
    import ctypes

    from . import _capi

    value = ctypes.c_uint32()
    _capi.library().LvGetLibVersion(ctypes.byref(value))
    return (value.value >> 24, (value.value >> 16) & 0xFF)


def library_path() -> str:
    """The file of the loaded library."""
    from . import _capi

    return _capi.library().path


__all__ = [
    "CALLBACK_ERROR_CODE",
    "COMPACT",
    "Command",
    "LANGUAGES",
    "LinkError",
    "LvError",
    "ResultCode",
    "STUDIO",
    "Server",
    "Viewer",
    "ViewerError",
    "__version__",
    "connect",
    "current",
    "error_language",
    "error_text",
    "launch_and_connect",
    "library_path",
    "library_version",
    "move_to_argument",
    "open_scenario_argument",
    "plan_link",
    "serve",
    "set_error_language",
    "use_library",
]
