#!/usr/bin/env bash
# Makes bakgrund.jpg, the installer's 640x480 background: a dark blue gradient
# with a wall of bricks along the top, drawn with ImageMagick.
set -euo pipefail
cd "$(dirname "$0")"
draw=()
colours=("#c0392b" "#d35400" "#f39c12" "#27ae60" "#2980b9" "#8e44ad" "#16a085")
for row in 0 1 2 3 4 5 6; do
  for col in $(seq 0 14); do
    x=$((15 + 40 * col)); y=$((15 + 20 * row))
    draw+=(-fill "${colours[$row]}" -draw "rectangle $x,$y $((x + 37)),$((y + 17))")
  done
done
convert -size 640x480 gradient:'#0b1a3a'-'#000000' \
  "${draw[@]}" \
  -fill '#e0e0e0' -draw 'rectangle 280,415 360,425' \
  -fill '#ffffff' -draw 'circle 320,380 326,380' \
  -strip -quality 88 -sampling-factor 2x2 bakgrund.jpg
