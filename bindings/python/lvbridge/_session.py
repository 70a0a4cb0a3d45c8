# SPDX-License-Identifier: MIT
"""What every connection of the process shares: the library holds one connection
(client or server mode) per process, and nothing pairs a RET frame with its command.

* ``lifecycle``: one connect, disconnect or listen at a time.
* ``command``: one command at a time, held from the send until its response has
  been copied out, so that threads (and callbacks) that send at the same time each
  get their own answer. A waiter can be told to give up (:class:`Flight`).
* ``keep_alive``: the C callback objects the library was last given. The library
  keeps calling them until a later connect replaces them, so they live until then,
  not as long as a Viewer object does.
* ``in_callback``: true on the dispatcher thread while one of our callbacks runs.
  From there the library cannot join its own thread, so connecting is refused and
  a disconnect only closes the socket.
* the owner: the Viewer or Server that holds the connection, held weakly so that
  one nobody holds can be collected; its ``link`` (what the callbacks reach) is
  held here until the connection is closed.
"""

from __future__ import annotations

import atexit
import math
import queue
import sys
import threading
import time
import weakref
from typing import Any, Callable, Dict, Optional, Tuple, TypeVar

from . import _capi

T = TypeVar("T")

#: How often a thread that waits for another one looks for Ctrl-C (Windows does
#: not interrupt a lock's wait).
SLICE = 0.1


class CommandLock:
    """The one-command-at-a-time lock; a waiter may be told to give up."""

    def __init__(self) -> None:
        self._condition = threading.Condition(threading.Lock())
        self._held = False

    def acquire(self, timeout: Optional[float] = None,
                give_up: Callable[[], bool] = lambda: False) -> bool:
        """Takes the lock; False when ``timeout`` passed or ``give_up()`` became true."""
        deadline = deadline_of(timeout)
        with self._condition:
            while self._held:
                left = remaining(deadline)
                if give_up() or left == 0.0:
                    return False
                self._condition.wait(left)
            self._held = True
            return True

    def release(self) -> None:
        with self._condition:
            self._held = False
            self._condition.notify_all()

    def wake(self) -> None:
        """Lets every waiter look at its ``give_up`` again."""
        with self._condition:
            self._condition.notify_all()

    def locked(self) -> bool:
        with self._condition:
            return self._held


lifecycle = threading.Lock()
command = CommandLock()
keep_alive: Tuple[Any, ...] = ()
_local = threading.local()

_owner: Optional["weakref.ref[Any]"] = None
# The owner's link object, held until the connection is closed: the link of an
# owner that was collected is ended by the next connect, or by a thread of its own.
link: Any = None


def in_callback() -> bool:
    return bool(getattr(_local, "in_callback", False))


def set_in_callback(value: bool) -> None:
    _local.in_callback = value


def owner() -> Any:
    """The Viewer or Server that holds the connection (None: none, or collected)."""
    return _owner() if _owner is not None else None


def set_owner(holder: Any, holder_link: Any) -> None:
    """Records who holds the connection now (None, None: nobody). Under ``lifecycle``."""
    global _owner, link
    _owner = weakref.ref(holder) if holder is not None else None
    link = holder_link


def end_orphan(lib: _capi.Library) -> None:
    """Under ``lifecycle``: ends a connection whose holder was collected unclosed."""
    if link is not None and owner() is None:
        lib.LvDisconnect()
        set_owner(None, None)


def release_collected(holder_link: Any) -> None:
    """Ends the connection of a holder being collected, on a thread of its own: a
    finalizer may run on any thread, holding anything, and the library's disconnect
    waits for its threads."""

    def end() -> None:
        with lifecycle:
            if link is holder_link:
                _capi.library().LvDisconnect()
                set_owner(None, None)

    if sys.is_finalizing():
        return  # no thread starts now; the exit handler has closed it
    try:
        threading.Thread(target=end, name="lvbridge close", daemon=True).start()
    except RuntimeError:
        pass  # the interpreter is ending: the exit handler closes it


def remaining(deadline: Optional[float]) -> Optional[float]:
    """Seconds left before a deadline of time.monotonic() (None: no limit), at least 0."""
    if deadline is None:
        return None
    return max(0.0, deadline - time.monotonic())


def deadline_of(timeout: Optional[float]) -> Optional[float]:
    """The deadline ``timeout`` seconds from now; None and infinity mean no limit."""
    if timeout is None or math.isinf(timeout):
        return None
    if timeout < 0 or math.isnan(timeout):
        raise ValueError(f"timeout must be a number of seconds >= 0, not {timeout!r}")
    return time.monotonic() + timeout


class Flight:
    """One command from the wait for the command lock to its answer.

    The library waits for a RET frame without a limit and cannot be told to stop
    waiting; what ends the wait is the end of the link: LvDisconnect from another
    thread closes the socket, the reader sees the link end and the waiting call
    returns -6. So giving up on a command that has gone out (its deadline passed,
    Ctrl-C, an asyncio cancellation) ends the link. Keeping the link instead is not
    possible: the protocol cannot pair a late RET with its command, so the late
    answer would be taken as the answer of the next one. Giving up before the
    command went out sends nothing and keeps the link.
    """

    QUEUED, SENT, DONE, GIVEN_UP, CUT = range(5)

    def __init__(self, end_link: Callable[[], None], mark_cut: Callable[[], None]) -> None:
        self._lock = threading.Lock()
        self._state = Flight.QUEUED
        self._end_link = end_link
        self._mark_cut = mark_cut
        self._timer: Optional[threading.Timer] = None

    def given_up(self) -> bool:
        with self._lock:
            return self._state in (Flight.GIVEN_UP, Flight.CUT)

    def send(self, deadline_in: Optional[float]) -> bool:
        """Under the command lock, right before the command goes out: False when given
        up already. Starts the deadline's watch."""
        with self._lock:
            if self._state != Flight.QUEUED:
                return False
            self._state = Flight.SENT
            if deadline_in is not None:
                self._timer = threading.Timer(deadline_in, self.give_up)
                self._timer.daemon = True
                self._timer.start()
        return True

    def give_up(self, beside: bool = False) -> bool:
        """Stops the command from any thread; true when it had gone out and the link
        is being ended (by this thread, or with ``beside`` by a thread of its own)."""
        with self._lock:
            if self._state == Flight.QUEUED:
                self._state = Flight.GIVEN_UP
                cut = False
            elif self._state == Flight.SENT:
                self._state = Flight.CUT
                self._mark_cut()  # before anyone can see the call return
                cut = True
            else:
                return self._state == Flight.CUT
        if not cut:
            command.wake()
        elif beside:
            threading.Thread(target=self._end_link, name="lvbridge end", daemon=True).start()
        else:
            self._end_link()
        return cut

    def finish(self) -> bool:
        """After the call returned: true when the link was cut meanwhile."""
        with self._lock:
            if self._state == Flight.SENT:
                self._state = Flight.DONE
            cut = self._state == Flight.CUT
        if self._timer is not None:
            self._timer.cancel()
        return cut


class Cancel:
    """Gives up the commands of one call made on a worker thread, from another thread
    (an asyncio cancellation). The call's thread takes it with :func:`cancelled_by`."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._flight: Optional[Flight] = None
        self._cancelled = False

    def attach(self, flight: Flight) -> None:
        with self._lock:
            self._flight = flight
            cancelled = self._cancelled
        if cancelled:
            flight.give_up(beside=True)

    def cancel(self) -> None:
        with self._lock:
            self._cancelled = True
            flight = self._flight
        if flight is not None:
            flight.give_up(beside=True)


def cancelled_by(cancel: Optional[Cancel]) -> None:
    """The :class:`Cancel` of the calls this thread makes from now on (None: none)."""
    _local.cancel = cancel


def current_cancel() -> Optional[Cancel]:
    cancel: Optional[Cancel] = getattr(_local, "cancel", None)
    return cancel


def on_main_thread() -> bool:
    return threading.current_thread() is threading.main_thread()


def wait_in_slices(done: threading.Event, deadline: Optional[float] = None) -> bool:
    """Waits for ``done`` in slices, so that Ctrl-C (KeyboardInterrupt) comes through at
    once on every system; False when ``deadline`` passed first."""
    while True:
        left = remaining(deadline)
        if done.wait(SLICE if left is None else min(SLICE, left)):
            return True
        if left is not None and remaining(deadline) == 0.0:
            return False


class _Beside:
    """One daemon thread that runs the main thread's calls while it waits (a thread of
    its own per call costs more than the call). A call still running when the next
    comes (its waiter left at a second Ctrl-C) gets a thread of its own instead."""

    def __init__(self) -> None:
        self._lock = threading.Lock()
        self._jobs: "queue.SimpleQueue[Callable[[], None]]" = queue.SimpleQueue()
        self._thread: Optional[threading.Thread] = None
        self._busy = False

    def start(self, job: Callable[[], None]) -> None:
        with self._lock:
            if self._busy:
                threading.Thread(target=job, name="lvbridge call", daemon=True).start()
                return
            self._busy = True
            if self._thread is None:
                self._thread = threading.Thread(target=self._serve, name="lvbridge call",
                                                daemon=True)
                self._thread.start()
        self._jobs.put(job)

    def _serve(self) -> None:
        while True:
            job = self._jobs.get()
            try:
                job()
            finally:
                with self._lock:
                    self._busy = False


_beside = _Beside()


def run_beside(work: Callable[[], T], give_up: Callable[[], object]) -> T:
    """Runs ``work`` on another thread while this one waits in slices. On an
    exception here (Ctrl-C), ``give_up()`` is called and ``work`` is waited for
    before the exception goes on, so that it leaves nothing held."""
    box: Dict[str, Any] = {}
    done = threading.Event()

    def body() -> None:
        try:
            box["value"] = work()
        except BaseException as error:  # noqa: B036 - handed to the waiting thread
            box["error"] = error
        finally:
            done.set()

    _beside.start(body)
    try:
        wait_in_slices(done)
    except BaseException:
        give_up()
        wait_in_slices(done)
        raise
    if "error" in box:
        raise box["error"]
    value: T = box["value"]
    return value


def _shutdown() -> None:
    # A link still open when the interpreter ends would be closed by the library's
    # unload, after Python is gone, and its end reported to a Python callback.
    # Close it while Python still runs. Never wait forever at exit.
    if link is None or _capi._library is None:
        return
    if lifecycle.acquire(timeout=10):
        try:
            _capi._library.LvDisconnect()
            link.closed = True
            set_owner(None, None)
        finally:
            lifecycle.release()


atexit.register(_shutdown)
