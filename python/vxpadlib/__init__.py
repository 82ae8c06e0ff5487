"""vxpadlib: electronic signature pads from Python, over libVXPadLib's C API.

Pure ctypes; no compiled extension. A short session::

    from vxpadlib import Library
    with Library(ports="7") as lib:
        for info in lib.pads():
            print(info.index, info.model, info.serial, info.firmware)
        with lib.open(0) as pad:
            pad.display.text(20, 20, "Hello")

Threads: every call into the library releases the GIL while it runs. The
callback given to :meth:`Library.set_callback` runs on a library worker
thread holding the GIL; see its docstring for the rules. The C library has
one session per process, so one :class:`Library` at a time.

Where the shared library is loaded from: see :mod:`vxpadlib._native`
(``$VXPADLIB_LIBRARY``, the package folder, a source build tree, the system).
"""
from ._native import library_path
from .bitmap import Bitmap
from .enums import (Alignment, Backlight, BoundsOptions, Capability, ConnectionType, DisplayImageOptions, EventId,
                    FileType, FontStyle, IsoOptions, Led, LogFlags, PdfRenderOptions, PdfUnit, SampleRate,
                    SignatureImageOptions, Target, TextInRectOptions)
from .errors import Status, VXPadError, error_text
from .pad import Display, Pad, Sensor, Signature, file_type_of, rgb
from .pdf import Pdf
from .session import Event, Library, PadInfo, SignPoint, in_callback

__all__ = [
    "Library", "Pad", "PadInfo", "Event", "SignPoint", "Display", "Signature", "Sensor", "Pdf", "Bitmap",
    "VXPadError", "Status", "error_text", "in_callback", "library_path", "rgb", "file_type_of",
    "Alignment", "Backlight", "BoundsOptions", "Capability", "ConnectionType", "DisplayImageOptions", "EventId",
    "FileType", "FontStyle", "IsoOptions", "Led", "LogFlags", "PdfRenderOptions", "PdfUnit", "SampleRate",
    "SignatureImageOptions", "Target", "TextInRectOptions",
]
