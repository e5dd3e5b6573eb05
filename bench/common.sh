# shellcheck shell=bash
# Helpers every bench script sources: the tools a script needs, a scratch folder, copies of one
# photo, and the wall time of a command.
# Usage: . "$(dirname "$0")/common.sh" (sets root to the source tree).

# shellcheck disable=SC2034 # used by the scripts that source this file
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Ends the script with a hint when one of the named tools is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { echo "missing $tool: run scripts/install-deps" >&2; exit 1; }
  done
}

# Ends the script with a hint when program is not built (or not executable).
need_program() {
  local program=$1 hint=$2
  [ -x "$program" ] || { echo "no $program: $hint" >&2; exit 1; }
}

# Makes a fresh scratch folder, removed when the script ends, and goes there; work names it.
enter_work_folder() {
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  cd "$work" || exit 1
}

# Fills photos with count copies of photo, p01.jpg and on in the current folder: the work per
# photo is what is measured, so one generated photo serves.
copy_photos() {
  local photo=$1 count=$2 i
  photos=()
  for i in $(seq -w 1 "$count"); do
    cp "$photo" "p$i.jpg"
    photos+=("p$i.jpg")
  done
}

# Seconds of wall time a command takes, its output discarded.
seconds() {
  local start end
  start=$(date +%s.%N)
  "$@" >/dev/null 2>&1
  end=$(date +%s.%N)
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f", e - s }'
}
