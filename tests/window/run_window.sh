#!/usr/bin/env bash
# Runs one window script with the real binary in a window, then checks the
# pixels of its screenshots (the script's "#? " lines, see pixel_check.cpp).
# Lines "#! OPTIONS" add command-line options; {here} is the script's folder.
# A fifth argument adds a variant's options (see tests/CMakeLists.txt). On X
# a window larger than the desktop would be fitted down to it, so a --size
# larger than the display gets an Xvfb of its own that size.
# Exits 77 (skipped) when there is no display to open a window on.
set -u
bin=$1 check=$2 script=$3 work=$4 variant=${5:-}
if [ "${SDL_VIDEODRIVER:-}" != offscreen ] && [ -z "${DISPLAY:-}" ]; then
    echo "no display: run under xvfb-run, or with SDL_VIDEODRIVER=offscreen"
    exit 77
fi
here=$(cd "$(dirname "$script")" && pwd)
rm -rf "$work" && mkdir -p "$work" && cd "$work" || exit 1
extra=()
while IFS= read -r line; do
    for word in ${line#\#! }; do extra+=("${word//\{here\}/$here}"); done
done < <(grep '^#! ' "$script")
for word in $variant; do extra+=("$word"); done
run=()
if [ "${SDL_VIDEODRIVER:-}" != offscreen ]; then
    size=""
    for ((i = 0; i + 1 < ${#extra[@]}; i++)); do
        [ "${extra[i]}" = --size ] && size=${extra[i + 1]}
    done
    # Without xdpyinfo, the 1280x720 screen scripts/test gives Xvfb.
    desktop=$(xdpyinfo 2>/dev/null | awk '/dimensions:/ {print $2}')
    desktop=${desktop:-1280x720}
    if [ -n "$size" ] &&
        { [ "${size%x*}" -gt "${desktop%x*}" ] || [ "${size#*x}" -gt "${desktop#*x}" ]; }; then
        run=(xvfb-run -a -s "-screen 0 ${size}x24")
    fi
fi
if ! "${run[@]}" "$bin" --data-dir "$work/data" --log "$work/log.txt" --script "$script" "${extra[@]}"; then
    echo "$script failed; log in $work/log.txt"
    exit 1
fi
if grep -q "no display: running headless" "$work/log.txt"; then
    echo "$script: the window did not open; log in $work/log.txt"
    exit 1
fi
exec "$check" "$work" "$script"
