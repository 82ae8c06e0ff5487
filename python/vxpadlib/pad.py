"""An open pad and its display, signature and sensor functions."""
from __future__ import annotations

import ctypes
import os
from pathlib import Path
from typing import TYPE_CHECKING, Iterable, Optional, Union

from . import _native
from .bitmap import Bitmap
from .enums import (Alignment, Backlight, BoundsOptions, DisplayImageOptions, FileType, FontStyle, IsoOptions, Led,
                    PdfRenderOptions, SampleRate, SignatureImageOptions, Target, TextInRectOptions)
from .errors import check

if TYPE_CHECKING:
    from .session import Library, PadInfo, PathLike

ImageSource = Union[str, "os.PathLike[str]", Bitmap]

_SUFFIX_TYPES = {".tif": FileType.TIFF, ".tiff": FileType.TIFF, ".png": FileType.PNG, ".bmp": FileType.BMP,
                 ".jpg": FileType.JPEG, ".jpeg": FileType.JPEG, ".gif": FileType.GIF}


def rgb(red: int, green: int, blue: int) -> int:
    """A colour value (0x00BBGGRR) from its three components."""
    return (blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF)


def file_type_of(path: "PathLike") -> FileType:
    """The image type a file name's suffix stands for."""
    suffix = Path(path).suffix.lower()
    if suffix not in _SUFFIX_TYPES:
        raise ValueError(f"cannot tell the image type of {os.fspath(path)!r}; give file_type")
    return _SUFFIX_TYPES[suffix]


def fetch_bytes(function: str, *rest: object) -> bytes:
    """A two-call getter: the size first, then the data (``fn(buf, &size, *rest)``)."""
    fn = getattr(_native.library(), function)
    size = ctypes.c_int(0)
    check(fn(None, ctypes.byref(size), *rest), function)
    buf = ctypes.create_string_buffer(max(size.value, 1))
    check(fn(buf, ctypes.byref(size), *rest), function)
    return buf.raw[: size.value]


def _source_text(source: Union[str, "os.PathLike[str]"]) -> str:
    # URLs pass through as they are; paths are made absolute so that the
    # library sees the same file whatever its working directory.
    text = os.fspath(source)
    if text.startswith(("http://", "https://")):
        return text
    return str(Path(text).expanduser())


class Pad:
    """The open pad, from :meth:`Library.open` until :meth:`close`.

    As a context manager the pad is closed when the block ends, also when the
    block raises (the block's exception is the one that propagates).
    """

    def __init__(self, library: "Library", index: int) -> None:
        self._library = library
        self.index = index
        self._open = True
        self.display = Display(self)
        self.signature = Signature(self)
        self.sensor = Sensor(self)

    def __enter__(self) -> "Pad":
        return self

    def __exit__(self, exc_type: object, exc: object, tb: object) -> None:
        if exc_type is None:
            self.close()
            return
        try:
            self.close()
        except Exception:
            pass  # the block's own exception is the one to report

    @property
    def is_open(self) -> bool:
        return self._open

    def close(self) -> None:
        """Closes the pad (``VXDeviceClose``); a second call does nothing."""
        if not self._open:
            return
        self._open = False
        self._library._pad_closed(self)
        if not self._library.closed:
            check(self._library._lib.VXDeviceClose(self.index), "VXDeviceClose")

    def _forget(self) -> None:
        # The session ends and closes the pad itself.
        self._open = False

    def _lib(self) -> ctypes.CDLL:
        if not self._open:
            raise ValueError("the pad has been closed")
        return self._library._live()

    @property
    def info(self) -> "PadInfo":
        """What the pad list says about this pad."""
        return self._library.pad_info(self.index)

    # ---- device --------------------------------------------------------------
    def set_led(self, colour: Led) -> None:
        check(self._lib().VXDeviceSetLed(int(colour)), "VXDeviceSetLed")

    def start_service(self, service_type: int) -> None:
        check(self._lib().VXDeviceStartService(service_type), "VXDeviceStartService")

    @property
    def nfc_mode(self) -> int:
        return check(self._lib().VXDeviceGetNFCMode(self.index), "VXDeviceGetNFCMode")

    @nfc_mode.setter
    def nfc_mode(self, mode: int) -> None:
        check(self._lib().VXDeviceSetNFCMode(mode, self.index), "VXDeviceSetNFCMode")

    def disable_features(self, features: Iterable[str]) -> int:
        """Switches features off by name; returns the pad's new feature mask."""
        block = ""
        for name in features:
            if len(name) > 32:
                raise ValueError(f"feature name longer than 32 characters: {name!r}")
            block += name.ljust(32, "\0")
        return check(self._lib().VXDeviceDisableFeature(_native.wide(block)), "VXDeviceDisableFeature")

    def set_password(self, code: str, old_password: Optional[str], new_password: Optional[str]) -> None:
        check(self._lib().VXDeviceSetPassword(_native.wide(code), _native.wide(old_password),
                                              _native.wide(new_password)), "VXDeviceSetPassword")


class _Part:
    def __init__(self, pad: Pad) -> None:
        self._pad = pad

    def _lib(self) -> ctypes.CDLL:
        return self._pad._lib()


class Display(_Part):
    """``VXDisplay*``: what is drawn goes into the current target."""

    def set_target(self, target: Union[Target, int]) -> int:
        return check(self._lib().VXDisplaySetTarget(int(target)), "VXDisplaySetTarget")

    @property
    def width(self) -> int:
        return check(self._lib().VXDisplayGetWidth(), "VXDisplayGetWidth")

    @property
    def height(self) -> int:
        return check(self._lib().VXDisplayGetHeight(), "VXDisplayGetHeight")

    @property
    def resolution(self) -> float:
        """Pixels per inch."""
        value = self._lib().VXDisplayGetResolution()
        if value < 0:
            check(int(value), "VXDisplayGetResolution")
        return value

    @property
    def target_size(self) -> tuple[int, int]:
        lib = self._lib()
        return (check(lib.VXDisplayGetTargetWidth(), "VXDisplayGetTargetWidth"),
                check(lib.VXDisplayGetTargetHeight(), "VXDisplayGetTargetHeight"))

    def erase(self, rect: Optional[tuple[int, int, int, int]] = None) -> None:
        """Erases the target, or the rectangle (left, top, width, height)."""
        if rect is None:
            check(self._lib().VXDisplayErase(), "VXDisplayErase")
        else:
            check(self._lib().VXDisplayEraseRect(*rect), "VXDisplayEraseRect")

    def set_font(self, name: str = "Arial", size: int = 40, style: FontStyle = FontStyle.REGULAR) -> None:
        check(self._lib().VXDisplaySetFont(_native.wide(name), size, int(style)), "VXDisplaySetFont")

    def set_font_color(self, colour: int) -> None:
        """A 0x00BBGGRR value; :func:`rgb` makes one."""
        check(self._lib().VXDisplaySetFontColor(colour), "VXDisplaySetFontColor")

    def text(self, x: int, y: int, text: str, alignment: Alignment = Alignment.LEFT) -> int:
        """Draws text; returns its width in pixels."""
        return check(self._lib().VXDisplaySetText(x, y, int(alignment), _native.wide(text)), "VXDisplaySetText")

    def text_in_rect(self, rect: tuple[int, int, int, int], text: str, alignment: Alignment = Alignment.LEFT,
                     options: TextInRectOptions = TextInRectOptions.NONE) -> int:
        """Draws text into (left, top, width, height), shrinking the font to fit."""
        return check(self._lib().VXDisplaySetTextInRect(*rect, int(alignment), _native.wide(text), int(options)),
                     "VXDisplaySetTextInRect")

    def image(self, x: int, y: int, source: ImageSource) -> None:
        """Draws a :class:`Bitmap`, an image file (a path) or an http(s) URL at (x, y)."""
        if isinstance(source, Bitmap):
            check(self._lib().VXDisplaySetImage(x, y, source.handle), "VXDisplaySetImage")
        else:
            check(self._lib().VXDisplaySetImageFromFile(x, y, _native.wide(_source_text(source))),
                  "VXDisplaySetImageFromFile")

    def image_from_store(self, store_id: int) -> None:
        check(self._lib().VXDisplaySetImageFromStore(store_id), "VXDisplaySetImageFromStore")

    def set_overlay_rect(self, left: int, top: int, width: int, height: int) -> None:
        check(self._lib().VXDisplaySetOverlayRect(left, top, width, height), "VXDisplaySetOverlayRect")

    @property
    def scroll_pos(self) -> tuple[int, int]:
        x, y = ctypes.c_int(0), ctypes.c_int(0)
        check(self._lib().VXDisplayGetScrollPos(ctypes.byref(x), ctypes.byref(y)), "VXDisplayGetScrollPos")
        return x.value, y.value

    @scroll_pos.setter
    def scroll_pos(self, pos: tuple[int, int]) -> None:
        check(self._lib().VXDisplaySetScrollPos(*pos), "VXDisplaySetScrollPos")

    def save_image(self, file_type: FileType = FileType.PNG,
                   options: DisplayImageOptions = DisplayImageOptions.NONE) -> bytes:
        """The displayed content as an image file's bytes."""
        return fetch_bytes("VXDisplaySaveImageAsStream", int(file_type), int(options))

    def save_image_to_file(self, path: "PathLike", file_type: Optional[FileType] = None,
                           options: DisplayImageOptions = DisplayImageOptions.NONE) -> Path:
        """Writes the displayed content to `path` (type from the suffix unless given)."""
        kind = file_type_of(path) if file_type is None else file_type
        check(self._lib().VXDisplaySaveImageAsFile(_native.wide(os.fspath(path)), int(kind), int(options)),
              "VXDisplaySaveImageAsFile")
        return Path(path)

    def config_pen(self, width: int, colour: int = 0) -> None:
        """Ink the pad draws while signing: width in pixels (0 none), 0x00BBGGRR colour."""
        check(self._lib().VXDisplayConfigPen(width, colour), "VXDisplayConfigPen")

    def set_backlight(self, mode: Backlight) -> None:
        check(self._lib().VXDisplaySetBacklight(int(mode)), "VXDisplaySetBacklight")

    @property
    def scroll_speed(self) -> int:
        return check(self._lib().VXDisplayGetScrollSpeed(), "VXDisplayGetScrollSpeed")

    @scroll_speed.setter
    def scroll_speed(self, speed: int) -> None:
        check(self._lib().VXDisplaySetScrollSpeed(speed), "VXDisplaySetScrollSpeed")

    @property
    def rotation(self) -> int:
        return check(self._lib().VXDisplayGetRotation(), "VXDisplayGetRotation")

    @rotation.setter
    def rotation(self, degrees: int) -> None:
        check(self._lib().VXDisplaySetRotation(degrees), "VXDisplaySetRotation")

    def pdf_page(self, x: int, y: int, page: int, scale: float = 1.0,
                 options: PdfRenderOptions = PdfRenderOptions.NONE) -> None:
        """Draws the selected part of a page of the loaded PDF document at (x, y)."""
        check(self._lib().VXDisplaySetPDF(x, y, page, scale, int(options)), "VXDisplaySetPDF")


class Signature(_Part):
    """``VXSignature*``: capture and export. Points arrive as callback events."""

    @property
    def capturing(self) -> bool:
        return check(self._lib().VXSignatureGetState(), "VXSignatureGetState") == 1

    def start(self) -> None:
        check(self._lib().VXSignatureStart(), "VXSignatureStart")

    def stop(self) -> int:
        """Stops reading; the number of points."""
        return check(self._lib().VXSignatureStop(), "VXSignatureStop")

    def confirm(self) -> int:
        """Stops reading and keeps the signature; the number of points."""
        return check(self._lib().VXSignatureConfirm(), "VXSignatureConfirm")

    def retry(self) -> None:
        check(self._lib().VXSignatureRetry(), "VXSignatureRetry")

    def cancel(self, erase_only: bool = False) -> None:
        """Ends the capture; restores the display as it was, or with `erase_only` erases the ink only."""
        check(self._lib().VXSignatureCancel(1 if erase_only else 0), "VXSignatureCancel")

    def set_secure_mode(self, enable: bool) -> None:
        check(self._lib().VXSignatureSetSecureMode(1 if enable else 0), "VXSignatureSetSecureMode")

    def image(self, file_type: FileType = FileType.PNG, width: int = 0, height: int = 0, resolution: int = 300,
              pen_width: int = 0, colour: int = 0, options: SignatureImageOptions = SignatureImageOptions.NONE) -> bytes:
        """The captured signature as an image file's bytes (pen width 0: pressure-shaded)."""
        return fetch_bytes("VXSignatureSaveAsStreamEx", resolution, width, height, int(file_type), pen_width,
                           colour, int(options))

    def save(self, path: "PathLike", file_type: Optional[FileType] = None, width: int = 0, height: int = 0,
             resolution: int = 300, pen_width: int = 0, colour: int = 0,
             options: SignatureImageOptions = SignatureImageOptions.NONE) -> Path:
        """Writes the signature image to `path` (type from the suffix unless given)."""
        kind = file_type_of(path) if file_type is None else file_type
        check(self._lib().VXSignatureSaveAsFileEx(_native.wide(os.fspath(path)), resolution, width, height,
                                                  int(kind), pen_width, colour, int(options)),
              "VXSignatureSaveAsFileEx")
        return Path(path)

    def bounds(self, options: BoundsOptions = BoundsOptions.NONE) -> tuple[int, int, int, int]:
        """(left, top, right, bottom) of the signature in display pixels."""
        v = [ctypes.c_int(0) for _ in range(4)]
        check(self._lib().VXSignatureGetBounds(*(ctypes.byref(c) for c in v), int(options)), "VXSignatureGetBounds")
        return v[0].value, v[1].value, v[2].value, v[3].value

    def scale_to_display(self, sensor_value: int) -> int:
        return check(self._lib().VXSignatureScaleToDisplay(sensor_value), "VXSignatureScaleToDisplay")

    def sign_data(self) -> bytes:
        """The signature as the library's SignData container."""
        return fetch_bytes("VXSignatureGetSignData")

    def iso_data(self, options: IsoOptions = IsoOptions.NONE, custom: Optional[bytes] = None,
                 custom_count: int = 0) -> bytes:
        """The signature as an ISO/IEC 19794-7 record; `custom` blocks need ``IsoOptions.EXTENDED``."""
        if custom:
            data = ctypes.create_string_buffer(custom, len(custom))
            return fetch_bytes("VXSignatureGetIsoData", int(options), data, len(custom), custom_count)
        return fetch_bytes("VXSignatureGetIsoData", int(options), None, 0, 0)


class Sensor(_Part):
    """``VXSensor*``: the signature window and the sample rate."""

    def set_sign_rect(self, left: int, top: int, width: int, height: int) -> None:
        check(self._lib().VXSensorSetSignRect(left, top, width, height), "VXSensorSetSignRect")

    def clear_sign_rect(self) -> None:
        check(self._lib().VXSensorClearSignRect(), "VXSensorClearSignRect")

    @property
    def sample_rate(self) -> Union[SampleRate, int]:
        mode = check(self._lib().VXSensorGetSampleRateMode(), "VXSensorGetSampleRateMode")
        try:
            return SampleRate(mode)
        except ValueError:
            return mode

    @sample_rate.setter
    def sample_rate(self, mode: SampleRate) -> None:
        check(self._lib().VXSensorSetSampleRateMode(int(mode)), "VXSensorSetSampleRateMode")
