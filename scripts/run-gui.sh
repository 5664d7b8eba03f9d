#!/usr/bin/env bash
# Starts the desktop program, or explains what to do when there is no display.
set -euo pipefail
bindir=${1:-build/bin}
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    cat >&2 <<MSG
There is no graphical display here (neither DISPLAY nor WAYLAND_DISPLAY is set), so the
Mevrada window cannot open. The command-line tool works without one:

  $bindir/mevrada-cli info FILE.mp3          stream information and ID3 v1 tag
  $bindir/mevrada-cli scan FILE.mp3          frame count and average gain
  $bindir/mevrada-cli --help                 every command

To see the window on a machine without a screen, run it under a virtual one:
  xvfb-run $bindir/mevrada
MSG
    exit 1
fi
exec "$bindir/mevrada"
