#!/usr/bin/env bash
# Whole-process speed of the unzipper tool against Info-ZIP unzip and 7-Zip on a large
# deterministic archive set, and the tool's peak memory as the number of entries grows.
#
#   tools/bench_unzipper.sh            (best of 5 runs per line; BENCH_RUNS=N to change)
#
# Builds build/native/bin/unzipper when missing, makes the data and the archives once
# under build/bench-unzipper/ (delete that folder to make them again), then prints for
# every archive: the best wall time of `unzipper -t` against `unzip -tq` and `7z t`,
# and of `unzipper -d` against `unzip -oq -d`, each with its ratio (tool / peer; below
# 1.00 the tool is faster) and the peak resident memory (max RSS, /usr/bin/time).
# Needs zip, unzip, 7z, python3 and GNU time (tools/install-deps.sh installs them).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=${BENCH_RUNS:-5}
work=$root/build/bench-unzipper
tool=${UNZIPPER:-$root/build/native/bin/unzipper}

for need in zip unzip 7z python3 /usr/bin/time; do
  command -v "$need" >/dev/null || { echo "bench_unzipper: $need is missing (tools/install-deps.sh)" >&2; exit 2; }
done
[ -x "$tool" ] || "$root/tools/build.sh" native -j2 unzipper >/dev/null
mkdir -p "$work"

# ---- the data set and the archives (deterministic: fixed seeds, fixed times) --------
if [ ! -f "$work/.made" ]; then
  echo "bench_unzipper: making the archive set in $work (once)" >&2
  rm -rf "$work/data" "$work"/*.zip
  python3 - "$work/data" <<'PY'
import os, random, sys
out = sys.argv[1]
rng = random.Random(20240315)
words = [''.join(rng.choice('abcdefghijklmnopqrstuvwxyz') for _ in range(rng.randint(2, 10))) for _ in range(3000)]
os.makedirs(out, exist_ok=True)
def write(name, data):
    path = os.path.join(out, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, 'wb') as f: f.write(data)
    os.utime(path, (1710505800, 1710505800))
for i in range(24):  # text: ~3:1 with deflate
    lines = []
    size = 0
    while size < 1_500_000:
        line = ' '.join(rng.choice(words) for _ in range(rng.randint(4, 16))) + '\n'
        lines.append(line); size += len(line)
    write(f'text/part{i:02}.txt', ''.join(lines).encode())
for i in range(6):  # incompressible
    write(f'bin/random{i}.bin', rng.randbytes(512 * 1024))
for i in range(6):  # structured records: long matches
    rec = bytearray()
    for n in range(60000):
        rec += n.to_bytes(4, 'little') + bytes([n % 7, 0, 0, 1]) + rng.choice(words).encode().ljust(12, b'\0')
    write(f'table/t{i}.dat', bytes(rec))
PY
  (cd "$work/data" && zip -q -X -r -1 ../deflate-1.zip . && zip -q -X -r -6 ../deflate-6.zip . &&
   zip -q -X -r -9 ../deflate-9.zip . && zip -q -X -r -6 -P bench-pw ../zipcrypto.zip . &&
   7z a -tzip -mm=Deflate64 -mx=5 ../deflate64.zip . >/dev/null)
  # Shrink and implode: no current tool writes them, so the committed legacy fixtures'
  # entries are repeated under new names until the archive is large.
  python3 - "$root/tests/data/interop/legacy" "$work" <<'PY'
import struct, sys
src, out = sys.argv[1], sys.argv[2]
def entries(path):
    data = open(path, 'rb').read()
    eocd = data.rfind(b'PK\x05\x06')
    total, cdoff = struct.unpack('<H', data[eocd+10:eocd+12])[0], struct.unpack('<I', data[eocd+16:eocd+20])[0]
    pos, found = cdoff, []
    for _ in range(total):
        n, x, c = struct.unpack('<HHH', data[pos+28:pos+34])
        csize = struct.unpack('<I', data[pos+20:pos+24])[0]
        off = struct.unpack('<I', data[pos+42:pos+46])[0]
        ln, lx = struct.unpack('<HH', data[off+26:off+30])
        found.append((data[pos:pos+46], data[off:off+30], data[off+30+ln+lx:off+30+ln+lx+csize]))
        pos += 46 + n + x + c
    return found
def repeat(sources, copies, name):
    body, central, count = bytearray(), bytearray(), 0
    for k in range(copies):
        for s in sources:
            for i, (cen, loc, payload) in enumerate(entries(f'{src}/{s}')):
                fname = f'copy{k:03}/{s[:-4]}-{i}.bin'.encode()
                off = len(body)
                body += loc[:26] + struct.pack('<HH', len(fname), 0) + fname + payload
                central += cen[:28] + struct.pack('<HHH', len(fname), 0, 0) + cen[34:42] + struct.pack('<I', off) + fname
                count += 1
    cd = len(body)
    body += central + struct.pack('<IHHHHIIH', 0x06054b50, 0, 0, count, count, len(central), cd, 0)
    open(f'{out}/{name}', 'wb').write(body)
repeat(['hw_shrink_text.zip', 'za_shrink.zip'], 60, 'shrink.zip')
repeat(['hw_implode_combos_text.zip', 'hw_implode_4k2t_edges.zip'], 40, 'implode.zip')
# Many small entries, for peak memory against the entry count.
import zipfile, random
for n in (1000, 10000, 50000):
    rng = random.Random(n)
    with zipfile.ZipFile(f'{out}/entries-{n}.zip', 'w', zipfile.ZIP_DEFLATED) as z:
        for i in range(n):
            info = zipfile.ZipInfo(f'd{i // 1000:03}/f{i:06}.txt', (2024, 3, 15, 12, 30, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            z.writestr(info, ('entry %d ' % i) * rng.randint(5, 40))
PY
  touch "$work/.made"
fi

# ---- timing --------------------------------------------------------------------------
# best wall time of $runs runs (seconds) and the max RSS of the last (KiB) -> "T R"
measure() {
  local setup=$1
  shift
  local best="" rss=0
  for ((i = 0; i < runs; i++)); do
    eval "$setup"
    local t0 t1
    t0=$(date +%s%N)
    /usr/bin/time -f %M -o "$work/rss" "$@" >/dev/null 2>&1 || true
    t1=$(date +%s%N)
    local t=$(( (t1 - t0) / 1000 ))
    if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    rss=$(tail -1 "$work/rss")
  done
  echo "$best $rss"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }
secs() { awk -v a="$1" 'BEGIN { printf "%.3f", a / 1000000 }'; }

out=$work/out
clean="rm -rf '$out'; mkdir -p '$out'"
printf '%-14s %-7s %9s %9s %9s %6s   %9s %9s %6s   %9s %9s %9s\n' archive mode unzipper unzip 7z "" "" "" "" \
  "rss-tool" "rss-unzip" "rss-7z"
printf '%-14s %-7s %9s %9s %9s %6s %6s\n' "" "" "(s)" "(s)" "(s)" "/unzip" "/7z"
for a in deflate-1 deflate-6 deflate-9 deflate64 zipcrypto shrink implode; do
  zipfile=$work/$a.zip
  pw=()
  upw=()
  spw=()
  if [ $a = zipcrypto ]; then pw=(-P bench-pw); upw=(-P bench-pw); spw=(-pbench-pw); fi
  read -r tt tr < <(measure ":" "$tool" -t -q "${pw[@]}" "$zipfile")
  read -r ut ur < <(measure ":" unzip -tq "${upw[@]}" "$zipfile")
  read -r st sr < <(measure ":" 7z t "${spw[@]}" "$zipfile")
  printf '%-14s %-7s %9s %9s %9s %6s %6s   %9s %9s %9s\n' $a test "$(secs $tt)" "$(secs $ut)" "$(secs $st)" \
    "$(ratio $tt $ut)" "$(ratio $tt $st)" "$tr" "$ur" "$sr"
  read -r tx txr < <(measure "$clean" "$tool" -q "${pw[@]}" -d "$out" "$zipfile")
  read -r ux uxr < <(measure "$clean" unzip -oq "${upw[@]}" "$zipfile" -d "$out")
  printf '%-14s %-7s %9s %9s %9s %6s %6s   %9s %9s %9s\n' $a extract "$(secs $tx)" "$(secs $ux)" "-" \
    "$(ratio $tx $ux)" "-" "$txr" "$uxr" "-"
done

echo
echo "many small entries: time and peak memory (KiB max RSS) as entries grow:"
for n in 1000 10000 50000; do
  zipfile=$work/entries-$n.zip
  read -r t r < <(measure ":" "$tool" -t -q "$zipfile")
  read -r ut ur < <(measure ":" unzip -tq "$zipfile")
  printf '  %6d test:    unzipper %7ss %8s KiB   unzip %7ss %8s KiB   ratio %s\n' $n "$(secs $t)" "$r" \
    "$(secs $ut)" "$ur" "$(ratio $t $ut)"
  read -r t r < <(measure "$clean" "$tool" -q -d "$out" "$zipfile")
  read -r ut ur < <(measure "$clean" unzip -oq "$zipfile" -d "$out")
  printf '  %6d extract: unzipper %7ss %8s KiB   unzip %7ss %8s KiB   ratio %s\n' $n "$(secs $t)" "$r" \
    "$(secs $ut)" "$ur" "$(ratio $t $ut)"
done
rm -rf "$out"
