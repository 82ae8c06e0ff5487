"""The exception every failed library call raises."""
from __future__ import annotations

from enum import IntEnum
from typing import Union


class Status(IntEnum):
    """The public status codes that have a name here (others stay plain ints)."""
    NULL_POINTER = -1
    INVALID_ARGUMENT = -3
    PAD_IN_USE = -4
    NOT_OPEN = -5
    ALREADY_OPEN = -6
    NO_MORE_CONNECTIONS = -7
    NO_SUCH_DEVICE = -8
    LED_COLOUR = -9
    CAPTURE_RUNNING = -12
    NO_MORE_HOTSPOTS = -13
    HOTSPOT_OVERLAP = -14
    NO_SIGN_RECT = -15
    NO_CAPTURE = -17
    OUT_OF_MEMORY = -18
    SYSTEM_RESOURCE = -19
    COMMUNICATION = -20
    RECT_TOO_SMALL = -21
    NO_DEVICE = -22
    IMAGE_TOO_LARGE = -24
    NOT_SUPPORTED = -25
    FILE_ERROR = -26
    CONTENT_SIGNING = -33
    NO_PDF_COMPONENT = -82
    PDF_PASSWORD = -81
    NO_DOCUMENT = -83
    SECURE_MODE = -84


class VXPadError(Exception):
    """A library call returned a negative status.

    ``code`` is the status (an int; ``status`` the same as :class:`Status` when
    it has a name), ``message`` the library's own text for it in the language
    the locale environment chose (``LANGUAGE``, ``LC_ALL``, ``LC_MESSAGES``,
    ``LANG``: English, French, Italian or German), ``function`` the C function.
    """

    def __init__(self, code: int, message: str, function: str = "") -> None:
        self.code = code
        self.message = message
        self.function = function
        where = f"{function}: " if function else ""
        super().__init__(f"{where}{message} ({code})")

    @property
    def status(self) -> Union[Status, int]:
        try:
            return Status(self.code)
        except ValueError:
            return self.code


def _describe(code: int) -> str:
    import ctypes

    from . import _native

    lib = _native.library()
    size = ctypes.c_int(0)
    if lib.VXControlGetErrorString(None, ctypes.byref(size), code) != 0 or size.value <= 0:
        return f"Error {code}"
    buf = _native.wide_buffer(size.value // 2 + 1)
    if lib.VXControlGetErrorString(buf, ctypes.byref(size), code) != 0:
        return f"Error {code}"
    return _native.from_wide(buf)


def check(status: int, function: str) -> int:
    """Returns a status of 0 or more; raises :class:`VXPadError` for a negative one."""
    if status < 0:
        raise VXPadError(status, _describe(status), function)
    return status


def error_text(code: int) -> str:
    """The library's message text for a negative status code."""
    return _describe(code)


__all__ = ["Status", "VXPadError", "check", "error_text"]
