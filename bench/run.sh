#!/usr/bin/env bash
# Runs the benchmarks (make bench). Argument: the folder that holds the built programs.
# BENCH_ROUNDS (default 15) rounds of each measurement; the figures are medians with the
# fastest and slowest round beside them, because a shared machine is noisy.
set -euo pipefail
bindir=${1:-build/bin}
here=$(cd "$(dirname "$0")" && pwd)
"$bindir/mevrada_bench" "$here/../tests/data/cbr128.mp3" 100 "${BENCH_ROUNDS:-15}"
"$bindir/mevrada_job_bench" "$here/../tests/data/crc.mp3" 100
if [ -x "$bindir/mevrada_open_bench" ]; then
    "$bindir/mevrada_open_bench" "$here/../tests/data/cbr128.mp3" 120 "${BENCH_ROUNDS:-7}"
fi
"$bindir/mevrada_wav_bench" "$bindir/mevrada-cli" "$here/../tests/data/cbr128.mp3" 100 3
"$bindir/mevrada_catalog_bench" "$here/../tests/data" 1000
