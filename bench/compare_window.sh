#!/usr/bin/env bash
# The window's own costs beside the toolkit steps they are made of (bench/window_bench.cpp), each
# row with its ratio:
#   a session adding and finalizing COUNT photos of 12 MP: resident size after the last photo and
#   at its peak, above the window's base, in 32-bit buffers of one photo; the 7th add against the
#   2nd
#   adding a 24 MP photo (decode + first preview, to the repainted window) / the decode alone
#   zoom release to the repainted preview / the resize alone (24 MP photo, zoom 50)
#
# Usage: bench/compare_window.sh [window_bench, default build/bench/bench/window_bench]
#   COUNT=n photos in the session (default 20), RUNS=n runs of each timed step (default 7).
# Build it with -DQUENDREL_BENCH=ON (and the window, the default), Release or RelWithDebInfo.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
bench=$(realpath -m "${1:-$root/build/bench/bench/window_bench}")
count=${COUNT:-20}
runs=${RUNS:-7}
need_tools convert
need_program "$bench" "build the window_bench target first"

enter_work_folder
"$root/bench/photo_jpeg.sh" 4000x3000 p12.jpg
"$root/bench/photo_jpeg.sh" 6000x4000 p24.jpg

echo "$(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg)"
QT_QPA_PLATFORM=offscreen "$bench" p12.jpg p24.jpg "$count" "$runs" 2>/dev/null
