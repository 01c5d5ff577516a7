#!/usr/bin/env bash
# The main job: installs what it needs, builds everything, and starts Setup.exe under
# Wine.
#   - With $DISPLAY set, Setup opens on that display for you to click through (in the
#     project's own Wine prefix, so the install lands there, not on this machine).
#   - Without a display, Setup runs on a virtual display, where tests/e2e's driver walks
#     through a complete install like a user, saves a screenshot of every page into
#     docs/screenshots/ and prints what was installed.
# The 32-bit build is the product. Where this machine cannot run 32-bit programs, the
# same code built for 64-bit Windows is what runs.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" native -j2
"$root/tools/build.sh" win32 -j2
if [ -x "$root/build/native/bin/unzipper" ]; then
  "$root/build/native/bin/unzipper" --help || true
fi

build=${BUILD_ROOT:-$root/build}
if "$root/tools/wine-run.sh" --can-run-32; then
  win=$build/win32
else
  echo "run: this machine cannot run 32-bit programs; running the win64 build of the same code"
  "$root/tools/build.sh" win64 -j2
  win=$build/win64
fi
setup=$win/bin/Setup.exe

if [ -n "${DISPLAY:-}" ]; then
  echo "run: starting $setup on $DISPLAY"
  exec "$root/tools/wine-run.sh" "$setup"
fi

echo "run: no display; walking through an install on a virtual display"
shots=$win/e2e-shots
"$root/tests/e2e/run_scenarios.sh" "$setup" "$win/bin/e2e_driver.exe" "$win/res/payload" "$shots" tour
mkdir -p "$root/docs/screenshots"
for png in "$shots"/tour-*.png; do
  cp "$png" "$root/docs/screenshots/${png##*/tour-}"
done
echo "run: page screenshots in docs/screenshots/"
