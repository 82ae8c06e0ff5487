"""``python -m vxpadlib list [--ports LIST]``: the pads found, one per line."""
from __future__ import annotations

import argparse
import os
import sys
from typing import Optional, Sequence

from . import ConnectionType, Library, VXPadError, library_path

_FAMILIES = {1: "Varen", 2: "Varen", 5: "Quil", 6: "Quil", 11: "Morva", 12: "Morva", 15: "Trell", 16: "Trell",
             21: "Faxon", 22: "Faxon", 23: "Faxon", 31: "Bryla", 32: "Bryla", 33: "Bryla"}


def _where(info) -> str:  # type: ignore[no-untyped-def]
    if info.connection == ConnectionType.SERIAL:
        return f"serial COM{info.com_port}"
    if info.connection == ConnectionType.IP:
        return f"IP {info.address}"
    if isinstance(info.connection, ConnectionType):
        return info.connection.name.replace("_", " ")
    return f"connection {info.connection}"


def main(argv: Optional[Sequence[str]] = None) -> int:
    parser = argparse.ArgumentParser(prog="python -m vxpadlib", description="Signature pads through libVXPadLib.")
    sub = parser.add_subparsers(dest="command", required=True)
    lister = sub.add_parser("list", help="list the pads found")
    lister.add_argument("--ports", default=os.environ.get("VXPAD_PORTS"),
                        help='where to search: "HID", a COM number, "all", "IP=host:port", joined with ";" '
                             "(default: $VXPAD_PORTS, else USB only)")
    sub.add_parser("version", help="the library's version and where it was loaded from")
    args = parser.parse_args(argv)
    try:
        with Library(ports=getattr(args, "ports", None) or None, app_name="vxpadlib") as lib:
            if args.command == "version":
                print(f"libVXPadLib {lib.version} ({library_path()})")
                return 0
            pads = lib.pads()
            if not pads:
                print("no pads found")
            for p in pads:
                family = _FAMILIES.get(p.model, "unknown")
                print(f"{p.index}  model {p.model} ({family})  serial {p.serial}  firmware {p.firmware}  {_where(p)}")
            return 0
    except VXPadError as e:
        print(f"vxpadlib: {e}", file=sys.stderr)
        return 1


if __name__ == "__main__":
    sys.exit(main())
