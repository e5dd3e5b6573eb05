#!/usr/bin/env bash
# Runs the image toolkit benchmarks and, on the same input files, the tools we measure ourselves
# against, and prints the times side by side with their ratios:
#   JPEG decoding of a 6000 x 4000 photo       against djpeg
#   box resize 6000 x 4000 -> 1200 x 800 and -> 240 x 160
#                                               against vips shrink and ImageMagick -filter Box
#   Floyd-Steinberg to the Palm palette, 160 x 160 and 1200 x 800
#                                               against ImageMagick -remap and netpbm pnmremap -fs
# A peer runs as a process, so its time includes starting up and reading and writing files; the
# "net" column takes off what the same command costs on an 8 x 8 picture. Each peer time is the
# best of RUNS runs (default 5).
#
# Usage: bench/compare_peers.sh [build folder, default build/bench]; RUNS=n sets the peers' runs.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
build=$(realpath -m "${1:-$root/build/bench}")
runs=${RUNS:-5}

"$root/scripts/install-deps"
need_tools convert djpeg vips pnmremap awk

echo "== building the benchmarks (Release) in $build"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DQUENDREL_BENCH=ON \
  -DQUENDREL_TESTS=OFF -DQUENDREL_GUI=OFF >/dev/null
cmake --build "$build" --target imaging_bench >/dev/null

enter_work_folder

echo "== making the inputs in $work"
# A photo-like picture as a camera stores it (4:2:0 JPEG, as the README says).
"$root/bench/photo_jpeg.sh" 6000x4000 photo.jpg
convert photo.jpg -resize '160x160!' q160.png
convert photo.jpg -resize '1200x800!' q1200.png
convert -size 8x8 xc:gray50 tiny.png
convert tiny.png tiny.jpg
# Each peer reads its own fastest format: ImageMagick its memory-mapped cache, vips its own
# format (with a fourth band, as our 32-bit pictures have), netpbm binary PPM.
convert photo.jpg photo.mpc
convert tiny.png tiny.mpc
vips bandjoin_const photo.jpg photo.v 255
vips bandjoin_const tiny.png tiny.v 255
for q in q160 q1200 tiny; do
  convert "$q.png" "$q.mpc"
  convert "$q.png" "$q.ppm"
done

"$root/bench/palm_palette.sh" > palette.ppm
convert palette.ppm palette.png

echo "== our benchmarks"
QUENDREL_BENCH_DIR=$work "$build/bench/imaging_bench" --benchmark_format=csv 2>/dev/null \
  > ours.csv
# name [column: 3 real time, 4 processor time] -> milliseconds
ours() {
  awk -F, -v want="\"$1\"" -v column="${2:-3}" '$1 == want {
      t = $column; u = $5;
      if (u == "ns") t /= 1e6; else if (u == "us") t /= 1e3; else if (u == "s") t *= 1e3;
      printf "%.3f", t; found = 1 }
    END { if (!found) printf "nan" }' ours.csv
}

# Best wall time of a command over $runs runs, in milliseconds.
best_ms() {
  local best=""
  for _ in $(seq "$runs"); do
    local start end
    start=$(date +%s%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s%N)
    local ms=$(((end - start) / 1000))
    if [ -z "$best" ] || [ "$ms" -lt "$best" ]; then best=$ms; fi
  done
  awk -v us="$best" 'BEGIN { printf "%.3f", us / 1000 }'
}

printf '\n%-34s %10s  %-30s %10s %10s %8s\n' "work" "ours ms" "peer" "raw ms" "net ms" \
  "ours/net"
printf '%-34s %10s  %-30s %10s %10s %8s\n' "" "(wall)" "" "(wall)" "(- 8x8)" ""
row() {  # work, ours ms, peer name, peer raw ms, peer baseline ms
  awk -v w="$1" -v o="$2" -v p="$3" -v r="$4" -v b="$5" 'BEGIN {
    n = r - b; if (n <= 0) n = r;
    printf "%-34s %10.2f  %-30s %10.2f %10.2f %8.2f\n", w, o, p, r, n, o / n }'
}

decode=$(ours "Decode/Jpeg6000x4000")
row "decode 6000x4000 JPEG" "$decode" "djpeg" "$(best_ms djpeg -outfile /dev/null photo.jpg)" \
  "$(best_ms djpeg -outfile /dev/null tiny.jpg)"

for size in 1200x800 240x160; do
  width=${size%x*}
  factor=$((6000 / width))
  auto=$(ours "resize/6000x4000to${size}/threads:0/real_time")
  one=$(ours "resize/6000x4000to${size}/threads:1/real_time")
  row "resize 6000x4000->$size" "$auto" "vips shrink $factor $factor" \
    "$(best_ms vips shrink photo.v out.v "$factor" "$factor")" \
    "$(best_ms vips shrink tiny.v out.v 1 1)"
  row "" "$auto" "convert -filter Box -resize" \
    "$(best_ms convert photo.mpc -filter Box -resize "${size}!" out.mpc)" \
    "$(best_ms convert tiny.mpc -filter Box -resize '8x8!' out.mpc)"
  printf '%-34s %10.2f  (one thread; processor time %.2f ms)\n' "" "$one" \
    "$(ours "resize/6000x4000to${size}/threads:1/real_time" 4)"
done

for q in 160x160:q160 1200x800:q1200; do
  size=${q%:*}
  file=${q#*:}
  mine=$(ours "quantize/$size")
  row "quantize $size Floyd-Steinberg" "$mine" "convert -dither FS -remap" \
    "$(best_ms convert "$file.mpc" -dither FloydSteinberg -remap palette.png out.bmp)" \
    "$(best_ms convert tiny.mpc -dither FloydSteinberg -remap palette.png out.bmp)"
  row "" "$mine" "pnmremap -fs" \
    "$(best_ms pnmremap -fs -mapfile=palette.ppm "$file.ppm")" \
    "$(best_ms pnmremap -fs -mapfile=palette.ppm tiny.ppm)"
  pixels=$((${size%x*} * ${size#*x}))
  awk -v t="$mine" -v c="$(ours "quantize/$size" 4)" -v n="$pixels" 'BEGIN {
    printf "%-34s %10s  (%.1f ns per pixel; processor time %.3f ms, %.1f ns per pixel)\n", "", "",
      t * 1e6 / n, c, c * 1e6 / n }'
done

echo
echo "Load average while measuring: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) cores"
echo "Goals: resize 6000x4000->1200x800 at most 40 ms on one thread and no slower than the fastest"
echo "peer; quantizing 160x160 under 1 ms with a per-pixel cost that does not grow with the size;"
echo "JPEG decoding at most 1.1 x djpeg."
