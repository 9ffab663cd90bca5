# Shared settings of the set-up, build and test scripts.
set -euo pipefail
SUITE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
SUITE_DEPS="${SUITE_DEPS:-${XDG_CACHE_HOME:-$HOME/.cache}/plugin-suite}"
SUITE_JOBS="${SUITE_JOBS:-$(nproc)}"
export SUITE_ROOT SUITE_DEPS SUITE_JOBS

log() { printf '== %s\n' "$*" >&2; }

as_root() {
    if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

# How 32-bit Windows programs run here (scripts/wine-run): "native" where the kernel executes
# i386 programs, else "qemu". SUITE_WINE32_QEMU=1 or 0 decides instead.
wine32_way() {
    case "${SUITE_WINE32_QEMU:-}" in
    1) echo qemu ;;
    0) echo native ;;
    *) if /usr/lib/wine/wine --version >/dev/null 2>&1; then echo native; else echo qemu; fi ;;
    esac
}

# A prefix's wineboot fills syswow64 by running 32-bit programs, which a kernel without
# 32-bit user mode refuses; then no 32-bit program starts ("could not load kernel32.dll").
# Debian's 32-bit built-in DLLs are what wineboot would have put there.
wine32_fill_syswow64() { # <prefix>
    local syswow64="$1/drive_c/windows/syswow64"
    [ -e "$syswow64/kernel32.dll" ] && return 0
    mkdir -p "$syswow64"
    cp -n /usr/lib/i386-linux-gnu/wine/i386-windows/* "$syswow64/"
}
