#!/usr/bin/env bash
# Builds the decoder fuzz targets (clang, ASan + UBSan) and runs the named ones (default: all),
# each for SECONDS (default 600), two at a time (-1: one at a time, for a busy machine), at low
# priority, each with 2 GB of memory: a single allocation or a resident size beyond that is a
# finding, since every decoder must stay within a small multiple of the pixel budget. Each target
# starts from the fixtures of its formats and the kept regressions, and keeps its corpus under the
# build folder.
#   fuzz/run-decoder-fuzzers.sh [-t SECONDS] [-1] [target...]
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/dec-fuzz}
seconds=600
together=2
if [ "${1:-}" = "-t" ]; then seconds=$2; shift 2; fi
if [ "${1:-}" = "-1" ]; then together=1; shift; fi

declare -A seeds=(
  [jpeg]="*.jpg" [jpeg_part]="*.jpg" [png]="*.png" [gif]="*.gif" [bmp]="*.bmp" [tiff]="*.tif"
  [stb]="*.tga *.psd *.ppm *.pgm *.pbm" [pcx_pict]="*.pcx *.pict" [webp_heif]="*.webp *.heic *.avif"
)
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then targets=(jpeg jpeg_part png gif bmp tiff stb pcx_pict webp_heif); fi

cmake -S "$root" -B "$build" -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
  -DQUENDREL_FUZZ=ON -DQUENDREL_SANITIZE=ON -DQUENDREL_GUI=OFF -DQUENDREL_TESTS=OFF >/dev/null
cmake --build "$build" -j2 --target "${targets[@]/#/fuzz_decode_}"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export LSAN_OPTIONS=${LSAN_OPTIONS:-suppressions=$root/fuzz/decoders.lsan.supp:print_suppressions=0}

run() {
  local t=$1
  local corpus=$build/corpus/$t
  mkdir -p "$corpus" "$build/artifacts/$t"
  (cd "$root/tests/data/images" && for p in ${seeds[$t]}; do cp -n $p "$corpus/" 2>/dev/null || true; done)
  cp -n "$root"/tests/data/images/regressions/* "$corpus/" 2>/dev/null || true
  # Inputs up to 64 KB: the fixtures are far smaller, and a large kept input (a cut photo) would
  # otherwise make libFuzzer try inputs of its size, a few dozen a second.
  nice -n 10 "$build/fuzz/fuzz_decode_$t" "$corpus" -max_total_time="$seconds" -rss_limit_mb=2048 \
    -malloc_limit_mb=2048 -max_len=65536 \
    -timeout=30 -artifact_prefix="$build/artifacts/$t/" >"$build/fuzz_decode_$t.log" 2>&1 || true
  echo "$t: $(grep -o 'Done [0-9]* runs' "$build/fuzz_decode_$t.log" || echo 'stopped early, see log')"
}
set -- "${targets[@]}"
while [ $# -gt 0 ]; do
  run "$1" &
  if [ $# -gt 1 ] && [ $together -eq 2 ]; then run "$2" & fi
  wait
  shift $(( $# > 1 && together == 2 ? 2 : 1 ))
done
