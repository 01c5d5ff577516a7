#!/usr/bin/env bash
# The main job: installs what it needs, builds everything, and shows the engine's tool.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/tools/install-deps.sh"
"$root/tools/build.sh" native -j2
"$root/tools/build.sh" win32 -j2
if [ -x "$root/build/native/bin/unzipper" ]; then
  "$root/build/native/bin/unzipper" --help || true
fi
