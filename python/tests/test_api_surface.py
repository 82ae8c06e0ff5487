"""The rest of the C API through the binding, each wrapper at least once, so a
wrong argument or result type in a declaration shows up."""
from __future__ import annotations

from pathlib import Path

import pytest

from vxpadlib import (Backlight, Bitmap, BoundsOptions, DisplayImageOptions, FileType, IsoOptions, Led, Library,
                      LogFlags, PdfUnit, SampleRate, Status, Target, TextInRectOptions, VXPadError, rgb)


def minimal_pdf(width: int, height: int) -> bytes:
    """A one-page PDF with a filled rectangle, byte offsets computed."""
    content = b"0 0 1 rg 10 10 50 30 re f"
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 %d %d] /Contents 4 0 R >>" % (width, height),
        b"<< /Length %d >>\nstream\n%s\nendstream" % (len(content), content),
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += b"%d 0 obj\n%s\nendobj\n" % (number, body)
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    out += b"".join(b"%010d 00000 n \n" % o for o in offsets)
    out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
    return bytes(out)


def test_control_functions(lib: Library, tmp_path: Path) -> None:
    assert lib.version.split(".")[0].isdigit()
    lib.set_log_directory(tmp_path, LogFlags.LIBRARY)
    lib.set_log_directory(None, LogFlags.NONE)
    with pytest.raises(VXPadError) as caught:
        lib.set_log_directory("x" * 300)
    assert caught.value.status is Status.INVALID_ARGUMENT
    lib.led_default = False
    assert lib.led_default is False
    lib.led_default = True
    assert lib.led_default is True
    assert lib.set_ports(["HID", 7]) == 2


def test_display_functions(lib: Library, tmp_path: Path) -> None:
    lib.count()
    with lib.open(0) as pad:
        d = pad.display
        assert d.width == 800 and d.height == 480 and d.resolution > 50
        assert d.set_target(Target.HIDDEN) == Target.HIDDEN
        assert d.target_size[0] == 800
        assert d.set_target(Target.SCREEN) == Target.SCREEN
        d.erase((0, 0, 100, 100))
        d.set_font_color(rgb(255, 0, 0))
        height = d.text_in_rect((10, 10, 300, 80), "a longer text that has to fit", options=TextInRectOptions.NONE)
        assert height > 0
        shot = d.save_image_to_file(tmp_path / "screen.png", options=DisplayImageOptions.BLANK_HOTSPOTS)
        assert shot.read_bytes().startswith(b"\x89PNG")
        d.image(300, 200, shot)  # from a file path
        d.config_pen(3, rgb(0, 0, 255))
        d.rotation = 180
        assert d.rotation == 180
        d.rotation = 0
        d.scroll_speed = 100
        assert d.scroll_speed == 100
        assert d.scroll_pos == (0, 0)
        d.set_backlight(Backlight.HIGH)
        with pytest.raises(VXPadError):
            d.set_target(77)  # a target the pad does not have
        with pytest.raises(ValueError):
            Bitmap(10, 10, 24, b"\0" * 10)  # too few pixels


def test_device_and_sensor_functions(lib: Library) -> None:
    lib.count()
    with lib.open(0) as pad:
        assert pad.info.com_port == 7
        pad.set_led(Led.GREEN)
        with pytest.raises(VXPadError) as caught:
            pad.nfc_mode
        assert caught.value.status is Status.NOT_SUPPORTED
        assert pad.sensor.sample_rate in tuple(SampleRate)
        pad.sensor.set_sign_rect(10, 10, 300, 200)
        with pytest.raises(VXPadError) as small:
            pad.sensor.set_sign_rect(10, 10, 2, 2)
        assert small.value.status is Status.RECT_TOO_SMALL
        pad.sensor.clear_sign_rect()


def test_signature_exports_with_options(lib: Library) -> None:
    import time

    lib.count()
    with lib.open(0) as pad:
        with pytest.raises(VXPadError) as caught:
            pad.signature.confirm()
        assert caught.value.status is Status.NO_CAPTURE
        pad.signature.start()
        time.sleep(1.5)
        assert pad.signature.stop() > 0
        left, top, right, bottom = pad.signature.bounds(BoundsOptions.RELATIVE_TO_SIGN_RECT)
        assert right > left and bottom > top
        plain = pad.signature.iso_data()
        extended = pad.signature.iso_data(IsoOptions.EXTENDED, custom=b"\x00\x01\x02\x03", custom_count=1)
        assert len(extended) > len(plain)
        assert pad.signature.image(FileType.GIF, width=200, height=100, pen_width=2).startswith(b"GIF8")


def test_pdf_functions(lib: Library, tmp_path: Path) -> None:
    pdf = lib.pdf
    document = tmp_path / "page.pdf"
    document.write_bytes(minimal_pdf(400, 200))
    try:
        pdf.load(document)
    except VXPadError as e:
        if e.status is Status.NO_PDF_COMPONENT:
            pytest.fail("the PDF component libVXPdfLib18.so was not found next to the library")
        raise
    assert pdf.page_count == 1
    assert pdf.size(1, PdfUnit.POINTS) == pytest.approx((400, 200))
    pdf.load(minimal_pdf(300, 300))  # from bytes
    assert pdf.size(1) == pytest.approx((300, 300))
    lib.count()
    with lib.open(0) as pad:
        pdf.select_rect(1, 0, 0, 150, 150)
        with Bitmap.from_rgb(1, 1, b"\xff\x00\x00") as dot:
            image_id = pdf.add_image(1, 5, 5, dot)
        pdf.remove_image(1, image_id)
        pad.display.pdf_page(0, 0, 1, 1.0)
    pdf.unload()
    with pytest.raises(VXPadError) as caught:
        pdf.page_count
    assert caught.value.status is Status.NO_DOCUMENT
