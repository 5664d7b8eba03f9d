#!/usr/bin/env bash
# Runs the benchmarks (make bench). Argument: the folder that holds the built programs.
#
# Every row times whole processes against whole processes: a mevrada-cli command against the
# standard tool a user would otherwise run, both started by hyperfine in the same way. Each round
# runs the two commands once after the other (which one goes first alternates from round to
# round), so that a noisy neighbour on a shared machine slows both alike; the first round of a
# row has a warm-up run of each. A row prints the median over its rounds of the per-round ratio
# ours / theirs with the lowest and highest ratio beside it, the median times, and the peak
# resident memory of our process (GNU time, in one more run after the rounds).
#
# The inputs are made here from the audio frames of the real fixtures in tests/data, in a
# temporary folder that is removed at the end.
#
# Environment: BENCH_ROUNDS (default 9) rounds of the quick rows, BENCH_SLOW_ROUNDS (3) of the
# decoding rows; BENCH_MEGABYTES (96) the size of the large file; BENCH_MANY (20) files of
# BENCH_MANY_MEGABYTES (1) each for the rows over many files; BENCH_SMALL (1000) small files for
# the catalogue and Batch Mode rows; BENCH_TINY (4000) tiny files for the towav row; BENCH_ONLY a bash regular expression that a row's name must
# match for the row to run ("split|join", say).
#
# The Batch Mode row of small files compares unlike work: Batch Mode flushes each rewritten file
# to the disk before it takes the old file's name (a crash never loses a file), mp3gain does not.
set -euo pipefail
bindir=$(cd "${1:-build/bin}" && pwd)
here=$(cd "$(dirname "$0")" && pwd)
data="$here/../tests/data"
cli="$bindir/mevrada-cli"
rounds=${BENCH_ROUNDS:-9}
slowRounds=${BENCH_SLOW_ROUNDS:-3}
megabytes=${BENCH_MEGABYTES:-96}
many=${BENCH_MANY:-20}
manyMegabytes=${BENCH_MANY_MEGABYTES:-1}
small=${BENCH_SMALL:-1000}
tiny=${BENCH_TINY:-4000}
only=${BENCH_ONLY:-}

for tool in hyperfine /usr/bin/time mpg123 mp3gain; do
    if ! command -v "$tool" > /dev/null; then
        echo "bench: $tool is missing; scripts/setup-deps.sh bench installs it" >&2
        exit 1
    fi
done

work=$(mktemp -d "${TMPDIR:-/tmp}/mevrada-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

# The median of the numbers on standard input, then the lowest and the highest.
spread() {
    sort -g | awk '{ v[NR] = $1 } END {
        if (NR == 0) { print "- - -"; exit }
        m = NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2
        printf "%.3f %.3f %.3f\n", m, v[1], v[NR] }'
}

# row NAME GOAL ROUNDS PREPARE OURS THEIRS
# GOAL is the ratio ours / theirs aimed at ("" for none); PREPARE runs before every run of either
# command (hyperfine's --prepare, untimed; ":" for nothing).
row() {
    local name=$1 goal=$2 n=$3 prepare=$4 ours=$5 theirs=$6
    if [ -n "$only" ] && ! [[ $name =~ $only ]]; then
        return
    fi
    local csv="$work/round.csv" memory="$work/memory.txt"
    : > "$memory"
    : > "$work/ratios" && : > "$work/ours" && : > "$work/theirs"
    for ((round = 0; round < n; ++round)); do
        local warmup=0
        [ "$round" -eq 0 ] && warmup=1
        local first=("-n" ours "$ours") second=("-n" theirs "$theirs")
        if ((round % 2)); then
            first=("-n" theirs "$theirs")
            second=("-n" ours "$ours")
        fi
        if ! hyperfine --style none --warmup "$warmup" --runs 1 --prepare "$prepare" \
            --export-csv "$csv" "${first[@]}" "${second[@]}" > "$work/hyperfine.log" 2>&1; then
            echo "$name: a command failed:" >&2
            cat "$work/hyperfine.log" >&2
            exit 1
        fi
        # command,mean,stddev,median,user,system,min,max: one run, so the mean is its time.
        awk -F, -v ours="$work/ours" -v theirs="$work/theirs" -v ratios="$work/ratios" '
            $1 == "ours" { o = $2 } $1 == "theirs" { t = $2 }
            END { print o >> ours; print t >> theirs; printf "%.6f\n", o / t >> ratios }' "$csv"
    done
    # The peak memory in a run of its own, so that the timed runs are the bare commands.
    sh -c "$prepare"
    /usr/bin/time -o "$memory" -f %M sh -c "exec $ours" > /dev/null
    local ratio ourTime theirTime peak
    read -r ratio low high < <(spread < "$work/ratios")
    read -r ourTime _ _ < <(spread < "$work/ours")
    read -r theirTime _ _ < <(spread < "$work/theirs")
    peak=$(tail -n 1 "$memory")
    printf '%-44s %6.3f x  (%.3f .. %.3f, %d rounds)' "$name" "$ratio" "$low" "$high" "$n"
    [ -n "$goal" ] && printf '  goal <= %s' "$goal"
    printf '\n%-44s ours %.3f s, theirs %.3f s (medians); our peak memory %s KB\n' "" \
        "$ourTime" "$theirTime" "${peak:-?}"
}

skip() {
    printf '%-44s skipped: %s\n' "$1" "$2"
}

# The inputs.
"$bindir/mevrada_bench_input" "$data/cbr128.mp3" "$work/large.mp3" "$megabytes"
"$bindir/mevrada_bench_input" "$data/crc.mp3" "$work/crc.mp3" "$megabytes"
# A variable-bitrate stream of the same size (the frames of an encoder's VBR file, no header frame).
"$bindir/mevrada_bench_input" "$data/vbr_xing.mp3" "$work/large-vbr.mp3" "$megabytes"
mkdir -p "$work/many" "$work/small"
for ((i = 1; i <= many; ++i)); do
    "$bindir/mevrada_bench_input" "$data/cbr128.mp3" "$(printf '%s/many/%02d.mp3' "$work" "$i")" \
        "$manyMegabytes"
done
for ((i = 1; i <= small; ++i)); do
    folder="$work/small/$((i / 100))"
    mkdir -p "$folder"
    cp "$data/cbr128.mp3" "$folder/$i.mp3"
done
# A recording with pauses: a minute of music-like sound (pink noise and a chord with a tremolo)
# and silence, a low hiss and a rumble between, encoded by lame and repeated to the large size.
pausesInput() {
    local parts=() i=0
    for synth in "pinknoise synth sine mix 220 synth sine mix 330 tremolo 3 60 gain -n -10" \
        "sine 440 vol 0" "whitenoise vol 0.001" "brownnoise gain -n -56"; do
        sox -q -n -r 44100 -c 2 -b 16 "$work/part$i.wav" synth 2 $synth
        parts+=("$work/part$i.wav")
        i=$((i + 1))
    done
    sox -q -n -r 44100 -c 2 -b 16 "$work/music.wav" synth 14 pinknoise synth sine mix 220 \
        synth sine mix 330 tremolo 3 60 gain -n -10
    sox -q "$work/music.wav" "$work/part1.wav" "$work/music.wav" "$work/part2.wav" \
        "$work/music.wav" "$work/part3.wav" "$work/music.wav" "$work/pauses.wav"
    lame --quiet -b 128 "$work/pauses.wav" "$work/pauses-short.mp3"
    "$bindir/mevrada_bench_input" "$work/pauses-short.mp3" "$work/pauses.mp3" "$megabytes"
}
havePausePeers=1
for tool in sox lame mp3splt; do
    command -v "$tool" > /dev/null || havePausePeers=0
done
[ "$havePausePeers" -eq 1 ] && pausesInput
# Tiny files: the first three frames of a fixture each.
mkdir -p "$work/tiny"
head -c 1254 "$data/cbr128.mp3" > "$work/tiny.mp3"
for ((i = 1; i <= tiny; ++i)); do
    cp "$work/tiny.mp3" "$work/tiny/$i.mp3"
done
cat "$work/large.mp3" "$work/large-vbr.mp3" "$work/crc.mp3" "$work"/many/*.mp3 > /dev/null
frames=$("$cli" scan --json "$work/crc.mp3" | sed -n 's/.*"FrameCount": *\([0-9]*\).*/\1/p')

echo "mevrada-cli against the standard tools, whole process against whole process"
echo "large file: $(($(stat -c %s "$work/large.mp3") / 1000000)) MB; ratio = ours / theirs, median (lowest .. highest)"
echo

# The one-pass rows, both sides pinned to the same two cores: a scan reads what cat reads, a
# split and a join write what cp and cat write (the kernel copies; the frame walk reads only the
# headers it needs).
pin=""
command -v taskset > /dev/null && pin="taskset -c 0,1 "
for kind in CBR VBR; do
    large="$work/large.mp3"
    [ "$kind" = VBR ] && large="$work/large-vbr.mp3"
    row "scan $kind / cat, 2 cores" 1.2 "$rounds" ":" \
        "$pin'$cli' scan '$large'" \
        "$pin""cat '$large' > /dev/null"
done

# Finding the pauses reads what the scan reads and decodes only the frames around pauses.
if [ "$havePausePeers" -eq 1 ]; then
    row "silences / scan" 1.3 "$rounds" ":" \
        "'$cli' silences '$work/pauses.mp3'" \
        "'$cli' scan '$work/pauses.mp3'"
    row "silences / mp3splt -s (decodes all)" "" "$slowRounds" "rm -rf '$work/splt'; mkdir '$work/splt'" \
        "'$cli' silences '$work/pauses.mp3'" \
        "mp3splt -q -s -P -p th=-48,min=1.0,off=0.8 -d '$work/splt' '$work/pauses.mp3'"
else
    skip "silences" "sox, lame or mp3splt is missing; scripts/setup-deps.sh bench installs them"
fi

for kind in CBR VBR; do
    large="$work/large.mp3"
    [ "$kind" = VBR ] && large="$work/large-vbr.mp3"
    row "split into 10 $kind / cp, 2 cores" 1.3 "$rounds" \
        "rm -rf '$work/split' '$work/copy.mp3'; mkdir '$work/split'" \
        "$pin'$cli' split '$large' --count 10 -o '$work/split' --quiet" \
        "$pin""cp '$large' '$work/copy.mp3'"
done

# Exact cuts write a few frames more before each section; they must cost little.
row "split --exact into 10 / split into 10" 1.1 "$rounds" \
    "rm -rf '$work/split' '$work/split2'; mkdir '$work/split' '$work/split2'" \
    "'$cli' split '$work/large.mp3' --count 10 --exact -o '$work/split' --quiet" \
    "'$cli' split '$work/large.mp3' --count 10 -o '$work/split2' --quiet"

# A split at 1,000 positions (the most the markers allow, the start and the end among them):
# the checks before the first byte must stay linear in the outputs (each output against every
# source once cost 0.7 s here, and grew with the square of the positions).
largeFrames=$("$cli" scan --json "$work/large.mp3" | sed -n 's/.*"FrameCount": *\([0-9]*\).*/\1/p')
positions=$(awk -v n="$largeFrames" 'BEGIN { for (i = 0; i < 1000; ++i) printf "%s%d", (i ? "," : ""), int(i * n / 999) }')
row "split at 1,000 positions / cp" "" "$rounds" \
    "rm -rf '$work/split' '$work/copy.mp3'; mkdir '$work/split'" \
    "'$cli' split '$work/large.mp3' --at '$positions' -o '$work/split' --quiet" \
    "cp '$work/large.mp3' '$work/copy.mp3'"

# The ten sections of each large file for the join rows.
for kind in CBR VBR; do
    large="$work/large.mp3"
    [ "$kind" = VBR ] && large="$work/large-vbr.mp3"
    rm -rf "$work/parts" && mkdir "$work/parts"
    "$cli" split "$large" --count 10 -o "$work/parts" --quiet > /dev/null
    parts=$(printf "'%s' " "$work"/parts/*.mp3)
    row "join of 10 $kind / cat, 2 cores" 1.3 "$rounds" "rm -f '$work/joined.mp3'" \
        "$pin'$cli' join -o '$work/joined.mp3' --quiet $parts" \
        "$pin""cat $parts > '$work/joined.mp3'"
done

# mp3gain changes its file in place: both sides start from a fresh copy made before each run.
row "export --normalise 2 / mp3gain -g 2" 0.8 "$rounds" \
    "cp '$work/crc.mp3' '$work/gain.mp3'; rm -f '$work/louder.mp3'" \
    "'$cli' export '$work/gain.mp3' --from 0 --to $frames --normalise 2 -o '$work/louder.mp3' --quiet" \
    "mp3gain -q -g 2 '$work/gain.mp3'"

row "towav / mpg123 -w" 0.6 "$slowRounds" "rm -f '$work/large.wav' '$work/mpg123.wav'" \
    "'$cli' towav --quiet '$work/large.mp3'" \
    "mpg123 -q -w '$work/mpg123.wav' '$work/large.mp3'"

# Decoding on every core, pinned with taskset for both sides: one 10 MB file on two cores (the
# stretches of one file decoded on both, the WAV file written in large blocks), and 20 files of
# 5 to 10 MB at 8 jobs on 8 cores against 8 mpg123 processes at once (files and stretches share
# one pool of threads).
if command -v taskset > /dev/null; then
    "$bindir/mevrada_bench_input" "$data/cbr128.mp3" "$work/ten.mp3" 10
    mkdir -p "$work/wavmany"
    for ((i = 1; i <= 20; ++i)); do
        source=cbr128
        ((i % 2)) && source=vbr_xing
        "$bindir/mevrada_bench_input" "$data/$source.mp3" \
            "$(printf '%s/wavmany/%02d.mp3' "$work" "$i")" $((5 + i % 6))
    done
    cat "$work/ten.mp3" "$work"/wavmany/*.mp3 > /dev/null
    row "towav of one 10 MB file / mpg123 -w, 2 cores" 0.5 "$slowRounds" \
        "rm -f '$work/ten.wav' '$work/ten-mpg123.wav'" \
        "taskset -c 0,1 '$cli' towav --quiet '$work/ten.mp3'" \
        "taskset -c 0,1 mpg123 -q -w '$work/ten-mpg123.wav' '$work/ten.mp3'"
    row "towav of 20 files, --jobs 8 / xargs -P 8 mpg123 -w, 8 cores" 1.0 "$slowRounds" \
        "rm -f '$work'/wavmany/*.wav" \
        "taskset -c 0-7 '$cli' towav --quiet --jobs 8 '$work'/wavmany/*.mp3" \
        "printf '%s\\n' '$work'/wavmany/*.mp3 | taskset -c 0-7 xargs -P 8 -I{} mpg123 -q -w {}.wav {}"
else
    skip "towav on 2 and 8 cores" "taskset is missing"
fi

# Thousands of tiny files in one folder: the checks before the run stay linear (every output
# against every source took 8.5 s for 4,000 files), mpg123 decodes them all into one WAV file.
row "towav of $tiny tiny files / mpg123 -w" "" "$slowRounds" \
    "rm -rf '$work/tinywav' '$work/tiny.wav'; mkdir '$work/tinywav'" \
    "'$cli' towav --quiet -o '$work/tinywav' '$work'/tiny/*.mp3" \
    "mpg123 -q -w '$work/tiny.wav' '$work'/tiny/*.mp3"

row "catalog of $small small files / head" "" "$rounds" "rm -f '$work/catalog.csv'" \
    "'$cli' catalog '$work/small' --recursive -o '$work/catalog.csv' --quiet" \
    "find '$work/small' -name '*.mp3' -exec head -c 8192 {} + > /dev/null"

row "batch --normalise 2 of $small small files / mp3gain" "" "$rounds" \
    "rm -rf '$work/smallgain'; cp -r '$work/small' '$work/smallgain'" \
    "'$cli' batch '$work/smallgain' --recursive --normalise 2 --quiet" \
    "find '$work/smallgain' -name '*.mp3' -exec mp3gain -q -g 2 {} + > /dev/null 2>&1"

# Batch Mode changing 20 files of 5 to 10 MB in place (only the gain bytes of each frame written,
# under a journal) against mp3gain -g 2, which also changes them in place, both on two cores.
# Each run starts from a fresh copy flushed to the disk (sync), so that neither side pays for
# the copy's writing: Batch Mode flushes each changed file to the disk before its journal goes,
# mp3gain leaves its writes to the kernel. The bytes each side reads and writes (its rchar and
# wchar in /proc, the page cache included) are printed below the row.
if command -v taskset > /dev/null && command -v python3 > /dev/null; then
    mkdir -p "$work/inplace"
    for ((i = 1; i <= 20; ++i)); do
        "$bindir/mevrada_bench_input" "$data/cbr128.mp3" \
            "$(printf '%s/inplace/%02d.mp3' "$work" "$i")" $((5 + i % 6))
    done
    fresh="rm -rf '$work/inplacerun'; cp -r '$work/inplace' '$work/inplacerun'; sync"
    row "batch --normalise 2 of 20 files in place / mp3gain -g 2, 2 cores" 0.6 "$rounds" "$fresh" \
        "taskset -c 0,1 '$cli' batch '$work/inplacerun' --normalise 2 --quiet" \
        "taskset -c 0,1 mp3gain -q -g 2 '$work'/inplacerun/*.mp3"
    for side in ours theirs; do
        sh -c "$fresh"
        command="taskset -c 0,1 '$cli' batch '$work/inplacerun' --normalise 2 --quiet"
        [ "$side" = theirs ] && command="taskset -c 0,1 mp3gain -q -g 2 '$work'/inplacerun/*.mp3"
        # A reaped child's I/O counts are added to its parent's: the figures of the command alone.
        python3 - "$side" "$command" << 'EOF_IO'
import subprocess, sys
def io():
    with open("/proc/self/io") as f:
        return {k: int(v) for k, v in (line.split(": ") for line in f)}
before = io()
subprocess.run(sys.argv[2], shell=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
after = io()
print("%-44s %s: %.1f MB read, %.1f MB written" % ("", sys.argv[1],
      (after["rchar"] - before["rchar"]) / 1e6, (after["wchar"] - before["wchar"]) / 1e6))
EOF_IO
    done
else
    skip "batch in place / mp3gain -g 2" "taskset or python3 is missing"
fi

# The rows of many files: the default number of workers against one.
manyFiles=$(printf "'%s' " "$work"/many/*.mp3)
for command in towav catalog batch; do
    name="$command of $many files, --jobs"
    if ! "$cli" "$command" --help | grep -q -- '--jobs'; then
        skip "$name" "this mevrada-cli $command has no --jobs option"
        continue
    fi
    case $command in
    towav)
        row "$name" 0.6 "$slowRounds" "rm -f '$work'/many/*.wav" \
            "'$cli' towav --quiet $manyFiles" "'$cli' towav --quiet --jobs 1 $manyFiles"
        ;;
    catalog)
        row "$name" 0.6 "$rounds" "rm -f '$work/many.csv'" \
            "'$cli' catalog '$work/many' -o '$work/many.csv' --quiet" \
            "'$cli' catalog '$work/many' -o '$work/many.csv' --quiet --jobs 1"
        ;;
    batch)
        # Each run raises the files by two steps: a fresh copy of the folder before each run.
        row "$name" 0.6 "$rounds" "rm -rf '$work/batch'; cp -r '$work/many' '$work/batch'" \
            "'$cli' batch '$work/batch' --normalise 2 --quiet" \
            "'$cli' batch '$work/batch' --normalise 2 --quiet --jobs 1"
        ;;
    esac
done

# Loudness on two cores (taskset -c 0,1 for both sides): measuring and changing the track gain
# of files of BENCH_GAIN_MEGABYTES (5) against mp3gain -r (which also changes the frames) and
# loudgain -s e (which writes tags only), and the large file measured on two cores against one.
gainMegabytes=${BENCH_GAIN_MEGABYTES:-5}
if "$cli" gain --help > /dev/null 2>&1 && command -v taskset > /dev/null; then
    mkdir -p "$work/gainmany"
    for ((i = 1; i <= many; ++i)); do
        "$bindir/mevrada_bench_input" "$data/cbr128.mp3" \
            "$(printf '%s/gainmany/%02d.mp3' "$work" "$i")" "$gainMegabytes"
    done
    gainFiles=""
    for ((i = 1; i <= many; ++i)); do
        gainFiles+="$(printf "'%s/gain/%02d.mp3' " "$work" "$i")"
    done
    fresh="rm -rf '$work/gain'; cp -r '$work/gainmany' '$work/gain'"
    echo
    row "gain of $many files of $gainMegabytes MB / mp3gain -r, 2 cores" 0.6 "$slowRounds" "$fresh" \
        "taskset -c 0,1 '$cli' gain --quiet $gainFiles" \
        "taskset -c 0,1 mp3gain -q -r $gainFiles"
    if command -v loudgain > /dev/null; then
        row "gain of $many files of $gainMegabytes MB / loudgain -s e, 2 cores" 0.6 "$slowRounds" \
            "$fresh" "taskset -c 0,1 '$cli' gain --quiet $gainFiles" \
            "taskset -c 0,1 loudgain -q -s e $gainFiles"
    else
        skip "gain / loudgain -s e" "loudgain is missing"
    fi
    # 1 / 1.6 = 0.625: two cores measure at least 1.6 times as fast as one.
    row "loudness of the large file, 2 cores / 1 core" 0.625 "$slowRounds" ":" \
        "taskset -c 0,1 '$cli' loudness --quiet '$work/large.mp3'" \
        "taskset -c 0 '$cli' loudness --quiet '$work/large.mp3'"
else
    skip "gain and loudness rows" "this mevrada-cli has no gain command, or taskset is missing"
fi

if [ -x "$bindir/mevrada_open_bench" ]; then
    echo
    # Opening a long file in the window: the analysis, the gain scan and the drawing, timed
    # inside the program since there is no other program to compare it with. Goal: 0.3 s. Then
    # the display of the two-hour file on two cores: a zoom or scroll step redrawn within 16 ms,
    # the first zoomed waveform within 100 ms.
    taskset -c 0,1 "$bindir/mevrada_open_bench" "$data/cbr128.mp3" 120 "${BENCH_OPEN_ROUNDS:-7}"
fi
