#!/usr/bin/env bash
# Builds the libFuzzer harness with clang and runs it (make fuzz).
#   FUZZ_SECONDS   how long to fuzz (default 120)
#   FUZZ_JOBS      parallel fuzzing processes (default 1)
# Inputs that crash are written to build-fuzz/artifacts/; copy each into tests/data/fuzz/ with
# a name that says what it shows, and the normal tests replay it from then on.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-120}
jobs=${FUZZ_JOBS:-1}

if ! command -v clang++ >/dev/null; then
    if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
        echo "clang++ is missing: installing the Debian package clang" >&2
        DEBIAN_FRONTEND=noninteractive apt-get install -y clang
    else
        echo "make fuzz needs clang++ with libFuzzer: sudo apt-get install clang" >&2
        exit 1
    fi
fi

cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_COMPILER=clang++ \
    -DMEVRADA_GUI=OFF -DMEVRADA_TESTS=OFF -DMEVRADA_FUZZ=ON
cmake --build "$build" -j"${JOBS:-2}" --target mevrada_fuzz

# The seed corpus stays as committed; new inputs collect in the build folder.
mkdir -p "$build/corpus" "$build/artifacts"
cd "$build"
parallel=()
if [ "$jobs" -gt 1 ]; then
    parallel=(-jobs="$jobs" -workers="$jobs") # each process logs to fuzz-N.log here
fi
exec ./bin/mevrada_fuzz -max_total_time="$seconds" "${parallel[@]}" -max_len=8192 \
    -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$build/artifacts/" \
    "$build/corpus" "$here/corpus" "$root/tests/data/fuzz"
