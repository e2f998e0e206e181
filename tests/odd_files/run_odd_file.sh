#!/usr/bin/env bash
# Plays the real game on a copy of its data where one file is spoiled, and
# checks the run ends (never hangs) with the exit code and the log line
# expected.
#   run_odd_file.sh BIN DRIVER WORK ASSETS SOUNDS SPOIL FILE RC TEXT [OPTIONS...]
# DRIVER: headless, x11 or offscreen (a window). SPOIL: "fifo" puts a FIFO in
# place of FILE; "sed:EXPR" edits it. FILE is inside the copy ("assets/...",
# "sounds/..."). TEXT must be part of a line of the log.
# Exits 77 (skipped) when a window is asked for and there is no display.
set -u
bin=$1 driver=$2 work=$3 assets=$4 sounds=$5 spoil=$6 file=$7 want_rc=$8 text=$9
shift 9
if [ "$driver" = x11 ] && [ -z "${DISPLAY:-}" ]; then
    echo "no display: run under xvfb-run"
    exit 77
fi
rm -rf "$work" && mkdir -p "$work" || exit 1
cp -r "$assets" "$work/assets" && cp -r "$sounds" "$work/sounds" || exit 1
target="$work/$file"
[ -f "$target" ] || { echo "$file: not in the copied data"; exit 1; }
case $spoil in
    fifo) rm "$target" && mkfifo "$target" || exit 1 ;;
    sed:*) sed -i "${spoil#sed:}" "$target" || exit 1 ;;
    *) echo "unknown spoil '$spoil'"; exit 1 ;;
esac
mode=()
case $driver in
    headless) mode=(--headless) ;;
    offscreen) export SDL_VIDEODRIVER=offscreen ;;
esac
export SITEWORK_SOUNDS="$work/sounds"
start=$EPOCHREALTIME
# A hang is killed here, so it fails this test instead of outliving it.
timeout -k 5 30 "$bin" "${mode[@]}" --assets "$work/assets" --data-dir "$work/data" \
    --log "$work/log.txt" "$@" >"$work/out.txt" 2>&1
rc=$?
seconds=$(awk "BEGIN { printf \"%.2f\", $EPOCHREALTIME - $start }")
echo "$file ($spoil): exit $rc after $seconds s"
if [ $rc -eq 124 ] || [ $rc -eq 137 ]; then
    echo "the game hung on $file; killed"
    exit 1
fi
if [ $rc -ne "$want_rc" ]; then
    echo "exit $rc, expected $want_rc; log in $work/log.txt"
    cat "$work/out.txt"
    exit 1
fi
if [ "$driver" != headless ] && grep -q "no display: running headless" "$work/log.txt"; then
    echo "the window did not open; log in $work/log.txt"
    exit 1
fi
if ! grep -qF -- "$text" "$work/log.txt"; then
    echo "no log line with: $text"
    cat "$work/log.txt"
    exit 1
fi
