# SPDX-License-Identifier: MIT
"""Result codes, their texts in English, Spanish and Catalan, and :class:`LvError`
with its kinds: :class:`LinkError` (also a ``ConnectionError``) for a link that
cannot be made or has gone, :class:`ViewerError` for the viewer's own codes."""

from __future__ import annotations

import ctypes
import enum
import threading
from typing import Optional, Type

from . import _capi, _text


class ResultCode(enum.IntEnum):
    """The library's own result codes (``LV_*`` in lvbridge.h). Codes above 0 are the viewer's."""

    OK = 0
    INVALID_PARAMETER = -1
    INVALID_ID = -2
    NOT_CONNECTED = -3
    UNSUPPORTED_MODE = -4
    HOST_NOT_FOUND = -5
    COMMUNICATION_BROKEN = -6
    UNSUPPORTED_LANGUAGE = -7
    BUFFER_TOO_SMALL = -8
    BUFFER_TOO_BIG = -9
    INVALID_RESPONSE = -10
    NOT_ENOUGH_MEMORY = -11
    CANNOT_FREE_INVALID_BUFFER = -12
    FUNCTION_NOT_FOUND = -13
    VIEWER_NOT_INSTALLED = -14
    INVALID_COMMAND = -15
    UNKNOWN_PRODUCT = -16
    CANNOT_CREATE_PROCESS = -17
    INVALID_URL = -18
    NO_DATA = -19
    SOCKET_ALREADY_CONNECTED = -20


#: The lowest of the library's own codes; every code from it to 0 has a text in its tables.
LOWEST_LIBRARY_CODE = min(ResultCode)


#: The languages of the library's texts.
LANGUAGES = ("eng", "spa", "cat")

_language_lock = threading.Lock()
_language = "eng"


def set_error_language(language: str) -> None:
    """Sets the language of the texts that :class:`LvError` carries: "eng", "spa" or "cat".

    Process-wide; the viewer's own language is :meth:`lvbridge.Viewer.set_language`.
    """
    global _language
    if language not in LANGUAGES:
        raise ValueError(f"language must be one of {', '.join(LANGUAGES)}, not {language!r}")
    with _language_lock:
        _language = language


def error_language() -> str:
    """The language set by :func:`set_error_language` (default "eng")."""
    with _language_lock:
        return _language


def error_text(code: int, language: Optional[str] = None) -> str:
    """The library's text of one of its own codes (-20..0), from its built-in tables.

    The tables are Windows-1252 bytes; the text comes back as ``str``. Codes above 0
    are the viewer's: ask the connected viewer with :meth:`lvbridge.Viewer.error_text`.
    Thread-safe; sends nothing.
    """
    code = int(code)
    if code > 0:
        raise ValueError(f"code {code} is the viewer's: ask it with Viewer.error_text()")
    lib = _capi.library()
    block = ctypes.c_void_p()
    lang = _text.encode(language or error_language(), "language")
    result = lib.LvGetErrorStringA(lang, code, ctypes.byref(block))
    if result != 0:
        raise ValueError(f"no text for code {code} (LvGetErrorStringA gave {result})")
    try:
        return _text.decode(ctypes.string_at(block.value or 0), _text.LIBRARY_ENCODING)
    finally:
        lib.LvFreeA(block)


class LvError(Exception):
    """A call failed with a result code.

    ``code``: the library's negative code (a :class:`ResultCode`) or the viewer's
    positive one. ``text``: the library's text of the code in the language of
    :func:`set_error_language`, or for a viewer's code the text the viewer sent
    with it (its message; empty when it sent none). ``command``: the command that
    failed, when there was one.
    """

    code: int

    def __init__(self, code: int, text: Optional[str] = None,
                 command: Optional[str] = None) -> None:
        self.code = ResultCode(code) if LOWEST_LIBRARY_CODE <= code <= 0 else int(code)
        if text is None:
            text = error_text(code) if LOWEST_LIBRARY_CODE <= code <= 0 else ""
        self.text = text
        self.command = command
        where = f"{command}: " if command else ""
        shown = text or "the viewer gave no text"
        super().__init__(f"{where}{shown} ({int(code)})")

    def text_in(self, language: str) -> str:
        """The library's text of this code in another language (library codes only)."""
        if int(self.code) > 0:
            return self.text
        return error_text(int(self.code), language)


class LinkError(LvError, ConnectionError):
    """The link cannot be made or has gone: -3 (not connected), -5 (nobody accepts
    at that address), -6 (the link broke). Also a ``ConnectionError``."""


class ViewerError(LvError):
    """The viewer answered with its own code (above 0); ``text`` is its message."""


#: The library's codes that say the link cannot be made or has gone.
LINK_CODES = frozenset({ResultCode.NOT_CONNECTED, ResultCode.HOST_NOT_FOUND,
                        ResultCode.COMMUNICATION_BROKEN})


def error_class(code: int) -> Type[LvError]:
    """The kind of :class:`LvError` that ``code`` raises."""
    if code > 0:
        return ViewerError
    if code in LINK_CODES:
        return LinkError
    return LvError


def error_of(code: int, text: Optional[str] = None, command: Optional[str] = None) -> LvError:
    """The error of a code, of its kind (:func:`error_class`)."""
    return error_class(code)(code, text, command)


def check(code: int, command: Optional[str] = None) -> None:
    """Raises the error of any code but 0."""
    if code != 0:
        raise error_of(code, command=command)
