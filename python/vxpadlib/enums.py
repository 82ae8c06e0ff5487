"""Named values and option bits of the C API (see VXPadLib.h)."""
from __future__ import annotations

from enum import IntEnum, IntFlag


class ConnectionType(IntEnum):
    """How a pad is attached (``VXDeviceGetConnectionType``)."""
    USB_HID = 0
    USB = 1
    SERIAL = 2
    IP = 3


class Capability(IntFlag):
    """Capability bits of a pad (``VXDeviceGetCapabilities``)."""
    BACKLIGHT = 0x2
    PEN_SCROLLING = 0x10
    SERVICE_TYPE_0 = 0x20
    BIOMETRIC_RSA = 0x40
    RSA_SIGNING = 0x100
    ENCRYPTION_CERTIFICATE = 0x800
    RSA_SIGNING_2 = 0x1000
    DEVICE_PASSWORD = 0x2000
    SECURE_SIGNING = 0x4000
    NFC_READER = 0x10000
    DISPLAY_TARGETS_KEYPAD = 0x20000
    SERVICE = 0x80000


class EventId(IntEnum):
    """Event ids delivered to the callback (``VXControlSetCallback``)."""
    DISCONNECTED = 0        # data: pad index
    HOTSPOT_PRESSED = 1     # data: hotspot id (-1 a keypad key, -2 the keypad flag)
    SENSOR_TIMEOUT = 2      # data: count
    SCROLL_POSITION = 3     # data: x, y
    SIGNATURE_POINT = 4     # data: x, y, pressure, time stamp


class LogFlags(IntFlag):
    """Which logs ``VXControlSetLogDirectory`` switches on."""
    NONE = 0
    LIBRARY = 0x1
    COMMAND_LAYER = 0x2
    VIRTUAL_CHANNEL = 0x4


class Led(IntFlag):
    """LED colours (``VXDeviceSetLed``)."""
    OFF = 0
    YELLOW = 1
    GREEN = 2
    RED = 4


class Target(IntEnum):
    """Display targets (``VXDisplaySetTarget``); image stores are plain numbers."""
    SCREEN = 0
    HIDDEN = 1
    OVERLAY = 2
    STORE_OR_HIDDEN = -1
    STORE_OR_HIDDEN_2 = -2
    LIBRARY_PICTURE = 1000


class Alignment(IntEnum):
    """Text alignment: 0-2 wrapped, 3-5 one vertically centred line, 6-8 no wrap."""
    LEFT = 0
    CENTER = 1
    RIGHT = 2
    LEFT_CENTERED_LINE = 3
    CENTER_CENTERED_LINE = 4
    RIGHT_CENTERED_LINE = 5
    LEFT_NO_WRAP = 6
    CENTER_NO_WRAP = 7
    RIGHT_NO_WRAP = 8


class FontStyle(IntFlag):
    """Font style bits (``VXDisplaySetFont``)."""
    REGULAR = 0
    BOLD = 1
    UNDERLINE = 2
    ITALIC = 4


class TextInRectOptions(IntFlag):
    """Options of ``VXDisplaySetTextInRect``."""
    NONE = 0
    NO_SHRINK = 1


class FileType(IntEnum):
    """Image file types of the image exporters."""
    TIFF = 0
    PNG = 1
    BMP = 2
    JPEG = 3
    GIF = 4
    PNG_TRANSPARENT = 11


class DisplayImageOptions(IntFlag):
    """Options of ``VXDisplaySaveImageAsStream`` / ``AsFile``."""
    NONE = 0
    BLANK_HOTSPOTS = 0x1
    MEMORY_AS_IS = 0x2
    CURRENT_TARGET = 0x4


class SignatureImageOptions(IntFlag):
    """Options of ``VXSignatureSaveAsStreamEx`` / ``AsFileEx``."""
    NONE = 0
    TIME_TEXT = 0x1
    DISPLAY_BACKGROUND = 0x2
    KEEP_SIZE = 0x8
    ALIGN_LEFT = 0x10
    ALIGN_RIGHT = 0x20
    ALIGN_TOP = 0x40
    ALIGN_BOTTOM = 0x80
    LARGE_TEXT = 0x100
    ONE_BIT = 0x200
    ANTIALIASED_24_BIT = 0x400
    TRANSPARENT = 0x1000


class IsoOptions(IntFlag):
    """Options of ``VXSignatureGetIsoData``."""
    NONE = 0
    EXTENDED = 0x1


class BoundsOptions(IntFlag):
    """Options of ``VXSignatureGetBounds``."""
    NONE = 0
    RELATIVE_TO_SIGN_RECT = 0x1


class Backlight(IntEnum):
    """Backlight modes (``VXDisplaySetBacklight``)."""
    OFF = 0
    STORED = 1
    LOW = 2
    HIGH = 3


class SampleRate(IntEnum):
    """Sensor sample rate modes (``VXSensorSetSampleRateMode``)."""
    HZ_125 = 0
    HZ_250 = 1
    HZ_500 = 2
    HZ_280 = 3


class PdfUnit(IntEnum):
    """Units of the PDF page functions."""
    PIXELS = 0
    POINTS = 1


class PdfRenderOptions(IntFlag):
    """Options of ``VXDisplaySetPDF``."""
    NONE = 0
    KEEP_RENDERING = 0x1
