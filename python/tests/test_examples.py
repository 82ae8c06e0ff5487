"""The examples run as written against their own simulated pad."""
from __future__ import annotations

import os
import subprocess
import sys
from pathlib import Path


from conftest import PYTHON_DIR

EXAMPLES = PYTHON_DIR / "examples"


def run(name: str, *args: str, cwd: Path) -> str:
    out = subprocess.run([sys.executable, str(EXAMPLES / name), "--simulate", *args], cwd=cwd,
                         capture_output=True, text=True, timeout=300, env=dict(os.environ))
    assert out.returncode == 0, out.stdout + out.stderr
    return out.stdout


def test_list_pads(tmp_path: Path) -> None:
    assert "model 16, serial SIM16-" in run("list_pads.py", cwd=tmp_path)


def test_show_text_and_image(tmp_path: Path) -> None:
    run("show_text_and_image.py", "--out", str(tmp_path), cwd=tmp_path)
    assert (tmp_path / "display.png").read_bytes().startswith(b"\x89PNG")


def test_capture_signature(tmp_path: Path) -> None:
    out = run("capture_signature.py", "--out", str(tmp_path), "--idle", "1", cwd=tmp_path)
    assert "points" in out
    assert (tmp_path / "signature.png").read_bytes().startswith(b"\x89PNG")
    assert (tmp_path / "signature.sigdata").stat().st_size > 100
    assert (tmp_path / "signature.iso").read_bytes().startswith(b"SDI\x00")
