"""The library session (:class:`Library`), pad information and events."""
from __future__ import annotations

import atexit
import ctypes
import os
import sys
import threading
import traceback
from dataclasses import dataclass
from typing import TYPE_CHECKING, Callable, ClassVar, Iterable, NamedTuple, Optional, Union

from . import _native
from .enums import Capability, ConnectionType, EventId, LogFlags
from .errors import VXPadError, check, error_text

if TYPE_CHECKING:
    from .pad import Pad
    from .pdf import Pdf

PathLike = Union[str, "os.PathLike[str]"]
Ports = Union[str, int, Iterable[Union[str, int]]]

_tls = threading.local()


def in_callback() -> bool:
    """True on a thread that is running this package's callback right now."""
    return getattr(_tls, "depth", 0) > 0


class SignPoint(NamedTuple):
    """One pen sample: display pixels, pressure, time stamp (ms)."""
    x: int
    y: int
    pressure: int
    time: int


@dataclass(frozen=True)
class Event:
    """One event from the library: ``id`` (an :class:`EventId` when known) and its ints."""
    id: Union[EventId, int]
    data: tuple[int, ...]

    @property
    def point(self) -> Optional[SignPoint]:
        """The sample of a signature point event, else None."""
        if self.id == EventId.SIGNATURE_POINT and len(self.data) >= 4:
            return SignPoint(*self.data[:4])
        return None


Callback = Callable[[Event], None]


@dataclass(frozen=True)
class PadInfo:
    """What the last search found about one pad (no need to open it)."""
    index: int
    model: int
    serial: str
    firmware: str
    connection: Union[ConnectionType, int]
    com_port: int
    address: str
    capabilities: Capability


def port_list(ports: Ports) -> str:
    """``"7"``, ``7``, ``["HID", 7, "IP=host:1002"]`` -> ``"HID;7;IP=host:1002"``."""
    if isinstance(ports, (str, int)):
        return str(ports)
    return ";".join(str(p) for p in ports)


class Library:
    """The library from its first call to ``VXControlExit``.

    The C library keeps one session per process, so only one :class:`Library`
    may be open at a time. Use it as a context manager (``with Library(...)
    as lib:``) or call :meth:`close`; closing ends the session
    (``VXControlExit``): the open pad is closed and the library's threads stop.

    ``ports`` chooses where pads are searched (``VXDeviceSetComPort``):
    ``"HID"`` (USB, the library's default), a COM port number, ``"all"``,
    ``"IP=host:port"``; a list is joined with ``";"``.
    """

    _active: ClassVar[Optional["Library"]] = None
    _active_lock: ClassVar[threading.Lock] = threading.Lock()

    def __init__(self, ports: Optional[Ports] = None, app_name: Optional[str] = None,
                 callback: Optional[Callback] = None) -> None:
        self._lib = _native.library()
        with Library._active_lock:
            if Library._active is not None:
                raise RuntimeError("a vxpadlib.Library is open already; the C library has one session per process")
            Library._active = self
        self._closed = False
        self._pad: Optional["Pad"] = None
        # Every callback object handed to the library stays alive until the
        # session ends: a worker thread may still be inside an older one
        # just after it was replaced.
        self._thunks: list[object] = []
        self._callback: Optional[Callback] = None
        #: Exceptions raised by the callback (they cannot travel up through
        #: the library's thread); each one is also printed to stderr.
        self.callback_errors: list[BaseException] = []
        self._pdf: Optional["Pdf"] = None
        try:
            if app_name is not None:
                self.set_app_name(app_name)
            if ports is not None:
                self.set_ports(ports)
            if callback is not None:
                self.set_callback(callback)
        except BaseException:
            self.close()
            raise

    # ---- session -----------------------------------------------------------
    def __enter__(self) -> "Library":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    @property
    def closed(self) -> bool:
        return self._closed

    def close(self) -> None:
        """Ends the session (``VXControlExit``). Not allowed inside the callback."""
        if self._closed:
            return
        if in_callback():
            raise RuntimeError("Library.close() cannot be called from the library's callback")
        if self._pad is not None:
            self._pad._forget()
            self._pad = None
        self._lib.VXControlExit()
        self._closed = True
        self._thunks.clear()
        with Library._active_lock:
            if Library._active is self:
                Library._active = None

    def _live(self) -> ctypes.CDLL:
        if self._closed:
            raise ValueError("the Library has been closed")
        return self._lib

    # ---- control -------------------------------------------------------------
    @property
    def version(self) -> str:
        """The library's version text ("8.5.2.10")."""
        buf = _native.wide_buffer(16)
        check(self._live().VXControlGetVersion(buf), "VXControlGetVersion")
        return _native.from_wide(buf)

    def set_app_name(self, name: Optional[str]) -> None:
        """The application name image stores are reserved under."""
        self._live().VXControlSetAppName(_native.wide(name))

    def set_log_directory(self, path: Optional[PathLike], flags: LogFlags = LogFlags.LIBRARY | LogFlags.COMMAND_LAYER) -> None:
        """Where the logs go and which are on; ``None`` switches the command layer log off."""
        text = None if path is None else os.fspath(path)
        check(self._live().VXControlSetLogDirectory(_native.wide(text), int(flags)), "VXControlSetLogDirectory")

    def error_text(self, code: int) -> str:
        """The library's message for a negative status, in the locale's language."""
        return error_text(code)

    def set_callback(self, callback: Optional[Callback]) -> None:
        """Receive pad events as :class:`Event` objects; ``None`` switches them off.

        The callback runs on one of the library's worker threads (or inside the
        call that caused the event), one event at a time, holding the GIL. It
        may call the library (not :meth:`close`). Keep it short: hand work to
        another thread (e.g. a ``queue.Queue``) rather than block in it, since
        no further event is delivered until it returns. Exceptions it raises
        are printed and collected in :attr:`callback_errors`.
        """
        lib = self._live()
        if callback is None:
            lib.VXControlSetCallback(_native.CALLBACK(), None)
            self._callback = None
            return
        thunk = _native.CALLBACK(self._dispatcher(callback))
        self._thunks.append(thunk)
        lib.VXControlSetCallback(thunk, None)
        self._callback = callback

    def _dispatcher(self, callback: Callback) -> Callable[[int, Optional[int], int, Optional[int]], None]:
        def dispatch(event_id: int, data: Optional[int], size: int, _context: Optional[int]) -> None:
            _tls.depth = getattr(_tls, "depth", 0) + 1
            try:
                count = max(size, 0) // ctypes.sizeof(ctypes.c_int)
                values: tuple[int, ...] = ()
                if data and count:
                    values = tuple(ctypes.cast(data, ctypes.POINTER(ctypes.c_int))[:count])
                try:
                    kind: Union[EventId, int] = EventId(event_id)
                except ValueError:
                    kind = event_id
                callback(Event(kind, values))
            except BaseException as e:  # nothing may unwind into the C library
                self.callback_errors.append(e)
                traceback.print_exception(e, file=sys.stderr)
            finally:
                _tls.depth -= 1
        return dispatch

    # ---- device search -------------------------------------------------------
    def set_ports(self, ports: Ports) -> int:
        """Chooses where the next search looks; returns the number of entries."""
        return check(self._live().VXDeviceSetComPort(_native.wide(port_list(ports))), "VXDeviceSetComPort")

    def count(self) -> int:
        """Searches the chosen connections; the number of pads found."""
        return check(self._live().VXDeviceGetCount(), "VXDeviceGetCount")

    def pad_info(self, index: int) -> PadInfo:
        """What the last search says about pad `index`."""
        lib = self._live()
        serial = _native.wide_buffer(17)
        model = ctypes.c_int(0)
        check(lib.VXDeviceGetInfo(serial, ctypes.byref(model), index), "VXDeviceGetInfo")
        version = _native.wide_buffer(17)
        check(lib.VXDeviceGetVersion(version, index), "VXDeviceGetVersion")
        connection = check(lib.VXDeviceGetConnectionType(index), "VXDeviceGetConnectionType")
        com_port = 0
        address = ""
        if connection == ConnectionType.SERIAL:
            com_port = check(lib.VXDeviceGetComPort(index), "VXDeviceGetComPort")
        elif connection == ConnectionType.IP:
            buf = _native.wide_buffer(33)
            check(lib.VXDeviceGetIPAddress(buf, index), "VXDeviceGetIPAddress")
            address = _native.from_wide(buf)
        caps = check(lib.VXDeviceGetCapabilities(index), "VXDeviceGetCapabilities")
        try:
            conn: Union[ConnectionType, int] = ConnectionType(connection)
        except ValueError:
            conn = connection
        return PadInfo(index, model.value, _native.from_wide(serial, 16), _native.from_wide(version, 16),
                       conn, com_port, address, Capability(caps))

    def pads(self) -> list[PadInfo]:
        """Searches and describes every pad found."""
        return [self.pad_info(i) for i in range(self.count())]

    # ---- opening -------------------------------------------------------------
    def open(self, index: int = 0, erase: bool = True) -> "Pad":
        """Opens pad `index` (as numbered by the last search); erases its display by default."""
        from .pad import Pad

        check(self._live().VXDeviceOpen(index, 1 if erase else 0), "VXDeviceOpen")
        self._pad = Pad(self, index)
        return self._pad

    def _pad_closed(self, pad: "Pad") -> None:
        if self._pad is pad:
            self._pad = None

    @property
    def led_default(self) -> bool:
        """Whether signature capture sets the LED itself."""
        return self._live().VXDeviceGetLedDefaultFlag() == 1

    @led_default.setter
    def led_default(self, on: bool) -> None:
        self._live().VXDeviceSetLedDefaultFlag(1 if on else 0)

    @property
    def pdf(self) -> "Pdf":
        """The PDF document functions (``VXPDF*``)."""
        from .pdf import Pdf

        if self._pdf is None:
            self._pdf = Pdf(self)
        return self._pdf


@atexit.register
def _end_open_session() -> None:
    # A session left open at interpreter exit is ended properly (the pad
    # closed, the library's threads stopped) rather than torn down mid-way.
    active = Library._active
    if active is not None:
        active.close()


__all__ = ["Library", "PadInfo", "Event", "SignPoint", "Callback", "VXPadError", "in_callback", "port_list"]
