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


def test_readme_example(tmp_path: Path) -> None:
    """The "Use from Python" example of the top-level README, exactly as printed there."""
    readme = (PYTHON_DIR.parent / "README.md").read_text(encoding="utf-8")
    section = readme.split("## Use from Python", 1)[1]
    code = section.split("```python\n", 1)[1].split("```", 1)[0]
    env = dict(os.environ, PYTHONPATH=str(PYTHON_DIR))
    out = subprocess.run([sys.executable, "-c", code], cwd=tmp_path, capture_output=True, text=True,
                         timeout=300, env=env)
    assert out.returncode == 0, out.stdout + out.stderr
    words = out.stdout.split()  # "<confirmed> points, <events> events"
    confirmed, events = words[0], words[2]
    assert int(confirmed) > 0 and confirmed == events  # every point reached the callback
    assert (tmp_path / "signature.png").read_bytes().startswith(b"\x89PNG")
