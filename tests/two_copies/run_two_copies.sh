#!/usr/bin/env bash
# Two copies of the game started at once on one fresh data folder, each
# playing a level to its end and buying a machine. One copy holds the folder
# and saves; the other says so and saves nothing. Afterwards the file's coins
# must match what it says was earned and bought: no copy's balance written
# over the other's progress.
# Usage: run_two_copies.sh BINARY WORK_DIR [ROUNDS]
set -u
bin=$1
work=$2
rounds=${3:-3}
here=$(cd "$(dirname "$0")" && pwd)
scripts=("$here/destructable_then_store.script" "$here/road_then_store.script")
# The key each script's level unlocks, in the same order.
unlocks=(TotalLevelsUnlockedDestructable TotalLevelsUnlockedRoad)
held_line="another copy of the game is using the data folder"

command -v python3 >/dev/null || { echo "python3 is needed to read the store"; exit 77; }

# A script's "#! " lines hold its command-line options.
options() {
    sed -n 's/^#! //p' "$1" | tr '\n' ' '
}

fail() {
    echo "round $round: $*"
    for log in "$dir"/log.*.txt; do
        echo "--- $log"
        grep -E "ERROR|settings:|FAILED|expected" "$log" | head -20
    done
    exit 1
}

for round in $(seq 1 "$rounds"); do
    dir=$work/round$round
    rm -rf "$dir"
    mkdir -p "$dir"
    pids=()
    for i in 0 1; do
        # shellcheck disable=SC2046 # the options split into words on purpose
        "$bin" --headless --data-dir "$dir/data" --log "$dir/log.$i.txt" \
            --script "${scripts[$i]}" $(options "${scripts[$i]}") >"$dir/out.$i.txt" 2>&1 &
        pids+=($!)
    done
    for i in 0 1; do
        wait "${pids[$i]}" || fail "${scripts[$i]##*/} failed (exit $?): $(tail -3 "$dir/out.$i.txt")"
    done

    # Exactly one copy was turned away, and said so.
    writer=-1
    held=0
    for i in 0 1; do
        if grep -q "$held_line" "$dir/log.$i.txt"; then
            held=$((held + 1))
        else
            writer=$i
        fi
    done
    [ "$held" -eq 1 ] || fail "$held copies logged '$held_line' (the runs must overlap and one must hold the folder)"

    # Coins on disk = the first grant (0) + what each completed level paid
    # (200 bonus + 75 for level 0 + 500 for the video) - the price of each
    # machine owned beyond the first (machine 1: 500), and the file holds the
    # holder's run whole and nothing of the other's.
    python3 - "$dir/data/settings.sqlite" "${unlocks[$writer]}" "${unlocks[$((1 - writer))]}" <<'EOF' ||
import sqlite3, sys
path, mine, other = sys.argv[1:]
db = sqlite3.connect("file:" + path + "?mode=ro", uri=True)
ints = dict(db.execute("SELECT key, value FROM settings WHERE type = 'int'"))
paid_per_level, prices = 775, {1: 500, 2: 1000, 3: 1500, 4: 2500, 5: 4000, 6: 6000}
levels = [k for k in ("TotalLevelsUnlockedDestructable", "TotalLevelsUnlockedRoad")
          if ints.get(k, 0) >= 1]
owned = [m for m in prices if ints.get("UnlockedPlayer%d" % m, 0) == 1]
want = paid_per_level * len(levels) - sum(prices[m] for m in owned)
coins = ints.get("TotalCoinsEarned")
print("on disk: %s coins, levels done %s, machines owned %s" % (coins, levels, owned))
if coins != want:
    sys.exit("the file's coins %s do not match %d (earned and bought)" % (coins, want))
if levels != [mine] or owned != [1]:
    sys.exit("the file does not hold the saving copy's run alone")
EOF
        fail "the store's file is not what one whole run leaves"
    echo "round $round: ${scripts[$writer]##*/} saved, the other copy only read"
done
