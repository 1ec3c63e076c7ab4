/*
 * Checks clipping, rectangle fills, outlines, lines and single pixels on small 16-bit targets. A
 * test builds a Target, sets a clip where needed, calls a drawing function and compares the pixels
 * with hand-worked colours, with SDL's own fill, or with an unclipped drawing of the same line.
 * The functions take no target argument: they act on the selected one, whose clip edges are read
 * back through DrawTargetGet. Clip and rectangle edges are inclusive, so widths here are right -
 * left + 1.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <random>

#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/RenderTestKit.h"

using kit::Target;

namespace {

// Fields run left, right, top, bottom, unlike the x1, y1, y2, x2 order of DrawSetClip, so the two
// lists in a test case cannot be copied across.
struct Clip {
  int l, r, t, b;
};
Clip ClipNow() {
  const DrawTarget *d = DrawTargetGet();
  return {d->clipLeft, d->clipRight, d->clipTop, d->clipBottom};
}

// Each pair is sorted and then held inside the target. For {-5, 900, -7, 10000}, x goes from -5
// and 10000 to 0 and 639, and y from 900 and -7 to 0 and 479.
TEST(DrawClip, EdgesOrderedPerPairAndHeldInsideTheTarget) {
  Target t(640, 480);
  struct Case {
    int x1, y1, y2, x2;
    Clip want;
  } cases[] = {
      {639, 0, 479, 0, {0, 639, 0, 479}},
      {0, 0, 479, 639, {0, 639, 0, 479}},
      {-5, 900, -7, 10000, {0, 639, 0, 479}},
      {100, 50, 20, 30, {30, 100, 20, 50}},
  };
  for (const Case &c : cases) {
    DrawSetClip(c.x1, c.y1, c.y2, c.x2);
    const Clip got = ClipNow();
    EXPECT_EQ(got.l, c.want.l);
    EXPECT_EQ(got.r, c.want.r);
    EXPECT_EQ(got.t, c.want.t);
    EXPECT_EQ(got.b, c.want.b);
    EXPECT_EQ(DrawTargetGet()->clipWidth, c.want.r - c.want.l + 1);
    // clipSkip is the number of pixels between the end of one clip row and the start of the next.
    // Columns 30 to 100 are 71 wide and leave 640 - 71 = 569.
    EXPECT_EQ(DrawTargetGet()->clipSkip, 640 - (c.want.r - c.want.l + 1));
    // The SDL surface must carry the same clip, so that SDL's own blits are cut at the same edges
    // as the pixel loops.
    SDL_Rect sdl;
    SDL_GetClipRect(t.surface, &sdl);
    EXPECT_EQ(sdl.x, c.want.l);
    EXPECT_EQ(sdl.w, c.want.r - c.want.l + 1);
  }
  // Far edges scale as whole pixels: (99 + 1) * 1.5 - 1 = 149 and (49 + 1) * 2 - 1 = 99. Scaling
  // 99 directly would give 148.5 and lose part of the last column.
  struct Scaled {
    float x1, y1, x2, y2, sx, sy;
    Clip want;
  } scaled[] = {
      {0, 0, 319, 239, 2, 2, {0, 639, 0, 479}},
      {0, 0, 319, 239, 1, 1, {0, 319, 0, 239}},
      {10, 20, 99, 49, 1.5f, 2, {15, 149, 40, 99}},
  };
  for (const Scaled &c : scaled) {
    DrawSetClipScaled(c.x1, c.y1, c.x2, c.y2, c.sx, c.sy);
    const Clip got = ClipNow();
    EXPECT_EQ(got.l, c.want.l);
    EXPECT_EQ(got.r, c.want.r);
    EXPECT_EQ(got.t, c.want.t);
    EXPECT_EQ(got.b, c.want.b);
  }
}

TEST(DrawFill, FillRectEqualsSdlFillRect) {
  std::mt19937 rng(7);
  Target t(97, 61);
  SDL_Surface *ref = SDL_CreateRGBSurface(0, 97, 61, 16, 0xF800, 0x07E0, 0x001F, 0);
  for (int i = 0; i < 300; i++) {
    // Corners come unsorted and up to 20 pixels or more outside the target, so sorting and
    // clipping are both put to work.
    const int x1 = (int)(rng() % 140) - 20, x2 = (int)(rng() % 140) - 20;
    const int y1 = (int)(rng() % 100) - 20, y2 = (int)(rng() % 100) - 20;
    const int cx1 = (int)(rng() % 97), cx2 = (int)(rng() % 97), cy1 = (int)(rng() % 61),
              cy2 = (int)(rng() % 61);
    const uint16_t c = (uint16_t)rng();
    t.Fill(0x1234);
    DrawSetClip(cx1, cy1, cy2, cx2);
    DrawFillRect(x1, x2, y1, y2, c);

    // A null rectangle opens the clip to the whole surface, so the background fill also reaches
    // pixels outside the last round's clip.
    SDL_SetClipRect(ref, nullptr);
    SDL_FillRect(ref, nullptr, 0x1234);
    SDL_Rect clip = {(Sint16)std::min(cx1, cx2), (Sint16)std::min(cy1, cy2),
                     (Uint16)(std::abs(cx1 - cx2) + 1), (Uint16)(std::abs(cy1 - cy2) + 1)};
    SDL_SetClipRect(ref, &clip);
    SDL_Rect r = {(Sint16)std::min(x1, x2), (Sint16)std::min(y1, y2), (Uint16)(std::abs(x1 - x2) + 1),
                  (Uint16)(std::abs(y1 - y2) + 1)};
    SDL_FillRect(ref, &r, c);
    for (int y = 0; y < 61; y++)
      for (int x = 0; x < 97; x++)
        ASSERT_EQ(t.At(x, y), ((uint16_t *)((uint8_t *)ref->pixels + y * ref->pitch))[x]) << i;
  }
  SDL_FreeSurface(ref);
}

// Channels saturate separately. In "add per channel", red 30 + 3 stops at 31 while green 2 and
// blue 1 pass through, giving 0xF841. Half add halves the target before adding: white becomes (15,
// 31, 15), and adding (16, 32, 16) makes exactly white again.
TEST(DrawFill, BlendedFills) {
  Target t(8, 8);
  struct Case {
    const char *name;
    void (*fill)(int, int, int, int, int);
    uint16_t d, colour, want;
  } cases[] = {
      {"add one step on white", DrawFillRectAdd, 0xFFFF, 0x0841, 0xFFFF},
      {"add per channel", DrawFillRectAdd, 0xF000, 0x1841, 0xF841},
      {"sub white gives black", DrawFillRectSub, 0x9A5C, 0xFFFF, 0x0000},
      {"sub per channel", DrawFillRectSub, 0x8410, 0x0821, 0x7BEF},
      {"half add of 0 halves", DrawFillRectHalfAdd, 0xFFFF, 0x0000, 0x7BEF},
      {"half add then add", DrawFillRectHalfAdd, 0xFFFF, 0x8410, 0xFFFF},
      {"plain", DrawFillRect, 0xFFFF, 0x1234, 0x1234},
  };
  for (const Case &c : cases) {
    t.Fill(c.d);
    // The arguments run x1, x2, y1, y2, so this fills columns 1 to 3 and rows 2 to 4. The checks
    // take two opposite corners and one pixel just past the right and bottom edges.
    c.fill(1, 3, 2, 4, c.colour);
    EXPECT_EQ(t.At(1, 2), c.want) << c.name;
    EXPECT_EQ(t.At(3, 4), c.want) << c.name;
    EXPECT_EQ(t.At(4, 4), c.d) << c.name;
    EXPECT_EQ(t.At(1, 5), c.d) << c.name;
  }
  // The additive outline adds its corners twice, the rest once.
  t.Fill(0);
  DrawRectAdd(1, 5, 1, 4, 0x0841);
  EXPECT_EQ(t.At(1, 1), 0x1082);
  EXPECT_EQ(t.At(5, 4), 0x1082);
  EXPECT_EQ(t.At(3, 1), 0x0841);
  EXPECT_EQ(t.At(1, 3), 0x0841);
  EXPECT_EQ(t.At(3, 3), 0x0000);
}

TEST(DrawFill, ColoursFadeWithTheGlobalEffect) {
  ASSERT_EQ(PalGlobalEffectInit(), 1);
  Target t(4, 4);
  DrawFillRect(0, 3, 0, 3, 0xFFFF);
  EXPECT_EQ(t.At(0, 0), 0xFFFF);
  // The fill picks up the multiplier at once, with no frame start in between. 128 of 256 turns
  // (31, 63, 31) into (15, 31, 15), or 0x7BEF.
  PalGlobalEffectSetMul(128, 128, 128);
  DrawFillRect(0, 3, 0, 3, 0xFFFF);
  EXPECT_EQ(t.At(2, 2), 0x7BEF);
  DrawHLine(0, 3, 1, 0xFFFF);
  EXPECT_EQ(t.At(1, 1), 0x7BEF);
  // The effect is global state, so it is reset before the test ends rather than left to darken
  // later drawing.
  PalGlobalEffectReset();
  PalGlobalEffectShutdown();
}

TEST(DrawClear, FillsTheWholeTargetNotOnlyTheClip) {
  Target t(10, 10);
  DrawSetClip(2, 2, 5, 5);
  DrawClear(0x5555);
  EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(100, 0x5555));
  SDL_Rect r;
  SDL_GetClipRect(t.surface, &r);
  // Clearing ignores the clip but must leave it as it was: columns 2 to 5, four wide.
  EXPECT_EQ(r.x, 2);
  EXPECT_EQ(r.w, 4);
  // The primitives keep to the clip.
  DrawPixel(1, 1, 0);
  DrawPixel(3, 3, 0);
  EXPECT_EQ(t.At(1, 1), 0x5555);
  EXPECT_EQ(t.At(3, 3), 0);
  DrawInvertPixel(4, 4);
  EXPECT_EQ(t.At(4, 4), 0xAAAA);
}

TEST(DrawLine, SpansAndClipping) {
  Target t(40, 30);
  // Truncated ends: the horizontal span 10..20 on row 5.
  DrawLine(10.7f, 5, 20.2f, 5, 0xFFFF);
  for (int x = 0; x < 40; x++) EXPECT_EQ(t.At(x, 5) != 0, x >= 10 && x <= 20) << x;
  t.Fill(0);
  DrawLine(3, 2.9f, 3, 9, 0xFFFF);
  for (int y = 0; y < 30; y++) EXPECT_EQ(t.At(3, y) != 0, y >= 2 && y <= 9) << y;

  // Wholly above the clip: nothing.
  t.Fill(0);
  DrawSetClip(5, 10, 25, 35);
  DrawLine(0, 2, 39, 8, 0xFFFF);
  EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(1200, 0));

  // A 45-degree line crossing the clip is drawn exactly where the unclipped one is, inside.
  DrawSetClip(0, 0, 29, 39);
  // The unclipped line is the reference. Clipping may only hide pixels, never move them, so the
  // clipped line must match it inside the clip and be blank outside.
  DrawLine(0, 0, 29, 29, 0xFFFF);
  const std::vector<uint16_t> full = t.Pixels();
  t.Fill(0);
  DrawSetClip(5, 10, 25, 35);
  DrawLine(0, 0, 29, 29, 0xFFFF);
  int drawn = 0;
  for (int y = 0; y < 30; y++)
    for (int x = 0; x < 40; x++) {
      const bool in = x >= 5 && x <= 35 && y >= 10 && y <= 25;
      ASSERT_EQ(t.At(x, y), in ? full[y * 40 + x] : 0) << x << "," << y;
      drawn += t.At(x, y) != 0;
    }
  // On the diagonal x equals y, so rows 10 to 25 are what limits it: 16 pixels.
  EXPECT_EQ(drawn, 16);

  // Steep and shallow lines in both directions are connected, one pixel per major step.
  DrawSetClip(0, 0, 29, 39);
  for (auto [x1, y1, x2, y2] : {std::array<int, 4>{2, 3, 30, 12}, {30, 25, 4, 2}, {5, 28, 9, 1}}) {
    t.Fill(0);
    DrawLine((float)x1, (float)y1, (float)x2, (float)y2, 0xFFFF);
    int n = 0;
    for (uint16_t p : t.Pixels()) n += p != 0;
    // From (2, 3) to (30, 12) the major step is 28 columns, so 29 pixels. A gap would lower the
    // count, and a doubled pixel at a minor step would raise it.
    EXPECT_EQ(n, std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
    EXPECT_NE(t.At(x1, y1), 0);
    EXPECT_NE(t.At(x2, y2), 0);
  }
}

TEST(DrawRect, OutlineAndNoTarget) {
  Target t(10, 10);
  DrawRect(7, 2, 8, 3, 0xFFFF);
  int n = 0;
  for (uint16_t p : t.Pixels()) n += p != 0;
  // Columns 2 to 7 and rows 3 to 8 make a 6 by 6 outline. The two long sides count 6 each and the
  // others 4, so that corners are not counted twice.
  EXPECT_EQ(n, 2 * 6 + 2 * 4);
  EXPECT_NE(t.At(2, 3), 0);
  EXPECT_NE(t.At(7, 8), 0);
  EXPECT_EQ(t.At(4, 5), 0);
  // With nothing selected every primitive draws nothing.
  ScreenBufferSelect(nullptr);
  DrawClear(1);
  DrawFillRect(0, 9, 0, 9, 1);
  DrawLine(0, 0, 9, 9, 1);
  DrawPixel(1, 1, 1);
  // The Target still gives access to its pixels after being deselected. Pixel (1, 1) lies in the
  // path of the four calls above, and their colour 1 differs from the background.
  EXPECT_EQ(t.At(1, 1), 0);
}

}  // namespace
