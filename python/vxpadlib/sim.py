"""A simulated pad (``vxpadsim``) for examples and tests, no hardware needed.

``vxpadsim`` is found at ``$VXPADSIM``, in ``$VXPAD_BUILD_DIR``, in the source
tree's ``build/`` folder, or on ``PATH`` (the Debian package installs it).
"""
from __future__ import annotations

import os
import select
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path
from typing import Optional, Sequence


def find_simulator() -> str:
    """The path of vxpadsim, or FileNotFoundError."""
    candidates = []
    if os.environ.get("VXPADSIM"):
        candidates.append(os.environ["VXPADSIM"])
    if os.environ.get("VXPAD_BUILD_DIR"):
        candidates.append(os.path.join(os.environ["VXPAD_BUILD_DIR"], "vxpadsim"))
    candidates.append(str(Path(__file__).resolve().parent.parent.parent / "build" / "vxpadsim"))
    for c in candidates:
        if os.access(c, os.X_OK):
            return c
    found = shutil.which("vxpadsim")
    if found:
        return found
    raise FileNotFoundError("vxpadsim not found (set VXPADSIM or VXPAD_BUILD_DIR, or put it on PATH)")


class SimulatedPad:
    """vxpadsim on a pseudo-terminal, named as COM port `com` for the library.

    While it runs, ``VXPAD_SERIALCOMM`` maps ``COM<com>`` to it and
    ``VXPAD_REGISTRY_DIR`` points at an empty scratch folder (so settings of
    the machine do not interfere); both are restored afterwards. Search with
    ``Library(ports=pad.com)``.
    """

    def __init__(self, model: int = 16, com: int = 7, autosign: bool = False,
                 options: Sequence[str] = (), firmware: Optional[str] = None) -> None:
        self.model = model
        self.com = com
        self._args = ["--model", str(model)]
        if firmware:
            self._args += ["--firmware", firmware]
        if autosign:
            self._args.append("--autosign")
        self._args += list(options)
        self._proc: Optional[subprocess.Popen[bytes]] = None
        self._dir: Optional[str] = None
        self._saved_env: dict[str, Optional[str]] = {}
        self.path = ""

    def start(self, timeout: float = 60.0) -> "SimulatedPad":
        self._dir = tempfile.mkdtemp(prefix="vxpadsim-")
        self.path = os.path.join(self._dir, f"pad{self.com}")
        self._proc = subprocess.Popen([find_simulator(), *self._args, "--serial", self.path],
                                      stdout=subprocess.PIPE, stdin=subprocess.DEVNULL)
        assert self._proc.stdout is not None
        line = b""
        deadline = time.monotonic() + timeout
        while b"\n" not in line and time.monotonic() < deadline:
            ready, _, _ = select.select([self._proc.stdout], [], [], 0.2)
            if ready:
                chunk = os.read(self._proc.stdout.fileno(), 256)
                if not chunk:
                    break
                line += chunk
        if not line.startswith(b"ready "):
            self.stop()
            raise RuntimeError(f"vxpadsim did not get ready: {line!r}")
        for name in ("VXPAD_SERIALCOMM", "VXPAD_REGISTRY_DIR"):
            self._saved_env[name] = os.environ.get(name)
        # This pad replaces whatever the mapping said about the same port.
        name = f"COM{self.com}"
        entries = [e for e in os.environ.get("VXPAD_SERIALCOMM", "").split(";")
                   if e and e.split("=", 1)[0].strip().upper() != name]
        os.environ["VXPAD_SERIALCOMM"] = ";".join(entries + [f"{name}={self.path}"])
        os.environ["VXPAD_REGISTRY_DIR"] = self._dir
        return self

    def stop(self) -> None:
        """Ends the simulator (SIGTERM) and restores the environment."""
        if self._proc is not None:
            if self._proc.poll() is None:
                self._proc.send_signal(signal.SIGTERM)
                try:
                    self._proc.wait(timeout=10)
                except subprocess.TimeoutExpired:
                    self._proc.kill()
                    self._proc.wait()
            if self._proc.stdout:
                self._proc.stdout.close()
            self._proc = None
        for name, value in self._saved_env.items():
            if value is None:
                os.environ.pop(name, None)
            else:
                os.environ[name] = value
        self._saved_env.clear()
        if self._dir:
            shutil.rmtree(self._dir, ignore_errors=True)
            self._dir = None

    def __enter__(self) -> "SimulatedPad":
        return self.start()

    def __exit__(self, *exc: object) -> None:
        self.stop()
