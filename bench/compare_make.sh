#!/usr/bin/env bash
# The whole job of quendrel-cli make beside tools doing the same work on the same files, with
# each row's ratio to the summed djpeg time (decoding alone, one process per photo):
#   quendrel-cli make, --jobs 1 and the default (one job per core)
#   vipsthumbnail to a 160 x 160 centre crop
#   ImageMagick (box resize, centre crop) piped into netpbm pnmremap -fs to the Palm palette
# and the peak memory (largest resident size) of each make.
#
# Usage: bench/compare_make.sh [quendrel-cli, default build/cli/quendrel-cli]
#   COUNT=n photos (default 100), SIZE=WxH (default 4000x3000, 12 MP, 4:2:0 JPEG).
# The photos are copies of one generated photo: the work per photo is what is measured.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
cli=$(realpath -m "${1:-$root/build/cli/quendrel-cli}")
count=${COUNT:-100}
size=${SIZE:-4000x3000}
need_tools convert djpeg vipsthumbnail pnmremap /usr/bin/time awk
need_program "$cli" "build the quendrel-cli target (Release) first"

enter_work_folder
"$root/bench/photo_jpeg.sh" "$size" photo.jpg
copy_photos photo.jpg "$count"
"$root/bench/palm_palette.sh" > palette.ppm

# Largest resident size of a command, in MiB.
peak() {
  /usr/bin/time -f %M "$@" 2>&1 >/dev/null | tail -1 | awk '{ printf "%.0f", $1 / 1024 }'
}
each() {  # runs "$@ PHOTO" for every photo
  for photo in "${photos[@]}"; do "$@" "$photo"; done
}
djpegAll() { each djpeg -outfile /dev/null; }
vipsAll() {
  for photo in "${photos[@]}"; do vipsthumbnail "$photo" -s 160x160 --crop=centre -o "$work/%s.v"; done
}
chainAll() {
  for photo in "${photos[@]}"; do
    convert "$photo" -filter Box -resize '160x160^' -gravity center -extent 160x160 ppm:- |
      pnmremap -fs -mapfile=palette.ppm >/dev/null 2>&1
  done
}

base=$(seconds djpegAll)
one=$(seconds "$cli" make one.pdb "${photos[@]}" --jobs 1)
all=$(seconds "$cli" make all.pdb "${photos[@]}")
vips=$(seconds vipsAll)
chain=$(seconds chainAll)
peakOne=$(peak "$cli" make one.pdb "${photos[@]}" --jobs 1)
peakAll=$(peak "$cli" make all.pdb "${photos[@]}")

echo "$count photos of $size, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-44s %9s %9s %9s\n' "work" "seconds" "/ djpeg" "peak MiB"
row() { awk -v w="$1" -v t="$2" -v b="$base" -v m="$3" \
  'BEGIN { printf "%-44s %9.2f %9.2f %9s\n", w, t, t / b, m }'; }
row "djpeg, summed over the photos" "$base" ""
row "quendrel-cli make --jobs 1" "$one" "$peakOne"
row "quendrel-cli make (one job per core)" "$all" "$peakAll"
row "vipsthumbnail 160x160 crop" "$vips" ""
row "convert box resize + crop | pnmremap -fs" "$chain" ""
