"""What the examples share: the command line for choosing a pad, and an
optional simulated pad (``--simulate``) so that they run without hardware."""
from __future__ import annotations

import argparse
import contextlib
import sys
from pathlib import Path
from typing import Iterator, Optional

try:
    import vxpadlib  # noqa: F401  (installed, or on PYTHONPATH)
except ImportError:  # run from a source checkout: use the package next door
    sys.path.insert(0, str(Path(__file__).resolve().parent.parent))

from vxpadlib.sim import SimulatedPad  # noqa: E402


def parser(description: str) -> argparse.ArgumentParser:
    p = argparse.ArgumentParser(description=description)
    p.add_argument("--ports", default=None, help='where to search ("7", "HID", "IP=host:port"; default $VXPAD_PORTS or USB)')
    p.add_argument("--simulate", action="store_true",
                   help="start a simulated pad (vxpadsim) as COM7 that signs by itself, and use it")
    return p


@contextlib.contextmanager
def pad_ports(args: argparse.Namespace) -> Iterator[Optional[str]]:
    """The port list to search, with the simulated pad running when asked for."""
    if not args.simulate:
        import os
        yield args.ports or os.environ.get("VXPAD_PORTS")
        return
    with SimulatedPad(model=16, com=7, autosign=True) as sim:
        yield str(sim.com)
