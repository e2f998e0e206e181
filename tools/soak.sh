#!/usr/bin/env bash
# A long soak: a seeded random script (sw_make_soak) played headless, with
# the resident size sampled as it runs. Fails when the run fails or logs an
# error line.
#
#   tools/soak.sh [SEED] [FRAMES] [BUILD]
#
# Defaults: seed 1, 1000000 frames, build/debug (build/asan for the sanitizer
# build; a shorter run there, e.g. 200000 frames). With SOAK_RSS=FILE the
# samples (KB, one every 2 s) are kept there. The short seeded soak that
# CTest runs is soak.short.
set -euo pipefail
cd "$(dirname "$0")/.."
seed=${1:-1}
frames=${2:-1000000}
build=${3:-build/debug}
bin=$build/sitework
gen=$build/tools/sw_make_soak
[[ -x $bin && -x $gen ]] || { echo "no $bin or $gen (build first)" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" "$seed" "$frames" "$work/soak.script"
echo "soak: seed $seed, $(tail -1 "$work/soak.script" | tr -d '#'), $(grep -vc '^#' "$work/soak.script") lines"

start=$(date +%s)
"$bin" --headless --data-dir "$work/data" --log "$work/log.txt" --script "$work/soak.script" \
    2>"$work/stderr" &
pid=$!
# VmRSS every 2 s while it runs, in KB.
while kill -0 "$pid" 2>/dev/null; do
    awk '/^VmRSS/ {print $2}' "/proc/$pid/status" 2>/dev/null >>"$work/rss" || true
    sleep 2
done
rc=0
wait "$pid" || rc=$?
echo "soak: exit $rc after $(($(date +%s) - start)) s"

if [[ -s $work/rss ]]; then
    # The first tenth is start-up and first loads; after it, which scene is
    # up moves the size a little, but the second half must not outgrow the first.
    awk '{ v[NR] = $1 } END {
        from = int(NR / 10) + 1; mid = int((from + NR) / 2)
        for (i = from; i <= NR; i++) if (i <= mid) { if (v[i] > a) a = v[i] } else if (v[i] > b) b = v[i]
        printf "soak: resident %d KB at 10%%, %d KB at the end; largest %d KB in the first half from 10%%, %d KB in the second (%d samples)\n",
            v[from], v[NR], a, b, NR }' "$work/rss"
fi
[[ -n ${SOAK_RSS:-} && -s $work/rss ]] && cp "$work/rss" "$SOAK_RSS"
errors=$(grep -c '^ERROR ' "$work/log.txt" || true)
echo "soak: $errors error lines, $(grep -c '^WARNING ' "$work/log.txt" || true) warnings"
if [[ $rc -ne 0 || $errors -ne 0 ]]; then
    grep -m 5 '^ERROR ' "$work/log.txt" >&2 || true
    tail -5 "$work/stderr" >&2
    exit 1
fi
