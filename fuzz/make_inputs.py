#!/usr/bin/env python3
"""Writes the fuzzer's seed corpus (fuzz/corpus/) and the hand-made reproducers of faults the
fuzzer found (tests/data/fuzz/). Run by hand; the tests only read the results. Inputs that the
fuzzer itself finds are copied into tests/data/fuzz/ as they are."""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
CORPUS = os.path.join(HERE, "corpus")
REPRODUCERS = os.path.join(HERE, "..", "tests", "data", "fuzz")

# kbit/s by (version code, layer code) for bitrate index 1..14
MPEG1 = {3: [32, 64, 96, 128, 160, 192, 224, 256, 288, 320, 352, 384, 416, 448],
         2: [32, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320, 384],
         1: [32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320]}
MPEG2 = {3: [32, 48, 56, 64, 80, 96, 112, 128, 144, 160, 176, 192, 224, 256],
         2: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
         1: [8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160]}
RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def header(version=3, layer=1, bitrate=9, rate=0, padding=0, mode=0):
    return bytes([0xFF, 0xE0 | version << 3 | layer << 1 | 1,
                  bitrate << 4 | rate << 2 | padding << 1, mode << 6])


def frame_length(version=3, layer=1, bitrate=9, rate=0, padding=0, mode=0):
    kbps = (MPEG1 if version == 3 else MPEG2)[layer][bitrate - 1]
    coefficient = 48 if layer == 3 else 72 if (layer == 1 and version != 3) else 144
    return coefficient * kbps * 1000 // RATES[version][rate] + padding


def frame(**f):
    return header(**f) + bytes(frame_length(**f) - 4)


def tag_offset(version=3, mode=0, **_):
    mono = mode == 3
    return (21 if mono else 36) if version == 3 else (13 if mono else 21)


def header_frame(marker=b"Xing", frames=0, **f):
    data = bytearray(frame(**f))
    x = tag_offset(**f)
    data[x:x + 8] = marker + struct.pack(">I", 0x0F)
    data[x + 8:x + 12] = struct.pack(">I", frames)
    data[x + 12:x + 16] = struct.pack(">I", len(data))
    data[x + 16:x + 116] = bytes(range(1, 101))
    return bytes(data)


def write(folder, name, data):
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


# Seeds: small files of every shape the analyser knows.
write(CORPUS, "cbr3.mp3", frame() * 3)
write(CORPUS, "xing2.mp3", header_frame(frames=2) + frame() * 2)
write(CORPUS, "info2.mp3", header_frame(marker=b"Info", frames=2) + frame() * 2)
write(CORPUS, "mpeg2_mono4.mp3", frame(version=2, bitrate=8, mode=3) * 4)
write(CORPUS, "layer2_3.mp2", frame(layer=2, bitrate=4) * 3)
write(CORPUS, "tags.mp3", b"ID3\x03\x00\x00\x00\x00\x00\x14" + bytes(20) + frame() * 2
      + b"TAG" + b"Title".ljust(30, b"\0") + bytes(94) + b"\x08")

# A 130-byte file whose ID3 v1 marker "TAG" lies at byte 2, inside the header of a frame whose
# "Xing" marker lies in the tag's artist field: the end-of-audio search starts at byte -2.
# FF FB 54 41 is MPEG 1 Layer III, 64 kbit/s, 48000 Hz.
tail = bytearray(b"\xFF\xFB" + b"TAG" + bytes(125))
tail[36:40] = b"Xing"
write(REPRODUCERS, "tag_v1_at_byte_2.mp3", bytes(tail))

# A valid 3 KB file whose Xing frame claims 1,200,000,000 frames: the gain scan reserved a byte
# for each, and the length text converted 1.2e9 * 2.6 to an int32.
write(REPRODUCERS, "huge_xing_count.mp3", header_frame(frames=1_200_000_000) + frame() * 6)

# A 2 KB file that starts with a 2880-byte Xing frame (MPEG 2.5 Layer II, 160 kbit/s, 8000 Hz)
# and holds ten 144-byte frames of the same layer inside its length: AudioStart lay after the
# end of the file.
big = dict(version=0, layer=2, bitrate=14, rate=2)
small = dict(version=0, layer=2, bitrate=1, rate=2)
write(REPRODUCERS, "header_frame_past_end.mp3",
      header_frame(frames=5, **big)[:500] + frame(**small) * 10)

# 200 frames of 24 bytes (MPEG 2 Layer III, 8 kbit/s, 24000 Hz) behind a Xing frame that
# counts 100: the scan's progress went to 199 %.
tiny = dict(version=2, bitrate=1, rate=1)
write(REPRODUCERS, "xing_count_below_frames.mp3",
      header_frame(frames=100, version=2, bitrate=8, rate=1) + frame(**tiny) * 200)
