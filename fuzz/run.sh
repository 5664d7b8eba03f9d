#!/usr/bin/env bash
# Builds the libFuzzer harnesses with clang and runs them (make fuzz).
#   FUZZ_TARGETS   which harnesses, in turn (default "cuts analyser"):
#                    cuts      split and export, plain and exact, every output checked
#                    analyser  every reader of the analysis core
#   FUZZ_SECONDS   how long to fuzz each (default 120)
#   FUZZ_JOBS      parallel fuzzing processes (default 1)
# Inputs that crash are written to build-fuzz/artifacts/; copy each into tests/data/fuzz/ with
# a name that says what it shows, and the normal tests replay it from then on (through the
# readers, and through every way of cutting).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
build=${FUZZ_BUILD_DIR:-$root/build-fuzz}
seconds=${FUZZ_SECONDS:-120}
jobs=${FUZZ_JOBS:-1}
targets=${FUZZ_TARGETS:-cuts analyser}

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
cmake --build "$build" -j"${JOBS:-2}" --target mevrada_fuzz mevrada_cut_fuzz

mkdir -p "$build/artifacts"
cd "$build"
parallel=()
if [ "$jobs" -gt 1 ]; then
    parallel=(-jobs="$jobs" -workers="$jobs") # each process logs to fuzz-N.log here
fi
status=0
for target in $targets; do
    case "$target" in
    cuts) binary=mevrada_cut_fuzz ;;
    analyser) binary=mevrada_fuzz ;;
    *)
        echo "unknown fuzz target '$target' (cuts, analyser)" >&2
        exit 2
        ;;
    esac
    # The seed corpus stays as committed; new inputs collect in the build folder.
    mkdir -p "$build/corpus-$target"
    echo "fuzzing $target for $seconds s" >&2
    ./bin/$binary -max_total_time="$seconds" "${parallel[@]}" -max_len=8192 \
        -rss_limit_mb=2048 -malloc_limit_mb=512 -artifact_prefix="$build/artifacts/$target-" \
        "$build/corpus-$target" "$here/corpus" "$root/tests/data/fuzz" || status=$?
done
exit "$status"
