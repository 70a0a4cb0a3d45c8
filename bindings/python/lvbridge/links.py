# SPDX-License-Identifier: MIT
"""LvLauncher's rules for lwtp links, OPEN_SCENARIO and MOVE_TO, in Python.

These are the launcher's rules (docs/links.md), not a variant of them: the cases
in tests/launcher/link_cases.txt are run against the launcher's C++ code and
against this module, so the two cannot drift apart.

Links are bytes, as LvLauncher receives them (a ``str`` is encoded in the
process's code page, as LvLauncher gets it: the ANSI code page on Windows,
Windows-1252 elsewhere; or in the ``encoding`` given). The link is split at its
first "?" byte, as the launcher does on Linux; the Windows launcher walks the
characters of the ANSI code page instead, which differs only for double-byte
code pages.
"""

from __future__ import annotations

import dataclasses
import math
import re
from typing import List, Optional, Tuple, Union

from . import _text

#: Added to the second coordinate on the way to the viewer.
MOVE_TO_Y_OFFSET = 10000000.0
_DEGREES_PER_RADIAN = 57.29577951308232

LinkText = Union[str, bytes]

# What strtod reads in the C locale: leading white space, a sign, digits with an
# optional "." (a digit before or after it), an optional exponent.
_C_NUMBER = re.compile(rb"[ \t\n\v\f\r]*([+-]?(?:[0-9]+\.?[0-9]*|\.[0-9]+)(?:[eE][+-]?[0-9]+)?)")


def parse_c_number(text: bytes) -> float:
    """Reads the number a text begins with as C's strtod does in the C locale; 0 if none.

    Too large gives an infinity, too small 0, as strtod does.
    """
    match = _C_NUMBER.match(text)
    if match is None:
        return 0.0
    return float(match.group(1).decode("ascii"))


@dataclasses.dataclass
class CameraRequest:
    """The camera position and orientation a link's query asks for, with the defaults."""

    x: float = 0.0
    y: float = 0.0
    z: float = 1000.0
    targetx: float = 0.0  # the point looked at: only used for the heading
    targety: float = 0.0
    pitch: float = 15.0
    heading: float = 0.0  # degrees; 0 means "from the target" when there is one


_FIELDS = ("x", "y", "z", "targetx", "targety", "pitch", "heading")


def parse_query(query: bytes) -> CameraRequest:
    """Reads name=value tokens separated by "&" (names whole, without regard to ASCII case;
    the last occurrence wins; unknown names, empty tokens and tokens without "=" are
    ignored; a value that is not finite counts as absent)."""
    request = CameraRequest()
    for token in query.split(b"&"):
        name, equals, value = token.partition(b"=")
        if not equals:
            continue
        field = name.lower().decode("latin-1")
        number = parse_c_number(value)
        if field in _FIELDS and math.isfinite(number):
            setattr(request, field, number)
    return request


def heading_towards(dx: float, dy: float) -> float:
    """Degrees from the +y axis towards the +x axis of the vector (dx, dy), in [0, 360)."""
    heading = math.atan2(dx, dy) * _DEGREES_PER_RADIAN + 0.0
    if heading < 0.0:
        heading += 360.0
        if heading >= 360.0:  # a tiny negative angle
            heading = 0.0
    return heading


def complete_heading(request: CameraRequest) -> CameraRequest:
    """A heading of exactly 0 with a target other than (0, 0) becomes the heading towards it."""
    if request.heading == 0.0 and (request.targetx != 0.0 or request.targety != 0.0):
        heading = heading_towards(request.targetx - request.x, request.targety - request.y)
        return dataclasses.replace(request, heading=heading)
    return request


def _fixed3(value: float) -> str:
    return "%.3f" % value


def format_move_to(request: CameraRequest) -> str:
    """The ten MOVE_TO fields of a request whose heading is complete (see complete_heading)."""
    heading = _fixed3(request.heading)
    fields = [
        "33",
        "'L'",
        _fixed3(request.x),
        _fixed3(request.y + MOVE_TO_Y_OFFSET),
        "1",
        _fixed3(request.z),
        heading,
        _fixed3(request.pitch),
        _fixed3(0.0),
        "0",
    ]
    return ", ".join(fields)


def move_to_argument(
    x: float = 0.0,
    y: float = 0.0,
    z: float = 1000.0,
    *,
    heading: float = 0.0,
    pitch: float = 15.0,
    target: Optional[Tuple[float, float]] = None,
) -> str:
    """The MOVE_TO argument text for a camera at (x, y, z), as LvLauncher writes it.

    ``heading`` in degrees; when it is 0 and a ``target`` (x, y) other than (0, 0) is
    given, the heading from the position towards the target is used. ``y`` is sent
    with 10,000,000 added. Every number must be finite.
    """
    tx, ty = target if target is not None else (0.0, 0.0)
    values = {"x": x, "y": y, "z": z, "heading": heading, "pitch": pitch}
    values.update(targetx=tx, targety=ty)
    for name, value in values.items():
        if not math.isfinite(float(value)):
            raise ValueError(f"MOVE_TO needs finite numbers; {name} is {value!r}")
    request = CameraRequest(**{k: float(v) for k, v in values.items()})
    return format_move_to(complete_heading(request))


def is_quotable(path: bytes) -> bool:
    """Whether a path can stand between single quotes: no quote, and no line feed
    (it ends a command in the frame protocol)."""
    return not any(b in (0x27, 0x0A) for b in path)


def open_scenario_argument(path: LinkText, encoding: Optional[str] = None) -> bytes:
    """The OPEN_SCENARIO argument: the path between single quotes, unescaped.

    Raises ValueError for a path with a single quote or a line feed, which would
    end the text or the command early (LvLauncher sends no OPEN_SCENARIO for it).
    """
    data = _text.encode(path, "path", encoding) if isinstance(path, str) else bytes(path)
    if not is_quotable(data):
        raise ValueError(f"path {data!r} holds a quote or a line feed")
    return b"'" + data + b"'"


def split_link(link: bytes) -> Tuple[bytes, bytes]:
    """Path and query: the link split at its first "?" (the query is empty without one)."""
    path, _, query = link.partition(b"?")
    return path, query


def turn_scheme(path: bytes) -> bytes:
    """The first two characters become "lv" (lwtp:// -> lvtp://); shorter paths stay."""
    return b"lv" + path[2:] if len(path) >= 2 else path


@dataclasses.dataclass
class LinkPlan:
    """What LvLauncher sends for a link: the commands in order, and whether it is bad."""

    commands: List[Tuple[str, bytes]]
    bad_link: bool  # the path cannot be quoted: no OPEN_SCENARIO (exit status 2)


def plan_link(link: LinkText, encoding: Optional[str] = None) -> LinkPlan:
    """The commands LvLauncher sends for ``link`` once it is connected.

    An empty link sends nothing. OPEN_SCENARIO carries the path with its scheme turned
    into lvtp, unless it cannot be quoted; MOVE_TO follows when the query is not empty.
    """
    data = _text.encode(link, "link", encoding) if isinstance(link, str) else bytes(link)
    if not data:
        return LinkPlan([], False)
    path, query = split_link(data)
    path = turn_scheme(path)
    commands: List[Tuple[str, bytes]] = []
    quotable = is_quotable(path)
    if quotable:
        commands.append(("OPEN_SCENARIO", b"'" + path + b"'"))
    if query:
        request = complete_heading(parse_query(query))
        commands.append(("MOVE_TO", format_move_to(request).encode("ascii")))
    return LinkPlan(commands, not quotable)
