#!/bin/bash
# Crash test of Batch Mode: runs `mevrada-cli batch` on copies of a tree of fixtures, kills it
# with SIGKILL at random moments, lets the next run look (a batch run that changes nothing: its
# clean-up of leftovers rolls back the changes in place that the killed run left unfinished) and
# checks on every file that it is either exactly as it was or exactly as a complete run rewrites
# it, never missing or truncated, with its permission bits kept. The killed run may leave only
# "mp3*.tmp" files and "jnl*.tmp" journals; the next run leaves none.
#
# Usage: batch_kill_test.sh MEVRADA_CLI FIXTURE_DIR [TRIALS]
set -euo pipefail

cli=$1
data=$2
trials=${3:-8}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

make_tree() {
    local dest=$1
    mkdir -p "$dest/a/b" "$dest/c d"
    for f in cbr128.mp3 vbr_xing.mp3 mono.mp3 crc.mp3 mpeg2.mp3 mpeg25.mp3 layer2.mp2 \
        tagged.mp3 cbr_info.mp3; do
        cp "$data/$f" "$dest/$f"
        cp "$data/$f" "$dest/a/b/x $f"
    done
    # Longer files, so that the run lasts long enough to be killed inside a file: the frames
    # of cbr128.mp3 repeated make one long constant-bitrate stream.
    for i in $(seq 1 10); do
        for _ in $(seq 1 40); do cat "$data/cbr128.mp3"; done >"$dest/c d/long \"$i\".mp3"
    done
    printf 'not audio' >"$dest/a/notes.mp3"
    chmod 640 "$dest/cbr128.mp3"
    chmod 604 "$dest/c d/long \"3\".mp3"
}

run_batch() {
    "$cli" batch "$1" --recursive --normalise 2 --quiet >/dev/null 2>&1
}

make_tree "$work/orig"
cp -a "$work/orig" "$work/ref"
start=$(date +%s%N)
run_batch "$work/ref"
end=$(date +%s%N)
duration_ms=$(((end - start) / 1000000))
[ "$duration_ms" -ge 1 ] || duration_ms=1
echo "complete run: ${duration_ms} ms"

changed=0
while IFS= read -r -d '' f; do
    cmp -s "$work/orig/$f" "$work/ref/$f" || changed=$((changed + 1))
done < <(cd "$work/orig" && find . -type f -print0)
echo "files a complete run rewrites: $changed"
[ "$changed" -gt 10 ] || { echo "FAIL: the complete run rewrote too few files"; exit 1; }

failures=0
mixed=0
trial=0
# More kills when too few landed inside the run (a loaded machine makes the timing uneven).
while [ "$trial" -lt "$trials" ] || { [ "$mixed" -lt 2 ] && [ "$trial" -lt $((trials * 3)) ]; }; do
    trial=$((trial + 1))
    tree="$work/t$trial"
    cp -a "$work/orig" "$tree"
    # A moment anywhere from the start to three quarters of the complete run.
    delay_ms=$((RANDOM % (duration_ms * 3 / 4 + 1)))
    "$cli" batch "$tree" --recursive --normalise 2 --quiet >/dev/null 2>&1 &
    pid=$!
    sleep "$(printf '%d.%03d' $((delay_ms / 1000)) $((delay_ms % 1000)))"
    kill -9 "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true

    leftovers=0
    while IFS= read -r -d '' f; do
        if [ ! -e "$work/orig/$f" ]; then
            case "$(basename "$f")" in
            mp3*.tmp | jnl*.tmp) leftovers=$((leftovers + 1)) ;;
            *)
                echo "FAIL trial $trial: unexpected file $f"
                failures=$((failures + 1))
                ;;
            esac
        fi
    done < <(cd "$tree" && find . -type f -print0)
    # The next run, which changes nothing, looks first.
    "$cli" batch "$tree" --recursive --quiet >"$work/next.txt" 2>&1 || {
        echo "FAIL trial $trial: the next run failed:"
        cat "$work/next.txt"
        failures=$((failures + 1))
    }

    old=0
    new=0
    while IFS= read -r -d '' f; do
        if [ ! -f "$tree/$f" ]; then
            echo "FAIL trial $trial: $f is missing"
            failures=$((failures + 1))
        elif cmp -s "$work/orig/$f" "$tree/$f"; then
            old=$((old + 1))
        elif cmp -s "$work/ref/$f" "$tree/$f"; then
            new=$((new + 1))
        else
            echo "FAIL trial $trial: $f is neither the original nor the rewritten file"
            failures=$((failures + 1))
        fi
        if [ -f "$tree/$f" ] && [ "$(stat -c %a "$work/orig/$f")" != "$(stat -c %a "$tree/$f")" ]; then
            echo "FAIL trial $trial: $f lost its permission bits"
            failures=$((failures + 1))
        fi
    done < <(cd "$work/orig" && find . -type f -print0)
    while IFS= read -r -d '' f; do
        if [ ! -e "$work/orig/$f" ]; then
            echo "FAIL trial $trial: $f is still there after the next run"
            failures=$((failures + 1))
        fi
    done < <(cd "$tree" && find . -type f -print0)
    echo "trial $trial: killed after ${delay_ms} ms: $new rewritten, $old as they were," \
        "$leftovers temporary files and journals left"
    if [ "$new" -gt 0 ] && [ "$new" -lt "$changed" ]; then
        mixed=$((mixed + 1))
    fi
    rm -rf "$tree"
done

if [ "$failures" -gt 0 ]; then
    echo "FAIL: $failures violations"
    exit 1
fi
# At least one kill must have landed inside the run, or the test proved nothing.
if [ "$mixed" -eq 0 ]; then
    echo "FAIL: no kill landed between the first and the last rewrite"
    exit 1
fi
echo "PASS: every file whole or completely rewritten in $trial kills ($mixed inside the run)"
