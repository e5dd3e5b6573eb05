#!/usr/bin/env bash
# The window's start-up: the time from starting quendrel to its window mapped on a virtual X
# server (Xvfb), beside a minimal Qt 6 window (a dialog with one button, bench/minimal_window.cpp)
# started the same way; bench/time_to_map.cpp times each run. The programs take turns, each run
# pinned to two cores (taskset -c 0,1), and each row is the median of RUNS runs, with its ratio to
# the minimal window.
#
# Usage: bench/compare_startup.sh [quendrel [OTHER_WINDOW...]]
#   default quendrel: build/bench/app/quendrel; further programs (say, an older build of the
#   window) are timed in the same turns. RUNS=n runs of each (default 21); BENCH_DIR names the
#   folder of minimal_window and time_to_map (default build/bench/bench).
# Build with -DQUENDREL_BENCH=ON (and the window, the default), Release or RelWithDebInfo.
set -euo pipefail

# shellcheck source=bench/common.sh
. "$(dirname "$0")/common.sh"
programs=("$(realpath -m "${1:-$root/build/bench/app/quendrel}")")
for extra in "${@:2}"; do
  programs+=("$(realpath -m "$extra")")
done
bench_dir=$(realpath -m "${BENCH_DIR:-$root/build/bench/bench}")
runs=${RUNS:-21}
need_tools Xvfb taskset
need_program "$bench_dir/time_to_map" "build the time_to_map target first (needs Xlib)"
need_program "$bench_dir/minimal_window" "build the minimal_window target first"
for program in "${programs[@]}"; do
  need_program "$program" "build it first"
done
programs=("$bench_dir/minimal_window" "${programs[@]}")

enter_work_folder
# A virtual X server of its own, on the first free display; Qt keeps its runtime files here too.
Xvfb -screen 0 1280x1024x24 -nolisten tcp -displayfd 3 3>display.txt 2>xvfb.log &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 100); do
  [ -s display.txt ] && break
  sleep 0.1
done
export DISPLAY=":$(cat display.txt)" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=xcb
mkdir -m 700 runtime

load_before=$(cut -d' ' -f1-3 /proc/loadavg)
# One start of each program a turn, so that a busier moment of the machine falls on all of them.
for _ in $(seq "$runs"); do
  for i in "${!programs[@]}"; do
    taskset -c 0,1 "$bench_dir/time_to_map" 1 "${programs[$i]}" >>"times.$i" 2>/dev/null
  done
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

median() { sort -n "$1" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
echo "$(nproc) cores (runs on 2), load $load_before before, $load_after after; $runs runs each"
floor=$(median times.0)
for i in "${!programs[@]}"; do
  m=$(median "times.$i")
  low=$(sort -n "times.$i" | head -n1)
  high=$(sort -n "times.$i" | tail -n1)
  awk -v name="$(basename "${programs[$i]}") (${programs[$i]})" -v m="$m" -v lo="$low" -v hi="$high" \
    -v f="$floor" 'BEGIN { printf "%-60s to mapped %6.1f ms (%.1f to %.1f)  %.2f x minimal\n", name, m, lo, hi, m / f }'
done
