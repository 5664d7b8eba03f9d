#!/usr/bin/python3
"""What independent readers make of the LAME tag of an MP3 file's header frame.

  lame_peer.py FILE   prints, one a line:
    MUTAGEN ENCODER DELAY PADDING SAMPLES   mutagen's reading: its encoder text ("-" when it
                                            reads no LAME tag), the delay and padding it takes
                                            and the samples its length stands for
    TAGCRC STORED COMPUTED                  the tag's own CRC and that of the frame's bytes
                                            before it
    MUSICCRC STORED COMPUTED                the music CRC and that of the bytes from the end of
                                            the header frame over the music length
    MUSICLENGTH STORED FRAMESEND            the music length and where the last whole frame
                                            ends, counted from the header frame's start

The checksums are computed here, from the definition of the tag (CRC-16 with the reflected
polynomial 0xA001, starting at 0), and the frames are walked here, so nothing of the program
under test is used.
"""
import sys

import mutagen.mp3

BITRATES = {
    (3, 1): [0, 32, 40, 48, 56, 64, 80, 96, 112, 128, 160, 192, 224, 256, 320],
    (2, 1): [0, 8, 16, 24, 32, 40, 48, 56, 64, 80, 96, 112, 128, 144, 160],
}
RATES = {3: [44100, 48000, 32000], 2: [22050, 24000, 16000], 0: [11025, 12000, 8000]}


def crc16(data):
    crc = 0
    for byte in data:
        crc ^= byte
        for _ in range(8):
            crc = (crc >> 1) ^ 0xA001 if crc & 1 else crc >> 1
    return crc


def frame_length(data, at):
    """Length of the Layer III frame whose header is at `at`, or 0."""
    if at + 4 > len(data) or data[at] != 0xFF or data[at + 1] & 0xE0 != 0xE0:
        return 0
    version, layer = data[at + 1] >> 3 & 3, data[at + 1] >> 1 & 3
    index, rate, padding = data[at + 2] >> 4, data[at + 2] >> 2 & 3, data[at + 2] >> 1 & 1
    if layer != 1 or version == 1 or index in (0, 15) or rate == 3:
        return 0
    kbps = BITRATES[(3 if version == 3 else 2, 1)][index]
    coefficient = 144 if version == 3 else 72
    return coefficient * kbps * 1000 // RATES[version][rate] + padding


def main(path):
    data = open(path, "rb").read()
    start = 0
    if data[:3] == b"ID3":
        size = data[6] << 21 | data[7] << 14 | data[8] << 7 | data[9]
        start = 10 + size
    version, mono = data[start + 1] >> 3 & 3, data[start + 3] >> 6 == 3
    side = (17 if mono else 32) if version == 3 else (9 if mono else 17)
    # The marker follows the side information's place as if the frame had no CRC, also when
    # it has one (as lame writes it, and decoders look for it).
    marker = start + 4 + side
    assert data[marker:marker + 4] in (b"Xing", b"Info"), "no Xing or Info header"
    flags = int.from_bytes(data[marker + 4:marker + 8], "big")
    tag = marker + 8 + (4 if flags & 1 else 0) + (4 if flags & 2 else 0) + \
        (100 if flags & 4 else 0) + (4 if flags & 8 else 0)

    info = mutagen.mp3.MP3(path).info
    # mutagen's reading of the header itself, for the delay and padding it takes.
    from mutagen.mp3._util import XingHeader
    with open(path, "rb") as f:
        f.seek(marker)
        lame = XingHeader(f).lame_header
    samples = round(info.length * info.sample_rate)
    encoder = info.encoder_info.replace(" ", "_") or "-"
    if lame is None:
        print("MUTAGEN", encoder, -1, -1, samples)
    else:
        print("MUTAGEN", encoder, lame.encoder_delay_start, lame.encoder_padding_end, samples)

    print("TAGCRC", int.from_bytes(data[tag + 34:tag + 36], "big"), crc16(data[start:tag + 34]))
    music_length = int.from_bytes(data[tag + 28:tag + 32], "big")
    header_end = start + frame_length(data, start)
    print("MUSICCRC", int.from_bytes(data[tag + 32:tag + 34], "big"),
          crc16(data[header_end:start + music_length]))
    at = header_end
    while True:
        length = frame_length(data, at)
        if length == 0 or at + length > len(data):
            break
        at += length
    print("MUSICLENGTH", music_length, at - start)


if __name__ == "__main__":
    main(sys.argv[1])
