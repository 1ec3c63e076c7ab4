// Draws a sprite built from the input with input-chosen blitters, placements,
// sizes, angles, blend factors and clip rectangles onto a small screen buffer.
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/Video.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

// Decodes the input as a stream of small numbers that first shape a target and an 8-bit sprite,
// then drive up to 16 drawing operations. Reading past the end yields zeros instead of failing, so
// a short input still builds a complete scene. The target, the sprite set and the read position
// belong to one run; the sine table is set up once per process.
struct Reader {
  const uint8_t *p;
  size_t n;
  uint8_t U8() {
    if (!n) return 0;
    n--;
    return *p++;
  }
  int32_t I32() {
    uint32_t v = 0;
    // The first byte is the lowest: 78 56 34 12 becomes 0x12345678. The unsigned value keeps the
    // shift into the top bit well defined.
    for (int i = 0; i < 4; i++) v |= (uint32_t)U8() << (8 * i);
    return (int32_t)v;
  }
  // Mostly moderate values, sometimes raw bit patterns (NaN, infinities, huge).
  float F32() {
    const uint8_t kind = U8();
    // Low four bits of kind divide and bit 4 multiplies by 8: kind 19 with byte 0xF6 gives -10 / 4
    // * 8 = -20. An exhausted reader gives 0.
    if (kind < 200) return (float)(int8_t)U8() / (float)(1 + (kind & 15)) * (kind & 16 ? 8.0f : 1.0f);
    const int32_t bits = I32();
    float f;
    memcpy(&f, &bits, sizeof f);
    return f;
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  static bool init = false;
  if (!init) {
    SinTableInit();
    init = true;
  }
  Reader r{data, size};
  // Adding 1 after the remainder keeps sizes from 1 to 96, so no dimension is ever zero.
  const int tw = 1 + r.U8() % 96, th = 1 + r.U8() % 96;
  const int sw = 1 + r.U8() % 48, sh = 1 + r.U8() % 48;
  ScreenBuffer *buf = ScreenBufferCreate(tw, th);
  if (!buf) return 0;
  ScreenBufferSelect(buf);

  SpriteSet *set = SprSetCreate(1, 1);
  uint8_t rgb[256 * 4];
  for (int i = 0; i < 256 * 4; i++) rgb[i] = (uint8_t)(i * 37);
  Palette pal;
  PaletteInit(&pal, 256, rgb, 1);
  SprSetAddPalette(set, &pal, 0, 0);
  Sprite spr;
  memset(&spr, 0, sizeof spr);
  spr.width = sw;
  spr.height = sh;
  spr.axisX = (int8_t)r.U8() * (r.U8() & 1 ? 1000 : 1);
  spr.axisY = (int8_t)r.U8();
  spr.depth = 8;
  spr.colours = 256;
  spr.kind = SPRITE_KIND_RAW;
  // Hands the malloc'd pixels over to the sprite, which is why px is not freed in this function.
  spr.ownsPixels = 1;
  spr.dataSize = sw * sh;
  uint8_t *px = (uint8_t *)malloc((size_t)(sw * sh));
  for (int i = 0; i < sw * sh; i++) px[i] = r.U8();
  spr.data = px;
  spr.paletteSlot = 0;
  SprBuildRowTable(&spr);
  SprSetAddSprite(set, &spr, 0, 0);

  for (int op = 0; op < 16 && r.n; op++) {
    const uint8_t code = r.U8();
    // These shared parameters are read for every operation, used or not, so a new one here shifts
    // the meaning of all later input bytes.
    const int x = (int16_t)(r.U8() | r.U8() << 8), y = (int16_t)(r.U8() | r.U8() << 8);
    const float fx = r.F32(), fy = r.F32(), a = r.F32(), s1 = r.F32(), s2 = r.F32();
    // Both factors run from -100 to 410 in steps of 2, so negative and large values are reached.
    const int fs = (int)r.U8() * 2 - 100, fd = (int)r.U8() * 2 - 100;
    switch (code % 20) {
      case 0:
        DrawSetClip(r.U8() - 10, r.U8() - 10, r.U8() - 10, r.U8() - 10);
        break;
      case 1:
        SprDraw(set, 0, x, y);
        break;
      case 2:
        SprDrawHV(set, 0, x, y);
        break;
      case 3:
        SprDrawAddH(set, 0, x, y);
        break;
      case 4:
        SprDrawSubV(set, 0, x, y);
        break;
      case 5:
        SprDrawAlphaHV(set, 0, x, y, fs, fd);
        break;
      case 6:
        SprDrawScaled(set, 0, fx, fy, s1, s2);
        break;
      case 7:
        SprDrawAlphaScaled(set, 0, fx, fy, s1, s2, fs, fd);
        break;
      case 8:
        // The cast wraps to 16 bits: fs = -100 gives -33100, which becomes 32436.
        SprDrawShadowScaled(set, 0, fx, fy, s1, s2, (uint16_t)(fs * 331));
        break;
      case 9:
        SprDrawOpaqueSized(set, 0, fx, fy, s1 * 10, s2 * 10);
        break;
      case 10:
        SprDrawSubSizedHV(set, 0, fx, fy, s1 * 10, s2 * 10);
        break;
      case 11:
        SprDrawRotated(set, 0, fx, fy, a * 40, s1, s2, r.F32(), r.F32());
        break;
      case 12:
        SprDrawAlphaRotated(set, 0, fx, fy, a * 40, s1, s2, r.F32(), r.F32(), fs, fd);
        break;
      case 13:
        SprDrawShadowRotated((uint16_t)(fd * 77), set, 0, fx, fy, a * 40, s1, s2, 1, 1);
        break;
      case 14:
        SprDrawSubRotated(set, 0, fx, fy, a, s1, s2, r.F32(), r.F32());
        break;
      case 15:
        DrawLine(fx, fy, s1 * 10, s2 * 10, x);
        break;
      case 16:
        // The remainder keeps the sign, so positions run from -199 to 199 and can start left of or
        // above the target.
        DrawFillRectHalfAdd(x % 200, y % 200, fs, fd, x);
        break;
      case 17:
        DrawRectAdd(x % 200, y % 200, fs, fd, y);
        break;
      case 18:
        DrawSetClipScaled(fx, fy, s1 * 10, s2 * 10, a, r.F32());
        break;
      default:
        Blit16AddRotatedMirror(set, 0, fx, fy, a * 40, s1, s2, 1, 1);
        break;
    }
  }
  // The target is deselected before it is freed below.
  ScreenBufferSelect(nullptr);
  SprSetFree(set);
  SprSetFree(buf);
  return 0;
}
