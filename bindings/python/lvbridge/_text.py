# SPDX-License-Identifier: MIT
"""Texts across the A exports: bytes in a code page, every byte value kept.

The library passes bytes as they are; the viewer and LvLauncher read and write
the ANSI code page of the machine. So this package encodes with the process's
ANSI code page on Windows and with Windows-1252 elsewhere (the viewer's own code
page), unless a connection is given an ``encoding``. The library's own error
texts are Windows-1252 whatever the machine: :data:`LIBRARY_ENCODING`.

Python's single-byte codecs leave a few bytes without a character (Windows-1252:
0x81, 0x8D, 0x8F, 0x90 and 0x9D); Windows maps each of them to the control
character of the same number, and so does this module, so that any response
decodes and encodes back to the same bytes.
"""

from __future__ import annotations

import codecs
import functools
import sys
from typing import FrozenSet, Optional, Tuple, Union

#: The code page of the library's own texts and of the viewer.
LIBRARY_ENCODING = "cp1252"

TextOrBytes = Union[str, bytes, bytearray]


def ansi_code_page() -> int:
    """The process's ANSI code page on Windows (GetACP); 0 elsewhere."""
    if sys.platform != "win32":
        return 0
    import ctypes

    return int(ctypes.windll.kernel32.GetACP())


def default_encoding(platform: str = sys.platform, code_page: Optional[int] = None) -> str:
    """The encoding of a connection that is given none: the ANSI code page on Windows
    (``code_page``, or the process's), Windows-1252 elsewhere."""
    if platform != "win32":
        return LIBRARY_ENCODING
    page = code_page if code_page is not None else ansi_code_page()
    # 65001 (UTF-8 as the ANSI code page, a Windows 10 option) is Python's utf-8.
    return "utf-8" if page == 65001 else f"cp{page}"


#: The encoding of this process's connections unless one is given.
ENCODING = default_encoding()


def checked_encoding(encoding: Optional[str]) -> str:
    """``encoding`` by its codec's name (ValueError when Python has no such codec);
    None gives :data:`ENCODING`."""
    if encoding is None:
        return ENCODING
    try:
        return codecs.lookup(encoding).name
    except LookupError:
        raise ValueError(f"no codec for the encoding {encoding!r}") from None


@functools.lru_cache(maxsize=None)
def _unmapped(encoding: str) -> FrozenSet[int]:
    """The bytes from 0x80 to 0x9F that a single-byte code page has no character for."""
    found = set()
    for byte in range(0x80, 0xA0):
        try:
            bytes([byte]).decode(encoding)
        except UnicodeDecodeError:
            found.add(byte)
    return frozenset(found)


@functools.lru_cache(maxsize=None)
def _errors(encoding: str) -> str:
    """The name of the error handler that keeps the unmapped bytes of ``encoding``
    (a codec's error does not say which code page it came from)."""
    unmapped = _unmapped(encoding)

    def handler(error: UnicodeError) -> Tuple[Union[str, bytes], int]:
        if isinstance(error, UnicodeDecodeError):
            byte = error.object[error.start]
            if byte in unmapped:
                return chr(byte), error.start + 1
            # A multi-byte code page's broken sequence: shown, never a failure.
            return "\ufffd", error.start + 1
        if isinstance(error, UnicodeEncodeError):
            code = ord(error.object[error.start])
            if code in unmapped:
                return bytes([code]), error.start + 1
        raise error

    name = f"lvbridge-c1-{encoding}"
    codecs.register_error(name, handler)
    return name


def encode(text: TextOrBytes, what: str = "text", encoding: Optional[str] = None) -> bytes:
    """``str`` to bytes of ``encoding`` (default :data:`ENCODING`); bytes pass
    unchanged. NUL cannot be sent in a C text."""
    if isinstance(text, (bytes, bytearray)):
        data = bytes(text)
    elif isinstance(text, str):
        encoding = encoding or ENCODING
        try:
            data = text.encode(encoding, _errors(encoding))
        except UnicodeEncodeError as error:
            raise ValueError(
                f"{what} {text!r} has a character that {encoding} cannot carry "
                f"({text[error.start]!r}); pass bytes to send other bytes"
            ) from None
    else:
        raise TypeError(f"{what} must be str or bytes, not {type(text).__name__}")
    if b"\0" in data:
        raise ValueError(f"{what} {text!r} holds a NUL character, which ends a C text")
    return data


def decode(data: bytes, encoding: Optional[str] = None) -> str:
    """Bytes of ``encoding`` (default :data:`ENCODING`) to ``str``; never fails."""
    encoding = encoding or ENCODING
    return data.decode(encoding, _errors(encoding))


def lossy(text: str, encoding: Optional[str] = None) -> bytes:
    """``str`` to bytes, characters the code page has not replaced by "?"."""
    return text.encode(encoding or ENCODING, "replace")
