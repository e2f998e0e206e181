#!/usr/bin/env bash
# Cold start to the interactive main menu (--scene 1): the time from the
# launch of the process to the end of its first frame, median of RUNS runs
# (default 10), with no sound device and with SDL's dummy one. Each run has
# a fresh data folder. Without a display it runs itself under Xvfb.
#
#   tools/measure_startup.sh [BINARY] [RUNS]
set -euo pipefail
bin=${1:-build/release/sitework}
runs=${2:-10}
if [[ -z "${DISPLAY:-}" ]]; then
    exec xvfb-run -a -s "-screen 0 1280x720x24" "$0" "$bin" "$runs"
fi

# One run: "<ms from launch> <ms from the program's own start>".
one() {
    local data out t0
    data=$(mktemp -d)
    t0=$(date +%s.%N)
    out=$("$bin" --scene 1 --exit-when-interactive --data-dir "$data" 2>/dev/null)
    rm -rf "$data"
    # "interactive after 123.4 ms (clock 1766600000.1234)"
    awk -v t0="$t0" '/^interactive after/ {
        gsub(/[()]/, ""); printf "%.1f %s\n", ($6 - t0) * 1000, $3 }' <<<"$out"
}

median() { sort -n | awk '{ v[NR] = $1 } END { m = (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2;
    printf "median %.0f ms (min %.0f, max %.0f, %d runs)", m, v[1], v[NR], NR }'; }

for device in none dummy; do
    launch=() own=()
    for ((i = 0; i < runs; ++i)); do
        if [[ $device == none ]]; then
            read -r l s < <(unset SDL_AUDIODRIVER; one)
        else
            read -r l s < <(export SDL_AUDIODRIVER=dummy; one)
        fi
        launch+=("$l") own+=("$s")
    done
    printf '%-22s from launch: %s; in-process: %s\n' "sound device: $device" \
        "$(printf '%s\n' "${launch[@]}" | median)" "$(printf '%s\n' "${own[@]}" | median)"
done
