#!/usr/bin/env python3
"""Shows a line of text and an image on the first pad, then saves what the
display shows as display.png.

    python3 show_text_and_image.py --simulate [--image FILE] [--out DIR]

Without --image a small colour gradient made in Python is shown.
"""
from pathlib import Path

from _example import pad_ports, parser

from vxpadlib import Alignment, Bitmap, FontStyle, Library, rgb


def gradient(width: int, height: int) -> Bitmap:
    pixels = bytearray()
    for y in range(height):
        for x in range(width):
            pixels += bytes((255 * x // width, 255 * y // height, 128))  # red, green, blue
    return Bitmap.from_rgb(width, height, bytes(pixels))


def main() -> None:
    p = parser(__doc__)
    p.add_argument("--image", type=Path, help="an image file (PNG, JPEG, BMP, GIF, TIFF) to show")
    p.add_argument("--out", type=Path, default=Path("."), help="folder for display.png")
    args = p.parse_args()
    with pad_ports(args) as ports, Library(ports=ports) as lib:
        lib.count()
        with lib.open(0) as pad:
            d = pad.display
            d.set_font("Arial", 36, FontStyle.BOLD)
            d.set_font_color(rgb(0, 0, 160))
            d.text(d.width // 2, 20, "Hello from Python", Alignment.CENTER_NO_WRAP)
            if args.image:
                d.image(20, 90, args.image)
            else:
                with gradient(200, 120) as picture:
                    d.image(20, 90, picture)
            args.out.mkdir(parents=True, exist_ok=True)
            shot = d.save_image_to_file(args.out / "display.png")
            print(f"shown on a {d.width} x {d.height} display; the display as it is now: {shot}")


if __name__ == "__main__":
    main()
