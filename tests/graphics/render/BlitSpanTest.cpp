// Unscaled draws over the sprites' opaque runs: the visible part of every run
// under clips and flips, and the kept RGB565 colours following the palette.
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/Video.h"
#include "graphics/Palette.h"
#include "graphics/SprSpan.h"
#include "graphics/render/Blit.h"
#include "graphics/render/BlitLocal.h"
#include "graphics/render/Draw.h"
#include "graphics/render/RenderTestKit.h"

using kit::SpriteKit;
using kit::Target;

namespace {

// What an unscaled draw must leave: the fill, or f(colour) where a pixel other
// than index 0 lands inside the clip.
std::vector<uint16_t> Expected(int tw, int th, uint16_t fill, const std::vector<uint8_t> &px, int w, int h,
                               int left, int top, int flip, int cl, int ct, int cr, int cb,
                               const uint16_t *pal, const std::function<uint16_t(uint16_t)> &f) {
  std::vector<uint16_t> v((size_t)(tw * th), fill);
  for (int j = 0; j < h; j++)
    for (int i = 0; i < w; i++) {
      const int tx = left + i, ty = top + j;
      if (tx < cl || tx > cr || ty < ct || ty > cb) continue;
      const int sx = flip & FLIP_H ? w - 1 - i : i, sy = flip & FLIP_V ? h - 1 - j : j;
      const uint8_t p = px[(size_t)(sy * w + sx)];
      if (p) v[(size_t)(ty * tw + tx)] = f(pal[p]);
    }
  return v;
}

struct BlendCase {
  const char *name;
  void (*draw[4])(SpriteSet *, int, int, int);  // per flip
  uint16_t fill;
  std::function<uint16_t(uint16_t)> f;
};

void AlphaHalf(SpriteSet *s, int slot, int x, int y) { SprDrawAlpha(s, slot, x, y, 256, 128); }
void AlphaHalfH(SpriteSet *s, int slot, int x, int y) { SprDrawAlphaH(s, slot, x, y, 256, 128); }
void AlphaHalfV(SpriteSet *s, int slot, int x, int y) { SprDrawAlphaV(s, slot, x, y, 256, 128); }
void AlphaHalfHV(SpriteSet *s, int slot, int x, int y) { SprDrawAlphaHV(s, slot, x, y, 256, 128); }

// Runs cut by every clip edge, in every flip and blend; each draw is made
// three times, so the first goes through the palette and the later ones copy
// the kept colours, with every copy width this machine has.
void ClippedRunsCheck(const char *width) {
  SCOPED_TRACE(width);
  // Over a fill of 0, add and half-alpha leave the colour; over white,
  // subtract leaves each channel's complement.
  const BlendCase blends[] = {
      {"normal", {SprDraw, SprDrawH, SprDrawV, SprDrawHV}, 0x4208, [](uint16_t c) { return c; }},
      {"add", {SprDrawAdd, SprDrawAddH, SprDrawAddV, SprDrawAddHV}, 0, [](uint16_t c) { return c; }},
      {"sub",
       {SprDrawSub, SprDrawSubH, SprDrawSubV, SprDrawSubHV},
       0xFFFF,
       [](uint16_t c) { return (uint16_t)~c; }},
      {"alpha 256,128", {AlphaHalf, AlphaHalfH, AlphaHalfV, AlphaHalfHV}, 0, [](uint16_t c) { return c; }},
  };
  std::mt19937 rng(77);
  const int TW = 48, TH = 40;
  Target t(TW, TH);
  for (int round = 0; round < 120; round++) {
    const int w = 1 + (int)(rng() % 40), h = 1 + (int)(rng() % 30);
    // Runs of any length, from single pixels to whole rows.
    std::vector<uint8_t> px((size_t)(w * h));
    const int style = round % 3;
    for (size_t i = 0; i < px.size(); i++) {
      const bool clear = style == 0 ? rng() % 2 : style == 1 ? (i / 7) % 3 == 0 : rng() % 9 == 0;
      px[i] = clear ? 0 : (uint8_t)(1 + rng() % 255);
    }
    uint16_t pal[256];
    for (uint16_t &c : pal) c = (uint16_t)rng();
    SpriteKit k(w, h, (int)(rng() % 20) - 5, (int)(rng() % 20) - 5, px, pal);
    const int cl = (int)(rng() % TW), cr = (int)(rng() % TW), ct = (int)(rng() % TH), cb = (int)(rng() % TH);
    const int x = (int)(rng() % (TW + 60)) - 30, y = (int)(rng() % (TH + 50)) - 25;
    for (const BlendCase &b : blends)
      for (int flip = 0; flip < 4; flip++) {
        const int left = flip & FLIP_H ? x + k.Spr()->axisX - w + 1 : x - k.Spr()->axisX;
        const int top = flip & FLIP_V ? y + k.Spr()->axisY - h + 1 : y - k.Spr()->axisY;
        const std::vector<uint16_t> want =
            Expected(TW, TH, b.fill, px, w, h, left, top, flip, std::min(cl, cr), std::min(ct, cb),
                     std::max(cl, cr), std::max(ct, cb), pal, b.f);
        for (int draw = 0; draw < 3; draw++) {
          t.Fill(b.fill);
          DrawSetClip(cl, ct, cb, cr);
          b.draw[flip](k.set, 0, x, y);
          ASSERT_EQ(t.Pixels(), want)
              << "round " << round << " " << b.name << " flip " << flip << " draw " << draw;
        }
      }
  }
}

TEST(BlitSpans, ClippedRunsLandAsEveryPixelWould) {
  int checked = 0;
  for (int w = 0; w < SPAN_COPY_COUNT; w++)
    if (BlitSpansCopyWidth(w) == w) {
      ClippedRunsCheck(SpanCopyWidthNames[w]);
      checked++;
    }
  BlitSpansCopyWidth(-1);
  EXPECT_GE(checked, 1);
}

template <int S, int D>
void AlphaAt(SpriteSet *s, int slot, int x, int y) {
  SprDrawAlpha(s, slot, x, y, S, D);
}
template <int S, int D>
void AlphaAtH(SpriteSet *s, int slot, int x, int y) {
  SprDrawAlphaH(s, slot, x, y, S, D);
}
template <int S, int D>
void AlphaAtV(SpriteSet *s, int slot, int x, int y) {
  SprDrawAlphaV(s, slot, x, y, S, D);
}
template <int S, int D>
void AlphaAtHV(SpriteSet *s, int slot, int x, int y) {
  SprDrawAlphaHV(s, slot, x, y, S, D);
}
#define TOVAK_ALPHA_DRAWS(S, D) \
  { AlphaAt<S, D>, AlphaAtH<S, D>, AlphaAtV<S, D>, AlphaAtHV<S, D> }

// Over a target of every colour, so channels saturate both ways, the blends
// that use the kept colours leave what the pixel loop leaves: normal, add,
// subtract, and add-alpha by every path (low, low half, high, high half, high
// with the target kept whole, source only).
TEST(BlitSpans, KeptColourBlendsMatchThePixelLoop) {
  void (*draws[][4])(SpriteSet *, int, int, int) = {{SprDraw, SprDrawH, SprDrawV, SprDrawHV},
                                                    {SprDrawAdd, SprDrawAddH, SprDrawAddV, SprDrawAddHV},
                                                    {SprDrawSub, SprDrawSubH, SprDrawSubV, SprDrawSubHV},
                                                    TOVAK_ALPHA_DRAWS(100, 150),
                                                    TOVAK_ALPHA_DRAWS(90, 128),
                                                    TOVAK_ALPHA_DRAWS(200, 100),
                                                    TOVAK_ALPHA_DRAWS(256, 128),
                                                    TOVAK_ALPHA_DRAWS(77, 256),
                                                    TOVAK_ALPHA_DRAWS(150, 0)};
  const int blends = (int)(sizeof draws / sizeof draws[0]);
  std::mt19937 rng(5);
  const int TW = 72, TH = 30;
  Target t(TW, TH);
  std::vector<uint16_t> under((size_t)(TW * TH));
  for (uint16_t &c : under) c = (uint16_t)rng();
  auto paint = [&] {
    for (int y = 0; y < TH; y++)
      for (int x = 0; x < TW; x++) t.At(x, y) = under[(size_t)(y * TW + x)];
  };
  for (int round = 0; round < 40; round++) {
    const int w = 1 + (int)(rng() % 60), h = 1 + (int)(rng() % 20);
    std::vector<uint8_t> px((size_t)(w * h));
    for (size_t i = 0; i < px.size(); i++) px[i] = (i / 5 + rng() % 2) % 3 ? (uint8_t)(1 + rng() % 255) : 0;
    uint16_t pal[256];
    for (uint16_t &c : pal) c = (uint16_t)rng();
    SpriteKit k(w, h, 0, 0, px, pal);
    const int x = (int)(rng() % (TW + 20)) - 10, y = (int)(rng() % (TH + 10)) - 5;
    for (int blend = 0; blend < blends; blend++)
      for (int flip = 0; flip < 4; flip++) {
        BlitSpansUse(0);
        paint();
        draws[blend][flip](k.set, 0, x, y);
        const std::vector<uint16_t> want = t.Pixels();
        BlitSpansUse(1);
        for (int draw = 0; draw < 3; draw++) {  // the later draws have the colours
          paint();
          draws[blend][flip](k.set, 0, x, y);
          ASSERT_EQ(t.Pixels(), want) << "round " << round << " blend " << blend << " flip " << flip;
        }
      }
  }
}

// Scaled draws over the runs leave what the pixel loop leaves, in every blend,
// flip and clip, at scales that shrink, stretch and cut rows and columns,
// over a target of every colour.
TEST(BlitSpans, ScaledDrawsMatchThePixelLoop) {
  using ScaledDraw = std::function<void(SpriteSet *, float, float, float, float)>;
  const struct {
    const char *name;
    ScaledDraw draw;
  } blends[] = {
      {"normal",
       [](SpriteSet *s, float x, float y, float xs, float ys) { SprDrawScaled(s, 0, x, y, xs, ys); }},
      {"add",
       [](SpriteSet *s, float x, float y, float xs, float ys) { SprDrawAddScaled(s, 0, x, y, xs, ys); }},
      {"sub",
       [](SpriteSet *s, float x, float y, float xs, float ys) { SprDrawSubScaled(s, 0, x, y, xs, ys); }},
      {"alpha 100,150", [](SpriteSet *s, float x, float y, float xs,
                           float ys) { SprDrawAlphaScaled(s, 0, x, y, xs, ys, 100, 150); }},
      {"shadow", [](SpriteSet *s, float x, float y, float xs,
                    float ys) { SprDrawShadowScaled(s, 0, x, y, xs, ys, 0x2104); }},
  };
  const float scales[] = {1, -1, 2, -2, 0.5f, -0.37f, 1.6f, -3.3f};
  std::mt19937 rng(31);
  const int TW = 64, TH = 48;
  Target t(TW, TH);
  std::vector<uint16_t> under((size_t)(TW * TH));
  for (uint16_t &c : under) c = (uint16_t)rng();
  for (int round = 0; round < 80; round++) {
    const int w = 1 + (int)(rng() % 37), h = 1 + (int)(rng() % 29);
    std::vector<uint8_t> px((size_t)(w * h));
    for (uint8_t &p : px) p = rng() % 3 ? 0 : (uint8_t)(1 + rng() % 255);
    uint16_t pal[256];
    for (uint16_t &c : pal) c = (uint16_t)rng();
    SpriteKit k(w, h, (int)(rng() % 20) - 5, (int)(rng() % 20) - 5, px, pal);
    const int cl = (int)(rng() % TW), cr = (int)(rng() % TW), ct = (int)(rng() % TH), cb = (int)(rng() % TH);
    const float x = (float)(rng() % 1000) / 10 - 20, y = (float)(rng() % 800) / 10 - 16;
    const float xs = scales[rng() % 8], ys = scales[rng() % 8];
    for (const auto &b : blends) {
      std::vector<uint16_t> want;
      // Without the runs, then with them three times: the later draws have the kept colours.
      for (int draw = 0; draw < 4; draw++) {
        BlitSpansUse(draw > 0);
        for (int yy = 0; yy < TH; yy++)
          for (int xx = 0; xx < TW; xx++) t.At(xx, yy) = under[(size_t)(yy * TW + xx)];
        DrawSetClip(cl, ct, cb, cr);
        b.draw(k.set, x, y, xs, ys);
        if (!draw)
          want = t.Pixels();
        else
          ASSERT_EQ(t.Pixels(), want)
              << "round " << round << " " << b.name << " scales " << xs << "," << ys << " draw " << draw;
      }
    }
  }
  BlitSpansUse(1);
}

// The kept colours follow every way the palette's table changes: its own
// effect, the global effect's generation, another palette, and a palette
// whose colours are replaced in place.
TEST(BlitSpans, KeptColoursFollowPaletteChanges) {
  ASSERT_EQ(PalGlobalEffectInit(), 1);
  VideoSetRenderMode(RENDER_MODE_SOFTWARE);
  const int w = 21, h = 5;
  std::vector<uint8_t> px((size_t)(w * h));
  for (int i = 0; i < w * h; i++) px[(size_t)i] = i % 4 ? (uint8_t)(1 + i % 200) : 0;
  SpriteKit k(w, h, 0, 0, px);
  Palette *own = SprSetPaletteAt(k.set, 0);
  ASSERT_NE(own, nullptr);
  uint8_t otherRgb[256 * 4];
  for (int i = 0; i < 256; i++) kit::Rgb565ToColour((uint16_t)(0xF800 | i), otherRgb + 4 * i);
  Palette other;
  ASSERT_EQ(PaletteInit(&other, 256, otherRgb, 1), 1);

  struct Step {
    const char *name;
    std::function<void()> change;
  } steps[] = {
      {"own effect", [&] { PaletteMulEffect(own, 128, 200, 64); }},
      {"own effect reset", [&] { PaletteResetEffect(own); }},
      {"global effect",
       [&] {
         PalGlobalEffectSetAdd(40, -20, 10);
         PalGlobalEffectFrameStart();
       }},
      {"global effect gone",
       [&] {
         PalGlobalEffectFramePresented();
         PalGlobalEffectReset();
         PalGlobalEffectFrameStart();
       }},
      {"override palette", [&] { k.set->overridePalette = &other; }},
      {"colours replaced in place",
       [&] {
         k.set->overridePalette = nullptr;
         for (int i = 0; i < 256 * 4; i += 4) own->colours[i] ^= 0x80;
         own->flags |= PalFlagForce;
       }},
  };
  Target t(32, 8);
  std::vector<uint16_t> before(own->rgb565, own->rgb565 + 256);
  for (const Step &s : steps) {
    SCOPED_TRACE(s.name);
    s.change();
    for (int draw = 0; draw < 3; draw++) {
      t.Fill(0);
      SprDraw(k.set, 0, 1, 1);
      // The table the draw used, brought up to date as the draw does.
      Palette *p = k.set->overridePalette ? k.set->overridePalette : SprSetPaletteAt(k.set, 0);
      PaletteApplyEffect(p);
      const std::vector<uint16_t> want =
          Expected(32, 8, 0, px, w, h, 1, 1, FLIP_NONE, 0, 0, 31, 7, p->rgb565, [](uint16_t c) { return c; });
      ASSERT_EQ(t.Pixels(), want) << "draw " << draw;
    }
    // Every step changes the table, or it would show nothing.
    Palette *p = k.set->overridePalette ? k.set->overridePalette : SprSetPaletteAt(k.set, 0);
    const std::vector<uint16_t> now(p->rgb565, p->rgb565 + 256);
    EXPECT_NE(now, before);
    before = now;
  }
  k.set->overridePalette = nullptr;
  PaletteFree(&other);
  PalGlobalEffectShutdown();
}

}  // namespace
