#!/usr/bin/env bash
# Makes the sample game's music: the stage's MP3 (a sox synthesis encoded by
# lame) and the title's module (scripts/content/make_music.py). Deterministic;
# the outputs are committed under game/sound/ (another folder may be given).
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
out="${1:-$top/game/sound}"
mkdir -p "$out"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# Four bars of two seconds: a root and fifth in triangles over a sine bass,
# each bar faded in and out so the joins do not click.
bar() {  # <file> <bass Hz> <root Hz> <fifth Hz>
  sox -R -D -n -r 44100 -c 2 -b 16 "$1" synth 2 sine "$2" triangle "$3" triangle "$4" \
    remix 1,2v0.6 1v0.6,3 tremolo 4 30 gain -9 fade q 0.05 2 0.3
}
bar "$tmp/1.wav" 110 220 330
bar "$tmp/2.wav" 98 196 294
bar "$tmp/3.wav" 87.3 174.6 261.6
bar "$tmp/4.wav" 82.4 164.8 247.2
sox -R -D "$tmp/1.wav" "$tmp/2.wav" "$tmp/3.wav" "$tmp/4.wav" "$tmp/stage.wav"
lame --quiet --noreplaygain -b 96 --resample 32 "$tmp/stage.wav" "$out/stage.mp3"

python3 "$top/scripts/content/make_music.py" mod "$out/title.mod"
