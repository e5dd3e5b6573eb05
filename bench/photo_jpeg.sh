#!/usr/bin/env bash
# Writes a photo-like picture as a phone's camera stores it: fractal shading enlarged until it is
# smooth, a little grain, 4:2:0 JPEG at quality 90. The same seed always gives the same file.
# Usage: bench/photo_jpeg.sh WIDTHxHEIGHT OUT.jpg
set -euo pipefail
size=$1
width=${size%x*}
height=${size#*x}
# The shading is drawn at a quarter of the size, so that it stays smooth once enlarged.
convert -seed 7 -size "$((width / 4))x$((height / 4))" plasma:fractal -resize "${size}!" \
  -attenuate 0.3 +noise Gaussian -sampling-factor 4:2:0 -quality 90 "$2"
