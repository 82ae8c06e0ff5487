"""Searching, opening and closing: the session and pad objects."""
from __future__ import annotations

import os
import subprocess
import sys

import pytest

from conftest import PYTHON_DIR
from vxpadlib import Capability, ConnectionType, Library, Status, VXPadError


def test_lists_the_simulated_pad(lib: Library) -> None:
    pads = lib.pads()
    assert len(pads) == 1
    info = pads[0]
    assert (info.index, info.model, info.connection, info.com_port) == (0, 16, ConnectionType.SERIAL, 7)
    assert info.serial.startswith("SIM16-")
    assert info.firmware == "2.20"
    assert isinstance(info.capabilities, Capability)
    assert lib.version.count(".") == 3


def test_cli_lists_the_pad(sim) -> None:  # type: ignore[no-untyped-def]
    out = subprocess.run([sys.executable, "-m", "vxpadlib", "list", "--ports", "7"], cwd=PYTHON_DIR,
                         capture_output=True, text=True, timeout=120, env=dict(os.environ))
    assert out.returncode == 0, out.stderr
    assert "model 16 (Trell)" in out.stdout and "serial COM7" in out.stdout


def test_pad_context_manager_closes_the_pad_when_the_body_raises(lib: Library) -> None:
    lib.count()
    with pytest.raises(ZeroDivisionError):
        with lib.open(0) as pad:
            pad.display.text(10, 10, "about to fail")
            1 / 0
    assert not pad.is_open
    # The library agrees: a second open would give -6 were the pad still open.
    with lib.open(0, erase=False) as again:
        assert again.display.width > 0


def test_body_exception_wins_over_a_failing_close(lib: Library) -> None:
    lib.count()
    with pytest.raises(KeyError):
        with lib.open(0):
            lib.close()  # the session ends under the pad; closing the pad then cannot work
            raise KeyError("body")


def test_library_context_manager_ends_the_session_when_the_body_raises(sim) -> None:  # type: ignore[no-untyped-def]
    with pytest.raises(RuntimeError, match="boom"):
        with Library(ports=sim.com) as first:
            first.count()
            first.open(0)
            raise RuntimeError("boom")
    assert first.closed
    # Ended with VXControlExit: a new session can open the pad again.
    with Library(ports=sim.com) as second:
        assert second.count() == 1
        with second.open(0):
            pass


def test_only_one_session_at_a_time(lib: Library) -> None:
    with pytest.raises(RuntimeError, match="one session per process"):
        Library()


def test_calls_after_close_are_refused(sim) -> None:  # type: ignore[no-untyped-def]
    library = Library(ports=sim.com)
    library.count()
    pad = library.open(0)
    library.close()
    assert not pad.is_open
    with pytest.raises(ValueError):
        library.count()
    with pytest.raises(ValueError):
        pad.display.erase()


def test_a_second_open_is_an_error_with_its_code(lib: Library) -> None:
    lib.count()
    with lib.open(0):
        with pytest.raises(VXPadError) as caught:
            lib.open(0)
    assert caught.value.code == -6 and caught.value.status is Status.ALREADY_OPEN
    assert caught.value.function == "VXDeviceOpen"


def test_simulated_pad_replaces_an_earlier_mapping_of_its_port(monkeypatch: pytest.MonkeyPatch) -> None:
    from vxpadlib.sim import SimulatedPad

    monkeypatch.setenv("VXPAD_SERIALCOMM", "COM7=/nonexistent/pad;COM9=/dev/null")
    with SimulatedPad(com=7) as sim:
        assert os.environ["VXPAD_SERIALCOMM"] == f"COM9=/dev/null;COM7={sim.path}"
        with Library(ports=7) as library:
            assert library.count() == 1
    assert os.environ["VXPAD_SERIALCOMM"] == "COM7=/nonexistent/pad;COM9=/dev/null"
