#!/usr/bin/env bash
# Synthesises the game's five sound effects with sox into assets/sounds/ (16-bit PCM, mono, 22050 Hz).
# Run it again after changing a sound; the wave files are committed.
set -euo pipefail
cd "$(dirname "$0")/sounds"
fmt=(-r 22050 -b 16 -e signed-integer -c 1)
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

note() {  # note <file> <seconds> <frequency> [extra synth args]
  local out=$1 len=$2 freq=$3
  shift 3
  sox -n "${fmt[@]}" "$out" synth "$len" sine "$freq" "$@" fade q 0.005 "$len" 0.6 vol 0.45
}

# Short soft knock for the walls.
note WallHit.wav 0.07 520
# Bright, quick chime for a brick.
sox -n "${fmt[@]}" BrickHit.wav synth 0.11 sine 1318 sine 1975 remix 1,2 fade q 0.003 0.11 0.09 vol 0.35
# Round, lower pop for the bat.
sox -n "${fmt[@]}" BatHit.wav synth 0.09 sine 330:300 fade q 0.004 0.09 0.07 vol 0.5
# Rising major arpeggio when a level is ready.
note "$tmp/w1.wav" 0.12 523.25
note "$tmp/w2.wav" 0.12 659.25
note "$tmp/w3.wav" 0.12 783.99
note "$tmp/w4.wav" 0.30 1046.5
sox "$tmp/w1.wav" "$tmp/w2.wav" "$tmp/w3.wav" "$tmp/w4.wav" Welcome.wav
# Falling minor line when the ball is lost.
note "$tmp/g1.wav" 0.18 392
note "$tmp/g2.wav" 0.18 311.13
note "$tmp/g3.wav" 0.45 261.63
sox "$tmp/g1.wav" "$tmp/g2.wav" "$tmp/g3.wav" GameOver.wav
