#!/usr/bin/env python3
"""Lists the pads found: python3 list_pads.py --simulate  (or --ports 7)."""
from _example import pad_ports, parser

from vxpadlib import Library


def main() -> None:
    args = parser(__doc__).parse_args()
    with pad_ports(args) as ports, Library(ports=ports) as lib:
        print(f"libVXPadLib {lib.version}")
        for pad in lib.pads():
            where = f"COM{pad.com_port}" if pad.com_port else pad.address or pad.connection.name
            print(f"{pad.index}: model {pad.model}, serial {pad.serial}, firmware {pad.firmware}, {where}")
            print(f"   capabilities: {pad.capabilities!r}")


if __name__ == "__main__":
    main()
