#!/usr/bin/env bash
# Resident size of headless runs after a short and a long number of frames:
# anything kept per frame shows as a difference between the two.
#
#   tools/measure_memory.sh [BINARY] [SHORT LONG]
#
# BINARY defaults to build/debug/sitework; SHORT and LONG to 100000 and
# 10000000 frames. Each of the launch scene, the main menu, mode and level
# selection runs both lengths; a gameplay level (house level 1) runs SHORT
# and 10 x SHORT, as its frames cost a physics step each. The size is the
# peak resident set (/usr/bin/time's maximum RSS), in KB.
set -euo pipefail
cd "$(dirname "$0")/.."
bin=${1:-build/debug/sitework}
short=${2:-100000}
long=${3:-10000000}
[[ -x $bin ]] || { echo "no binary $bin (build first)" >&2; exit 2; }
[[ -x /usr/bin/time ]] || { echo "needs /usr/bin/time (apt-get install time)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Peak resident KB of one headless run; a run that fails stops the script.
peak_kb() {
    local frames=$1
    shift
    rm -rf "$work/data"
    if ! /usr/bin/time -f "%M" -o "$work/time" "$bin" --headless --data-dir "$work/data" \
        --frames "$frames" "$@" >"$work/out" 2>&1; then
        echo "run failed: $bin $* --frames $frames" >&2
        cat "$work/out" >&2
        exit 1
    fi
    tail -1 "$work/time"
}

row() {
    local label=$1 a=$2 b=$3
    shift 3
    local ka kb
    ka=$(peak_kb "$a" "$@")
    kb=$(peak_kb "$b" "$@")
    printf '%-26s %10s frames %8s KB   %10s frames %8s KB   difference %6s KB\n' \
        "$label" "$a" "$ka" "$b" "$kb" "$((kb - ka))"
}

row "launch (scene 0)" "$short" "$long" --scene 0
row "main menu (scene 1)" "$short" "$long" --scene 1
row "mode selection (scene 2)" "$short" "$long" --scene 2
row "level selection (scene 3)" "$short" "$long" --scene 3
row "house level 1 (scene 4)" "$short" "$((short * 10))" --mode house --level 0 --scene 4
