#!/usr/bin/env bash
# The peak memory (largest resident size) of quendrel-cli make under its memory budget:
#   - on the decoder bombs kept in tests/data/images/regressions (a 35-byte GIF and a 624-byte
#     progressive JPEG that each state a 16384 x 16384 picture, and a JPEG of 990 scans), four
#     two of a kind at the default budget and four at --memory 4G;
#   - on 24 photos of 12 MP at --jobs 1, 2, 4 and 8, at the default budget and at --memory 512M.
# Each row gives the exit status, the seconds taken and the peak; the peak should stay within the
# budget plus a small base, whatever the inputs and the jobs.
#
# Usage: bench/memory_budget.sh [quendrel-cli, default build/cli/quendrel-cli]
#   TIMEOUT=seconds per run (default 120): the scan bomb may keep a decoder busy for long.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cli=$(realpath -m "${1:-$root/build/cli/quendrel-cli}")
limit=${TIMEOUT:-120}
need_tools convert xz timeout /usr/bin/time awk
need_program "$cli" "build the quendrel-cli target (Release) first"

enter_work_folder
bombs=$root/tests/data/images/regressions
cp "$bombs/gif_screen_16384x16384.gif" gif.gif
cp "$bombs/jpeg_prog_sof_16384x16384_trunc.jpg" jpeg.jpg
xz -dc "$bombs/jpeg_scanbomb_16384_990.jpg.xz" > scans.jpg
"$root/bench/photo_jpeg.sh" 4000x3000 photo.jpg
copy_photos photo.jpg 24

# One make: its status, seconds and peak resident size.
run() {
  local label=$1
  shift
  rm -f out.pdb
  local status=0
  /usr/bin/time -f '%e %M' -o time.txt timeout "$limit" "$cli" make out.pdb "$@" \
    2>err.txt >/dev/null || status=$?
  [ "$status" = 124 ] && status="timeout"
  # time(1) puts a line of its own before the figures when the command failed.
  tail -n 1 time.txt | awk -v label="$label" -v status="$status" \
    '{ printf "%-34s %8s %8.1f s %8.0f MB\n", label, status, $1, $2 / 1024 }'
}

printf '%-34s %8s %10s %11s\n' "make of" "status" "time" "peak"
# At the default budget (half the machine) two of a kind; at 4G four, which then take turns.
run "2 GIF bombs -j2, default" gif.gif gif.gif -j 2
run "4 GIF bombs -j4, 4G" gif.gif gif.gif gif.gif gif.gif -j 4 --memory 4G
run "2 JPEG bombs -j2, default" jpeg.jpg jpeg.jpg -j 2
run "4 JPEG bombs -j4, 4G" jpeg.jpg jpeg.jpg jpeg.jpg jpeg.jpg -j 4 --memory 4G
run "2 scan bombs -j2, 4G" scans.jpg scans.jpg -j 2 --memory 4G
for memory in default 512M; do
  option=()
  [ "$memory" = default ] || option=(--memory "$memory")
  for jobs in 1 2 4 8; do
    run "24 x 12 MP -j$jobs, $memory" "${photos[@]}" -j "$jobs" "${option[@]}"
  done
done
