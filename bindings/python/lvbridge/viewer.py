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
    go to the viewer as Windows-1252 bytes and come back decoded from Windows-1252
    (every byte value has a character, so nothing is lost; pass ``bytes`` to send
    other bytes). The "W" exports (LvSendCmdW, ...) take UTF-16 units but keep only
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
    go on.
"""

from __future__ import annotations

import ctypes
import logging
import threading
from typing import Callable, Optional, Tuple, Union

from . import _capi, _session, _text
from .errors import LvError, ResultCode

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


def _reply_of(result: Reply) -> Tuple[int, bytes]:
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
    return code, _text.encode(text, "reply text")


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


def _error_reply(error: BaseException) -> bytes:
    text = f"{type(error).__name__}: {error}"
    return text.encode(_text.ENCODING, "replace")[:_REPLY_BYTES].replace(b"\0", b" ")


class Viewer:
    """A connection to a viewer. Made by :func:`connect` or :func:`launch_and_connect`.

    One per process at a time (the library holds one connection); use it as a
    context manager or call :meth:`close`.
    """

    def __init__(
        self,
        host: str,
        port: int,
        on_command: Optional[CommandHandler],
        on_broken: Optional[BrokenHandler],
        command_timeout: Optional[float],
    ) -> None:
        self.host = host
        self.port = port
        #: The default ``timeout`` of the calls that wait for the viewer (None: no limit).
        self.command_timeout = command_timeout
        self._on_command = on_command
        self._on_broken = on_broken
        self._ended = threading.Event()
        self._closed = False
        self._abandoned = False  # connected after its caller gave up: never shown to them

    # ---- callbacks, on the library's dispatcher thread ----

    def _command_trampoline(self, name_p: Optional[bytes], args_p: Optional[bytes], reply_p) -> int:
        _session.set_in_callback(True)
        try:
            name = _text.decode(name_p or b"")
            args = _text.decode(args_p or b"")
            try:
                assert self._on_command is not None
                code, data = _reply_of(self._on_command(name, args))
                data = _fit(data, name)
            except BaseException as error:  # noqa: B036 - nothing may cross into C
                logger.exception("on_command(%r, %r) raised; answered with code %d",
                                 name, args, CALLBACK_ERROR_CODE)
                code, data = CALLBACK_ERROR_CODE, _error_reply(error)
            reply = reply_p.contents
            reply.code = code
            reply.text = data
        except BaseException:  # noqa: B036 - a fault of ours: the reply stays "OK"
            logger.exception("lvbridge: could not answer a command of the viewer")
        finally:
            _session.set_in_callback(False)
        return 0

    def _broken_trampoline(self) -> None:
        _session.set_in_callback(True)
        try:
            self._ended.set()
            if self._on_broken is not None and not self._abandoned:
                self._on_broken()
        except BaseException:  # noqa: B036 - nothing may cross into C
            logger.exception("on_broken raised")
        finally:
            _session.set_in_callback(False)

    # ---- state ----

    @property
    def connected(self) -> bool:
        """True until the link ends (the viewer closed it, a send failed, a timeout, close())."""
        return not self._closed and not self._ended.is_set()

    def wait_until_ended(self, timeout: Optional[float] = None) -> bool:
        """Waits until the link has ended and ``on_broken`` has returned; False on timeout."""
        return self._ended.wait(timeout)

    def _check_open(self) -> None:
        if self._closed:
            raise LvError(ResultCode.NOT_CONNECTED, command=None) from None

    def close(self) -> None:
        """Ends the link and waits for the library's threads; ``on_broken`` runs once.

        Safe to call more than once, and from a callback (where it only closes the
        connection: the dispatcher cannot wait for itself).
        """
        if self._closed:
            return
        self._closed = True
        lib = _capi.library()
        if _session.in_callback():
            if _session.owner is self:
                lib.LvDisconnect()
            return
        with _session.lifecycle:
            if _session.owner is self:
                lib.LvDisconnect()
                _session.owner = None

    def __enter__(self) -> "Viewer":
        return self

    def __exit__(self, *exc_info: object) -> None:
        self.close()

    def __repr__(self) -> str:
        state = "connected" if self.connected else "ended"
        return f"<lvbridge.Viewer {self.host}:{self.port} {state}>"

    # ---- commands ----

    def _end_link_after_timeout(self) -> None:
        # On a timer thread. The same lock as close(): never two disconnects at once.
        with _session.lifecycle:
            if _session.owner is self and not self._closed:
                _capi.library().LvDisconnect()

    def _run(self, label: str, call: Callable[[_capi.Library], int], timeout: Optional[float]):
        """Runs one command under the process's command lock; returns (code, response bytes)."""
        self._check_open()
        if timeout is None:
            timeout = self.command_timeout
        deadline = _session.deadline_of(timeout)
        lib = _capi.library()
        wait = _session.remaining(deadline)
        if not _session.command.acquire(timeout=-1 if wait is None else wait):
            raise TimeoutError(f"{label}: another command still waited for its answer after "
                               f"{timeout} s; nothing was sent")
        try:
            wait = _session.remaining(deadline)
            watchdog = None
            if wait is not None:
                watchdog = _session.Watchdog(wait, self._end_link_after_timeout)
            code = call(lib)
            if watchdog is not None and watchdog.finish():
                raise TimeoutError(f"{label}: no answer within {timeout} s; the link was ended "
                                   "(a late answer could not be told from the next one's)")
            return code, _last_response(lib)
        finally:
            _session.command.release()

    def send(self, name: Union[str, bytes], args: Union[str, bytes] = "",
             timeout: Optional[float] = None) -> str:
        """Sends ``EXE name(args)`` and returns the text of the viewer's answer.

        Raises :class:`LvError` when the viewer answers with a code other than 0
        (``.code`` is its code, ``.text`` its message) or the library fails (-3 not
        connected, -6 the link ended, -10 an unreadable answer), TimeoutError as
        described in the module's notes. Texts are Windows-1252 (see above).
        """
        return _text.decode(self.send_bytes(_text.encode(name, "name"),
                                            _text.encode(args, "args"), timeout))

    def send_bytes(self, name: bytes, args: bytes = b"", timeout: Optional[float] = None) -> bytes:
        """:meth:`send` with bytes in and out, unchanged."""
        name = _text.encode(name, "name")
        args = _text.encode(args, "args")
        label = _text.decode(name)
        code, response = self._run(label, lambda lib: lib.LvSendCmdA(name, args), timeout)
        if code != 0:
            raise LvError(code, _text.decode(response) if code > 0 else None, command=label)
        return response

    def wait_for(self, timeout: Optional[float] = None) -> None:
        """Sends ``SYS FLUSH``: returns once the viewer has carried out every earlier command."""
        self._system("FLUSH", lambda lib: lib.LvWaitFor(), timeout)

    def cancel_all(self, timeout: Optional[float] = None) -> None:
        """Sends ``SYS CANCELALL``: the viewer drops the commands it has not carried out yet."""
        self._system("CANCELALL", lambda lib: lib.LvCancelAll(), timeout)

    def _system(self, label: str, call: Callable[[_capi.Library], int],
                timeout: Optional[float]) -> None:
        code, response = self._run(label, call, timeout)
        if code != 0:
            raise LvError(code, _text.decode(response) if code > 0 else None, command=label)

    def open_scenario(self, path: Union[str, bytes], timeout: Optional[float] = None) -> str:
        """Sends ``OPEN_SCENARIO`` with the path between single quotes, as LvLauncher does.

        ``path`` is the viewer's own link, e.g. "lvtp://demo/harbour.lws". A path with a
        single quote or a control character cannot be quoted: ValueError, nothing sent.
        """
        from .links import open_scenario_argument

        return _text.decode(self.send_bytes(b"OPEN_SCENARIO", open_scenario_argument(path),
                                            timeout))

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

        plan = plan_link(link)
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
            raise LvError(code, command="raw bytes")

    def take_command(self) -> Optional[Tuple[str, str]]:
        """The oldest command the viewer sent, when no ``on_command`` was given (the
        library answered it "OK" already), or None. The library pads the fields with
        blanks (trailing blanks are removed here) and cuts a name at 64 bytes and the
        arguments at 512."""
        self._check_open()
        record = _capi.LvReceivedCommand()
        if not _capi.library().LvRecvCmd(ctypes.byref(record)):
            return None
        return (_text.decode(bytes(record.name).rstrip(b" \0")),
                _text.decode(bytes(record.arguments).rstrip(b" \0")))

    # ---- product queries and languages ----

    def product_id(self, timeout: Optional[float] = None) -> int:
        """Which product the viewer is (1001 Compact, 1002 Studio); 0 when it does not say."""
        value = ctypes.c_int32(0)
        code, _ = self._run("LvGetTypeViewer",
                            lambda lib: lib.LvGetRemoteProductId(ctypes.byref(value)), timeout)
        if code != 0:
            raise LvError(code, command="LvGetTypeViewer")
        return value.value

    def product_version(self, timeout: Optional[float] = None) -> str:
        """The viewer's version text (asked once per connection, then kept by the library)."""
        block = ctypes.c_void_p()
        code, _ = self._run("LvProductVersion",
                            lambda lib: lib.LvGetRemoteProductVersionA(ctypes.byref(block)),
                            timeout)
        lib = _capi.library()
        try:
            if code != 0:
                raise LvError(code, command="LvProductVersion")
            return _text.decode(ctypes.string_at(block.value) if block.value else b"")
        finally:
            lib.LvFreeA(block)

    def set_language(self, language: str, timeout: Optional[float] = None) -> None:
        """Tells the viewer the language of its texts ("eng", "spa", "cat"): sends
        ``LvSetLanguage``. The language of this package's error texts is
        :func:`lvbridge.set_error_language`."""
        lang = _text.encode(language, "language")
        code, response = self._run("LvSetLanguage", lambda lib: lib.LvSetLanguageA(lang), timeout)
        if code != 0:
            raise LvError(code, _text.decode(response) if code > 0 else None,
                          command="LvSetLanguage")

    def error_text(self, code: int, language: Optional[str] = None,
                   timeout: Optional[float] = None) -> str:
        """The text of any result code: the library's own (-21..0) from its tables, a
        viewer's code (above 0) asked of the viewer with ``GetErrorString``."""
        from .errors import error_language, error_text

        if code <= 0:
            return error_text(code, language)
        lang = _text.encode(language or error_language(), "language")
        block = ctypes.c_void_p()
        result, _ = self._run("GetErrorString",
                              lambda lib: lib.LvGetErrorStringA(lang, code, ctypes.byref(block)),
                              timeout)
        lib = _capi.library()
        try:
            if result != 0:
                raise LvError(result, command="GetErrorString")
            return _text.decode(ctypes.string_at(block.value) if block.value else b"")
        finally:
            lib.LvFreeA(block)


def _last_response(lib: _capi.Library) -> bytes:
    length = ctypes.c_uint32(0)
    block = ctypes.c_void_p()
    if lib.LvGetLastResponseA(ctypes.byref(length), ctypes.byref(block)) != 0:
        raise MemoryError("LvGetLastResponseA: not enough memory for the response")
    try:
        return ctypes.string_at(block.value, length.value) if length.value else b""
    finally:
        lib.LvFreeA(block)


def _open(host: str, port: int, on_command: Optional[CommandHandler],
          on_broken: Optional[BrokenHandler], timeout: Optional[float],
          command_timeout: Optional[float], label: str,
          call: Callable[[_capi.Library, object, object], int]) -> Viewer:
    if _session.in_callback():
        raise RuntimeError(f"{label} from a callback: the library would wait for its own "
                           "thread; connect from another thread")
    if on_command is not None and not callable(on_command):
        raise TypeError("on_command must be callable")
    if on_broken is not None and not callable(on_broken):
        raise TypeError("on_broken must be callable")
    lib = _capi.library()
    viewer = Viewer(host, port, on_command, on_broken, command_timeout)
    # A callback type called without a function is its NULL pointer.
    command_c = (_capi.LvCommandCallback(viewer._command_trampoline) if on_command
                 else _capi.LvCommandCallback())
    broken_c = _capi.LvBrokenCallback(viewer._broken_trampoline)
    outcome: dict = {}
    state = threading.Lock()  # guards outcome between the caller and the worker
    done = threading.Event()

    def attempt() -> None:
        try:
            with _session.lifecycle:
                current = _session.owner
                if current is not None and getattr(current, "connected", False):
                    code = int(ResultCode.SOCKET_ALREADY_CONNECTED)
                else:
                    code = call(lib, command_c, broken_c)
                with state:
                    outcome["code"] = code
                    abandoned = outcome.get("abandoned", False)
                if code == 0:
                    # The library calls these until a later connect replaces them.
                    _session.keep_alive = (command_c, broken_c, viewer)
                    if current is not None:
                        current._closed = True
                    _session.owner = None
                    if abandoned:
                        viewer._closed = viewer._abandoned = True
                        lib.LvDisconnect()
                    else:
                        _session.owner = viewer
        except BaseException as error:  # noqa: B036 - reported to the caller
            with state:
                outcome["error"] = error
        finally:
            done.set()

    deadline = _session.deadline_of(timeout)
    if deadline is None:
        attempt()
    else:
        # The library's connect cannot be interrupted: it runs on a thread of its own,
        # and a connection it makes after the caller gave up is closed at once.
        worker = threading.Thread(target=attempt, name=f"lvbridge {label}", daemon=True)
        worker.start()
        if not done.wait(_session.remaining(deadline)):
            with state:
                if not outcome:
                    outcome["abandoned"] = True
                    raise TimeoutError(f"{label} {host}:{port}: no connection within {timeout} s")
            done.wait()
    if "error" in outcome:
        raise outcome["error"]
    code = outcome["code"]
    if code != 0:
        if code == ResultCode.SOCKET_ALREADY_CONNECTED:
            raise LvError(code, "a Viewer or Server of this process is open; close it first",
                          command=label)
        raise LvError(code, command=label)
    return viewer


def connect(host: str = "127.0.0.1", port: int = 3333,
            on_command: Optional[CommandHandler] = None,
            on_broken: Optional[BrokenHandler] = None, *,
            timeout: Optional[float] = None,
            command_timeout: Optional[float] = None) -> Viewer:
    """Connects to a viewer listening on ``host``:``port`` (LvConnectA).

    ``on_command(name, args)`` answers the viewer's own commands: return the reply
    text (code 0), ``(code, text)`` or None ("OK"); at most 64 bytes go back. Without
    it the library answers "OK" and keeps the command for :meth:`Viewer.take_command`.
    An exception in it is logged (logger "lvbridge") and the viewer gets
    :data:`CALLBACK_ERROR_CODE`. ``on_broken()`` runs once when the link ends. Both
    run on the library's dispatcher thread (see the module's notes).

    ``timeout``: seconds to wait for the connection; ``command_timeout``: the
    default ``timeout`` of the viewer's calls. Raises :class:`LvError` (-5 when
    nobody accepts, -20 while a connection of this process is open).
    """
    host_b = _text.encode(host, "host")
    return _open(host, port, on_command, on_broken, timeout, command_timeout, "connect",
                 lambda lib, cmd, brk: lib.LvConnectA(host_b, port, 0, cmd, brk))


def launch_and_connect(product_id: int = COMPACT, host: str = "127.0.0.1", port: int = 3333,
                       on_command: Optional[CommandHandler] = None,
                       on_broken: Optional[BrokenHandler] = None, *,
                       timeout: Optional[float] = None,
                       command_timeout: Optional[float] = None) -> Viewer:
    """Finds the installed viewer, starts it when it does not run, and connects
    (LvLaunchAndConnect: up to 6 attempts, 1 s apart, while it starts).

    The installation records come from the registry on Windows and from the file
    named by LV_REGISTRY_FILE (default /etc/lumarra/registry.reg) on Linux. Raises
    :class:`LvError`: -14 not installed, -16 unknown product, -17 cannot start it,
    -5 no connection (also when the program on a loopback ``host``:``port`` belongs
    to another user: the library closes that connection before anything is sent and
    gives no other code or text for it). Callbacks and timeouts as :func:`connect`.
    """
    host_b = _text.encode(host, "host")
    return _open(host, port, on_command, on_broken, timeout, command_timeout,
                 "launch_and_connect",
                 lambda lib, cmd, brk: lib.LvLaunchAndConnect(product_id, host_b, port, cmd, brk))
