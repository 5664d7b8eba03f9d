#!/usr/bin/env bash
# Runs the benchmarks (make bench). Argument: the folder that holds the built programs.
set -euo pipefail
bindir=${1:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
"$bindir/mevrada_bench" "$here/../tests/data/cbr128.mp3" 100
"$bindir/mevrada_job_bench" "$here/../tests/data/crc.mp3" 100
