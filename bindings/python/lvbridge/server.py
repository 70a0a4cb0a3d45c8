# SPDX-License-Identifier: MIT
"""Server mode: this process listens and a peer (a program acting as the viewer's
client) connects to it. See :func:`serve`.

The library's server mode calls no callback and waits for nothing: it is polled.
:meth:`Server.accept` and :meth:`Server.receive` poll it for you, a little less
often the longer nothing comes (from every millisecond up to every 20 ms), until
their ``timeout``.

Threads: one thread at a time should receive and answer; the petition the library
hands out is its own buffer, replaced by the next command. Texts are in the
server's ``encoding``, as in the client side.
"""

from __future__ import annotations

import ctypes
import dataclasses
import socket
import time
from typing import Iterator, Optional, Union

from . import _capi, _session, _text
from .errors import LvError, ResultCode, error_of


@dataclasses.dataclass
class Command:
    """A command of the peer. Answer it with exactly one :meth:`reply` or :meth:`ack`."""

    name: str  # the command's name; "SYS" for a SYS frame
    args: str  # the text between its parentheses (a SYS frame: its text)
    petition: bytes  # the frame text as the peer sent it, e.g. b"EXE MOVE_TO(1, 2)\n"
    encoding: str = dataclasses.field(default=_text.ENCODING, repr=False)

    def reply(self, text: Union[str, bytes] = "OK", code: int = 0) -> None:
        """Answers with ``RET code,length,text`` (use code 0 or a positive one)."""
        data = (_text.encode(text, "reply text", self.encoding) if isinstance(text, str)
                else bytes(text))
        result = _capi.library().LvSendRetCmd(int(code), data, len(data))
        if result != 0:
            raise error_of(result, command=f"reply to {self.name}")

    def ack(self) -> None:
        """Answers with ``RET 0,6,OK_ACK``."""
        result = _capi.library().LvSendAck()
        if result != 0:
            raise error_of(result, command=f"ack of {self.name}")


def _parse_petition(petition: bytes, encoding: str) -> Command:
    body = petition[:-1] if petition.endswith(b"\n") else petition
    if body.startswith(b"SYS "):
        return Command("SYS", _text.decode(body[4:], encoding), petition, encoding)
    body = body[4:] if body.startswith(b"EXE ") else body
    name, _, rest = body.partition(b"(")
    args = rest[:-1] if rest.endswith(b")") else rest
    return Command(_text.decode(name, encoding), _text.decode(args, encoding), petition,
                   encoding)


class _Poll:
    """Waits between polls: 1 ms, growing to 20 ms, never past the deadline."""

    def __init__(self, timeout: Optional[float]) -> None:
        self.deadline = _session.deadline_of(timeout)
        self.pause = 0.001

    def wait(self) -> bool:
        """False when the deadline has passed."""
        left = _session.remaining(self.deadline)
        if left is not None and left <= 0:
            return False
        time.sleep(self.pause if left is None else min(self.pause, left))
        self.pause = min(self.pause * 2, 0.02)
        return True


class Server:
    """The listening side, made by :func:`serve`. One peer at a time; a context manager."""

    def __init__(self, port: int, encoding: str) -> None:
        self.port = port
        #: The encoding of the texts (Python's name of the code page).
        self.encoding = encoding
        self.closed = False

    @property
    def connected(self) -> bool:
        """True while listening (until :meth:`close`)."""
        return not self.closed

    def _check_open(self) -> None:
        if self.closed:
            raise error_of(ResultCode.NOT_CONNECTED, "the server is closed")

    def accept(self, timeout: Optional[float] = None) -> None:
        """Waits for a peer and takes it (LvAccept). A peer that was connected is
        disconnected first. Raises TimeoutError when none comes in time."""
        self._check_open()
        lib = _capi.library()
        poll = _Poll(timeout)
        while True:
            code = lib.LvAccept()
            if code == 0:
                return
            if code != ResultCode.NOT_CONNECTED:
                raise error_of(code, command="accept")
            if not poll.wait():
                raise TimeoutError(f"no peer connected to port {self.port} within {timeout} s")

    def receive(self, timeout: Optional[float] = None) -> Command:
        """Waits for the peer's next command. Raises LinkError(-3) when the peer has gone
        (call :meth:`accept` for the next one), TimeoutError when none comes in time."""
        self._check_open()
        lib = _capi.library()
        poll = _Poll(timeout)
        while True:
            available = lib.LvAvailableBytes()
            if available < 0:
                raise error_of(ResultCode.NOT_CONNECTED, "the peer has gone", command="receive")
            if available > 0:
                text = ctypes.c_void_p()
                length = ctypes.c_uint32()
                code = lib.LvReadRawPetition(ctypes.byref(text), ctypes.byref(length))
                if code == 0:
                    return _parse_petition(ctypes.string_at(text.value or 0, length.value),
                                           self.encoding)
                if code != ResultCode.NO_DATA:
                    raise error_of(code, command="receive")
            if not poll.wait():
                raise TimeoutError(f"no command from the peer within {timeout} s")

    def commands(self, timeout: Optional[float] = None) -> Iterator[Command]:
        """The peer's commands as they come, until it goes; ``timeout`` for each."""
        while True:
            try:
                command = self.receive(timeout)
            except LvError as error:
                if error.code == ResultCode.NOT_CONNECTED:
                    return
                raise
            yield command

    def disconnect(self) -> None:
        """Ends the peer's connection; the server goes on listening."""
        self._check_open()
        with _session.lifecycle:
            _capi.library().LvDisconnect()

    def close(self) -> None:
        """Ends the peer's connection and stops listening.

        The library has no call that only stops listening; it closes its listening
        socket when it is asked to listen again. So it is asked to listen on a port
        this method holds itself: it closes the old socket, fails on the held
        port, and listens nowhere.
        """
        if self.closed:
            return
        self.closed = True
        lib = _capi.library()
        with _session.lifecycle:
            if _session.link is not self:
                return
            lib.LvDisconnect()
            with socket.socket(socket.AF_INET, socket.SOCK_STREAM) as holder:
                holder.bind(("127.0.0.1", 0))
                holder.listen(1)
                lib.LvConnectAsServer(holder.getsockname()[1], 0)
            _session.set_owner(None, None)

    def __enter__(self) -> "Server":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        return f"<lvbridge.Server port {self.port} {'listening' if self.connected else 'closed'}>"


def serve(port: int = 3333, *, encoding: Optional[str] = None) -> Server:
    """Listens on 127.0.0.1:``port`` for one peer at a time (LvConnectAsServer).

    ``encoding``: of the texts (default: the ANSI code page on Windows, Windows-1252
    elsewhere). Raises LvError(-20) while a connection of this process is open,
    LinkError(-5) when the port cannot be listened on.
    """
    if _session.in_callback():
        raise RuntimeError("serve from a callback: the library would wait for its own thread")
    lib = _capi.library()
    server = Server(port, _text.checked_encoding(encoding))
    with _session.lifecycle:
        current = _session.owner()
        if current is not None and current.connected:
            raise error_of(ResultCode.SOCKET_ALREADY_CONNECTED,
                           "a Viewer or Server of this process is open; close it first",
                           command="serve")
        _session.end_orphan(lib)
        code = lib.LvConnectAsServer(port, 0)
        if code != 0:
            raise error_of(code, command=f"serve on port {port}")
        if _session.link is not None:
            _session.link.closed = True
        # The server is its own link: held until it is closed.
        _session.set_owner(server, server)
    return server
