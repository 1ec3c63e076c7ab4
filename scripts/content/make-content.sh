#!/usr/bin/env bash
# Rebuilds the sample game's generated content (commit the results):
#   game/chars/talvi/  the sample fighter's sprites, animations and palettes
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
out=game/chars/talvi
[ "$check" -eq 1 ] && out="$tmp/talvi"
mkdir -p "$out"
"$tmp/make-fighter" "$out" ${PREVIEW:+"$PREVIEW"}
if [ "$check" -eq 1 ]; then
  fail=0
  for f in "$out"/*; do
    if ! cmp -s "$f" "game/chars/talvi/$(basename "$f")"; then
      echo "content check: game/chars/talvi/$(basename "$f") differs from a fresh run"; fail=1
    fi
  done
  [ "$fail" -eq 0 ] && echo "content check: generated files match"
  exit "$fail"
fi
