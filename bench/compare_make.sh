#!/usr/bin/env bash
# The whole job of quendrel-cli make beside tools doing the same work on the same files, with
# each row's ratio to the summed djpeg time (decoding alone, one process per photo):
#   quendrel-cli make, --jobs 1 and the default (one job per core)
#   vipsthumbnail to a 160 x 160 centre crop
#   ImageMagick (box resize, centre crop) piped into netpbm pnmremap -fs to the Palm palette
# and the peak memory (largest resident size) of each make. Every row is the median of RUNS runs,
# the commands taking turns within each run (djpeg, then each make, then the others), so that a
# change in the machine's load falls on all of them alike; the CPU column (user + system) is what
# the work costs whatever the load, against djpeg's CPU time.
#
# Usage: bench/compare_make.sh [quendrel-cli, default build/cli/quendrel-cli]
#   COUNT=n photos (default 100), SIZE=WxH (default 4000x3000, 12 MP, 4:2:0 JPEG), RUNS=n
#   (default 3).
# The photos are copies of one generated photo: the work per photo is what is measured.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cli=$(realpath -m "${1:-$root/build/cli/quendrel-cli}")
count=${COUNT:-100}
size=${SIZE:-4000x3000}
runs=${RUNS:-3}
need_tools convert djpeg vipsthumbnail pnmremap /usr/bin/time awk
need_program "$cli" "build the quendrel-cli target (Release) first"

enter_work_folder
"$root/bench/photo_jpeg.sh" "$size" photo.jpg
copy_photos photo.jpg "$count"
"$root/bench/palm_palette.sh" > palette.ppm

# Appends "wall cpu peakKiB" of one run of a command (its children included) to the file named
# first.
measure() {
  local into=$1
  shift
  /usr/bin/time -o time.txt -f '%e %U %S %M' "$@" >/dev/null 2>&1
  awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' time.txt >> "$into"
}
# The median of a column of a file of runs.
median() {
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}
djpegAll() {
  for photo in "$@"; do djpeg -outfile /dev/null "$photo"; done
}
vipsAll() {
  for photo in "$@"; do vipsthumbnail "$photo" -s 160x160 --crop=centre -o "%s.v"; done
}
chainAll() {
  for photo in "$@"; do
    convert "$photo" -filter Box -resize '160x160^' -gravity center -extent 160x160 ppm:- |
      pnmremap -fs -mapfile=palette.ppm >/dev/null 2>&1
  done
}
export -f djpegAll vipsAll chainAll

for run in $(seq 1 "$runs"); do
  measure djpeg.runs bash -c 'djpegAll "$@"' - "${photos[@]}"
  measure one.runs "$cli" make one.pdb "${photos[@]}" --jobs 1
  measure all.runs "$cli" make all.pdb "${photos[@]}"
  measure vips.runs bash -c 'vipsAll "$@"' - "${photos[@]}"
  measure chain.runs bash -c 'chainAll "$@"' - "${photos[@]}"
done

echo "$count photos of $size, $(nproc) cores, median of $runs runs taking turns,"
echo "load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
base=$(median djpeg.runs 1)
baseCpu=$(median djpeg.runs 2)
printf '%-44s %8s %8s %8s %8s %9s\n' "work" "wall s" "/ djpeg" "CPU s" "/ djpeg" "peak MiB"
row() {
  local runsFile=$2 peak=${3:-}
  awk -v w="$1" -v t="$(median "$runsFile" 1)" -v c="$(median "$runsFile" 2)" -v b="$base" \
    -v bc="$baseCpu" -v m="$peak" \
    'BEGIN { printf "%-44s %8.2f %8.2f %8.2f %8.2f %9s\n", w, t, t / b, c, c / bc, m }'
}
peakOf() { awk -v p="$(median "$1" 3)" 'BEGIN { printf "%.0f", p / 1024 }'; }
row "djpeg, summed over the photos" djpeg.runs
row "quendrel-cli make --jobs 1" one.runs "$(peakOf one.runs)"
row "quendrel-cli make (one job per core)" all.runs "$(peakOf all.runs)"
row "vipsthumbnail 160x160 crop" vips.runs
row "convert box resize + crop | pnmremap -fs" chain.runs
