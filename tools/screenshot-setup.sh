#!/usr/bin/env bash
# Starts Setup.exe under Wine on a virtual display, waits for its window and saves a
# screenshot of the whole screen, to see what a user sees. The program is then ended
# (it runs in a Wine prefix of its own, see below).
#   tools/screenshot-setup.sh [Setup.exe] [out.png] [seconds to wait]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
exe=${1:-$root/build/win32/bin/Setup.exe}
out=${2:-$root/build/setup-screenshot.png}
wait_s=${3:-20}
exe=$(cd "$(dirname "$exe")" && pwd)/$(basename "$exe")
out=$(cd "$(dirname "$out")" && pwd)/$(basename "$out")
# A prefix of its own, so ending its wineserver touches no other Wine program.
export WINEPREFIX=${WINEPREFIX:-$root/build/wineprefix-screenshot}

xvfb-run -a -s "-screen 0 800x600x24" bash -c '
  "$1/tools/wine-run.sh" "$2" & pid=$!
  for _ in $(seq "$4"); do
    sleep 1
    if xdotool search --name "^Setup$" >/dev/null 2>&1; then sleep 2; break; fi
  done
  import -window root "$3"
  kill "$pid" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
' _ "$root" "$exe" "$out" "$wait_s"
echo "screenshot: $out"
