#!/usr/bin/env bash
# quendrel-cli make --frame face beside plain make on the same photos: the cost of finding and
# framing the faces. The photos are copies of dlib's example group photo (bald_guys.jpg, from
# scripts/dlib-data) enlarged to SIZE, whose faces the quick detector finds; and, as the worst
# case, copies of a picture of an empty room, where the CNN runs too.
#
# Usage: bench/compare_frame_make.sh [quendrel-cli, default build/cli/quendrel-cli]
#   COUNT=n photos (default 24), SIZE=WxH (default 4000x3000, 12 MP, 4:2:0 JPEG), RUNS=n (3).
# Each figure is the best of the runs; the ratios are to plain make on the same photos.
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

# The best of RUNS runs of a command: "WALL CPU" in seconds, CPU being user and system time of
# the process and its threads. On a machine that other work loads, the processor time says more
# than the wall time.
best() {
  local fastest="" cpu="" took
  for _ in $(seq "$runs"); do
    took=$( { TIMEFORMAT='%R %U %S'; time "$@" >/dev/null 2>&1; } 2>&1 | awk '{ printf "%.3f %.3f", $1, $2 + $3 }')
    if [ -z "$fastest" ] || awk -v a="${took% *}" -v b="$fastest" 'BEGIN { exit !(a < b) }'; then
      fastest=${took% *}
    fi
    if [ -z "$cpu" ] || awk -v a="${took#* }" -v b="$cpu" 'BEGIN { exit !(a < b) }'; then
      cpu=${took#* }
    fi
  done
  echo "$fastest $cpu"
}

# One line: what was timed, its wall and processor time, and their ratios to a plain make's.
report() {
  local what=$1 times=$2 base=${3:-}
  set -- $times
  if [ -z "$base" ]; then
    printf '%-44s %7s s wall %7s s CPU\n' "$what" "$1" "$2"
  else
    printf '%-44s %7s s wall %7s s CPU  (%.2f x wall, %.2f x CPU)\n' "$what" "$1" "$2" \
      "$(awk -v a="$1" -v b="${base% *}" 'BEGIN { print a / b }')" \
      "$(awk -v a="$2" -v b="${base#* }" 'BEGIN { print a / b }')"
  fi
}

echo "load average before: $(cut -d' ' -f1-3 /proc/loadavg)"
plain=$(best "$cli" make plain.pdb f*.jpg)
framed=$(best "$cli" make framed.pdb f*.jpg --frame face)
plainRoom=$(best "$cli" make plain-room.pdb r*.jpg)
framedRoom=$(best "$cli" make framed-room.pdb r*.jpg --frame face)
report "make, $count photos of $size with faces" "$plain"
report "make --frame face, the same" "$framed" "$plain"
report "make, $count photos of $size without a face" "$plainRoom"
report "make --frame face, the same" "$framedRoom" "$plainRoom"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
