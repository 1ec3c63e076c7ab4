// Background definitions come from content: load any bytes under the "BG"
// prefix, then run the controllers and draw both passes on a small target. The
// sprites come from the input's sprite file.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "FuzzSprites.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

// Sprites (0,0) 8x4 and (1,0) 16x8 with one palette.
SpriteSet *Sprites() {
  SpriteSet *set = SprSetCreate(1, 2);
  if (!set) return nullptr;
  static uint8_t colours[256 * 4];
  Palette pal;
  // A palette failure returns the set without sprites, not null.
  if (!PaletteInit(&pal, 256, colours, 1) || !SprSetAddPalette(set, &pal, 1, 1)) return set;
  // Both sprites read this one buffer: the 8x4 one its first 32 bytes, the 16x8 one all 128. It is
  // static because the sprites point into it and their ownsPixels stays 0.
  static uint8_t pixels[16 * 8];
  for (int i = 0; i < 16 * 8; ++i) pixels[i] = (uint8_t)(i % 7);
  const int dims[2][2] = {{8, 4}, {16, 8}};
  for (int k = 0; k < 2; ++k) {
    Sprite s = {};
    s.width = dims[k][0];
    s.height = dims[k][1];
    s.axisX = k * 3;
    s.axisY = k;
    s.depth = 8;
    s.colours = 256;
    s.kind = SPRITE_KIND_RAW;
    s.dataSize = s.width * s.height;
    s.data = pixels;
    // No slot yet; SprLinkPalette below is given the same 1, 1 pair the palette was added under.
    s.paletteSlot = -1;
    SprBuildRowTable(&s);
    SprLinkPalette(set, &s, 1, 1);
    SprSetAddSprite(set, &s, k, 0);
  }
  return set;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size > (1u << 18)) return 0;
  static SpriteSet *fixed = Sprites();
  static ScreenBuffer *screen = ScreenBufferCreate(64, 48);
  std::vector<uint8_t> copy;
  SpriteSet *own = fuzzspr::Split(data, size, &copy);
  SpriteSet *sprites = own ? own : fixed;
  MFstream *s = MFstreamOpenMem(copy.data(), (int)copy.size());
  TxtParseFile *f = s ? TxtParseRead(s, 0) : nullptr;
  MFstreamClose(s);
  if (!f) {
    SprSetFree(own);
    return 0;
  }
  BGSet *set = BGLoad(f, "", "BG", sprites, nullptr);
  if (set) {
    ScreenBufferSelect(screen);
    // The last byte picks 0.5, 1, 1.5 or 2: a byte of 6 gives 6 % 4 = 2, so 1.5.
    float scale = size ? 0.5f + (float)(data[size - 1] % 4) * 0.5f : 1.0f;
    BGSetScale(set, scale, scale);
    BGReset(set);
    for (int i = 0; i < 24; ++i) {
      BGTick(set);
      // Over the 24 ticks x runs from -80 to 81 and y cycles from -2 to 2, which covers both sides
      // of the origin.
      BGUpdatePositions(set, (float)(i * 7 - 80), (float)(i % 5 - 2), (float)(i & 1), 0.0f);
      if (i % 6 == 0) {
        BGDraw(set, 0);
        BGDraw(set, 1);
      }
    }
    // The background set was loaded against the sprites, so it is freed before own.
    BGSetFree(set);
    ScreenBufferSelect(nullptr);
  }
  TxtParseClose(f);
  SprSetFree(own);
  return 0;
}
