#!/usr/bin/env bash
# Prints the Palm OS system palette as a 16 x 16 plain PPM, from its construction rule: the
# 6 x 6 x 6 cube without black (red outermost, then blue FF CC 99, green innermost; then blue
# 66 33 00), ten greys, C0 C0 C0, four dark colours, black to 256 entries.
set -euo pipefail
echo "P3 16 16 255"
levels=(255 204 153 102 51 0)
for half in 0 1; do
  for red in 0 1 2 3 4 5; do
    for blue in $((half * 3)) $((half * 3 + 1)) $((half * 3 + 2)); do
      for green in 0 1 2 3 4 5; do
        if [ $red -eq 5 ] && [ $blue -eq 5 ] && [ $green -eq 5 ]; then continue; fi
        echo "${levels[$red]} ${levels[$green]} ${levels[$blue]}"
      done
    done
  done
done
for grey in 17 34 68 85 119 136 170 187 221 238; do echo "$grey $grey $grey"; done
echo "192 192 192"
echo "128 0 0"; echo "128 0 128"; echo "0 128 0"; echo "0 128 128"
for _ in $(seq 26); do echo "0 0 0"; done
