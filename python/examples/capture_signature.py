#!/usr/bin/env python3
"""Captures a signature and saves it as signature.png and signature.sigdata
(and the ISO record signature.iso).

    python3 capture_signature.py --simulate [--out DIR] [--idle SECONDS]

The signature is confirmed once the pen has rested for --idle seconds.
Points arrive through the callback, on the library's thread: the callback
only counts them and wakes the main thread.
"""
import threading
import time
from pathlib import Path

from _example import pad_ports, parser

from vxpadlib import Event, EventId, Library


def main() -> None:
    p = parser(__doc__)
    p.add_argument("--out", type=Path, default=Path("."), help="folder for the files")
    p.add_argument("--idle", type=float, default=1.5, help="seconds without points that confirm")
    p.add_argument("--timeout", type=float, default=60, help="seconds to wait for a signature")
    args = p.parse_args()

    points = 0
    moved = threading.Event()

    def on_event(event: Event) -> None:  # runs on a library thread
        nonlocal points
        if event.id == EventId.SIGNATURE_POINT:
            points += 1
            moved.set()

    with pad_ports(args) as ports, Library(ports=ports, callback=on_event) as lib:
        lib.count()
        with lib.open(0) as pad:
            pad.display.text(20, 10, "Please sign below")
            pad.sensor.set_sign_rect(0, 60, 0, 0)
            pad.signature.start()
            deadline = time.monotonic() + args.timeout
            while time.monotonic() < deadline:
                moved.clear()
                if not moved.wait(args.idle) and points:
                    break
            if not points:
                pad.signature.cancel()
                raise SystemExit("nothing was signed")
            count = pad.signature.confirm()
            args.out.mkdir(parents=True, exist_ok=True)
            png = pad.signature.save(args.out / "signature.png")
            sigdata = args.out / "signature.sigdata"
            sigdata.write_bytes(pad.signature.sign_data())
            iso = args.out / "signature.iso"
            iso.write_bytes(pad.signature.iso_data())
            print(f"{count} points ({points} point events); wrote {png}, {sigdata}, {iso}")


if __name__ == "__main__":
    main()
