#!/usr/bin/env bash
# quendrel-cli make of the same photos by the Linux build and by the Windows build under Wine,
# with one job and with two, the Windows time's ratio to the Linux time, and (with STRACE=1) the
# system calls the Windows run makes, whose read/writev pairs are Wine server round trips.
#
# Usage: bench/compare_windows_make.sh [linux quendrel-cli] [quendrel-cli.exe]
#   defaults: build/dev/cli/quendrel-cli and build/windows/quendrel/cli/quendrel-cli.exe
#   COUNT=n photos (default 24), SIZE=WxH (default 4000x3000, 12 MP, 4:2:0 JPEG).
# Runs in the Wine prefix of scripts/build-windows (build/windows/wine) unless WINEPREFIX is set.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
linux=$(realpath -m "${1:-$root/build/dev/cli/quendrel-cli}")
windows=$(realpath -m "${2:-$root/build/windows/quendrel/cli/quendrel-cli.exe}")
count=${COUNT:-24}
size=${SIZE:-4000x3000}
for program in "$linux" "$windows"; do
  [ -f "$program" ] || { echo "no $program: build it first" >&2; exit 1; }
done
export WINEPREFIX=${WINEPREFIX:-$root/build/windows/wine} WINEARCH=win64 WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)
wineserver=$(command -v wineserver || echo /usr/lib/wine/wineserver)

enter_work_folder
"$root/bench/photo_jpeg.sh" "$size" photo.jpg
copy_photos photo.jpg "$count"
# One server for every run, started before the clock, as a user's session has it; it ends by
# itself half a minute after the last run.
"$wineserver" -p30
"$wine" cmd /c exit >/dev/null 2>&1

# Whether two databases hold the same records: their listings but for the dates, and the pictures
# extracted, each compared as a sorted set (the records' order is not what is measured here).
sameRecords() {
  local side
  for side in "$1" "$2"; do
    rm -rf "$work/x"
    "$linux" extract "$side" "$work/x" >/dev/null
    { "$linux" list "$side" | grep -v -e '^created:' -e '^modified:' | sort
      (cd "$work/x" && md5sum -- * | cut -d' ' -f1 | sort); } >"$side.txt"
  done
  cmp -s "$1.txt" "$2.txt"
}
# The start of an empty Wine program, to tell Wine's own start from the work.
wineStart=$(seconds "$wine" cmd /c exit)

echo "$count photos of $size, $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
printf '%-10s %10s %10s %8s\n' "jobs" "Linux s" "Wine s" "ratio"
for jobs in 1 2; do
  l=$(seconds "$linux" make linux.pdb "${photos[@]}" --jobs "$jobs")
  w=$(seconds "$wine" "$windows" make windows.pdb "${photos[@]}" --jobs "$jobs")
  awk -v j="$jobs" -v l="$l" -v w="$w" 'BEGIN { printf "%-10s %10.2f %10.2f %8.2f\n", j, l, w, w / l }'
  sameRecords linux.pdb windows.pdb || echo "  (the databases hold different records)"
done
echo "an empty Wine program starts in ${wineStart} s"

if [ "${STRACE:-0}" = 1 ] && command -v strace >/dev/null; then
  echo "system calls of the Windows make, --jobs 1 (most frequent):"
  strace -f -c -o calls.txt "$wine" "$windows" make strace.pdb "${photos[@]}" --jobs 1 \
    >/dev/null 2>&1 || true
  sed -n '1,14p' calls.txt
fi
