#!/usr/bin/python3
"""Tags for the tag tests, made and read by mutagen (an independent reader), and the raw bytes of
each ID3 v2 frame as they lie in a file.

  id3_peer.py make FILE KIND   gives FILE (an MP3 without tags) the tags of KIND
  id3_peer.py dump FILE        prints what mutagen reads, and every frame's identifier with the
                               SHA-256 of its bytes (header flags and data), one a line
"""
import hashlib
import struct
import sys

from mutagen.apev2 import APEv2
from mutagen.id3 import (APIC, COMM, ID3, PRIV, TALB, TCON, TIT2, TPE1, TRCK, TXXX, TYER, USLT,
                         TDRC)

COVER = bytes((i * 7 + 3) % 251 for i in range(300 * 1024))


def common_frames(tag, encoding):
    tag.add(APIC(encoding=0, mime="image/jpeg", type=3, desc="", data=COVER))
    tag.add(TXXX(encoding=encoding, desc="MOOD", text="calm"))
    tag.add(USLT(encoding=encoding, lang="eng", desc="", text="la la la"))
    tag.add(PRIV(owner="org.example", data=b"\x00\x01\x02\xff"))
    tag.add(COMM(encoding=encoding, lang="eng", desc="", text="first comment"))


def make(path, kind):
    if kind == "v23cover":
        tag = ID3()
        tag.add(TIT2(encoding=1, text="Live Set"))
        tag.add(TPE1(encoding=1, text="The Band"))
        tag.add(TALB(encoding=0, text="Concert"))
        tag.add(TYER(encoding=0, text="1999"))
        common_frames(tag, 1)
        tag.save(path, v2_version=3, v1=0)
    elif kind == "v24utf8":
        tag = ID3()
        tag.add(TIT2(encoding=3, text="Живой концерт"))
        tag.add(TPE1(encoding=3, text="楽団"))
        tag.add(TALB(encoding=3, text="Συναυλία"))
        tag.add(TDRC(encoding=3, text="2001"))
        tag.add(TCON(encoding=3, text="Jazz"))
        common_frames(tag, 3)
        tag.save(path, v2_version=4, v1=0)
    elif kind == "v22":
        # mutagen writes no ID3 v2.2: the frames are laid out by hand (3-byte identifiers and
        # sizes, text encoding 0).
        def frame(ident, data):
            return ident + struct.pack(">I", len(data))[1:] + data
        body = frame(b"TT2", b"\x00Old Title") + frame(b"TP1", b"\x00Old Artist")
        body += frame(b"PIC", b"\x00JPG\x03\x00" + COVER[:1000])
        body += b"\x00" * 64
        size = len(body)
        header = b"ID3\x02\x00\x00" + bytes([(size >> 21) & 127, (size >> 14) & 127,
                                             (size >> 7) & 127, size & 127])
        with open(path, "rb") as f:
            audio = f.read()
        with open(path, "wb") as f:
            f.write(header + body + audio)
    elif kind == "none":
        pass
    elif kind == "v1only":
        tag = ID3()
        tag.add(TIT2(encoding=0, text="V1 Title"))
        tag.add(TPE1(encoding=0, text="V1 Artist"))
        tag.save(path, v1=2)
        ID3(path).delete(path, delete_v1=False, delete_v2=True)
    elif kind == "ape_v1":
        ape = APEv2()
        ape["Title"] = "Ape Title"
        ape.save(path)
        tag = ID3()
        tag.add(TIT2(encoding=0, text="V1 Title"))
        tag.save(path, v1=2)
        ID3(path).delete(path, delete_v1=False, delete_v2=True)
    else:
        raise SystemExit("unknown kind " + kind)


def syncsafe(b):
    return (b[0] << 21) | (b[1] << 14) | (b[2] << 7) | b[3]


def raw_frames(data):
    """The frames of the leading tag: (identifier, SHA-256 of flags and data), in order."""
    if data[:3] != b"ID3":
        return 0, []
    major = data[3]
    end = 10 + syncsafe(data[6:10])
    frames = []
    pos = 10
    header = 6 if major == 2 else 10
    while pos + header <= end and data[pos] != 0:
        if major == 2:
            ident = data[pos:pos + 3]
            size = int.from_bytes(data[pos + 3:pos + 6], "big")
            body = data[pos + 6:pos + 6 + size]
        else:
            ident = data[pos:pos + 4]
            size_bytes = data[pos + 4:pos + 8]
            size = syncsafe(size_bytes) if major == 4 else int.from_bytes(size_bytes, "big")
            body = data[pos + 8:pos + 10 + size]
        frames.append([ident.decode("latin-1"), hashlib.sha256(body).hexdigest()])
        pos += header + size
    return end, frames


def dump(path):
    """Prints one line per fact: TAGSIZE n, FRAME ID sha256 (in order), VERSION n (mutagen's
    reading: 1 for an ID3 v1 tag only), TEXT ID text, COVER sha256, or ERROR text."""
    with open(path, "rb") as f:
        data = f.read()
    size, frames = raw_frames(data)
    print("TAGSIZE", size)
    for ident, digest in frames:
        print("FRAME", ident, digest)
    try:
        tag = ID3(path)
    except Exception as error:  # no tag, or one mutagen does not read
        print("ERROR", str(error).replace("\n", " "))
        return
    print("VERSION", tag.version[1])
    for key in ("TIT2", "TPE1", "TALB", "TDRC", "TRCK", "TCON"):
        if key in tag:
            print("TEXT", key, str(tag[key]))
    comments = [f for f in tag.getall("COMM") if f.desc == ""]
    if comments:
        print("TEXT", "COMM", str(comments[0]))
    for picture in tag.getall("APIC"):
        print("COVER", hashlib.sha256(picture.data).hexdigest())


if __name__ == "__main__":
    if sys.argv[1] == "make":
        make(sys.argv[2], sys.argv[3])
    elif sys.argv[1] == "dump":
        dump(sys.argv[2])
