#!/usr/bin/env bash
# Configures and builds one of the project's builds under build/<name>:
#   native  Release tools and benchmarks (Linux)
#   asan    the unit tests under AddressSanitizer + UndefinedBehaviorSanitizer
#   fuzz    the libFuzzer targets (clang, ASan + UBSan)
#   win32   everything for 32-bit Windows (i686 mingw-w64): the product
#   win64   the same code for 64-bit Windows, whose tests run under wine64 where the
#           kernel cannot run 32-bit programs (see tools/wine-run.sh)
# Extra arguments are passed to ninja (for example a target name).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
name=${1:?usage: build.sh native|asan|fuzz|win32|win64 [ninja args]}
shift
# BUILD_ROOT lets several people build side by side without sharing a ninja tree.
dir=${BUILD_ROOT:-$root/build}/$name
case $name in
  native) args=(-DCMAKE_BUILD_TYPE=Release -DTM_BENCH=ON) ;;
  asan)   args=(-DCMAKE_BUILD_TYPE=Debug -DTM_SANITIZE=ON -DCMAKE_CXX_FLAGS=-O1) ;;
  fuzz)   args=(-DCMAKE_BUILD_TYPE=Debug -DTM_FUZZ=ON -DTM_TESTS=OFF -DCMAKE_C_COMPILER=clang
                -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_FLAGS=-O1) ;;
  win32)  args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-i686.cmake) ;;
  win64)  args=(-DCMAKE_BUILD_TYPE=Release -DCMAKE_TOOLCHAIN_FILE=$root/cmake/mingw-x86_64.cmake) ;;
  *) echo "unknown build $name" >&2; exit 2 ;;
esac
if [ ! -f "$dir/build.ninja" ]; then
  cmake -S "$root" -B "$dir" -G Ninja "${args[@]}" >/dev/null
fi
cmake --build "$dir" -- "$@"
