"""``VXPDF*``: a PDF document for the display (needs the PDF component)."""
from __future__ import annotations

import ctypes
import os
from typing import TYPE_CHECKING, Optional, Union

from . import _native
from .bitmap import Bitmap
from .enums import PdfUnit
from .errors import check
from .pad import _source_text

if TYPE_CHECKING:
    from .session import Library

Document = Union[bytes, str, "os.PathLike[str]"]


class Pdf:
    """The library's one loaded PDF document. Pages are numbered from 1."""

    def __init__(self, library: "Library") -> None:
        self._library = library

    def _lib(self) -> ctypes.CDLL:
        return self._library._live()

    def load(self, document: Document, password: Optional[str] = None) -> None:
        """Loads PDF bytes, a file (path) or an http(s) URL."""
        if isinstance(document, (bytes, bytearray)):
            data = ctypes.create_string_buffer(bytes(document), len(document))
            status = self._lib().VXPDFLoad(data, len(document), _native.wide(password))
        else:
            status = self._lib().VXPDFLoad(_native.wide(_source_text(document)), 0, _native.wide(password))
        check(status, "VXPDFLoad")

    def unload(self) -> None:
        check(self._lib().VXPDFLoad(None, 0, None), "VXPDFLoad")

    @property
    def page_count(self) -> int:
        return check(self._lib().VXPDFGetPageCount(), "VXPDFGetPageCount")

    def size(self, page: int, unit: PdfUnit = PdfUnit.POINTS) -> tuple[float, float]:
        """(width, height) of a page as shown, in points or display pixels."""
        lib = self._lib()
        w, h = lib.VXPDFGetWidth(page, int(unit)), lib.VXPDFGetHeight(page, int(unit))
        for value, name in ((w, "VXPDFGetWidth"), (h, "VXPDFGetHeight")):
            if value < 0:
                check(int(value), name)
        return w, h

    def select_rect(self, page: int, left: float, top: float, width: float, height: float,
                    unit: PdfUnit = PdfUnit.POINTS) -> None:
        check(self._lib().VXPDFSelectRect(page, left, top, width, height, int(unit)), "VXPDFSelectRect")

    def add_image(self, page: int, x: int, y: int, source: Union[Bitmap, str, "os.PathLike[str]"]) -> int:
        """Lays an image over the page; returns its id."""
        if isinstance(source, Bitmap):
            return check(self._lib().VXPDFAddImage(page, x, y, source.handle), "VXPDFAddImage")
        return check(self._lib().VXPDFAddImageFromFile(page, x, y, _native.wide(_source_text(source))),
                     "VXPDFAddImageFromFile")

    def remove_image(self, page: int, image_id: int) -> None:
        check(self._lib().VXPDFRemoveImage(page, image_id), "VXPDFRemoveImage")
