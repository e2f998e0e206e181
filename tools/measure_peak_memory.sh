#!/usr/bin/env bash
# Peak resident memory (VmHWM) of the window and of headless runs: the main
# menu and a level (house level 3, the tower crane), FRAMES frames each
# (default 600), a fresh data folder each. Window runs also print their
# frame times (--stats). Without a display it runs itself under Xvfb.
#
#   tools/measure_peak_memory.sh [BINARY] [FRAMES]
set -euo pipefail
bin=${1:-build/release/sitework}
frames=${2:-600}
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$bin" "$frames"
fi

run() {
    local what=$1 data out peak stats
    shift
    data=$(mktemp -d)
    out=$(mktemp)
    /usr/bin/time -f "%M" -o "$out" "$bin" --data-dir "$data" --frames "$frames" --stats "$@" \
        >"$data/stdout" 2>/dev/null
    peak=$(tail -n 1 "$out")
    stats=$(sed -n 's/^stats: [0-9]* frames, frame time \(median [0-9.]* ms, p99 [0-9.]* ms\).*/\1/p' \
        "$data/stdout")
    printf '%-18s peak %6.1f MB   %s\n' "$what" "$(awk -v k="$peak" 'BEGIN { print k / 1024 }')" \
        "$stats"
    rm -rf "$data" "$out"
}

run "window, menu" --scene 1
run "window, level" --scene 4 --mode house --level 3
run "headless, menu" --headless --scene 1
run "headless, level" --headless --scene 4 --mode house --level 3
