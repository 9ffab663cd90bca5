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
