"""Loading libVXPadLib and declaring its C functions for ctypes.

Where the library is found, first match wins:

1. ``$VXPADLIB_LIBRARY``: the path of the library file itself;
2. ``libVXPadLib.so.1`` in this package's own folder (a bundled copy);
3. the build tree of a source checkout: ``$VXPAD_BUILD_DIR/libVXPadLib.so``,
   else ``build/libVXPadLib.so`` next to the ``python/`` folder this package
   sits in;
4. the system's loader: ``libVXPadLib.so.1`` (``/usr/lib`` after the Debian
   package, or wherever ``ldconfig``/``LD_LIBRARY_PATH`` point).

Every foreign call releases the GIL (``ctypes.CDLL``), so other Python threads
- including the library's callback thread - run while a call waits for the pad.
"""
from __future__ import annotations

import ctypes
import os
import threading
from ctypes import POINTER, c_double, c_int, c_uint16, c_uint32, c_void_p
from pathlib import Path
from typing import Optional

LIBRARY_ENV = "VXPADLIB_LIBRARY"
SONAME = "libVXPadLib.so.1"

c_int_p = POINTER(c_int)
c_wstr = c_void_p      # const VXWCHAR*: a NUL-terminated UTF-16 buffer
c_bytes = c_void_p     # BYTE* / const void*

CALLBACK = ctypes.CFUNCTYPE(None, c_int, c_void_p, c_int, c_void_p)

# name: (result type, argument types). The whole of VXPadLib.h.
_PROTOTYPES: dict[str, tuple[object, list[object]]] = {
    # Control
    "VXControlSetAppName": (None, [c_wstr]),
    "VXControlSetCallback": (None, [CALLBACK, c_void_p]),
    "VXControlSetLogDirectory": (c_int, [c_wstr, c_int]),
    "VXControlGetVersion": (c_int, [c_wstr]),
    "VXControlGetErrorString": (c_int, [c_wstr, c_int_p, c_int]),
    "VXControlExit": (None, []),
    # Device
    "VXDeviceSetComPort": (c_int, [c_wstr]),
    "VXDeviceGetCount": (c_int, []),
    "VXDeviceGetComPort": (c_int, [c_int]),
    "VXDeviceGetIPAddress": (c_int, [c_wstr, c_int]),
    "VXDeviceGetConnectionType": (c_int, [c_int]),
    "VXDeviceGetInfo": (c_int, [c_wstr, c_int_p, c_int]),
    "VXDeviceGetVersion": (c_int, [c_wstr, c_int]),
    "VXDeviceGetCapabilities": (c_int, [c_int]),
    "VXDeviceOpen": (c_int, [c_int, c_int]),
    "VXDeviceClose": (c_int, [c_int]),
    "VXDeviceSetLed": (c_int, [c_int]),
    "VXDeviceGetLedDefaultFlag": (c_int, []),
    "VXDeviceSetLedDefaultFlag": (None, [c_int]),
    "VXDeviceStartService": (c_int, [c_int]),
    "VXDeviceGetNFCMode": (c_int, [c_int]),
    "VXDeviceSetNFCMode": (c_int, [c_int, c_int]),
    "VXDeviceDisableFeature": (c_int, [c_wstr]),
    "VXDeviceSetPassword": (c_int, [c_wstr, c_wstr, c_wstr]),
    # Display
    "VXDisplaySetTarget": (c_int, [c_int]),
    "VXDisplayGetWidth": (c_int, []),
    "VXDisplayGetHeight": (c_int, []),
    "VXDisplayGetResolution": (c_double, []),
    "VXDisplayGetTargetWidth": (c_int, []),
    "VXDisplayGetTargetHeight": (c_int, []),
    "VXDisplayErase": (c_int, []),
    "VXDisplayEraseRect": (c_int, [c_int, c_int, c_int, c_int]),
    "VXDisplaySetFont": (c_int, [c_wstr, c_int, c_int]),
    "VXDisplaySetFontColor": (c_int, [c_uint32]),
    "VXDisplaySetText": (c_int, [c_int, c_int, c_int, c_wstr]),
    "VXDisplaySetTextInRect": (c_int, [c_int, c_int, c_int, c_int, c_int, c_wstr, c_int]),
    "VXDisplaySetImage": (c_int, [c_int, c_int, c_void_p]),
    "VXDisplaySetImageFromFile": (c_int, [c_int, c_int, c_wstr]),
    "VXDisplaySetImageFromStore": (c_int, [c_int]),
    "VXDisplaySetOverlayRect": (c_int, [c_int, c_int, c_int, c_int]),
    "VXDisplaySetScrollPos": (c_int, [c_int, c_int]),
    "VXDisplayGetScrollPos": (c_int, [c_int_p, c_int_p]),
    "VXDisplaySaveImageAsStream": (c_int, [c_bytes, c_int_p, c_int, c_int]),
    "VXDisplaySaveImageAsFile": (c_int, [c_wstr, c_int, c_int]),
    "VXDisplayConfigPen": (c_int, [c_int, c_uint32]),
    "VXDisplaySetBacklight": (c_int, [c_int]),
    "VXDisplaySetScrollSpeed": (c_int, [c_int]),
    "VXDisplayGetScrollSpeed": (c_int, []),
    "VXDisplaySetRotation": (c_int, [c_int]),
    "VXDisplayGetRotation": (c_int, []),
    # Bitmaps
    "VXCreateBitmap": (c_void_p, [c_int, c_int, c_int, c_int, c_void_p]),
    "VXDeleteBitmap": (None, [c_void_p]),
    # PDF
    "VXPDFLoad": (c_int, [c_void_p, c_int, c_wstr]),
    "VXPDFGetPageCount": (c_int, []),
    "VXPDFGetWidth": (c_double, [c_int, c_int]),
    "VXPDFGetHeight": (c_double, [c_int, c_int]),
    "VXPDFSelectRect": (c_int, [c_int, c_double, c_double, c_double, c_double, c_int]),
    "VXPDFAddImage": (c_int, [c_int, c_int, c_int, c_void_p]),
    "VXPDFAddImageFromFile": (c_int, [c_int, c_int, c_int, c_wstr]),
    "VXPDFRemoveImage": (c_int, [c_int, c_int]),
    "VXDisplaySetPDF": (c_int, [c_int, c_int, c_int, c_double, c_int]),
    # Signature
    "VXSignatureGetState": (c_int, []),
    "VXSignatureSaveAsStreamEx": (c_int, [c_bytes, c_int_p, c_int, c_int, c_int, c_int, c_int, c_uint32, c_int]),
    "VXSignatureSaveAsFileEx": (c_int, [c_wstr, c_int, c_int, c_int, c_int, c_int, c_uint32, c_int]),
    "VXSignatureGetBounds": (c_int, [c_int_p, c_int_p, c_int_p, c_int_p, c_int]),
    "VXSignatureScaleToDisplay": (c_int, [c_int]),
    "VXSignatureStart": (c_int, []),
    "VXSignatureStop": (c_int, []),
    "VXSignatureConfirm": (c_int, []),
    "VXSignatureRetry": (c_int, []),
    "VXSignatureCancel": (c_int, [c_int]),
    "VXSignatureSetSecureMode": (c_int, [c_int]),
    "VXSignatureGetSignData": (c_int, [c_bytes, c_int_p]),
    "VXSignatureGetIsoData": (c_int, [c_bytes, c_int_p, c_int, c_bytes, c_int, c_int]),
    # Sensor
    "VXSensorSetSignRect": (c_int, [c_int, c_int, c_int, c_int]),
    "VXSensorClearSignRect": (c_int, []),
    "VXSensorGetSampleRateMode": (c_int, []),
    "VXSensorSetSampleRateMode": (c_int, [c_int]),
}


def _candidates() -> list[str]:
    found: list[str] = []
    explicit = os.environ.get(LIBRARY_ENV)
    if explicit:
        return [explicit]  # named on purpose: no quiet fallback to another copy
    here = Path(__file__).resolve().parent
    found.append(str(here / SONAME))
    build = os.environ.get("VXPAD_BUILD_DIR")
    if build:
        found.append(str(Path(build) / "libVXPadLib.so"))
    found.append(str(here.parent.parent / "build" / "libVXPadLib.so"))
    found.append(SONAME)
    return found


_lock = threading.Lock()
_lib: Optional[ctypes.CDLL] = None
_path: Optional[str] = None


def library() -> ctypes.CDLL:
    """The loaded library, with every function's types declared."""
    global _lib, _path
    with _lock:
        if _lib is not None:
            return _lib
        errors = []
        for name in _candidates():
            if "/" in name and not os.path.exists(name):
                errors.append(f"{name}: no such file")
                continue
            try:
                lib = ctypes.CDLL(name)
            except OSError as e:
                errors.append(str(e))
                continue
            for fn, (restype, argtypes) in _PROTOTYPES.items():
                f = getattr(lib, fn)
                f.restype = restype
                f.argtypes = argtypes
            _lib, _path = lib, name
            return lib
        raise OSError("libVXPadLib could not be loaded (set " + LIBRARY_ENV + " to its path): " + "; ".join(errors))


def library_path() -> str:
    """The file the library was loaded from (or the name the loader resolved)."""
    library()
    assert _path is not None
    return _path


def wide(text: Optional[str]) -> Optional[ctypes.Array]:
    """A NUL-terminated UTF-16 copy of `text` for a ``const VXWCHAR*`` argument."""
    if text is None:
        return None
    data = text.encode("utf-16-le")
    buf = (c_uint16 * (len(data) // 2 + 1))()
    ctypes.memmove(buf, data, len(data))
    return buf


def wide_buffer(chars: int) -> ctypes.Array:
    """A zeroed output buffer of `chars` UTF-16 units."""
    return (c_uint16 * chars)()


def from_wide(buf: ctypes.Array, limit: Optional[int] = None) -> str:
    """The text in a UTF-16 buffer, up to its first NUL (or `limit` units)."""
    units = list(buf[: limit if limit is not None else len(buf)])
    if 0 in units:
        units = units[: units.index(0)]
    return b"".join(u.to_bytes(2, "little") for u in units).decode("utf-16-le", errors="replace")
