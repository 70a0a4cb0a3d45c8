# SPDX-License-Identifier: MIT
"""The client for asyncio: ``await lvbridge.aio.connect(...)``, ``await viewer.send(...)``.

    import asyncio, lvbridge.aio

    async def main():
        async with await lvbridge.aio.connect(port=3333) as viewer:
            print(await viewer.send("ECHO", "hello", timeout=5))

    asyncio.run(main())

Each call that waits for the viewer runs the library's call on a thread of its
own and awaits it, so the event loop goes on meanwhile. The rules are those of
:class:`lvbridge.Viewer` (one connection per process, one command at a time).

Callbacks run on the event loop: ``on_command(name, args)`` may be a function or
a coroutine function and returns the reply as in :func:`lvbridge.connect`; the
library's dispatcher thread waits for it (so keep the loop running while the link
is open, and answer soon). ``on_broken()`` is scheduled on the loop and not waited
for.

Cancellation (``task.cancel()``, ``asyncio.wait_for``) of a command that has gone
out ends the link, as a timeout does, since a late answer could not be told from
the next command's; the cancelled call returns once the library has let go of the
command, so no command is left holding the process's command lock. A command
still waiting for another one's turn is withdrawn unsent and the link stays. A
cancelled connect closes the connection it makes later.
"""

from __future__ import annotations

import asyncio
import concurrent.futures
import inspect
import threading
from typing import Any, Awaitable, Callable, Optional, Tuple, TypeVar, Union

from . import _session
from .viewer import (
    COMPACT,
    BrokenHandler,
    CommandHandler,
    Opening,
    Reply,
    Viewer,
    connecting,
    launching,
)

T = TypeVar("T")

#: ``on_command`` of the asyncio client: a function or a coroutine function.
AsyncCommandHandler = Callable[[str, str], Union[Reply, Awaitable[Reply]]]
AsyncBrokenHandler = Callable[[], Union[None, Awaitable[None]]]


def _settle(future: "asyncio.Future[T]", value: Any, error: Optional[BaseException]) -> None:
    if future.done():
        return
    if error is not None:
        future.set_exception(error)
    else:
        future.set_result(value)


def _start(loop: asyncio.AbstractEventLoop, work: Callable[[], T]) -> "asyncio.Future[T]":
    """Runs ``work`` on a daemon thread of its own (never the loop's executor, which a
    loop's end waits for); its outcome settles the returned future on the loop."""
    future: "asyncio.Future[T]" = loop.create_future()

    def body() -> None:
        try:
            value = work()
        except BaseException as error:  # noqa: B036 - handed to the loop
            outcome: Tuple[Any, Optional[BaseException]] = (None, error)
        else:
            outcome = (value, None)
        try:
            loop.call_soon_threadsafe(_settle, future, *outcome)
        except RuntimeError:
            pass  # the loop is closed: nobody waits any more

    threading.Thread(target=body, name="lvbridge aio", daemon=True).start()
    return future


async def _beside(work: Callable[[], T], cancel: Optional[_session.Cancel] = None) -> T:
    """Awaits ``work`` on a thread of its own. Cancelled, it gives up the command in
    flight through ``cancel`` and waits until the thread let go of it."""
    loop = asyncio.get_running_loop()

    def run() -> T:
        _session.cancelled_by(cancel)
        try:
            return work()
        finally:
            _session.cancelled_by(None)

    future = _start(loop, run)
    try:
        return await asyncio.shield(future)
    except asyncio.CancelledError:
        if cancel is not None:
            cancel.cancel()
            try:
                await asyncio.shield(future)
            except BaseException:  # noqa: B036 - its outcome no longer matters
                pass
        raise


def _on_loop(loop: asyncio.AbstractEventLoop, on_command: Optional[AsyncCommandHandler],
             on_broken: Optional[AsyncBrokenHandler]
             ) -> Tuple[Optional[CommandHandler], Optional[BrokenHandler]]:
    """Callbacks for the dispatcher thread that run the given ones on the loop."""
    command: Optional[CommandHandler] = None
    broken: Optional[BrokenHandler] = None
    if on_command is not None:
        handler = on_command

        async def answer(name: str, args: str) -> Reply:
            result = handler(name, args)
            if inspect.isawaitable(result):
                result = await result
            reply: Reply = result  # type: ignore[assignment]
            return reply

        def command_on_loop(name: str, args: str) -> Reply:
            future: concurrent.futures.Future[Reply] = asyncio.run_coroutine_threadsafe(
                answer(name, args), loop)
            return future.result()

        command = command_on_loop
    if on_broken is not None:
        ended = on_broken

        def broken_on_loop() -> None:
            def run() -> None:
                result = ended()
                if inspect.isawaitable(result):
                    asyncio.ensure_future(result)

            try:
                loop.call_soon_threadsafe(run)
            except RuntimeError:
                pass  # the loop is closed

        broken = broken_on_loop
    return command, broken


class AsyncViewer:
    """A connection to a viewer for asyncio; made by :func:`connect` or
    :func:`launch_and_connect`. ``async with`` closes it."""

    def __init__(self, viewer: Viewer) -> None:
        #: The blocking :class:`lvbridge.Viewer` underneath.
        self.viewer = viewer

    @property
    def connected(self) -> bool:
        return self.viewer.connected

    @property
    def encoding(self) -> str:
        return self.viewer.encoding

    async def _call(self, method: Callable[..., T], *args: Any, **kwargs: Any) -> T:
        return await _beside(lambda: method(*args, **kwargs), _session.Cancel())

    async def send(self, name: Union[str, bytes], args: Union[str, bytes] = "",
                   timeout: Optional[float] = None) -> str:
        """:meth:`lvbridge.Viewer.send`, awaited."""
        return await self._call(self.viewer.send, name, args, timeout)

    async def send_bytes(self, name: bytes, args: bytes = b"",
                         timeout: Optional[float] = None) -> bytes:
        return await self._call(self.viewer.send_bytes, name, args, timeout)

    async def wait_for(self, timeout: Optional[float] = None) -> None:
        await self._call(self.viewer.wait_for, timeout)

    async def cancel_all(self, timeout: Optional[float] = None) -> None:
        await self._call(self.viewer.cancel_all, timeout)

    async def open_scenario(self, path: Union[str, bytes],
                            timeout: Optional[float] = None) -> str:
        return await self._call(self.viewer.open_scenario, path, timeout)

    async def move_to(self, x: float = 0.0, y: float = 0.0, z: float = 1000.0, *,
                      heading: float = 0.0, pitch: float = 15.0,
                      target: Optional[Tuple[float, float]] = None,
                      timeout: Optional[float] = None) -> str:
        return await self._call(self.viewer.move_to, x, y, z, heading=heading, pitch=pitch,
                                target=target, timeout=timeout)

    async def open_link(self, link: Union[str, bytes], timeout: Optional[float] = None) -> bool:
        return await self._call(self.viewer.open_link, link, timeout)

    async def product_id(self, timeout: Optional[float] = None) -> int:
        return await self._call(self.viewer.product_id, timeout)

    async def product_version(self, timeout: Optional[float] = None) -> str:
        return await self._call(self.viewer.product_version, timeout)

    async def set_language(self, language: str, timeout: Optional[float] = None) -> None:
        await self._call(self.viewer.set_language, language, timeout)

    async def error_text(self, code: int, language: Optional[str] = None,
                         timeout: Optional[float] = None) -> str:
        return await self._call(self.viewer.error_text, code, language, timeout)

    def send_raw(self, data: bytes) -> None:
        """:meth:`lvbridge.Viewer.send_raw` (it waits for nothing)."""
        self.viewer.send_raw(data)

    def take_command(self) -> Optional[Tuple[str, str]]:
        """:meth:`lvbridge.Viewer.take_command` (it waits for nothing)."""
        return self.viewer.take_command()

    async def wait_until_ended(self, timeout: Optional[float] = None) -> bool:
        return await _beside(lambda: self.viewer.wait_until_ended(timeout))

    async def close(self) -> None:
        """Ends the link. On a thread of its own: the library's disconnect waits for its
        dispatcher, which may be waiting for this loop to run ``on_command``."""
        await _beside(self.viewer.close)

    async def __aenter__(self) -> "AsyncViewer":
        return self

    async def __aexit__(self, *exc_info: object) -> None:
        await self.close()

    def __repr__(self) -> str:
        return f"<lvbridge.aio.AsyncViewer of {self.viewer!r}>"


async def _open(opening: Opening, timeout: Optional[float]) -> AsyncViewer:
    loop = asyncio.get_running_loop()
    future = _start(loop, opening.run)
    try:
        await asyncio.wait_for(asyncio.shield(future), timeout)
    except asyncio.TimeoutError:
        if opening.give_up():
            raise opening.timeout_error(timeout) from None
        await future  # it finished just now
    except asyncio.CancelledError:
        if not opening.give_up():
            await _beside(opening.discard)
        raise
    return AsyncViewer(opening.result())


async def connect(host: str = "127.0.0.1", port: int = 3333,
                  on_command: Optional[AsyncCommandHandler] = None,
                  on_broken: Optional[AsyncBrokenHandler] = None, *,
                  timeout: Optional[float] = None,
                  command_timeout: Optional[float] = None,
                  encoding: Optional[str] = None) -> AsyncViewer:
    """:func:`lvbridge.connect` for asyncio; the callbacks run on this loop."""
    command, broken = _on_loop(asyncio.get_running_loop(), on_command, on_broken)
    opening = connecting(host, port, command, broken, command_timeout, encoding)
    return await _open(opening, timeout)


async def launch_and_connect(product_id: int = COMPACT, host: str = "127.0.0.1",
                             port: int = 3333,
                             on_command: Optional[AsyncCommandHandler] = None,
                             on_broken: Optional[AsyncBrokenHandler] = None, *,
                             timeout: Optional[float] = None,
                             command_timeout: Optional[float] = None,
                             encoding: Optional[str] = None) -> AsyncViewer:
    """:func:`lvbridge.launch_and_connect` for asyncio; the callbacks run on this loop."""
    command, broken = _on_loop(asyncio.get_running_loop(), on_command, on_broken)
    opening = launching(product_id, host, port, command, broken, command_timeout, encoding)
    return await _open(opening, timeout)


__all__ = ["AsyncViewer", "connect", "launch_and_connect"]
