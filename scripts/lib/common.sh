# Shared by scripts/play and scripts/test: packages and build helpers.

SW_PACKAGES=(build-essential cmake ninja-build pkg-config clang-14 libclang-rt-14-dev
    libgtest-dev libgmock-dev libbenchmark-dev libsdl2-dev libsdl2-ttf-dev libsdl2-mixer-dev
    libbullet-dev libsqlite3-dev nlohmann-json3-dev libglm-dev libepoxy-dev libgles-dev
    libegl-dev libgl1-mesa-dri fonts-dejavu-core sqlite3 xvfb xauth imagemagick clang-format-14
    dpkg-dev fakeroot lintian devscripts desktop-file-utils xdotool openbox python3)

# Installs whatever of SW_PACKAGES is missing (non-interactive; sudo when not root).
sw_install_packages() {
    local missing=()
    for p in "${SW_PACKAGES[@]}"; do
        dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" ||
            missing+=("$p")
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "installing: ${missing[*]}"
    local sudo=()
    [ "$(id -u)" -ne 0 ] && sudo=(sudo)
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

sw_jobs() { nproc 2>/dev/null || echo 2; }

# Debian's hardening check of a built program. Control-flow protection is
# not asked for: Debian 12's C start files carry no such mark, so no program
# linked there has it, Debian's own included.
sw_hardening_check() { hardening-check --nocfprotection "$@"; }
