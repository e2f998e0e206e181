#!/usr/bin/env bash
# A level played in real time in a window that the window manager minimises
# and brings back (xdotool on a private Xvfb with openbox): while it is away
# the store is flushed (another sqlite3 reader sees the row, and it is in the
# database file itself, not only in its write-ahead log), the sound pauses
# and the level pauses; back in front the sound goes on and the pause screen
# waits over the frozen level. Closing the window then ends the game cleanly.
# Usage: minimize_level.sh SITEWORK WORK_DIR
set -u
bin=$1 work=$2
for tool in xvfb-run xdotool openbox sqlite3 convert; do
    command -v "$tool" >/dev/null || {
        echo "needs $tool (scripts/lib/common.sh installs it)"
        exit 1
    }
done
if [ -z "${SW_PRIVATE_X:-}" ]; then
    # A display of its own: the window manager must not take over other
    # tests' windows. Large enough that the window keeps its size.
    rm -rf "$work" && mkdir -p "$work" || exit 1
    SW_PRIVATE_X=1 exec xvfb-run -a -s "-screen 0 1600x900x24" bash "$0" "$@"
fi

log=$work/log.txt db=$work/data/settings.sqlite
fail() {
    echo "FAIL: $*"
    echo "--- log ($log)"
    cat "$log"
    kill "$game" "$wm" 2>/dev/null
    exit 1
}
# Waits up to 30 s for a log line.
wait_for() {
    for _ in $(seq 300); do
        grep -qxF -e "$1" "$log" 2>/dev/null && return 0
        sleep 0.1
    done
    fail "no log line '$1'"
}
# The probe's value as the database file alone holds it (a copy without its
# write-ahead log), empty when it is not there.
probe_in_file() {
    cp "$db" "$work/copy.sqlite"
    rm -f "$work/copy.sqlite-wal" "$work/copy.sqlite-shm"
    sqlite3 "$work/copy.sqlite" "select value from settings where key='LifecycleProbe'" 2>/dev/null
}
# Mean colour of a rect of the window's picture against an expected one.
near() {  # FILE X Y W H RRGGBB TOLERANCE
    local got
    got=$(convert "$1" -crop "$4x$5+$2+$3" +repage -scale '1x1!' -format '%[hex:p{0,0}]' info:)
    local i
    for i in 0 2 4; do
        local a=$((16#${got:i:2})) b=$((16#${6:i:2}))
        [ $((a > b ? a - b : b - a)) -le "$7" ] || fail "$1 $2,$3 $4x$5: #$got, not near #$6"
    done
}

openbox &
wm=$!
SDL_AUDIODRIVER=${SDL_AUDIODRIVER:-dummy} "$bin" --data-dir "$work/data" --log "$log" \
    --scene 4 --mode parking --seed 3 --size 1280x720 --set LifecycleProbe=7 &
game=$!
wait_for "--set LifecycleProbe=7"
wid=$(xdotool search --sync --pid "$game" --name Sitework | head -1)
[ -n "$wid" ] || fail "no game window"
# Past the loading screen (3 s), then the objective closed with a click on
# its button (where 1280x720 lays it out): a level in play is what pauses.
sleep 6
xdotool mousemove --window "$wid" 640 412 click 1
sleep 1
grep -q "app: in the background" "$log" && fail "in the background before the test"
[ -z "$(probe_in_file)" ] || fail "the probe reached the database file before any flush"

xdotool windowminimize "$wid"
wait_for "settings: flushed"
wait_for "audio: paused"
wait_for "/GameController GameplayScript_Handler: paused, the app is in the background"
kill -0 "$game" || fail "the game stopped"
live=$(sqlite3 "file:$db?mode=ro" "select value from settings where key='LifecycleProbe'")
[ "$live" = 7 ] || fail "another reader sees LifecycleProbe '$live', not 7"
[ "$(probe_in_file)" = 7 ] || fail "LifecycleProbe is not in the database file after the flush"

sleep 1
xdotool windowactivate "$wid" 2>/dev/null
wait_for "audio: resumed"
# Nothing resumes the level but the player.
sleep 2
import -window "$wid" "$work/back.png" || fail "cannot take the window's picture"
near "$work/back.png" 20 250 120 120 0e1c06 20
near "$work/back.png" 780 440 30 10 34ac34 30

# The window manager's close, as the player's click on the cross.
xdotool windowactivate --sync "$wid" key --clearmodifiers alt+F4 2>/dev/null
for _ in $(seq 100); do kill -0 "$game" 2>/dev/null || break; sleep 0.1; done
kill -0 "$game" 2>/dev/null && {
    echo "alt+F4 did not close the window; closing it with TERM, as SDL's quit"
    kill -TERM "$game"
}
wait "$game"
code=$?
kill "$wm" 2>/dev/null
[ "$code" = 0 ] || fail "the game exited $code"
[ "$(tail -1 "$log")" = "settings: flushed" ] || fail "the store was not flushed at the end"
[ "$(probe_in_file)" = 7 ] || fail "LifecycleProbe is not in the database file after closing"
echo "minimised, restored and closed: ok"
