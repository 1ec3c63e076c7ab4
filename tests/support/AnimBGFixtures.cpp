/*
 * Builds the inputs for the animation and drawing tests: parsed text, sprite sets in memory and a
 * selected target. The text takes a detour through a temporary file because the parser opens a
 * path. Fill and Pixel work on whichever target is currently selected, not on their own buffer, so
 * only one FixtureTarget should be alive at a time.
 */
#include "support/AnimBGFixtures.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "core/TxtParse.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"

// The path comes back even when the file couldn't be opened, so a failure only shows when the path
// is used.
std::string FixtureDir::Write(const char *name, const std::string &text) const {
  std::string full = path + "/" + name;
  FILE *f = fopen(full.c_str(), "wb");
  if (f) {
    fwrite(text.data(), 1, text.size(), f);
    fclose(f);
  }
  return full;
}

TxtParseFile *FixtureParseText(const std::string &text) {
  FixtureDir dir;
  std::string path = dir.Write("fixture.def", text);
  // The file is opened before dir is destroyed; after the return its path no longer exists.
  return TxtParseOpen(path.c_str());
}

SpriteSet *FixtureSpriteSet(const std::vector<FixtureSprite> &sprites, const uint8_t *given) {
  SpriteSet *set = SprSetCreate(1, (int)sprites.size() + 1);
  if (!set) return nullptr;
  uint8_t colours[256 * 4];
  for (int i = 0; i < 256; ++i) {
    colours[i * 4 + 0] = 0;
    // Packing keeps the top 6 bits of green and 5 of blue. Index 40 gives green 4 and blue 64,
    // which pack to 1 * 32 + 8 = 40.
    colours[i * 4 + 1] = (uint8_t)((i >> 5) << 2);
    colours[i * 4 + 2] = (uint8_t)((i & 31) << 3);
    colours[i * 4 + 3] = 255;
  }
  if (given) memcpy(colours, given, sizeof colours);
  Palette pal;
  if (!PaletteInit(&pal, 256, colours, 1) || !SprSetAddPalette(set, &pal, 1, 1)) {
    SprSetFree(set);
    return nullptr;
  }
  for (const FixtureSprite &fs : sprites) {
    Sprite s;
    memset(&s, 0, sizeof s);
    s.width = fs.width;
    s.height = fs.height;
    s.axisX = fs.axisX;
    s.axisY = fs.axisY;
    s.depth = 8;
    s.colours = 256;
    s.kind = SPRITE_KIND_RAW;
    s.ownsPixels = 1;
    s.dataSize = fs.width * fs.height;
    s.paletteSlot = -1;
    // Asks for at least one byte, since malloc(0) may return NULL.
    uint8_t *px = (uint8_t *)malloc((size_t)(s.dataSize > 0 ? s.dataSize : 1));
    // Without a pixel function the whole sprite gets index 1.
    for (int y = 0; y < fs.height; ++y)
      for (int x = 0; x < fs.width; ++x) px[y * fs.width + x] = fs.pixel ? fs.pixel(x, y) : 1;
    s.data = px;
    SprBuildRowTable(&s);
    // The pair 1, 1 is the one the palette was added under above.
    SprLinkPalette(set, &s, 1, 1);
    SprSetAddSprite(set, &s, fs.group, fs.number);
  }
  return set;
}

FixtureTarget::FixtureTarget(int w, int h) : width(w), height(h) {
  buffer = ScreenBufferCreate(w, h);
  ScreenBufferSelect(buffer);
  Fill(0);
}

FixtureTarget::~FixtureTarget() {
  // Deselecting first keeps the current target from pointing into freed memory.
  ScreenBufferSelect(nullptr);
  SprSetFree(buffer);
}

void FixtureTarget::Fill(uint16_t colour) {
  const DrawTarget *t = DrawTargetGet();
  if (!t->pixels) return;
  for (int y = 0; y < height; ++y) {
    uint16_t *row = (uint16_t *)(t->pixels + t->rows[y]);
    for (int x = 0; x < width; ++x) row[x] = colour;
  }
}

uint16_t FixtureTarget::Pixel(int x, int y) const {
  const DrawTarget *t = DrawTargetGet();
  // 0xDEAD marks a read outside the target or with none selected, so tests shouldn't draw that
  // colour.
  if (!t->pixels || x < 0 || y < 0 || x >= width || y >= height) return 0xDEAD;
  return ((const uint16_t *)(t->pixels + t->rows[y]))[x];
}
