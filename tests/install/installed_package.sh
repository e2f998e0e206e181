#!/usr/bin/env bash
# Installs the Debian package into this machine, starts the installed game
# headless from another folder, checks its hardening, checks that the desktop finds its menu
# entry, icons and manual page, then removes the package again.
#   installed_package.sh PACKAGE.deb
set -euo pipefail
source "$(dirname "$0")/../../scripts/lib/common.sh"
deb=$(realpath "$1")
sudo=()
[ "$(id -u)" -ne 0 ] && sudo=(sudo)
remove() { "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq sitework >/dev/null; }
trap remove EXIT
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" >/dev/null

sw_hardening_check --quiet /usr/games/sitework

work=$(mktemp -d)
cd /tmp
/usr/games/sitework --headless --frames 30 --data-dir "$work/data" --log "$work/log.txt" >/dev/null 2>&1
grep -qF "data: assets /usr/share/sitework/assets, sounds /usr/share/sitework/sounds" "$work/log.txt" ||
    { echo "the installed game did not read the installed data"; grep "data:" "$work/log.txt"; exit 1; }
if grep -E "ERROR|no clip index" "$work/log.txt"; then exit 1; fi

for file in /usr/share/applications/sitework.desktop \
    /usr/share/icons/hicolor/{48x48,128x128,256x256}/apps/sitework.png \
    /usr/share/icons/hicolor/scalable/apps/sitework.svg \
    /usr/share/metainfo/com.example.sitework.metainfo.xml /usr/share/man/man6/sitework.6.gz; do
    [ -s "$file" ] || { echo "missing: $file"; exit 1; }
done
desktop-file-validate /usr/share/applications/sitework.desktop
grep -qx "Icon=sitework" /usr/share/applications/sitework.desktop
grep -qx "Exec=sitework" /usr/share/applications/sitework.desktop
rm -rf "$work"

remove
trap - EXIT
for path in /usr/games/sitework /usr/share/sitework /usr/share/applications/sitework.desktop; do
    [ ! -e "$path" ] || { echo "left behind after removal: $path"; exit 1; }
done
echo "package: installed, ran from /tmp, found by the desktop, removed"
