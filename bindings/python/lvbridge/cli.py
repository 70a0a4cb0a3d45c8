# SPDX-License-Identifier: MIT
"""``python -m lvbridge``: send a command, listen to the viewer, open a link, versions.

Exit statuses are LvLauncher's (docs/links.md), plus 1 for a wrong command line.
"""

from __future__ import annotations

import argparse
import enum
import logging
import sys
import threading
import time
from typing import Any, List, NoReturn, Optional, Sequence

from . import _text
from ._version import __version__
from .errors import LvError, ResultCode, set_error_language
from .links import plan_link
from .viewer import COMPACT, CommandHandler, Viewer, connect, launch_and_connect


class ExitStatus(enum.IntEnum):
    """LvLauncher's exit statuses, and USAGE for a command line that is not understood."""

    DELIVERED = 0  # every command went out and the viewer answered 0; or nothing to send
    USAGE = 1  # a wrong command line, or no library to load (LvLauncher has no such status)
    BAD_LINK = 2  # the path cannot be quoted: no OPEN_SCENARIO
    NOT_INSTALLED = 3  # no usable installation record (-14, -16)
    CANNOT_START = 4  # the viewer could not be started (-17)
    CANNOT_CONNECT = 5  # the viewer did not accept the connection
    DEADLINE_PASSED = 6  # the run took longer than --timeout
    NOT_DELIVERED = 7  # a command went unanswered or the viewer refused it


def status_of_failed_connect(code: int) -> ExitStatus:
    if code in (ResultCode.VIEWER_NOT_INSTALLED, ResultCode.UNKNOWN_PRODUCT):
        return ExitStatus.NOT_INSTALLED
    if code == ResultCode.CANNOT_CREATE_PROCESS:
        return ExitStatus.CANNOT_START
    return ExitStatus.CANNOT_CONNECT


class _Parser(argparse.ArgumentParser):
    def error(self, message: str) -> NoReturn:
        self.print_usage(sys.stderr)
        self.exit(ExitStatus.USAGE, f"{self.prog}: error: {message}\n")


def _printable(text: str) -> str:
    return "".join(c if " " <= c <= "~" or c >= "\xa0" else f"\\x{ord(c):02X}" for c in text)


def _common_options(parser: argparse.ArgumentParser, defaults: bool) -> None:
    """The options every command takes, before the command or after it. After it they
    have no defaults of their own, so that they do not undo those given before it."""

    def default(value: Any) -> Any:
        return value if defaults else argparse.SUPPRESS

    parser.add_argument("--host", default=default("127.0.0.1"),
                        help="the viewer's host (127.0.0.1)")
    parser.add_argument("--port", type=int, default=default(3333),
                        help="the viewer's port (3333)")
    parser.add_argument("--timeout", type=float, default=default(30.0), metavar="SECONDS",
                        help="deadline of the whole run, as LvLauncher's (30; listen: of "
                             "the connect only); when it passes the exit status is 6")
    parser.add_argument("--language", choices=("eng", "spa", "cat"), default=default("eng"),
                        help="language of the library's error texts")
    parser.add_argument("--launch", type=int, nargs="?", const=COMPACT, metavar="PRODUCT",
                        default=default(None),
                        help="start the installed viewer when it does not run (product "
                             "1001 Compact, the default, or 1002 Studio), then connect")
    parser.add_argument("--encoding", default=default(None), metavar="CODEPAGE",
                        help="code page of the texts sent and received (default: the ANSI "
                             "code page on Windows, Windows-1252 elsewhere)")


def _parser() -> argparse.ArgumentParser:
    common = _Parser(add_help=False)
    _common_options(common, defaults=False)

    parser = _Parser(prog="python -m lvbridge",
                     description="Drive the Lumarra3D viewer through LvBridge.",
                     epilog="Exit status: 0 delivered, 1 usage, 2 bad link, 3 not installed, "
                            "4 could not start the viewer, 5 could not connect, 6 deadline "
                            "passed, 7 not delivered (as LvLauncher's).")
    parser.add_argument("--version", action="version", version=f"lvbridge {__version__}")
    _common_options(parser, defaults=True)
    commands = parser.add_subparsers(dest="command", metavar="COMMAND", parser_class=_Parser)
    commands.required = True

    send = commands.add_parser("send", parents=[common],
                               help="send one command and print the viewer's answer")
    send.add_argument("--raw", action="store_true",
                      help="print the answer's bytes as they came, not decoded text")
    send.add_argument("name", help="the command's name, e.g. OPEN_SCENARIO")
    send.add_argument("args", nargs="?", default="",
                      help="its argument text, e.g. \"'lvtp://demo/harbour.lws'\"")

    listen = commands.add_parser("listen", parents=[common],
                                 help="print the viewer's commands as they arrive (each is "
                                      "answered OK) until the link ends")
    listen.add_argument("--count", type=int, metavar="N",
                        help="end after N commands")

    open_ = commands.add_parser("open", parents=[common],
                                help="what LvLauncher does for a link: launch and connect, "
                                     "OPEN_SCENARIO, MOVE_TO")
    open_.add_argument("link", help="an lwtp:// link")
    open_.add_argument("--no-launch", action="store_true",
                       help="only connect (LvLauncher starts the viewer when it does not run)")

    version = commands.add_parser("version", parents=[common],
                                  help="the versions of this package and of its library")
    version.add_argument("--viewer", action="store_true",
                         help="also connect and ask the viewer for its product and version")
    return parser


def _connect(options: argparse.Namespace, deadline: float,
             on_command: Optional[CommandHandler] = None,
             launch: Optional[int] = None) -> Viewer:
    timeout = max(0.0, deadline - time.monotonic())
    if launch is not None:
        return launch_and_connect(launch, options.host, options.port, on_command,
                                  timeout=timeout, encoding=options.encoding)
    return connect(options.host, options.port, on_command, timeout=timeout,
                   encoding=options.encoding)


def _fail(message: object, status: ExitStatus) -> int:
    print(f"lvbridge: {message}", file=sys.stderr)
    return status


def _left(deadline: float) -> float:
    return max(0.0, deadline - time.monotonic())


def _run_send(options: argparse.Namespace, deadline: float) -> int:
    try:
        viewer = _connect(options, deadline, launch=options.launch)
    except LvError as error:
        return _fail(error, status_of_failed_connect(error.code))
    except TimeoutError as error:
        return _fail(error, ExitStatus.DEADLINE_PASSED)
    with viewer:
        try:
            answer = viewer.send_bytes(_text.encode(options.name, "name", viewer.encoding),
                                       _text.encode(options.args, "args", viewer.encoding),
                                       _left(deadline))
        except LvError as error:
            return _fail(error, ExitStatus.NOT_DELIVERED)
        except TimeoutError as error:
            return _fail(error, ExitStatus.DEADLINE_PASSED)
        encoding = viewer.encoding
    out = sys.stdout.buffer if hasattr(sys.stdout, "buffer") else None
    if options.raw and out is not None:
        sys.stdout.flush()
        out.write(answer + b"\n")
        out.flush()
    else:
        _print_text(_text.decode(answer, encoding))
    return ExitStatus.DELIVERED


def _print_text(text: str) -> None:
    """A line in the terminal's encoding; what it cannot show as a \\x, \\u escape."""
    encoding = getattr(sys.stdout, "encoding", None) or "utf-8"
    line = text.encode(encoding, "backslashreplace").decode(encoding)
    print(line, flush=True)


def _run_listen(options: argparse.Namespace, deadline: float) -> int:
    count = options.count
    seen = 0
    enough = threading.Event()
    lock = threading.Lock()

    def on_command(name: str, args: str) -> None:
        nonlocal seen
        with lock:
            if enough.is_set():
                return None
            line = f"SYS {args}" if name == "SYS" else f"{name}({args})"
            print(_printable(line), flush=True)
            seen += 1
            if count is not None and seen >= count:
                enough.set()
        return None

    try:
        viewer = _connect(options, deadline, on_command, launch=options.launch)
    except LvError as error:
        return _fail(error, status_of_failed_connect(error.code))
    except TimeoutError as error:
        return _fail(error, ExitStatus.DEADLINE_PASSED)
    with viewer:
        try:
            while not enough.is_set() and viewer.connected:
                # Short waits keep Ctrl-C working on the main thread.
                enough.wait(0.2)
        except KeyboardInterrupt:
            pass
    return ExitStatus.DELIVERED


def _run_open(options: argparse.Namespace, deadline: float) -> int:
    data = _link_bytes(options.link)
    plan = plan_link(data)
    if not data:
        return ExitStatus.DELIVERED
    launch = None if options.no_launch else (options.launch or COMPACT)
    try:
        viewer = _connect(options, deadline, lambda name, args: None, launch=launch)
    except LvError as error:
        return _fail(error, status_of_failed_connect(error.code))
    except TimeoutError as error:
        return _fail(error, ExitStatus.DEADLINE_PASSED)
    delivered = True
    with viewer:
        for name, args in plan.commands:
            try:
                viewer.send_bytes(name.encode("ascii"), args, _left(deadline))
            except LvError as error:
                print(f"lvbridge: {error}", file=sys.stderr)
                delivered = False
            except TimeoutError as error:
                return _fail(error, ExitStatus.DEADLINE_PASSED)
    if plan.bad_link:
        return _fail("the link's path holds a quote or a line feed: no OPEN_SCENARIO",
                     ExitStatus.BAD_LINK)
    return ExitStatus.DELIVERED if delivered else ExitStatus.NOT_DELIVERED


def _link_bytes(link: str) -> bytes:
    # The link as the system gave it: arguments that are not valid in the locale's
    # encoding come back as the bytes they were.
    import os

    return os.fsencode(link)


def _run_version(options: argparse.Namespace, deadline: float) -> int:
    from . import library_path, library_version

    major, minor = library_version()
    print(f"lvbridge {__version__}")
    print(f"LvBridge {major}.{minor} ({library_path()})")
    if not options.viewer:
        return ExitStatus.DELIVERED
    try:
        viewer = _connect(options, deadline, launch=options.launch)
    except LvError as error:
        return _fail(error, status_of_failed_connect(error.code))
    except TimeoutError as error:
        return _fail(error, ExitStatus.DEADLINE_PASSED)
    with viewer:
        try:
            product = viewer.product_id(_left(deadline))
            version = viewer.product_version(_left(deadline))
        except LvError as error:
            return _fail(error, ExitStatus.NOT_DELIVERED)
        except TimeoutError as error:
            return _fail(error, ExitStatus.DEADLINE_PASSED)
    print(f"viewer {product} {version}")
    return ExitStatus.DELIVERED


def main(argv: Optional[Sequence[str]] = None) -> int:
    """Runs the command line; returns the exit status."""
    options = _parser().parse_args(list(argv) if argv is not None else None)
    if options.timeout < 0:
        return _fail("--timeout must be 0 or more", ExitStatus.USAGE)
    # The package logs to the logger "lvbridge" (an exception in a callback, a reply
    # cut short); as an application, the command line shows those on stderr.
    logging.basicConfig(format="lvbridge: %(message)s", level=logging.WARNING)
    set_error_language(options.language)
    deadline = time.monotonic() + options.timeout
    runners = {"send": _run_send, "listen": _run_listen, "open": _run_open,
               "version": _run_version}
    try:
        return int(runners[options.command](options, deadline))
    except (OSError, ValueError) as error:
        # No library to load, or a text the viewer's encoding cannot carry.
        return _fail(error, ExitStatus.USAGE)


def run() -> None:
    """Entry point of the ``lvbridge`` script."""
    sys.exit(main())


__all__: List[str] = ["ExitStatus", "main", "run"]
