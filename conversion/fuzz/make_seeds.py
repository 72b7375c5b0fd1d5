#!/usr/bin/env python3
"""Writes small seed files for the fuzz targets into DIR/detect and DIR/convert, one for each
reader path that a random start rarely finds: wide and float AIFF/AIFC and NeXT data, A-law,
VOC's newer sound blocks and continuations, stereo 8SVX. The convert seeds carry the four
selector bytes fuzz_convert reads first (source type, destination type, shape, mode).

    conversion/fuzz/make_seeds.py build-fuzz/seeds
    build-fuzz/bin/fuzz_convert build-fuzz/corpus-convert build-fuzz/seeds/convert
"""
import os
import struct
import sys

TYPE_NEXT, TYPE_VOC, TYPE_SVX, TYPE_AIFF = 2, 6, 7, 15


def extended(rate):
    exponent, mantissa = 16383 + 31, rate
    while mantissa < (1 << 31):
        mantissa <<= 1
        exponent -= 1
    return struct.pack(">HQ", exponent, mantissa << 32)


def chunk(tag, body):
    return tag + struct.pack(">I", len(body)) + body + (b"\0" if len(body) % 2 else b"")


def aiff(bits, channels, data, compression=None):
    frame = channels * max(1, (bits + 7) // 8)
    comm = struct.pack(">HIH", channels, len(data) // frame, bits) + extended(96000)
    form = b"AIFF"
    if compression:
        comm += compression + b"\0\0"
        form = b"AIFC"
    body = form + chunk(b"COMM", comm) + chunk(b"SSND", struct.pack(">II", 0, 0) + data)
    return b"FORM" + struct.pack(">I", len(body)) + body


def nextsnd(encoding, channels, data):
    return b".snd" + struct.pack(">IIIII", 28, len(data), encoding, 192000, channels) + b"note" + data


def voc(blocks):
    header = b"Creative Voice File\x1a" + struct.pack("<HHH", 26, 0x010A, 0x1233 - 0x010A + 0x10000 & 0xFFFF)
    return header + b"".join(blocks) + b"\0"


def vocblock(kind, body):
    return bytes([kind]) + struct.pack("<I", len(body))[:3] + body


def vocnew(rate, bits, channels, codec, data):
    return vocblock(9, struct.pack("<IBBH4x", rate, bits, channels, codec) + data)


def svx_stereo(body):
    vhdr = struct.pack(">IIIHBBI", len(body) // 2, 0, 0, 8000, 1, 0, 0x10000)
    form = b"8SVX" + chunk(b"VHDR", vhdr) + chunk(b"CHAN", struct.pack(">I", 6)) + chunk(b"BODY", body)
    return b"FORM" + struct.pack(">I", len(form)) + form


def ramp(n, step=37):
    return bytes((i * step + (i >> 3)) & 0xFF for i in range(n))


SEEDS = {
    "aiff24": (TYPE_AIFF, aiff(24, 2, ramp(48))),
    "aiff20": (TYPE_AIFF, aiff(20, 1, ramp(30))),
    "aiff32": (TYPE_AIFF, aiff(32, 1, ramp(32))),
    "aifc-sowt24": (TYPE_AIFF, aiff(24, 2, ramp(36), b"sowt")),
    "aifc-fl32": (TYPE_AIFF, aiff(32, 2, struct.pack(">8f", 0.5, -0.5, 1.0, -1.0, 2.0, float("nan"), 1e-9, -3.0), b"fl32")),
    "aifc-fl64": (TYPE_AIFF, aiff(64, 1, struct.pack(">4d", 0.25, -1.5, float("inf"), -1e300), b"fl64")),
    "next24": (TYPE_NEXT, nextsnd(4, 2, ramp(37))),
    "next32": (TYPE_NEXT, nextsnd(5, 1, ramp(33))),
    "next-float": (TYPE_NEXT, nextsnd(6, 2, struct.pack(">4f", 0.1, -0.9, 1.5, -2.0))),
    "next-double": (TYPE_NEXT, nextsnd(7, 1, struct.pack(">2d", 0.7, -1.01))),
    "next-alaw": (TYPE_NEXT, nextsnd(27, 2, ramp(40))),
    "voc16": (TYPE_VOC, voc([vocnew(96000, 16, 2, 4, ramp(40)), vocblock(2, ramp(8)),
                             vocblock(3, struct.pack("<HB", 3, 0)), vocblock(1, b"\x83\x00" + ramp(4))])),
    "voc-alaw": (TYPE_VOC, voc([vocnew(8000, 8, 1, 6, ramp(20)), vocblock(2, ramp(5))])),
    "voc-ulaw": (TYPE_VOC, voc([vocnew(8000, 8, 2, 7, ramp(20))])),
    "voc-new8-packed": (TYPE_VOC, voc([vocnew(11025, 4, 1, 1, ramp(20)), vocblock(2, ramp(6))])),
    "voc-continued": (TYPE_VOC, voc([vocblock(8, struct.pack("<HBB", 0xD2C0, 0, 1)),
                                     vocblock(1, b"\x00\x00" + ramp(20)), vocblock(2, ramp(9))])),
    "svx-stereo": (TYPE_SVX, svx_stereo(ramp(41))),
}


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else "seeds"
    for sub in ("detect", "convert"):
        os.makedirs(os.path.join(out, sub), exist_ok=True)
    for name, (kind, image) in SEEDS.items():
        with open(os.path.join(out, "detect", name), "wb") as f:
            f.write(image)
        # To 16-bit and to 8-bit raw data, the source's channels, the default format.
        for suffix, shape in (("", 0xF2), ("-8bit", 0xF1)):
            with open(os.path.join(out, "convert", name + suffix), "wb") as f:
                f.write(bytes([kind, 0, shape, 0]) + image)


if __name__ == "__main__":
    main()
