#!/usr/bin/env bash
# Runs a Windows program under Wine in one of the project's own prefixes, headless
# unless a display is set. Used by ctest as the cross-compiling emulator.
# 32-bit programs need a kernel that runs 32-bit Linux binaries (Wine's 32-bit loader
# is one); where the kernel has none, the same code is tested through the win64 build.
#   wine-run.sh PROGRAM.exe [args]    run it
#   wine-run.sh --can-run-32          exit 0 when 32-bit programs can run here
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)

can_run_32() {
  [ -x /usr/lib/wine/wine ] && /usr/lib/wine/wine --version >/dev/null 2>&1
}

if [ "${1:-}" = "--can-run-32" ]; then
  can_run_32
  exit
fi

program=${1:?usage: wine-run.sh PROGRAM.exe [args]}
# The PE header names the machine: 0x14c is i386, 0x8664 is x86-64.
machine=$(python3 - "$program" <<'PY' 2>/dev/null || true
import struct, sys
with open(sys.argv[1], 'rb') as f:
    data = f.read(4096)
pe = struct.unpack_from('<I', data, 0x3c)[0]
print(hex(struct.unpack_from('<H', data, pe + 4)[0]))
PY
)
if [ "$machine" = "0x8664" ]; then
  loader=/usr/lib/wine/wine64
  export WINEARCH=win64
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix64}
else
  if ! can_run_32; then
    echo "wine-run.sh: this machine cannot run 32-bit programs (its kernel runs no 32-bit" >&2
    echo "binaries, so Wine's 32-bit loader cannot start). Build with 'tools/build.sh win64'" >&2
    echo "and run the 64-bit build of the same code instead." >&2
    exit 125
  fi
  loader=/usr/lib/wine/wine
  export WINEARCH=win32
  export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix32}
fi
export WINEDEBUG=${WINEDEBUG:--all}
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  mkdir -p "$WINEPREFIX"
  # Several test runs may start at once; one of them sets the prefix up.
  exec 9>"$WINEPREFIX.lock"
  flock 9
  if [ ! -f "$WINEPREFIX/system.reg" ]; then
    "$loader" wineboot -i >/dev/null 2>&1 || true
    wineserver -w 2>/dev/null || true
  fi
  flock -u 9
fi
exec "$loader" "$@"
