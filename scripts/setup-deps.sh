#!/usr/bin/env bash
# Installs the Debian packages Mevrada needs to build, test and run; with the argument "bench",
# also those the benchmarks need (make bench).
# As root it runs apt-get itself; otherwise it prints the command to run and stops.
set -euo pipefail

packages=(
    cmake g++ make pkg-config       # toolchain
    qt6-base-dev                    # Qt 6 Core, Gui, Widgets, Test (platform plugins included)
    libmpg123-dev mpg123            # decoder and audio output (libmpg123, libout123 and its modules)
    libgtest-dev libgmock-dev       # unit tests
    clang-format                    # the format check of the test command
    libcue-dev                      # cue sheets
    twolame                         # tests: the Layer II recordings of the pause tests
    fonts-dejavu-core               # a font for the windows, also under the offscreen platform
    dpkg-dev file                   # make deb: dpkg-shlibdeps, and file to find the programs
    desktop-file-utils appstream    # the install checks: desktop entry and AppStream metainfo
    man-db lintian                  # the install checks: manual pages and the Debian package
    libebur128-dev libtag1-dev      # loudness (EBU R128) and ID3 v2 / APEv2 tags
    ffmpeg                          # tests: an independent decoder, its CRC check and loudness
    loudgain mp3gain                # tests: album loudness and gain changes by the usual tools
    python3-mutagen                 # tests: an independent tag reader
    lame sox                        # tests: real encoder output made in the loudness tests
    gstreamer1.0-tools              # tests: GStreamer's decoding of outputs (gst-launch-1.0)
    gstreamer1.0-plugins-good       #   mpegaudioparse, mpg123audiodec and id3demux (Debian 12)
    gstreamer1.0-plugins-ugly       #   where another release keeps mpg123audiodec
)
if [ "${1:-}" = bench ]; then
    packages+=(
        hyperfine                   # times whole processes
        time                        # GNU time: peak memory of a process
        mp3gain                     # the gain tool the gain change is compared with
        mp3splt                     # the splitter the pause search is compared with
    )
fi

missing=()
for p in "${packages[@]}"; do
    status=$(dpkg-query -W -f='${db:Status-Status}' "$p" 2>/dev/null || true)
    [ "$status" = "installed" ] || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -ne 0 ]; then
    echo "Mevrada needs these Debian packages: ${missing[*]}" >&2
    echo "Install them with:" >&2
    echo "  sudo apt-get update && sudo apt-get install -y ${missing[*]}" >&2
    exit 1
fi

echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
