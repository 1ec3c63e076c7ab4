#!/usr/bin/env bash
# Rebuilds game/font/f-4x6.def, f-6x9.def and options.def (commit the results).
# Needs the fonts-dejavu-core and SDL_ttf development packages.
set -euo pipefail
cd "$(dirname "$0")/../.."
out=$(mktemp -d)
trap 'rm -rf "$out"' EXIT
g++ -std=c++20 -O1 -Wall -Wextra -Itests -Isrc scripts/fonts/MakeSystemFonts.cpp \
  tests/support/FntWriter.cpp tests/support/PcxWriter.cpp \
  $(pkg-config --cflags --libs SDL_ttf sdl) -o "$out/make-system-fonts"
mkdir -p game/font
"$out/make-system-fonts" game/font
ls -l game/font/f-4x6.def game/font/f-6x9.def game/font/options.def
