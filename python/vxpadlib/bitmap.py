"""Bitmaps made from the application's own pixels (``VXCreateBitmap``)."""
from __future__ import annotations

import ctypes
from typing import Optional

from . import _native


class Bitmap:
    """A library-owned bitmap, freed by :meth:`close` or the ``with`` block.

    ``pixels`` rows run top to bottom, ``stride`` bytes apart (default: packed).
    ``bits_per_pixel``: 1 (first pixel in the high bit, set = white), 8 (grey),
    24 (blue, green, red) or 32 (blue, green, red, opacity; not premultiplied).
    The pixels are copied.
    """

    def __init__(self, width: int, height: int, bits_per_pixel: int, pixels: bytes,
                 stride: Optional[int] = None) -> None:
        if stride is None:
            stride = (width * bits_per_pixel + 7) // 8
        if len(pixels) < stride * max(height - 1, 0) + (width * bits_per_pixel + 7) // 8:
            raise ValueError("pixels holds fewer bytes than width, height and stride need")
        data = ctypes.create_string_buffer(bytes(pixels), len(pixels))
        handle = _native.library().VXCreateBitmap(width, height, bits_per_pixel, stride, data)
        if not handle:
            raise ValueError("the library refused the bitmap (invalid size, depth or stride, or out of memory)")
        self._handle: Optional[int] = handle
        self.width, self.height = width, height

    @classmethod
    def from_rgb(cls, width: int, height: int, rgb: bytes) -> "Bitmap":
        """A bitmap from packed 8-bit red, green, blue triples."""
        if len(rgb) != width * height * 3:
            raise ValueError("rgb must hold width * height * 3 bytes")
        bgr = bytearray(rgb)
        bgr[0::3], bgr[2::3] = rgb[2::3], rgb[0::3]
        return cls(width, height, 24, bytes(bgr))

    @property
    def handle(self) -> int:
        if self._handle is None:
            raise ValueError("the bitmap has been closed")
        return self._handle

    def close(self) -> None:
        if self._handle is not None:
            _native.library().VXDeleteBitmap(self._handle)
            self._handle = None

    def __enter__(self) -> "Bitmap":
        return self

    def __exit__(self, *exc: object) -> None:
        self.close()

    def __del__(self) -> None:
        try:
            self.close()
        except Exception:
            pass
