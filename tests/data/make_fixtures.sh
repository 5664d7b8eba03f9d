#!/usr/bin/env bash
# Rebuilds the real-encoder fixtures in this folder. Run by hand; the tests only read the results.
# Needs the Debian packages lame, twolame and sox (made with LAME 3.100, TwoLAME 0.4.0,
# SoX 14.4.2; other versions give other bytes, so update the facts in README.md after a rebuild).
set -euo pipefail

here="$(cd "$(dirname "$0")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for tool in lame twolame sox; do
    command -v "$tool" >/dev/null || { echo "missing $tool (apt-get install -y lame twolame sox)" >&2; exit 1; }
done

# Test signal, 2.2 s, 44.1 kHz 16-bit stereo with different content per channel, so that the
# global gains vary between channels and over time: a loud two-tone part, digital silence, a
# quiet sweep and a loud tone. -D: no dither, so every run makes the same samples.
sox -D -n -r 44100 -b 16 -c 2 "$work/a.wav" synth 0.6 sine 440 sine 660 vol 0.7
sox -D -n -r 44100 -b 16 -c 2 "$work/b.wav" trim 0 0.4
sox -D -n -r 44100 -b 16 -c 2 "$work/c.wav" synth 0.8 sine 200-4000 sine 4000-200 vol 0.1
sox -D -n -r 44100 -b 16 -c 2 "$work/d.wav" synth 0.4 square 1000 sine 150 vol 0.5
sox -D "$work/a.wav" "$work/b.wav" "$work/c.wav" "$work/d.wav" "$work/signal.wav"
sox -D "$work/signal.wav" -c 1 "$work/mono.wav" remix 1,2
sox -D "$work/signal.wav" -r 22050 "$work/signal22.wav"
sox -D "$work/signal.wav" -r 11025 "$work/signal11.wav"
sox -D "$work/signal22.wav" -c 1 "$work/mono22.wav" remix 1,2

# --quiet keeps the log short; -t drops the Xing/Info frame lame writes by default.
lame --quiet -t -b 128 -m s "$work/signal.wav" "$here/cbr128.mp3"
lame --quiet -V 4 "$work/signal.wav" "$here/vbr_xing.mp3"
lame --quiet -t -b 64 -m m "$work/mono.wav" "$here/mono.mp3"
lame --quiet -t -p -b 128 -m s "$work/signal.wav" "$here/crc.mp3"
lame --quiet -t -b 64 -m j "$work/signal22.wav" "$here/mpeg2.mp3"
lame --quiet -t -b 32 -m j "$work/signal11.wav" "$here/mpeg25.mp3"
# The lower sample rates with a CRC in every frame: mono MPEG 2, stereo MPEG 2.5.
lame --quiet -t -p -b 32 -m m "$work/mono22.wav" "$here/mpeg2_crc_mono.mp3"
lame --quiet -t -p -b 32 -m s "$work/signal11.wav" "$here/mpeg25_crc.mp3"
twolame --quiet -b 192 -m s "$work/signal.wav" "$here/layer2.mp2"
# lame's default for a constant bitrate: an "Info" frame first, laid out like a Xing frame.
lame --quiet -b 128 -m s "$work/signal.wav" "$here/cbr_info.mp3"
# Leading ID3 v2 and trailing ID3 v1 tag; the Info frame is kept here on purpose (a real CBR
# file whose first frame after the tag is an "Info" frame, not a "Xing" one).
lame --quiet -b 128 -m s --add-id3v2 --tt "Fixture Title" --ta "Fixture Artist" \
    --tl "Fixture Album" --ty 2004 --tc "Fixture comment" --tg Jazz \
    "$work/signal.wav" "$here/tagged.mp3"

ls -l "$here"/*.mp3 "$here"/*.mp2
