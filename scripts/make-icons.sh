#!/usr/bin/env bash
# Draws the PNG icons (48, 128 and 256 px) from packaging/icons/mevrada.svg with rsvg-convert
# (Debian package librsvg2-bin). Run by hand after the SVG changes; the PNGs are committed, so a
# build needs no SVG renderer.
set -euo pipefail
cd "$(dirname "$0")/../packaging/icons"
for size in 48 128 256; do
    rsvg-convert --width "$size" --height "$size" --output "mevrada-$size.png" mevrada.svg
done
