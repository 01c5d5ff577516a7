#!/usr/bin/env bash
# Runs driver scenarios against Setup.exe in a fresh Wine prefix on a fresh virtual
# display, then turns the driver's BMP screenshots into PNGs.
#   run_scenarios.sh SETUP.EXE DRIVER.EXE PAYLOAD_DIR SHOTS_DIR SCENARIO...
# PAYLOAD_DIR holds the stand-in Tm6.exe and Tm6.chm the install must reproduce. The
# prefix and everything Wine started in it are removed at the end. Exit status: the
# driver's (the number of failed scenarios).
set -uo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
setup=$(realpath "$1") driver=$(realpath "$2") payload=$(realpath "$3") shots=$4
shift 4
[ $# -gt 0 ] || { echo "no scenario given" >&2; exit 2; }

# Wine sees the Linux root as drive Z:.
winpath() { printf 'Z:%s' "${1//\//\\}"; }

work=$(mktemp -d "${TMPDIR:-/tmp}/tm-e2e.XXXXXX")
export WINEPREFIX=$work/prefix
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/shots" "$shots"
for s in "$@"; do rm -f "$shots/$s"-*.png; done

# Wine draws the title-bar buttons with Marlett; a new prefix does not always find the
# copy in Wine's own data folder, so it gets one of its own.
mkdir -p "$WINEPREFIX/drive_c/windows/Fonts"
for font in /usr/share/wine/fonts/marlett.ttf /usr/lib/wine/fonts/marlett.ttf; do
  [ -f "$font" ] && cp "$font" "$WINEPREFIX/drive_c/windows/Fonts/" && break
done

start=$(date +%s)
# Wine's processes are ended before the display goes, so none of them sees it vanish.
xvfb-run -a -s "-screen 0 1024x768x24" bash -c '"$@"; status=$?; wineserver -k 2>/dev/null; exit $status' _ \
  "$root/tools/wine-run.sh" "$driver" "$(winpath "$setup")" "$(winpath "$payload")" "$(winpath "$work/shots")" "$@"
status=$?

for bmp in "$work"/shots/*.bmp; do
  [ -e "$bmp" ] || continue
  # -strip: no time stamps in the PNG, so an unchanged page gives the same file.
  convert "$bmp" -strip "$shots/$(basename "${bmp%.bmp}").png"
done
echo "e2e: $* in $(( $(date +%s) - start )) s, screenshots in $shots"
exit $status
