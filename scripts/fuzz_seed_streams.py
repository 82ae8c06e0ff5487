"""Seed inputs for the link-level fuzz targets, framed by hand so that they
do not depend on the code under test: serial frames for the deframer, pen
and result messages behind the preprocessing target's pad header, and image
transfers for the simulator's decoders."""
import os
import struct
import sys


def crc16_xmodem(data):
    crc = 0
    for b in data:
        crc ^= b << 8
        for _ in range(8):
            crc = ((crc << 1) ^ 0x1021) if crc & 0x8000 else crc << 1
            crc &= 0xFFFF
    return crc


def frame(msg):
    body = msg + struct.pack(">H", crc16_xmodem(msg))
    out = bytearray([0x7E])
    for b in body:
        if b in (0x7E, 0x7D):
            out += bytes([0x7D, b ^ 0x20])
        else:
            out.append(b)
    out.append(0x7E)
    return bytes(out)


def pen_message(first_counter, points):
    """A signing-data message: class 0x40 with the point count, three
    reserved bytes, then per point u32 counter, u16 x, u16 y, u16 z1, u16 z2."""
    m = bytearray([0x40 | len(points), 0, 0, 0])
    for i, (x, y, z) in enumerate(points):
        m += struct.pack("<IHHHH", first_counter + i, x, y, z, 0)
    return bytes(m)


def write(directory, name, data):
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, name), "wb") as f:
        f.write(data)


def bmp(width, height, bpp):
    """An uncompressed bottom-up BMP with a grey palette below 24 bpp."""
    palette = b"" if bpp == 24 else b"".join(bytes([v, v, v, 0]) for v in
                                             (range(0, 256, 255) if bpp == 1 else range(256)))
    stride = (width * bpp + 31) // 32 * 4
    pixels = bytes((x * 37 + y * 11) & 0xFF for y in range(height) for x in range(stride))
    offset = 14 + 40 + len(palette)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, bpp, 0, len(pixels), 2835, 2835, 0, 0)
    return head + info + palette + pixels


def png(width, height):
    """An 8-bit RGBA PNG."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))

    rows = b"".join(b"\0" + bytes((x * 40 + y * 20 + c * 60) & 0xFF for x in range(width) for c in range(4))
                    for y in range(height))
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(rows)) + chunk(b"IEND", b""))


def main(corpus):
    i = os.path.join(corpus, "decode_image")
    write(i, "small-24.bmp", bmp(8, 8, 24))
    write(i, "small-8.bmp", bmp(9, 5, 8))
    write(i, "small-1.bmp", bmp(16, 4, 1))
    write(i, "small-rgba.png", png(6, 6))

    stroke = [pen_message(4 * m, [(1000 + 9 * m + k, 1200 + 5 * m, 400 + k) for k in range(4)]) for m in range(6)]
    results = [bytes([0x90]), bytes([0x92, 0]), bytes([0x94]), bytes([0x00, 31, 4, 0, 0x7D, 0x7E, 0, 0])]

    u = os.path.join(corpus, "url_response")
    write(u, "bmp-named.txt", b"HTTP/1.1 200 OK\r\nContent-Type: image/bmp\r\n"
          b"Content-Disposition: attachment; filename=\"shown.bmp\"\r\n\r\n" + bmp(8, 8, 24))
    write(u, "png-redirected.txt", b"HTTP/1.0 302 Found\r\nLocation: /b\r\n\r\nHTTP/1.0 200 OK\r\n"
          b"Content-Length: 134\r\n\r\n" + png(6, 6))

    d = os.path.join(corpus, "deframer")
    write(d, "results.bin", b"".join(frame(m) for m in results))
    write(d, "stroke.bin", b"".join(frame(m) for m in stroke))
    write(d, "noise-between.bin", b"\x01\x7d" + frame(results[0]) + b"\x7e\x7e\x55" + frame(stroke[0]))

    # Pad header of the preprocessing target: model index, firmware, capability
    # bits, sensor format, sensor and display sizes, map offset, pressure
    # levels, touch/cipher flags, sample rate, active slots, one hotspot.
    header = struct.pack("<BBBBBBHHHHbHBBBBBBB", 4, 1, 40, 0xFF, 0x00, 0, 10240, 6400, 1280, 800, 0,
                         1024, 0, 125, 1, 0, 10, 10, 1)
    assert len(header) == 24, len(header)
    body = b"".join(bytes([len(m)]) + m for m in stroke + results)
    p = os.path.join(corpus, "preprocess_message")
    write(p, "stroke.bin", header + body)
    write(p, "stroke-ciphered.bin", header[:17] + bytes([2]) + header[18:] + body)

    # Simulator decoders: type, width, height, x, two parameter bytes, chunk
    # size, a spare byte, then the image stream.
    s = os.path.join(corpus, "sim_decoders")
    write(s, "raw-1bpp.bin", bytes([0, 16, 4, 0, 0, 0, 20, 0]) + bytes(range(8)))
    write(s, "rle.bin", bytes([2, 32, 2, 0, 0, 0, 7, 0]) + bytes([0x83, 0xFF, 0x05, 1, 2, 3, 4, 5, 6]))
    write(s, "stream-frames.bin", bytes([1, 8, 8, 0, 0, 0, 30, 0]) + frame(results[0]) + frame(stroke[1]))


if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "fuzz/corpus")
