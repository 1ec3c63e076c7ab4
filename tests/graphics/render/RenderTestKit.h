// Small builders shared by the render tests: a selected screen buffer and
// 8-bit sprites with a palette whose RGB565 colours are chosen by the test.
#pragma once
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"

namespace kit {

// 8-bit channels that pack back to exactly this RGB565 word.
inline void Rgb565ToColour(uint16_t c, uint8_t *out) {
  out[0] = (uint8_t)((c >> 11) << 3);
  out[1] = (uint8_t)(((c >> 5) & 63) << 2);
  out[2] = (uint8_t)((c & 31) << 3);
  out[3] = 255;
}

// Colour of index k in the default palette: distinct for every index.
inline uint16_t IndexColour(int k) { return (uint16_t)(((k >> 3) << 11) | ((k & 7) << 5) | 0x0010); }

struct Target {
  ScreenBuffer *buf = nullptr;
  SDL_Surface *surface = nullptr;
  Target(int w, int h) {
    buf = ScreenBufferCreate(w, h);
    EXPECT_NE(buf, nullptr);
    surface = ScreenBufferSurface(buf, 0);
    EXPECT_EQ(ScreenBufferSelect(buf), 1);
  }
  ~Target() {
    ScreenBufferSelect(nullptr);
    SprSetFree(buf);
  }
  uint16_t &At(int x, int y) { return ((uint16_t *)((uint8_t *)surface->pixels + y * surface->pitch))[x]; }
  void Fill(uint16_t c) {
    for (int y = 0; y < surface->h; y++)
      for (int x = 0; x < surface->w; x++) At(x, y) = c;
  }
  std::vector<uint16_t> Pixels() {
    std::vector<uint16_t> v;
    for (int y = 0; y < surface->h; y++)
      for (int x = 0; x < surface->w; x++) v.push_back(At(x, y));
    return v;
  }
};

// A set with one raw 8-bit sprite (slot 0) and one 256-colour palette (slot 0).
struct SpriteKit {
  SpriteSet *set = nullptr;
  uint16_t colours[256];
  SpriteKit(int w, int h, int axisX, int axisY, const std::vector<uint8_t> &pixels,
            const uint16_t *pal565 = nullptr) {
    set = SprSetCreate(1, 1);
    uint8_t rgb[256 * 4];
    for (int k = 0; k < 256; k++) {
      colours[k] = pal565 ? pal565[k] : IndexColour(k);
      Rgb565ToColour(colours[k], rgb + 4 * k);
    }
    Palette pal;
    EXPECT_EQ(PaletteInit(&pal, 256, rgb, 1), 1);
    EXPECT_EQ(SprSetAddPalette(set, &pal, 0, 0), 1);
    Sprite spr;
    memset(&spr, 0, sizeof spr);
    spr.width = w;
    spr.height = h;
    spr.axisX = axisX;
    spr.axisY = axisY;
    spr.depth = 8;
    spr.colours = 256;
    spr.kind = SPRITE_KIND_RAW;
    spr.ownsPixels = 1;
    spr.dataSize = w * h;
    spr.data = malloc((size_t)(w * h > 0 ? w * h : 1));
    if (w * h > 0) memcpy(spr.data, pixels.data(), (size_t)(w * h));
    spr.paletteSlot = 0;
    EXPECT_EQ(SprBuildRowTable(&spr), h);
    EXPECT_EQ(SprSetAddSprite(set, &spr, 0, 0), 1);
  }
  ~SpriteKit() { SprSetFree(set); }
  Sprite *Spr() { return SprSetSpriteAt(set, 0); }
};

// Pixels numbered so that every source pixel has its own index (1..255, never 0).
inline std::vector<uint8_t> Numbered(int w, int h) {
  std::vector<uint8_t> v((size_t)(w * h));
  for (int i = 0; i < w * h; i++) v[(size_t)i] = (uint8_t)(1 + i % 255);
  return v;
}

}  // namespace kit
