# SPDX-License-Identifier: MIT
"""The client side: :func:`connect`, :func:`launch_and_connect` and :class:`Viewer`.

Threads
    A connection has two threads of the library: a reader, and a dispatcher that
    runs your ``on_command`` and ``on_broken`` callables, one at a time, in the
    order the viewer sent its commands. Any thread may send; the package lets one
    command at a time go out and holds it until its answer has been read, so threads
    that send at the same time each get their own answer. A callback may send
    commands and may call :meth:`Viewer.close`; it cannot connect.

Encodings
    The package uses the library's "A" exports, which pass bytes unchanged: texts
    go to the viewer in the ANSI code page on Windows and in Windows-1252 elsewhere
    (``encoding=`` of :func:`connect` chooses another), and come back decoded from
    it (every byte value has a character, so nothing is lost; pass ``bytes`` to
    send other bytes). The "W" exports (LvSendCmdW, ...) take UTF-16 units but keep only
    the low byte of each, and widen each byte with its sign on the way back; they
    are declared in ``lvbridge._capi`` but not used here.

Timeouts
    Every call that waits for the viewer takes ``timeout=`` in seconds (``None``:
    the viewer's ``command_timeout``, which is ``None``, no limit, unless
    :func:`connect` was given one; ``math.inf``: no limit). Waiting for the lock of
    another thread's command counts: if it does not come free in time,
    :class:`TimeoutError` is raised and nothing was sent. A command that has gone out
    and is not answered in time ENDS THE LINK and raises :class:`TimeoutError`: the
    protocol has nothing that pairs an answer with its command, so an answer that
    came late would be read as the answer of the next command. The link is ended
    by LvDisconnect from another thread, which releases the waiting call; the
    ``on_broken`` callable then runs as for any end of the link. Connect again to
    go on. Ctrl-C (KeyboardInterrupt) while the main thread waits for an answer
    ends the link in the same way; an asyncio cancellation too (:mod:`lvbridge.aio`).

Closing
    Close a Viewer (or use it in a ``with`` block). One that nobody holds any more
    is closed when it is collected, with a ``ResourceWarning``, as files and sockets
    are; :func:`lvbridge.current` gives the one that holds the connection.
"""

from __future__ import annotations

import ctypes
import logging
import threading
import warnings
from typing import Any, Callable, Dict, Optional, Tuple, Union

from . import _capi, _session, _text
from .errors import LvError, ResultCode, error_of

logger = logging.getLogger("lvbridge")

#: The code a command of the viewer is answered with when ``on_command`` raises or
#: returns something that is not a reply. Its text names the exception.
CALLBACK_ERROR_CODE = 500

#: Product ids for :func:`launch_and_connect` and :meth:`Viewer.product_id`.
COMPACT = 1001
STUDIO = 1002

#: What ``on_command`` may return: a text (code 0), ``(code, text)``, or None ("OK").
Reply = Union[None, str, bytes, Tuple[int, Union[str, bytes]]]
CommandHandler = Callable[[str, str], Reply]
BrokenHandler = Callable[[], None]

_REPLY_BYTES = 64  # LvCommandReply.text


def _reply_of(result: Reply, encoding: str) -> Tuple[int, bytes]:
    if result is None:
        return 0, b"OK"
    if isinstance(result, tuple):
        if len(result) != 2:
            raise TypeError(f"on_command returned a tuple of {len(result)}, not (code, text)")
        code, text = result
        if not isinstance(code, int) or isinstance(code, bool) or not 0 <= code <= 0x7FFFFFFF:
            raise ValueError(f"reply code must be an int from 0 to 2**31-1, not {code!r}")
    else:
        code, text = 0, result
    if not isinstance(text, (str, bytes, bytearray)):
        raise TypeError(f"on_command must return str, bytes, (code, text) or None, not {text!r}")
    return code, _text.encode(text, "reply text", encoding)


def _fit(data: bytes, name: str) -> bytes:
    if len(data) > _REPLY_BYTES:
        logger.warning(
            "reply to %s cut to its first %d bytes (the library sends at most %d): %r",
            name,
            _REPLY_BYTES,
            _REPLY_BYTES,
            data,
        )
        return data[:_REPLY_BYTES]
    return data


def _error_reply(error: BaseException, encoding: str) -> bytes:
    text = f"{type(error).__name__}: {error}"
    return _text.lossy(text, encoding)[:_REPLY_BYTES].replace(b"\0", b" ")


class _Link:
    """What the library's callbacks reach for one connection. Never the Viewer itself:
    the C callbacks live until a later connect, and a Viewer nobody holds must be
    collectable (and closed then)."""

    def __init__(self, on_command: Optional[CommandHandler], on_broken: Optional[BrokenHandler],
                 encoding: str) -> None:
        self.on_command = on_command
        self.on_broken = on_broken
        self.encoding = encoding
        self.ended = threading.Event()  # the library reported the end of the link
        self.closed = False  # close(), or a later connection took over
        self.cut = False  # ended by this package: a command given up while out
        self.abandoned = False  # connected after its caller gave up: never shown to them

    @property
    def open(self) -> bool:
        return not self.closed and not self.cut and not self.ended.is_set()

    def mark_cut(self) -> None:
        self.cut = True

    def end(self) -> None:
        """Ends the link after a command was given up (on a thread of its own: the
        library's disconnect waits for the dispatcher, which may wait for its caller).
        The same lock as close(): never two disconnects at once."""
        with _session.lifecycle:
            if _session.link is self and not self.closed:
                _capi.library().LvDisconnect()

    # ---- callbacks, on the library's dispatcher thread ----

    def command_trampoline(self, name_p: Optional[bytes], args_p: Optional[bytes],
                           reply_p: Any) -> int:
        _session.set_in_callback(True)
        try:
            name = _text.decode(name_p or b"", self.encoding)
            args = _text.decode(args_p or b"", self.encoding)
            try:
                assert self.on_command is not None
                code, data = _reply_of(self.on_command(name, args), self.encoding)
                data = _fit(data, name)
            except BaseException as error:  # noqa: B036 - nothing may cross into C
                logger.exception("on_command(%r, %r) raised; answered with code %d",
                                 name, args, CALLBACK_ERROR_CODE)
                code, data = CALLBACK_ERROR_CODE, _error_reply(error, self.encoding)
            reply = reply_p.contents
            reply.code = code
            reply.text = data
        except BaseException:  # noqa: B036 - a fault of ours: the reply stays "OK"
            logger.exception("lvbridge: could not answer a command of the viewer")
        finally:
            _session.set_in_callback(False)
        return 0

    def broken_trampoline(self) -> None:
        _session.set_in_callback(True)
        try:
            self.ended.set()
            if self.on_broken is not None and not self.abandoned:
                self.on_broken()
        except BaseException:  # noqa: B036 - nothing may cross into C
            logger.exception("on_broken raised")
        finally:
            _session.set_in_callback(False)


class Viewer:
    """A connection to a viewer. Made by :func:`connect` or :func:`launch_and_connect`.

    One per process at a time (the library holds one connection); use it as a
    context manager or call :meth:`close`.
    """

    def __init__(self, host: str, port: int, link: _Link,
                 command_timeout: Optional[float]) -> None:
        self.host = host
        self.port = port
        #: The default ``timeout`` of the calls that wait for the viewer (None: no limit).
        self.command_timeout = command_timeout
        self._link = link

    # ---- state ----

    @property
    def connected(self) -> bool:
        """True until the link ends (the viewer closed it, a send failed, a timeout,
        Ctrl-C during a command, close())."""
        return self._link.open

    @property
    def encoding(self) -> str:
        """The encoding of this connection's texts (Python's name of the code page)."""
        return self._link.encoding

    def wait_until_ended(self, timeout: Optional[float] = None) -> bool:
        """Waits until the library has reported the end of the link; False on timeout."""
        return self._link.ended.wait(timeout)

    def _check_open(self) -> None:
        if self._link.closed or self._link.cut:
            raise error_of(ResultCode.NOT_CONNECTED) from None

    def close(self) -> None:
        """Ends the link and waits for the library's threads; ``on_broken`` runs once.

        Safe to call more than once, and from a callback (where it only closes the
        connection: the dispatcher cannot wait for itself).
        """
        link = self._link
        if link.closed:
            return
        link.closed = True
        lib = _capi.library()
        if _session.in_callback():
            if _session.link is link:
                lib.LvDisconnect()
            return
        with _session.lifecycle:
            if _session.link is link:
                lib.LvDisconnect()
                _session.set_owner(None, None)

    def __del__(self) -> None:
        link = self.__dict__.get("_link")
        if link is None or link.closed or _session.link is not link:
            return  # closed, or it never held the connection (a connect that failed)
        if link.open:
            warnings.warn(f"unclosed {self!r}: closed now that nothing holds it",
                          ResourceWarning, source=self)
        link.closed = True
        _session.release_collected(link)

    def __enter__(self) -> "Viewer":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "connected" if self.connected else "ended"
        return f"<lvbridge.Viewer {self.host}:{self.port} {state}>"

    # ---- commands ----

    def _run(self, label: str, call: Callable[[_capi.Library], int],
             timeout: Optional[float]) -> Tuple[int, bytes]:
        """Runs one command under the process's command lock; returns (code, response
        bytes). On the main thread the call runs beside it, so that Ctrl-C ends it."""
        self._check_open()
        if timeout is None:
            timeout = self.command_timeout
        deadline = _session.deadline_of(timeout)
        flight = _session.Flight(self._link.end, self._link.mark_cut)
        cancel = _session.current_cancel()
        if cancel is not None:
            cancel.attach(flight)
        elif _session.on_main_thread():
            return _session.run_beside(lambda: self._fly(label, call, timeout, deadline, flight),
                                       lambda: flight.give_up(beside=True))
        return self._fly(label, call, timeout, deadline, flight)

    def _fly(self, label: str, call: Callable[[_capi.Library], int], timeout: Optional[float],
             deadline: Optional[float], flight: _session.Flight) -> Tuple[int, bytes]:
        lib = _capi.library()
        if not _session.command.acquire(_session.remaining(deadline), flight.given_up):
            raise TimeoutError(f"{label}: another command still waited for its answer after "
                               f"{timeout} s; nothing was sent")
        try:
            if not flight.send(_session.remaining(deadline)):
                raise TimeoutError(f"{label}: given up before it was sent; nothing was sent")
            code = call(lib)
            if flight.finish():
                self._link.cut = True
                raise TimeoutError(f"{label}: no answer within {timeout} s; the link was ended "
                                   "(a late answer could not be told from the next one's)")
            return code, _last_response(lib)
        finally:
            _session.command.release()

    def _raise_for(self, code: int, response: bytes, label: str) -> None:
        if code != 0:
            raise error_of(code, _text.decode(response, self.encoding) if code > 0 else None,
                           command=label)

    def send(self, name: Union[str, bytes], args: Union[str, bytes] = "",
             timeout: Optional[float] = None) -> str:
        """Sends ``EXE name(args)`` and returns the text of the viewer's answer.

        Raises :class:`ViewerError` when the viewer answers with a code other than 0
        (``.code`` is its code, ``.text`` its message), :class:`LinkError` when the
        link is not there or breaks (-3, -6), :class:`LvError` for another failure of
        the library (-10 an unreadable answer), TimeoutError as described in the
        module's notes. Texts in :attr:`encoding` (see above).
        """
        return _text.decode(self.send_bytes(_text.encode(name, "name", self.encoding),
                                            _text.encode(args, "args", self.encoding),
                                            timeout), self.encoding)

    def send_bytes(self, name: bytes, args: bytes = b"", timeout: Optional[float] = None) -> bytes:
        """:meth:`send` with bytes in and out, unchanged."""
        name = _text.encode(name, "name")
        args = _text.encode(args, "args")
        label = _text.decode(name, self.encoding)
        code, response = self._run(label, lambda lib: int(lib.LvSendCmdA(name, args)), timeout)
        self._raise_for(code, response, label)
        return response

    def wait_for(self, timeout: Optional[float] = None) -> None:
        """Sends ``SYS FLUSH``: returns once the viewer has carried out every earlier command."""
        self._system("FLUSH", lambda lib: int(lib.LvWaitFor()), timeout)

    def cancel_all(self, timeout: Optional[float] = None) -> None:
        """Sends ``SYS CANCELALL``: the viewer drops the commands it has not carried out yet."""
        self._system("CANCELALL", lambda lib: int(lib.LvCancelAll()), timeout)

    def _system(self, label: str, call: Callable[[_capi.Library], int],
                timeout: Optional[float]) -> None:
        code, response = self._run(label, call, timeout)
        self._raise_for(code, response, label)

    def open_scenario(self, path: Union[str, bytes], timeout: Optional[float] = None) -> str:
        """Sends ``OPEN_SCENARIO`` with the path between single quotes, as LvLauncher does.

        ``path`` is the viewer's own link, e.g. "lvtp://demo/harbour.lws". A path with a
        single quote or a control character cannot be quoted: ValueError, nothing sent.
        """
        from .links import open_scenario_argument

        argument = open_scenario_argument(path, self.encoding)
        return _text.decode(self.send_bytes(b"OPEN_SCENARIO", argument, timeout), self.encoding)

    def move_to(self, x: float = 0.0, y: float = 0.0, z: float = 1000.0, *,
                heading: float = 0.0, pitch: float = 15.0,
                target: Optional[Tuple[float, float]] = None,
                timeout: Optional[float] = None) -> str:
        """Sends ``MOVE_TO`` with the ten fields LvLauncher writes for this camera.

        ``heading`` in degrees; 0 with a ``target`` (x, y) other than (0, 0) becomes
        the heading towards the target. ``y`` goes out with 10,000,000 added.
        """
        from .links import move_to_argument

        argument = move_to_argument(x, y, z, heading=heading, pitch=pitch, target=target)
        return self.send("MOVE_TO", argument, timeout=timeout)

    def open_link(self, link: Union[str, bytes], timeout: Optional[float] = None) -> bool:
        """Sends what LvLauncher sends for an lwtp link: OPEN_SCENARIO, then MOVE_TO when
        the link has a query. Returns False when the path could not be quoted (no
        OPEN_SCENARIO; LvLauncher's "bad link"), True otherwise. ``timeout`` is for
        each command. Raises LvError when the viewer refuses one (the next is not sent).
        """
        from .links import plan_link

        plan = plan_link(link, self.encoding)
        for name, args in plan.commands:
            self.send_bytes(name.encode("ascii"), args, timeout)
        return not plan.bad_link

    def send_raw(self, data: bytes) -> None:
        """Sends bytes on the connection as they are (whole frames of your own making),
        without waiting for anything and outside the one-command-at-a-time lock.

        Send frames the viewer does not answer (a RET frame, say): a RET the viewer
        sends in answer would be taken by whichever command waits when it arrives.
        """
        self._check_open()
        data = bytes(data)
        code = _capi.library().LvSendRaw(data, len(data))
        if code != 0:
            raise error_of(code, command="raw bytes")

    def take_command(self) -> Optional[Tuple[str, str]]:
        """The oldest command the viewer sent, when no ``on_command`` was given (the
        library answered it "OK" already), or None. The library pads the fields with
        blanks (trailing blanks are removed here) and cuts a name at 64 bytes and the
        arguments at 512."""
        self._check_open()
        record = _capi.LvReceivedCommand()
        if not _capi.library().LvRecvCmd(ctypes.byref(record)):
            return None
        return (_text.decode(bytes(record.name).rstrip(b" \0"), self.encoding),
                _text.decode(bytes(record.arguments).rstrip(b" \0"), self.encoding))

    # ---- product queries and languages ----

    def product_id(self, timeout: Optional[float] = None) -> int:
        """Which product the viewer is (1001 Compact, 1002 Studio); 0 when it does not say."""
        value = ctypes.c_int32(0)
        code, _ = self._run("LvGetTypeViewer",
                            lambda lib: int(lib.LvGetRemoteProductId(ctypes.byref(value))),
                            timeout)
        if code != 0:
            raise error_of(code, command="LvGetTypeViewer")
        return value.value

    def product_version(self, timeout: Optional[float] = None) -> str:
        """The viewer's version text (asked once per connection, then kept by the library)."""
        block = ctypes.c_void_p()
        code, _ = self._run("LvProductVersion",
                            lambda lib: int(lib.LvGetRemoteProductVersionA(ctypes.byref(block))),
                            timeout)
        lib = _capi.library()
        try:
            if code != 0:
                raise error_of(code, command="LvProductVersion")
            return _text.decode(ctypes.string_at(block.value) if block.value else b"",
                                self.encoding)
        finally:
            lib.LvFreeA(block)

    def set_language(self, language: str, timeout: Optional[float] = None) -> None:
        """Tells the viewer the language of its texts ("eng", "spa", "cat"): sends
        ``LvSetLanguage``. The language of this package's error texts is
        :func:`lvbridge.set_error_language`."""
        lang = _text.encode(language, "language")
        code, response = self._run("LvSetLanguage",
                                   lambda lib: int(lib.LvSetLanguageA(lang)), timeout)
        self._raise_for(code, response, "LvSetLanguage")

    def error_text(self, code: int, language: Optional[str] = None,
                   timeout: Optional[float] = None) -> str:
        """The text of any result code: the library's own (-20..0) from its tables, a
        viewer's code (above 0) asked of the viewer with ``GetErrorString``."""
        from .errors import error_language, error_text

        if code <= 0:
            return error_text(code, language)
        lang = _text.encode(language or error_language(), "language")
        block = ctypes.c_void_p()
        result, _ = self._run(
            "GetErrorString",
            lambda lib: int(lib.LvGetErrorStringA(lang, code, ctypes.byref(block))), timeout)
        lib = _capi.library()
        try:
            if result != 0:
                raise error_of(result, command="GetErrorString")
            return _text.decode(ctypes.string_at(block.value) if block.value else b"",
                                self.encoding)
        finally:
            lib.LvFreeA(block)


def _last_response(lib: _capi.Library) -> bytes:
    length = ctypes.c_uint32(0)
    block = ctypes.c_void_p()
    if lib.LvGetLastResponseA(ctypes.byref(length), ctypes.byref(block)) != 0:
        raise MemoryError("LvGetLastResponseA: not enough memory for the response")
    try:
        return ctypes.string_at(block.value or 0, length.value) if length.value else b""
    finally:
        lib.LvFreeA(block)


ConnectCall = Callable[[_capi.Library, Any, Any], int]


class Opening:
    """One connect, run on any thread while its caller may give up on it.

    The library's connect cannot be interrupted (a listener whose queue is full makes
    it wait for minutes); a connection it makes after its caller gave up is closed
    at once and never shown to them.
    """

    def __init__(self, host: str, port: int, on_command: Optional[CommandHandler],
                 on_broken: Optional[BrokenHandler], command_timeout: Optional[float],
                 encoding: Optional[str], label: str, call: ConnectCall) -> None:
        if _session.in_callback():
            raise RuntimeError(f"{label} from a callback: the library would wait for its own "
                               "thread; connect from another thread")
        if on_command is not None and not callable(on_command):
            raise TypeError("on_command must be callable")
        if on_broken is not None and not callable(on_broken):
            raise TypeError("on_broken must be callable")
        self.label = f"{label} {host}:{port}"
        self._call = call
        self._link = _Link(on_command, on_broken, _text.checked_encoding(encoding))
        self._viewer: Optional[Viewer] = Viewer(host, port, self._link, command_timeout)
        # A callback type called without a function is its NULL pointer.
        self._command_c = (_capi.LvCommandCallback(self._link.command_trampoline)
                           if on_command else _capi.LvCommandCallback())
        self._broken_c = _capi.LvBrokenCallback(self._link.broken_trampoline)
        self._state = threading.Lock()  # guards the outcome between caller and worker
        self._outcome: Dict[str, Any] = {}
        self.done = threading.Event()

    def run(self) -> None:
        """The connect itself, on whichever thread."""
        try:
            lib = _capi.library()
            with _session.lifecycle:
                current = _session.owner()
                if current is not None and current.connected:
                    code = int(ResultCode.SOCKET_ALREADY_CONNECTED)
                else:
                    _session.end_orphan(lib)
                    code = self._call(lib, self._command_c, self._broken_c)
                with self._state:
                    self._outcome["code"] = code
                    abandoned = self._outcome.get("abandoned", False)
                if code == 0:
                    # The library calls these until a later connect replaces them.
                    _session.keep_alive = (self._command_c, self._broken_c)
                    if _session.link is not None:
                        _session.link.closed = True
                    if abandoned:
                        self._link.closed = self._link.abandoned = True
                        lib.LvDisconnect()
                        _session.set_owner(None, None)
                    else:
                        _session.set_owner(self._viewer, self._link)
        except BaseException as error:  # noqa: B036 - reported to the caller
            with self._state:
                self._outcome["error"] = error
        finally:
            self.done.set()

    def give_up(self) -> bool:
        """True when the connect had not finished: what it makes will be closed."""
        with self._state:
            if "code" in self._outcome or "error" in self._outcome:
                return False
            self._outcome["abandoned"] = True
            self._link.abandoned = True
            self._viewer = None
            return True

    def discard(self) -> None:
        """Closes what a finished connect made (its caller was interrupted meanwhile)."""
        viewer = self._viewer
        if viewer is not None and self._outcome.get("code") == 0:
            viewer.close()

    def result(self) -> Viewer:
        """The Viewer of a finished connect, or its error."""
        if "error" in self._outcome:
            raise self._outcome["error"]
        code = self._outcome["code"]
        if code == ResultCode.SOCKET_ALREADY_CONNECTED:
            raise error_of(code, "a Viewer or Server of this process is open; close it first",
                           command=self.label)
        if code != 0 or self._viewer is None:
            raise error_of(code, command=self.label)
        return self._viewer

    def timeout_error(self, timeout: Optional[float]) -> TimeoutError:
        return TimeoutError(f"{self.label}: no connection within {timeout} s")


def _open(opening: Opening, timeout: Optional[float]) -> Viewer:
    deadline = _session.deadline_of(timeout)
    if deadline is None and not _session.on_main_thread():
        opening.run()
        return opening.result()
    # On a thread of its own: the caller's deadline, and Ctrl-C on the main thread.
    threading.Thread(target=opening.run, name=f"lvbridge {opening.label}", daemon=True).start()
    try:
        finished = _session.wait_in_slices(opening.done, deadline)
    except BaseException:
        if not opening.give_up():
            opening.done.wait()
            opening.discard()
        raise
    if not finished and opening.give_up():
        raise opening.timeout_error(timeout)
    opening.done.wait()
    return opening.result()


def connect(host: str = "127.0.0.1", port: int = 3333,
            on_command: Optional[CommandHandler] = None,
            on_broken: Optional[BrokenHandler] = None, *,
            timeout: Optional[float] = None,
            command_timeout: Optional[float] = None,
            encoding: Optional[str] = None) -> Viewer:
    """Connects to a viewer listening on ``host``:``port`` (LvConnectA).

    ``on_command(name, args)`` answers the viewer's own commands: return the reply
    text (code 0), ``(code, text)`` or None ("OK"); at most 64 bytes go back. Without
    it the library answers "OK" and keeps the command for :meth:`Viewer.take_command`.
    An exception in it is logged (logger "lvbridge") and the viewer gets
    :data:`CALLBACK_ERROR_CODE`. ``on_broken()`` runs once when the link ends. Both
    run on the library's dispatcher thread (see the module's notes).

    ``timeout``: seconds to wait for the connection; ``command_timeout``: the
    default ``timeout`` of the viewer's calls; ``encoding``: of the texts (default:
    the ANSI code page on Windows, Windows-1252 elsewhere). Raises :class:`LinkError`
    (-5) when nobody accepts, :class:`LvError` (-20) while a connection of this
    process is open.
    """
    opening = connecting(host, port, on_command, on_broken, command_timeout, encoding)
    return _open(opening, timeout)


def connecting(host: str, port: int, on_command: Optional[CommandHandler],
               on_broken: Optional[BrokenHandler], command_timeout: Optional[float],
               encoding: Optional[str]) -> Opening:
    """The :class:`Opening` of :func:`connect`, not run yet."""
    encoding = _text.checked_encoding(encoding)
    host_b = _text.encode(host, "host", encoding)
    return Opening(host, port, on_command, on_broken, command_timeout, encoding, "connect",
                   lambda lib, cmd, brk: int(lib.LvConnectA(host_b, port, 0, cmd, brk)))


def launching(product_id: int, host: str, port: int, on_command: Optional[CommandHandler],
              on_broken: Optional[BrokenHandler], command_timeout: Optional[float],
              encoding: Optional[str]) -> Opening:
    """The :class:`Opening` of :func:`launch_and_connect`, not run yet."""
    encoding = _text.checked_encoding(encoding)
    host_b = _text.encode(host, "host", encoding)
    return Opening(host, port, on_command, on_broken, command_timeout, encoding,
                   "launch_and_connect",
                   lambda lib, cmd, brk: int(lib.LvLaunchAndConnect(product_id, host_b, port,
                                                                    cmd, brk)))


def launch_and_connect(product_id: int = COMPACT, host: str = "127.0.0.1", port: int = 3333,
                       on_command: Optional[CommandHandler] = None,
                       on_broken: Optional[BrokenHandler] = None, *,
                       timeout: Optional[float] = None,
                       command_timeout: Optional[float] = None,
                       encoding: Optional[str] = None) -> Viewer:
    """Finds the installed viewer, starts it when it does not run, and connects
    (LvLaunchAndConnect: up to 6 attempts, 1 s apart, while it starts).

    The installation records come from the registry on Windows and from the file
    named by LV_REGISTRY_FILE (default /etc/lumarra/registry.reg) on Linux. Raises
    :class:`LvError`: -14 not installed, -16 unknown product, -17 cannot start it;
    :class:`LinkError` -5 no connection (also when the program on a loopback
    ``host``:``port`` belongs to another user: the library closes that connection
    before anything is sent and gives no other code or text for it). Callbacks,
    timeouts and encoding as :func:`connect`.
    """
    opening = launching(product_id, host, port, on_command, on_broken, command_timeout,
                        encoding)
    return _open(opening, timeout)


def current() -> Optional[Any]:
    """The Viewer or Server that holds this process's connection while it is open, or
    None: a way to reach (and close) a connection whose object was not kept."""
    holder = _session.owner()
    return holder if holder is not None and holder.connected else None
