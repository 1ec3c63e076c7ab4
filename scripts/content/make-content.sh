#!/usr/bin/env bash
# Rebuilds the sample game's generated content (commit the results):
#   game/chars/talvi/  the sample fighter's sprites, animations and palettes
#   game/stages/       the sample stage, Lantern Terrace
#   game/data/         the fight screen and the fight effects; game/font/ its two fonts
#                      the screen pack (system.def, system.sff) and the select file
#   game/data/         the logo and intro storyboards
#   game/sound/        the stage's and the title's music (make_music.sh)
#   sound files        talvi.snd, data/fight.snd and data/common.snd from make-sounds.sh
# With --check, writes into a temporary folder and compares with what is
# committed, so a generator that is not deterministic (or an output edited by
# hand) fails.
set -euo pipefail
cd "$(dirname "$0")/../.."
check=0
[ "${1:-}" = "--check" ] && check=1
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -Wno-missing-field-initializers -Itests -Isrc -Iscripts/content \
  scripts/content/MakeFighter.cpp scripts/content/FigureArt.cpp scripts/content/Preview.cpp \
  tests/support/PcxWriter.cpp tests/support/SffWriter.cpp tests/support/SprEncode.cpp \
  $(pkg-config --cflags --libs libpng) -o "$tmp/make-fighter"
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc -Iscripts/content scripts/content/MakeStage.cpp scripts/content/PixelArt.cpp \
  tests/support/PcxWriter.cpp tests/support/SffWriter.cpp tests/support/SprEncode.cpp -o "$tmp/make-stage"
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc -Iscripts/content scripts/content/MakeFightScreen.cpp \
  scripts/content/PixelArt.cpp tests/support/PcxWriter.cpp tests/support/SffWriter.cpp tests/support/SprEncode.cpp \
  tests/support/FntWriter.cpp $(pkg-config --cflags --libs SDL_ttf sdl) -o "$tmp/make-fight-screen"
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc -Iscripts/content scripts/content/MakeScreenPack.cpp \
  scripts/content/PixelArt.cpp tests/support/PcxWriter.cpp tests/support/SffWriter.cpp tests/support/SprEncode.cpp \
  -o "$tmp/make-screen-pack"
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc -Iscripts/content scripts/content/MakeStoryboards.cpp \
  scripts/content/PixelArt.cpp tests/support/PcxWriter.cpp tests/support/SffWriter.cpp tests/support/SprEncode.cpp \
  -o "$tmp/make-storyboards"
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc scripts/content/PackSounds.cpp tests/support/SndWriter.cpp \
  -o "$tmp/pack-sounds"

# <generated folder> <committed folder>
compare() {
  local fail=0 f
  for f in "$1"/*; do
    if ! cmp -s "$f" "$2/$(basename "$f")"; then
      echo "content check: $2/$(basename "$f") differs from a fresh run"; fail=1
    fi
  done
  return "$fail"
}

root=game
[ "$check" -eq 1 ] && root="$tmp/game"
mkdir -p "$root/chars/talvi" "$root/stages" "$root/data" "$root/font" "$root/sound"
"$tmp/make-fighter" "$root/chars/talvi" ${PREVIEW:+"$PREVIEW"}
"$tmp/make-stage" "$root/stages"
"$tmp/make-fight-screen" "$root"
"$tmp/make-screen-pack" "$root"
"$tmp/make-storyboards" "$root/data"
scripts/content/make_music.sh "$root/sound"
scripts/content/make-sounds.sh "$tmp/wav" 2>/dev/null
"$tmp/pack-sounds" "$tmp/wav/talvi" "$root/chars/talvi/talvi.snd"
"$tmp/pack-sounds" "$tmp/wav/fight" "$root/data/fight.snd"
"$tmp/pack-sounds" "$tmp/wav/common" "$root/data/common.snd"
if [ "$check" -eq 1 ]; then
  fail=0
  compare "$root/chars/talvi" game/chars/talvi || fail=1
  compare "$root/stages" game/stages || fail=1
  compare "$root/data" game/data || fail=1
  compare "$root/font" game/font || fail=1
  compare "$root/sound" game/sound || fail=1
  [ "$fail" -eq 0 ] && echo "content check: generated files match"
  exit "$fail"
fi
