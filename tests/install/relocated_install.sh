#!/usr/bin/env bash
# An install copied to another prefix finds its assets and sounds from the
# program's own folder: installed into one prefix, moved to another, the
# first removed, and started headless from the root folder.
#   relocated_install.sh BUILD_DIR WORK_DIR
set -euo pipefail
build=$1
work=$2
rm -rf "$work"
mkdir -p "$work"
cmake --install "$build" --prefix "$work/first" >/dev/null
mv "$work/first" "$work/moved"
cd /
"$work/moved/games/sitework" --headless --frames 30 --data-dir "$work/data" --log "$work/log.txt" \
    >/dev/null 2>&1
data="$work/moved/share/sitework"
grep -qF "data: assets $data/assets, sounds $data/sounds" "$work/log.txt" ||
    { echo "the moved install did not read its own data:"; grep "data:" "$work/log.txt"; exit 1; }
if grep -E "ERROR|no clip index" "$work/log.txt"; then exit 1; fi
# Nothing of the build or source folders is in the program's constant data.
objcopy -O binary --only-section=.rodata "$work/moved/games/sitework" "$work/rodata.bin"
for dir in "$build" "$(cd "$(dirname "$0")/../.." && pwd)"; do
    if strings "$work/rodata.bin" | grep -qF "$dir"; then
        echo "the program holds the path $dir"
        exit 1
    fi
done
echo "relocated install: data found in $data"
