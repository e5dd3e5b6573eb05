#!/usr/bin/env bash
# quendrel-cli make --frame face beside plain make on the same photos: the cost of finding and
# framing the faces. The photos are copies of dlib's example group photo (bald_guys.jpg, from
# scripts/dlib-data) enlarged to SIZE, whose faces the quick detector finds; and, as the worst
# case, copies of a picture of an empty room, where the CNN runs too.
#
# Usage: bench/compare_frame_make.sh [quendrel-cli, default build/cli/quendrel-cli]
#   COUNT=n photos (default 24), SIZE=WxH (default 4000x3000, 12 MP, 4:2:0 JPEG), RUNS=n (3).
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath -m "${1:-$root/build/cli/quendrel-cli}")
count=${COUNT:-24}
size=${SIZE:-4000x3000}
runs=${RUNS:-3}
[ -x "$cli" ] || { echo "no $cli: build the quendrel-cli target (Release) first" >&2; exit 1; }
data=$("$root/scripts/dlib-data")

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
convert "$data/faces/bald_guys.jpg" -resize "${size}!" -sampling-factor 4:2:0 -quality 90 face.jpg
convert "$data/video_frames/frame_000100.jpg" -resize "${size}!" -sampling-factor 4:2:0 \
  -quality 90 room.jpg
for i in $(seq -w 1 "$count"); do
  cp face.jpg "f$i.jpg"
  cp room.jpg "r$i.jpg"
done

# The best wall time of RUNS runs of a command, in seconds.
best() {
  local fastest="" start end took
  for _ in $(seq "$runs"); do
    start=$(date +%s.%N)
    "$@" >/dev/null 2>&1
    end=$(date +%s.%N)
    took=$(awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }')
    if [ -z "$fastest" ] || awk -v a="$took" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then
      fastest=$took
    fi
  done
  echo "$fastest"
}

plain=$(best "$cli" make plain.pdb f*.jpg)
framed=$(best "$cli" make framed.pdb f*.jpg --frame face)
plainRoom=$(best "$cli" make plain-room.pdb r*.jpg)
framedRoom=$(best "$cli" make framed-room.pdb r*.jpg --frame face)
printf '%-44s %8s s\n' "make, $count photos of $size with faces" "$plain"
printf '%-44s %8s s  (%.2f x)\n' "make --frame face, the same" "$framed" \
  "$(awk -v a="$framed" -v b="$plain" 'BEGIN { print a / b }')"
printf '%-44s %8s s\n' "make, $count photos of $size without a face" "$plainRoom"
printf '%-44s %8s s  (%.2f x)\n' "make --frame face, the same" "$framedRoom" \
  "$(awk -v a="$framedRoom" -v b="$plainRoom" 'BEGIN { print a / b }')"
