#!/usr/bin/env bash
# CPU a level costs in a window while the player does nothing, as a share of
# one core: parking level 1 is started, its objective closed with a real
# click, and after a few seconds to come to rest the game's CPU time is read
# over SECONDS. The idle main menu is measured beside it for comparison.
#
#   tools/measure_standing.sh [SITEWORK] [SECONDS]
#
# SITEWORK defaults to build/release/sitework, SECONDS to 30; the close
# button is found by sw_what_moves beside it (or SW_WHAT_MOVES). Runs under
# Xvfb at 1280x720 (xvfb-run and xdotool are needed). Reads utime+stime of the
# game's process (all its threads, the software GL driver's included) from
# /proc/PID/stat; the frame counts are those --stats prints at exit, for the
# whole run.
set -euo pipefail

here=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$here/build/release/sitework}
seconds=${2:-30}
[[ -x $bin ]] || { echo "no program at $bin (build it, or name it)" >&2; exit 2; }
where=${SW_WHAT_MOVES:-$(dirname "$bin")/tools/sw_what_moves}
[[ -x $where ]] || { echo "no $where beside the program (build sw_what_moves)" >&2; exit 2; }
command -v xvfb-run >/dev/null || { echo "xvfb-run is needed" >&2; exit 2; }
command -v xdotool >/dev/null || { echo "xdotool is needed" >&2; exit 2; }

ticks=$(getconf CLK_TCK)
source "$here/tools/lib/cpu.sh"

# measure LABEL CLICK_AFTER SETTLE ARGS...: runs the game with ARGS; after
# CLICK_AFTER seconds (0: never) clicks the objective's close button, then
# waits SETTLE seconds and prints the CPU share over the measured seconds.
measure() {
    local label=$1 click_after=$2 settle=$3
    shift 3
    local data
    data=$(mktemp -d)
    "$bin" --data-dir "$data" --assets "$here/assets" --size 1280x720 --stats "$@" \
        >"$data/out.txt" 2>&1 &
    local pid=$!
    if ((click_after > 0)); then
        sleep "$click_after"
        local xy
        xy=$("$where" --assets "$here/assets" --where /UI/ObjectiveDialog/CloseButton \
            --mode parking --level 0 --size 1280x720)
        local win
        win=$(xdotool search --sync --onlyvisible --pid "$pid" | head -1)
        # shellcheck disable=SC2086
        xdotool mousemove --window "$win" $xy click 1
    fi
    sleep "$settle"
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "$label: the game stopped early:" >&2
        cat "$data/out.txt" >&2
        rm -rf "$data"
        return 1
    fi
    local a b
    a=$(cpu_of "$pid")
    sleep "$seconds"
    b=$(cpu_of "$pid")
    # SDL makes SIGTERM a quit, so --stats still prints.
    kill -TERM "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
    printf '%-40s %6s%% of one core   %s\n' "$label" "$(share $((b - a)))" \
        "$(grep -oE '^stats: [0-9]+ frames( \([0-9]+ drawn\))?' "$data/out.txt" | sed 's/^stats: //')"
    if grep -q "ERROR" "$data/out.txt"; then grep "ERROR" "$data/out.txt" >&2; fi
    rm -rf "$data"
}

if [[ ${SW_MEASURE_INNER:-} == 1 ]]; then
    measure "main menu, idle" 0 3 --scene 1
    measure "parking level 1, standing, objective open" 0 8 --scene 4 --mode parking --level 0
    measure "parking level 1, standing after closing" 6 4 --scene 4 --mode parking --level 0
    exit 0
fi

echo "program: $bin; ${seconds} s each, Xvfb 1280x720"
SW_MEASURE_INNER=1 xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$bin" "$seconds"
