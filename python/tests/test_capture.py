"""Signature capture through the callback, and the exports as bytes and files."""
from __future__ import annotations

import threading
import time
from pathlib import Path

import pytest

from vxpadlib import Bitmap, Event, EventId, FileType, Library, Pad, SignPoint


class Recorder:
    """Collects events; `quiet` waits until no point arrived for a while."""

    def __init__(self) -> None:
        self.events: list[Event] = []
        self.threads: set[int] = set()
        self.changed = threading.Event()

    def __call__(self, event: Event) -> None:
        self.events.append(event)
        self.threads.add(threading.get_ident())
        self.changed.set()

    @property
    def points(self) -> list[SignPoint]:
        return [e.point for e in self.events if e.point is not None]

    def wait_quiet(self, quiet: float = 1.0, limit: float = 120.0) -> None:
        deadline = time.monotonic() + limit
        while time.monotonic() < deadline:
            self.changed.clear()
            if not self.changed.wait(quiet) and self.points:
                return
        raise AssertionError(f"the pen did not finish in {limit} s ({len(self.points)} points)")


@pytest.fixture
def signed(lib: Library):  # type: ignore[no-untyped-def]
    """An open pad with the simulator's built-in signature captured and confirmed."""
    recorder = Recorder()
    lib.set_callback(recorder)
    lib.count()
    with lib.open(0) as pad:
        pad.sensor.set_sign_rect(0, 100, 0, 0)
        pad.signature.start()
        assert pad.signature.capturing
        recorder.wait_quiet()
        count = pad.signature.confirm()
        yield pad, recorder, count


def test_callback_receives_every_point(signed) -> None:  # type: ignore[no-untyped-def]
    pad, recorder, count = signed
    points = recorder.points
    assert count > 100
    # One event per point the library accepted, none lost or repeated.
    assert len(points) == count
    assert all(e.id is EventId.SIGNATURE_POINT and len(e.data) == 4 for e in recorder.events)
    times = [p.time for p in points]
    assert times == sorted(times)
    assert any(p.pressure > 0 for p in points)
    # Delivered on the library's worker thread, not the test's.
    assert threading.get_ident() not in recorder.threads
    # The points span what the library reports as the signature's bounds.
    left, top, right, bottom = pad.signature.bounds()
    scale = pad.signature.scale_to_display
    assert abs(scale(min(p.x for p in points)) - left) <= 1
    assert abs(scale(max(p.x for p in points)) - right) <= 1
    assert abs(scale(min(p.y for p in points)) - top) <= 1
    assert abs(scale(max(p.y for p in points)) - bottom) <= 1


def test_exports_are_bytes_and_files(signed, tmp_path: Path) -> None:  # type: ignore[no-untyped-def]
    pad, _, _ = signed
    png = pad.signature.image(FileType.PNG)
    assert png.startswith(b"\x89PNG\r\n\x1a\n")
    saved = pad.signature.save(tmp_path / "signature.png")
    assert saved == tmp_path / "signature.png" and saved.read_bytes() == png  # same rendering, no second one
    assert pad.signature.image(FileType.TIFF)[:2] in (b"II", b"MM")
    sign_data = pad.signature.sign_data()
    assert isinstance(sign_data, bytes) and len(sign_data) > 100
    iso = pad.signature.iso_data()
    assert iso.startswith(b"SDI\x00")
    with pytest.raises(ValueError, match="image type"):
        pad.signature.save(tmp_path / "signature.unknown")


def test_callback_exceptions_are_collected_and_events_go_on(lib: Library) -> None:
    seen: list[Event] = []

    def failing(event: Event) -> None:
        seen.append(event)
        raise ValueError("from the callback")
    lib.set_callback(failing)
    lib.count()
    with lib.open(0) as pad:
        pad.signature.start()
        deadline = time.monotonic() + 60
        while len(seen) < 5 and time.monotonic() < deadline:
            time.sleep(0.05)
        pad.signature.cancel()
    assert len(seen) >= 5
    assert len(lib.callback_errors) == len(seen)
    assert all(isinstance(e, ValueError) for e in lib.callback_errors)


def test_close_inside_the_callback_is_refused(lib: Library) -> None:
    refused: list[BaseException] = []

    def closing(event: Event) -> None:
        try:
            lib.close()
        except RuntimeError as e:
            refused.append(e)
    lib.set_callback(closing)
    lib.count()
    with lib.open(0) as pad:
        pad.signature.start()
        deadline = time.monotonic() + 60
        while not refused and time.monotonic() < deadline:
            time.sleep(0.05)
        pad.signature.cancel()
    assert refused and not lib.closed


def test_text_and_bitmap_reach_the_display(lib: Library) -> None:
    lib.count()
    pad: Pad
    with lib.open(0) as pad:
        blank = pad.display.save_image(FileType.BMP)
        assert pad.display.text(10, 10, "Grüße – ☺") > 0
        with Bitmap.from_rgb(2, 2, bytes([255, 0, 0] * 4)) as red:
            pad.display.image(50, 50, red)
        shown = pad.display.save_image(FileType.BMP)
        assert shown.startswith(b"BM") and shown != blank


def test_switching_the_callback_off_stops_events(lib: Library) -> None:
    recorder = Recorder()
    lib.set_callback(recorder)
    lib.count()
    with lib.open(0) as pad:
        pad.signature.start()
        recorder.wait_quiet(quiet=0.3)
        pad.signature.cancel()
        lib.set_callback(None)
        before = len(recorder.events)
        assert before > 0
        pad.signature.start()
        time.sleep(1.0)
        pad.signature.cancel()
    assert len(recorder.events) == before


def test_a_session_left_open_is_ended_at_exit(sim, tmp_path: Path) -> None:  # type: ignore[no-untyped-def]
    import os
    import subprocess
    import sys

    from conftest import PYTHON_DIR
    code = ("from vxpadlib import Library, LogFlags\n"
            f"lib = Library(ports=7); lib.set_log_directory({str(tmp_path)!r}, LogFlags.LIBRARY)\n"
            "lib.count(); lib.open(0); lib.set_callback(lambda e: None)\n")
    out = subprocess.run([sys.executable, "-c", code], cwd=PYTHON_DIR, capture_output=True, text=True,
                         timeout=120, env=dict(os.environ))
    assert out.returncode == 0, out.stderr
    log = "".join(p.read_text(errors="replace") for p in tmp_path.glob("*.log"))
    assert "CVXPad::~CVXPad()" in log  # the session was ended (VXControlExit) before the interpreter went
    with Library(ports=sim.com) as library:
        library.count()
        with library.open(0):
            pass
