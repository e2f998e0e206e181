#!/usr/bin/env bash
# CPU the game costs in a window, as a share of one core: the idle main menu
# and a running level, under Xvfb and with SDL's offscreen driver.
#
#   tools/measure_cpu.sh [SITEWORK] [SECONDS]
#
# SITEWORK defaults to build/release/sitework, SECONDS (measured after a 3 s
# settling time) to 10. Reads utime+stime of the game's process (all its
# threads, the software GL driver's included) from /proc/PID/stat.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/release/sitework}
seconds=${2:-10}
settle=3
[[ -x $bin ]] || { echo "no program at $bin (build it, or name it)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 2; }

ticks=$(getconf CLK_TCK)
source "$here/tools/lib/cpu.sh"

# measure LABEL ARGS...: runs the game with ARGS and prints its CPU share.
measure() {
    local label=$1
    shift
    local data
    data=$(mktemp -d)
    "$bin" --data-dir "$data" --assets "$here/assets" --stats "$@" >"$data/out.txt" 2>&1 &
    local pid=$!
    sleep "$settle"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$label: the game stopped early:" >&2
        cat "$data/out.txt" >&2
        rm -rf "$data"
        return 1
    fi
    # Under xvfb-run the X server is this script's sibling: what it spends
    # showing the frames is shown beside the game's share.
    local server
    server=$(pgrep -P "$PPID" Xvfb || true)
    local a b xa=0 xb=0
    a=$(cpu_of "$pid")
    [[ -n $server ]] && xa=$(cpu_of "$server")
    sleep "$seconds"
    b=$(cpu_of "$pid")
    [[ -n $server ]] && xb=$(cpu_of "$server")
    # Not SIGINT: a background job ignores it. SDL makes SIGTERM a quit, so
    # --stats still prints.
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    local x=""
    [[ -n $server ]] && x="(X server $(share $((xb - xa)))%)"
    printf '%-36s %6s%% of one core %-18s %s\n' "$label" "$(share $((b - a)))" "$x" \
        "$(grep -oE '^stats: [0-9]+ frames( \([0-9]+ drawn\))?' "$data/out.txt" | sed 's/^stats: //')"
    rm -rf "$data"
}

run_all() {
    measure "main menu, idle ($1)" --scene 1
    measure "house level 1, standing ($1)" --mode house --level 1 --scene 4
}

if [[ ${SW_MEASURE_INNER:-} == 1 ]]; then
    run_all "$SW_MEASURE_DRIVER"
    exit 0
fi

echo "program: $bin; ${seconds} s each after ${settle} s"
SW_MEASURE_INNER=1 SW_MEASURE_DRIVER=Xvfb \
    xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$bin" "$seconds"
SW_MEASURE_INNER=1 SW_MEASURE_DRIVER=offscreen SDL_VIDEODRIVER=offscreen "$0" "$bin" "$seconds"
