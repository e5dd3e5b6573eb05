#!/usr/bin/env bash
# quendrel-cli on a database at the format's limit of 2000 photos, beside a plain rewrite of the
# same file by a general Perl library for Palm databases (libpalm-perl), when it is installed:
#   add one photo to a database of 1999 photos (to 2000)
#   remove one photo from a database of 2000 photos
#   list the 2000-photo database
#   add to the full database, refused
#   the window (bench/open_window_bench.cpp, when built; offscreen, a new process each run): from
#   Open on the shown window to the list of 2000 rows shown with the first screens' thumbnails,
#   and to every row's thumbnail
#   Perl: load the 2000-photo database and write it again, the least any rewrite does; and the
#   same followed by an fsync of the new file, which a save does before the file takes the old
#   one's place (on a busy disk that wait can be most of a save's time)
# Each row is the median of RUNS runs (default 5), the commands taking turns, with its wall and
# CPU (user + system) seconds, its wall and CPU ratios to the Perl rewrite and its peak memory.
# The databases lie in a folder on the disk the script is run from (not in /tmp, which may be in
# memory).
#
# Usage: bench/large_database.sh [quendrel-cli, default build/cli/quendrel-cli]
#                               [open_window_bench, default build/bench/bench/open_window_bench]
#   RUNS=n runs of each command, WORK=folder for the files (default: a new one in the current
#   folder).
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
cli=$(realpath -m "${1:-$root/build/cli/quendrel-cli}")
window=$(realpath -m "${2:-$root/build/bench/bench/open_window_bench}")
runs=${RUNS:-5}
for tool in convert /usr/bin/time awk; do
  command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps" >&2; exit 1; }
done
[ -x "$cli" ] || { echo "no $cli: build the quendrel-cli target (Release) first" >&2; exit 1; }
window_row=true
[ -x "$window" ] || { echo "no $window (build with -DQUENDREL_BENCH=ON): no window row" >&2; window_row=false; }
perl=false
if perl -MPalm::PDB -MPalm::Raw -e1 2>/dev/null; then
  perl=true
fi

work=$(realpath -m "${WORK:-$(mktemp -d "$PWD/quendrel-large.XXXXXX")}")
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Eight different small photos, used in turn: the save's work per photo does not depend on the
# size of the photo it was made from.
photos=()
for i in $(seq 1 8); do
  convert -seed "$i" -size 80x60 plasma:fractal -resize '320x240!' -quality 90 "s$i.jpg"
done
for i in $(seq 1 1999); do
  photos+=("s$(((i % 8) + 1)).jpg")
done
"$cli" make 1999.pdb "${photos[@]}" >/dev/null
"$cli" add 1999.pdb s1.jpg -o 2000.pdb >/dev/null

cat > rewrite.pl <<'EOF'
# Loads a resource database and writes it again, as it is.
use strict;
use warnings;
use Palm::PDB;
use Palm::Raw;
Palm::PDB::RegisterPRCHandlers("Palm::Raw", ["Vkrm", "imdb"]);
my $pdb = Palm::PDB->new;
$pdb->Load($ARGV[0]);
$pdb->Write($ARGV[1]);
EOF

# Appends "wall cpu peakKiB" of one run of a command to the file named first.
measure() {
  local into=$1
  shift
  /usr/bin/time -o time.txt -f '%e %U %S %M' "$@" >/dev/null 2>&1 || true
  # The last line: before it, time says when the command failed (as the refused add does).
  tail -n 1 time.txt | awk '{ printf "%s %.3f %s\n", $1, $2 + $3, $4 }' >> "$into"
}
# The median of a column of a file of runs.
median() {
  sort -n -k"$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'
}

for run in $(seq 1 "$runs"); do
  measure add.runs "$cli" add 1999.pdb s2.jpg -o out.pdb
  measure remove.runs "$cli" remove 2000.pdb 2500 -o out.pdb
  measure list.runs "$cli" list 2000.pdb
  measure full.runs "$cli" add 2000.pdb s3.jpg -o out.pdb
  if $window_row; then
    # Its own figures: the seconds from Open to the list shown and to every thumbnail shown.
    QT_QPA_PLATFORM=offscreen "$window" 2000.pdb 1 2>/dev/null | awk '{ print $1, $2, "-" }' >> window.runs
  fi
  if $perl; then
    measure perl.runs perl rewrite.pl 2000.pdb out.pdb
    measure perlsync.runs bash -c 'perl rewrite.pl 2000.pdb out.pdb && sync out.pdb'
  fi
done

echo "2000-photo database ($(stat -c %s 2000.pdb) bytes) in $work ($(df --output=fstype . | tail -n 1)), $(nproc) cores,"
echo "median of $runs runs, load $(cut -d' ' -f1-3 /proc/loadavg) at the end"
base=""
basecpu=""
if $perl; then
  base=$(median perl.runs 1)
  basecpu=$(median perl.runs 2)
fi
# The two ratios are each command's wall and CPU seconds over the Perl rewrite's.
printf '%-46s %8s %8s %9s %9s %9s\n' "work" "wall s" "CPU s" "/ Perl" "CPU/Perl" "peak MiB"
row() {
  local wall cpu peak
  wall=$(median "$2" 1)
  cpu=$(median "$2" 2)
  peak=$(median "$2" 3)
  awk -v w="$1" -v t="$wall" -v c="$cpu" -v b="$base" -v bc="$basecpu" -v m="$peak" \
    'BEGIN { printf "%-46s %8.3f %8.3f %9s %9s %9.0f\n", w, t, c,
             b == "" ? "-" : sprintf("%.2f", t / b),
             bc == "" || bc == 0 ? "-" : sprintf("%.2f", c / bc), m / 1024 }'
}
if $perl; then
  row "Perl Palm::PDB load + write (anchor)" perl.runs
  row "Perl Palm::PDB load + write + fsync" perlsync.runs
fi
row "quendrel-cli add one photo (1999 -> 2000)" add.runs
row "quendrel-cli remove one photo (2000 -> 1999)" remove.runs
row "quendrel-cli list" list.runs
row "quendrel-cli add to the full database, refused" full.runs
if $window_row; then
  # Wall seconds only: the window's process also starts Qt, which is no part of the open.
  window_row() {
    awk -v w="$1" -v t="$2" -v b="$base" \
      'BEGIN { printf "%-46s %8.3f %8s %9s %9s %9s\n", w, t, "-", b == "" ? "-" : sprintf("%.2f", t / b), "-", "-" }'
  }
  window_row "window: Open to the list of 2000 shown" "$(median window.runs 1)"
  window_row "window: Open to every row's thumbnail" "$(median window.runs 2)"
fi
