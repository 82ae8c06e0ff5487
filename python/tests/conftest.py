"""Fixtures: a simulated pad on COM7 (vxpadsim) and a library session on it.

The package and the library come from this source tree: python/ is put on
sys.path, and the library and vxpadsim are taken from $VXPAD_BUILD_DIR (set by
ctest) or build/.
"""
from __future__ import annotations

import sys
from pathlib import Path
from typing import Iterator

import pytest

PYTHON_DIR = Path(__file__).resolve().parent.parent
SOURCE_DIR = PYTHON_DIR.parent
sys.path.insert(0, str(PYTHON_DIR))

from vxpadlib import Library  # noqa: E402
from vxpadlib.sim import SimulatedPad  # noqa: E402


@pytest.fixture
def sim() -> Iterator[SimulatedPad]:
    """A Trell pad (model 16) that plays its built-in signature, fast."""
    with SimulatedPad(model=16, com=7, autosign=True, options=["--pen-speed", "0.1"]) as pad:
        yield pad


@pytest.fixture
def lib(sim: SimulatedPad) -> Iterator[Library]:
    with Library(ports=sim.com, app_name="pytest") as library:
        yield library


def resource_messages(language: str) -> dict[int, str]:
    """The message table of one language, read from resources/ (not from the library)."""
    table = {}
    for line in (SOURCE_DIR / "resources" / f"messages_{language}.txt").read_text(encoding="utf-8").splitlines():
        if line and not line.startswith("#"):
            number, text = line.split(" ", 1)
            table[1000 - int(number)] = text
    return table
