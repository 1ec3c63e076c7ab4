/*
 * Checks the sprite drawing calls pixel by pixel on small 16-bit targets. A typical test builds a
 * Target and a SpriteKit with known pixels, fills the target with a known colour, may narrow the
 * clip, draws, then reads pixels back. Expected values come from hand-worked 565 colours, from a
 * formula mapping a target pixel back to its source pixel, or from a second drawing path such as
 * SDL's blit or the unscaled blitter. The selected target, its clip, the global palette effect and
 * the decode cache live outside the tests, so the order of set-up, draw and teardown matters.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <random>

#include "core/Video.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/RenderTestKit.h"

using kit::IndexColour;
using kit::SpriteKit;
using kit::Target;

namespace {

// Target columns in row y whose colour differs from the fill.
std::vector<int> DrawnColumns(Target &t, int y, uint16_t fill) {
  // Columns are gathered in ascending order, so front() and back() of the result are the leftmost
  // and rightmost drawn pixels. A pixel drawn in the fill colour itself is not counted, so the
  // fill must differ from the sprite's colours.
  std::vector<int> cols;
  for (int x = 0; x < t.surface->w; x++)
    if (t.At(x, y) != fill) cols.push_back(x);
  return cols;
}

// Unflipped, the left edge is x - axisX = 100 - 3 = 97. Flipped, it is x + axisX - width + 1 = 100
// + 3 - 10 + 1 = 94. Rows follow the same rule with axis 2 and height 6: 50 - 2 = 48, or 50 + 2 -
// 6 + 1 = 47.
TEST(BlitPlacement, AxisPixelStaysAtTheDrawPositionUnderEveryFlip) {
  Target t(200, 100);
  // Width 10, height 6, axis (3, 2): each pixel its own index.
  SpriteKit s(10, 6, 3, 2, kit::Numbered(10, 6));
  struct Case {
    void (*draw)(SpriteSet *, int, int, int);
    int firstCol, lastCol, firstRow, lastRow;
    bool flipH, flipV;
  } cases[] = {
      {SprDraw, 97, 106, 48, 53, false, false},
      {SprDrawH, 94, 103, 48, 53, true, false},
      {SprDrawV, 97, 106, 47, 52, false, true},
      {SprDrawHV, 94, 103, 47, 52, true, true},
  };
  for (const Case &c : cases) {
    t.Fill(0);
    c.draw(s.set, 0, 100, 50);
    const std::vector<int> cols = DrawnColumns(t, 50, 0);
    ASSERT_FALSE(cols.empty());
    EXPECT_EQ(cols.front(), c.firstCol);
    EXPECT_EQ(cols.back(), c.lastCol);
    // The rows just outside the sprite must still hold the fill, which pins the height exactly as
    // front() and back() pin the width.
    EXPECT_EQ(t.At(c.firstCol, c.firstRow - 1), 0);
    EXPECT_NE(t.At(c.firstCol, c.firstRow), 0);
    EXPECT_NE(t.At(c.firstCol, c.lastRow), 0);
    EXPECT_EQ(t.At(c.firstCol, c.lastRow + 1), 0);
    // The axis pixel (3, 2) lands on (100, 50) in every flip.
    EXPECT_EQ(t.At(100, 50), IndexColour(1 + 2 * 10 + 3));
    // Every drawn pixel maps back to the source by the flip rule.
    for (int y = c.firstRow; y <= c.lastRow; y++)
      for (int x = c.firstCol; x <= c.lastCol; x++) {
        // i and j count from the drawn top-left corner. A flip mirrors them within the sprite:
        // with flipH, column 100 gives i = 6 and sx = 9 - 6 = 3, the axis column.
        int i = x - c.firstCol, j = y - c.firstRow;
        int sx = c.flipH ? 9 - i : i, sy = c.flipV ? 5 - j : j;
        ASSERT_EQ(t.At(x, y), IndexColour(1 + sy * 10 + sx)) << x << "," << y;
      }
  }
}

TEST(BlitPlacement, ClipSkipsTheCutOffSourceColumnsAndRows) {
  Target t(200, 100);
  SpriteKit s(10, 4, 0, 0, kit::Numbered(10, 4));
  // The arguments run x1, y1, y2, x2, so this clip covers columns 50 to 150 and rows 20 to 80,
  // both ends included.
  DrawSetClip(50, 20, 80, 150);
  // Top-left 5 columns left of the clip: clip left takes source column 5,
  // or source column width - 6 when flipped.
  t.Fill(0);
  SprDraw(s.set, 0, 45, 30);
  EXPECT_EQ(t.At(49, 30), 0);
  EXPECT_EQ(t.At(50, 30), IndexColour(1 + 5));
  t.Fill(0);
  // Column 50 is the sixth drawn column, i = 5, which mirrors to source column 9 - 5 = 4 and so to
  // index 5.
  SprDrawH(s.set, 0, 54, 30);  // flipped: left = 54 - 10 + 1 = 45
  EXPECT_EQ(t.At(50, 30), IndexColour(1 + 10 - 6));
  // A sprite ending exactly at the clip top draws nothing; one lower draws its last row.
  t.Fill(0);
  // Four rows from 16 end at row 19, one above the clip. From 17 they end at row 20, where source
  // row 3 shows with index 1 + 3 * 10 = 31.
  SprDraw(s.set, 0, 60, 16);
  EXPECT_EQ(DrawnColumns(t, 20, 0).size(), 0u);
  SprDraw(s.set, 0, 60, 17);
  EXPECT_EQ(t.At(60, 20), IndexColour(1 + 3 * 10));
  EXPECT_EQ(t.At(60, 19), 0);
}

// One-pixel sprite of index 1 with colour s drawn over a target of colour d.
struct BlendCase {
  // The name is printed when a check fails. The draw callable fixes the position and any alpha or
  // shadow arguments, so the loop needs only the sprite set.
  const char *name;
  std::function<void(SpriteSet *)> draw;
  uint16_t s, d, expect;
};

// Expected values are worked out per 565 channel, with no carry between channels. For "add
// channels", 0x0841 is (1, 2, 1) and 0x7BEF is (15, 31, 15), giving (16, 33, 16) = 0x8430. For
// "alpha 256,128", the target white halves to (15, 31, 15) and the source (31, 0, 31) is added,
// clamping red and blue to 31: 0xFBFF. The shadow cases subtract the shadow colour from the target
// and ignore the sprite's own colour 0x1234.
TEST(BlitBlend, PerPixelOperations) {
  const BlendCase cases[] = {
      {"normal", [](SpriteSet *k) { SprDraw(k, 0, 1, 1); }, 0x1234, 0xFFFF, 0x1234},
      {"add no carry", [](SpriteSet *k) { SprDrawAdd(k, 0, 1, 1); }, 0xF800, 0xF800, 0xF800},
      {"add channels", [](SpriteSet *k) { SprDrawAdd(k, 0, 1, 1); }, 0x0841, 0x7BEF, 0x8430},
      {"add saturates each", [](SpriteSet *k) { SprDrawAdd(k, 0, 1, 1); }, 0x001F, 0x07E1, 0x07FF},
      {"sub floors", [](SpriteSet *k) { SprDrawSub(k, 0, 1, 1); }, 0x001F, 0x0010, 0x0000},
      {"sub channels", [](SpriteSet *k) { SprDrawSub(k, 0, 1, 1); }, 0x0821, 0x8410, 0x7BEF},
      {"alpha 256,0 is normal", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 256, 0); }, 0x1234, 0xFFFF,
       0x1234},
      {"alpha 256,256 is add", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 256, 256); }, 0xF800, 0xF800,
       0xF800},
      {"alpha 0,256 leaves", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 0, 256); }, 0x1234, 0xABCD, 0xABCD},
      {"alpha 0,0 black", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 0, 0); }, 0x1234, 0xABCD, 0x0000},
      {"alpha 256,128 adds to half", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 256, 128); }, 0xF81F, 0xFFFF,
       0xFBFF},
      {"alpha 128,128 averages", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 128, 128); }, 0xF800, 0x001F,
       0x780F},
      // Each scaled channel drops its low bits: 0x39E7 twice.
      {"alpha 64,64 general", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 64, 64); }, 0xFFFF, 0xFFFF, 0x73CE},
      {"alpha 200,200 clamps", [](SpriteSet *k) { SprDrawAlpha(k, 0, 1, 1, 200, 200); }, 0xFFFF, 0xFFFF,
       0xFFFF},
      {"opaque scaled", [](SpriteSet *k) { SprDrawOpaqueScaled(k, 0, 1, 1, 1, 1); }, 0x1234, 0xFFFF, 0x1234},
      {"shadow darkens a step", [](SpriteSet *k) { SprDrawShadowScaled(k, 0, 1, 1, 1, 1, 0x0821); }, 0x1234,
       0x8410, 0x7BEF},
      {"shadow floors", [](SpriteSet *k) { SprDrawShadowScaled(k, 0, 1, 1, 1, 1, 0xFFFF); }, 0x1234, 0x8410,
       0},
      {"shadow colour 0", [](SpriteSet *k) { SprDrawShadowScaled(k, 0, 1, 1, 1, 1, 0); }, 0x1234, 0x8410,
       0x8410},
  };
  Target t(4, 4);
  for (const BlendCase &c : cases) {
    // Index 0 gets a colour found in no expected result, so a draw that picked the wrong palette
    // entry would show up. The kit is rebuilt per case because the source colour sits in its
    // palette.
    uint16_t pal[256] = {0x5555};
    pal[1] = c.s;
    SpriteKit k(1, 1, 0, 0, {1}, pal);
    t.Fill(c.d);
    c.draw(k.set);
    EXPECT_EQ(t.At(1, 1), c.expect) << c.name;
    // The left neighbour must keep the target colour: a one-pixel sprite may not spill over.
    EXPECT_EQ(t.At(0, 1), c.d) << c.name;
  }
}

TEST(BlitBlend, IndexZeroIsTransparentExceptOpaque) {
  uint16_t pal[256] = {0x07E0};
  pal[1] = 0x001F;
  const std::vector<std::function<void(SpriteSet *)>> transparent = {
      [](SpriteSet *k) { SprDraw(k, 0, 0, 0); },
      [](SpriteSet *k) { SprDrawAdd(k, 0, 0, 0); },
      [](SpriteSet *k) { SprDrawSub(k, 0, 0, 0); },
      [](SpriteSet *k) { SprDrawAlpha(k, 0, 0, 0, 100, 150); },
      [](SpriteSet *k) { SprDrawShadowScaled(k, 0, 0, 0, 1, 1, 0x0821); },
      [](SpriteSet *k) { SprDrawScaled(k, 0, 0, 0, 2, 2); },
  };
  Target t(4, 4);
  // Pixel 0 has index 0 and pixel 1 has index 1, so one draw shows both the skipped and the drawn
  // case.
  SpriteKit k(2, 1, 0, 0, {0, 1}, pal);
  for (size_t i = 0; i < transparent.size(); i++) {
    t.Fill(0x8410);
    transparent[i](k.set);
    EXPECT_EQ(t.At(0, 0), 0x8410) << i;
    // Without this check a call that draws nothing would pass the transparency check too. Index 1
    // has to change at least one pixel.
    EXPECT_NE(t.Pixels(), std::vector<uint16_t>(16, 0x8410)) << i;
  }
  t.Fill(0x8410);
  SprDrawOpaqueScaled(k.set, 0, 0, 0, 1, 1);
  EXPECT_EQ(t.At(0, 0), 0x07E0);
}

TEST(BlitBlend, GlobalMultiplierDarkensSprites) {
  ASSERT_EQ(PalGlobalEffectInit(), 1);
  VideoSetRenderMode(RENDER_MODE_SOFTWARE);
  uint16_t pal[256] = {0};
  pal[1] = 0xFFFF;
  SpriteKit k(1, 1, 0, 0, {1}, pal);
  Target t(2, 2);
  // The multiplier is set before the frame start and the sprite drawn after it. 128 out of 256
  // halves white from (31, 63, 31) to (15, 31, 15), which is 0x7BEF.
  PalGlobalEffectSetMul(128, 128, 128);
  PalGlobalEffectFrameStart();
  SprDraw(k.set, 0, 0, 0);
  EXPECT_EQ(t.At(0, 0), 0x7BEF);
  PalGlobalEffectFramePresented();
  // The reset is followed by a new frame start before the next draw, which must then show the
  // palette's full white again.
  PalGlobalEffectReset();
  PalGlobalEffectFrameStart();
  SprDraw(k.set, 0, 0, 0);
  EXPECT_EQ(t.At(0, 0), 0xFFFF);
  PalGlobalEffectShutdown();
}

// SprDraw against SDL's own 8-bit colour-keyed blit onto the same kind of target.
// A horizontally flipped draw is checked against SDL's blit of the mirrored pixels.
TEST(BlitSdl, SprDrawEqualsSdlBlitSurface) {
  // The fixed seed makes mt19937 give the same sequence on each run, so the round number in a
  // failure message is enough to find the case again.
  std::mt19937 rng(1234);
  const int W = 160, H = 120;
  Target ours(W, H);
  SDL_Surface *ref = SDL_CreateRGBSurface(0, W, H, 16, 0xF800, 0x07E0, 0x001F, 0);
  ASSERT_NE(ref, nullptr);
  for (int round = 0; round < 300; round++) {
    const int w = 1 + (int)(rng() % 70), h = 1 + (int)(rng() % 70);
    std::vector<uint8_t> px((size_t)(w * h));
    // About a third of the pixels are forced to index 0, so transparent gaps of varying length
    // break up the rows.
    for (auto &p : px) p = (rng() % 3 == 0) ? 0 : (uint8_t)(rng() % 256);
    uint16_t pal[256];
    for (auto &c : pal) c = (uint16_t)rng();
    // Axes run from -10 to 29, so the axis may lie outside the sprite, which can be as small as 1
    // by 1.
    SpriteKit k(w, h, (int)(rng() % 40) - 10, (int)(rng() % 40) - 10, px, pal);
    SDL_Color cols[256];
    for (int i = 0; i < 256; i++) {
      uint8_t rgb[4];
      kit::Rgb565ToColour(pal[i], rgb);
      cols[i] = SDL_Color{rgb[0], rgb[1], rgb[2], 0};
    }
    // The clip corners are left unsorted on purpose: DrawSetClip has to order them itself, while
    // the SDL side below sorts them by hand.
    const int cx1 = (int)(rng() % W), cx2 = (int)(rng() % W), cy1 = (int)(rng() % H), cy2 = (int)(rng() % H);
    // Positions reach 40 pixels beyond the target on each side, so sprites get cut at the edges or
    // miss the target altogether.
    const int x = (int)(rng() % (W + 80)) - 40, y = (int)(rng() % (H + 80)) - 40;
    for (bool flip : {false, true}) {
      SDL_Surface *src = SDL_CreateRGBSurface(0, w, h, 8, 0, 0, 0, 0);
      ASSERT_NE(src, nullptr);
      SDL_SetColors(src, cols, 0, 256);
      for (int yy = 0; yy < h; yy++)
        for (int xx = 0; xx < w; xx++)
          ((uint8_t *)src->pixels + yy * src->pitch)[xx] = px[(size_t)(yy * w + (flip ? w - 1 - xx : xx))];
      // The key is set after the pixels are written, because a surface using run-length
      // acceleration must be locked before its pixels are touched. Odd rounds take SDL's
      // accelerated path, even rounds the plain one.
      SDL_SetColorKey(src, SDL_SRCCOLORKEY | ((round & 1) ? SDL_RLEACCEL : 0), 0);

      ours.Fill(0x4208);
      DrawSetClip(cx1, cy1, cy2, cx2);
      if (flip)
        SprDrawH(k.set, 0, x, y);
      else
        SprDraw(k.set, 0, x, y);

      // Both clip ends are inclusive, hence the + 1: corners 30 and 10 give x = 10 and width 21.
      SDL_Rect clip = {(Sint16)std::min(cx1, cx2), (Sint16)std::min(cy1, cy2),
                       (Uint16)(std::abs(cx1 - cx2) + 1), (Uint16)(std::abs(cy1 - cy2) + 1)};
      SDL_Rect all = {0, 0, (Uint16)W, (Uint16)H};
      // SDL_FillRect honours the clip, so the clip is opened to the whole surface first. Otherwise
      // pixels outside the last round's clip would keep old contents and the full comparison below
      // would fail.
      SDL_SetClipRect(ref, &all);
      SDL_FillRect(ref, nullptr, 0x4208);
      SDL_SetClipRect(ref, &clip);
      const int left = flip ? x + k.Spr()->axisX - w + 1 : x - k.Spr()->axisX;
      // SDL ignores the width and height of the destination rectangle and writes the clipped
      // result back into it, so it is built anew for each blit.
      SDL_Rect at = {(Sint16)left, (Sint16)(y - k.Spr()->axisY), 0, 0};
      SDL_BlitSurface(src, nullptr, ref, &at);
      SDL_FreeSurface(src);

      for (int yy = 0; yy < H; yy++)
        for (int xx = 0; xx < W; xx++)
          ASSERT_EQ(ours.At(xx, yy), ((uint16_t *)((uint8_t *)ref->pixels + yy * ref->pitch))[xx])
              << "round " << round << (flip ? " flipped" : "") << " at " << xx << "," << yy;
    }
  }
  SDL_FreeSurface(ref);
}

TEST(BlitScaled, OwnSizeDrawsAsTheUnscaledBlitterAtTheTruncatedPosition) {
  Target t(64, 48);
  SpriteKit s(7, 5, 2, 1, kit::Numbered(7, 5));
  struct Case {
    float xs, ys;
    void (*unscaled)(SpriteSet *, int, int, int);
  } cases[] = {{1, 1, SprDraw}, {-1, 1, SprDrawH}, {1, -1, SprDrawV}, {-1, -1, SprDrawHV}};
  for (const Case &c : cases) {
    t.Fill(0);
    c.unscaled(s.set, 0, 10, 20);
    const std::vector<uint16_t> want = t.Pixels();
    t.Fill(0);
    SprDrawScaled(s.set, 0, 10.7f, 20.9f, c.xs, c.ys);
    EXPECT_EQ(t.Pixels(), want) << c.xs << " " << c.ys;
  }
  // A zero scale on either axis draws nothing, so the target stays blank after both calls.
  t.Fill(0);
  SprDrawScaled(s.set, 0, 10, 20, 0, 1);
  SprDrawScaled(s.set, 0, 10, 20, 1, 0);
  EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(64 * 48, 0));
}

TEST(BlitScaled, WholeScalesDuplicatePixelsInEveryFlip) {
  Target t(100, 100);
  const int w = 6, h = 5;
  SpriteKit s(w, h, 0, 0, kit::Numbered(w, h));
  // Scales whose 16.16 step is exact (a truncated step such as 1/3 drifts by design).
  for (int scale : {2, 4})
    for (int flip = 0; flip < 4; flip++) {
      t.Fill(0);
      // Flipped, the far edge sits on the axis. At scale 2 the 12 columns start at 10 - 12 + 1 =
      // -1, and at scale 4 the 24 columns start at -13, so these cases also cut the sprite at the
      // target's left edge.
      SprDrawScaled(s.set, 0, 10, 10, (flip & 1) ? -scale : scale, (flip & 2) ? -scale : scale);
      // Flipped members place the sprite one pixel on the far side of the axis.
      const int left = (flip & 1) ? 10 - w * scale + 1 : 10, top = (flip & 2) ? 10 - h * scale + 1 : 10;
      for (int y = 0; y < 100; y++)
        for (int x = 0; x < 100; x++) {
          const int i = x - left, j = y - top;
          uint16_t want = 0;
          // The bounds are tested before dividing because integer division rounds toward zero: i =
          // -1 at scale 2 would give 0 and pass for source column 0.
          if (i >= 0 && j >= 0 && i < w * scale && j < h * scale) {
            int sx = i / scale, sy = j / scale;
            if (flip & 1) sx = w - 1 - sx;
            if (flip & 2) sy = h - 1 - sy;
            want = IndexColour(1 + sy * w + sx);
          }
          ASSERT_EQ(t.At(x, y), want) << "scale " << scale << " flip " << flip << " at " << x << "," << y;
        }
    }
}

TEST(BlitScaled, FractionalTopFollowsTheRowRules) {
  Target t(40, 40);
  // One column, ten rows, each row its own index.
  SpriteKit s(1, 10, 0, 0, kit::Numbered(1, 10));
  // Turns a colour back into a source row: red holds the index above its low three bits, and the
  // low three green bits hold the rest. Red 1 with green 2 is index 10, and minus one, since
  // numbering starts at 1, that is row 9. Background gives -1.
  auto rowIndex = [&](int y) {
    return t.At(5, y) == 0 ? -1 : ((t.At(5, y) >> 11) << 3 | ((t.At(5, y) >> 5) & 7)) - 1;
  };
  t.Fill(0);
  // Height 20 over ten source rows steps half a source row per target row. From top 3.3 the first
  // row is 4, at 0.7 / 2 = 0.35 of source row 0. Row 6 is at 1.35, so it shows source row 1.
  SprDrawSized(s.set, 0, 5, 3.3f, 2, 20);
  EXPECT_EQ(rowIndex(3), -1);
  EXPECT_EQ(rowIndex(4), 0);
  EXPECT_EQ(rowIndex(5), 0);
  EXPECT_EQ(rowIndex(6), 1);
  EXPECT_EQ(rowIndex(22), 9);
  EXPECT_EQ(rowIndex(23), 9);
  EXPECT_EQ(rowIndex(24), -1);
  t.Fill(0);
  // Top 3.7: first row 4 at 0.15 of source row 0, so row 5 is still source row 0 and row 6 row 1.
  SprDrawSized(s.set, 0, 5, 3.7f, 2, 20);
  EXPECT_EQ(rowIndex(3), -1);
  EXPECT_EQ(rowIndex(4), 0);
  EXPECT_EQ(rowIndex(5), 0);
  EXPECT_EQ(rowIndex(6), 1);
  EXPECT_EQ(rowIndex(23), 9);
  // Bottom edge less than half a pixel below the clip top: nothing.
  t.Fill(0);
  DrawSetClip(0, 24, 39, 39);
  // The bottom edge is 3.7 + 20.7 = 24.4, which reaches only 0.4 into row 24, the first row of the
  // clip.
  SprDrawSized(s.set, 0, 5, 3.7f, 2, 20.7f);
  EXPECT_EQ(rowIndex(24), -1);
}

TEST(BlitScaled, RandomDrawsStayInsideTheClip) {
  std::mt19937 rng(99);
  Target t(80, 60);
  // The sprite is solid index 1, so it has no transparent gaps that could hide a write outside the
  // clip.
  SpriteKit s(9, 7, 4, 6, std::vector<uint8_t>(63, 1));
  std::uniform_real_distribution<float> pos(-30, 110), size(0.2f, 60);
  for (int i = 0; i < 400; i++) {
    t.Fill(0);
    const int cl = (int)(rng() % 80), cr = (int)(rng() % 80), ct = (int)(rng() % 60), cb = (int)(rng() % 60);
    DrawSetClip(cl, ct, cb, cr);
    const int flip = (int)(rng() % 4);
    const float x = pos(rng), y = pos(rng), W = size(rng), H = size(rng);
    void (*draws[4])(SpriteSet *, int, float, float, float, float) = {SprDrawSized, SprDrawSizedH,
                                                                      SprDrawSizedV, SprDrawSizedHV};
    draws[flip](s.set, 0, x, y, W, H);
    // The edges are read back from the draw target because the random ones passed in may be
    // reversed, and DrawSetClip stores them sorted.
    const DrawTarget *dt = DrawTargetGet();
    for (int yy = 0; yy < 60; yy++)
      for (int xx = 0; xx < 80; xx++)
        if (t.At(xx, yy)) {
          ASSERT_TRUE(xx >= dt->clipLeft && xx <= dt->clipRight && yy >= dt->clipTop && yy <= dt->clipBottom);
        }
  }
}

TEST(BlitGate, OnlySixteenBitTargetsAndEightBitSprites) {
  SpriteKit s(2, 2, 0, 0, {1, 1, 1, 1});
  // Nothing selected: nothing drawn, nothing crashes.
  ScreenBufferSelect(nullptr);
  SprDraw(s.set, 0, 0, 0);
  SprDrawScaled(s.set, 0, 0, 0, 2, 2);
  SprDrawRotated(s.set, 0, 0, 0, 30, 1, 1, 1, 1);
  Target t(4, 4);
  // A target is now selected, so the sprite's depth is the one thing left that can stop these
  // draws.
  s.Spr()->depth = 24;
  SprDraw(s.set, 0, 0, 0);
  SprDrawAdd(s.set, 0, 0, 0);
  SprDrawSized(s.set, 0, 0, 0, 3, 3);
  Blit16Key(s.set, 0, 0, 0);
  EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(16, 0));
  // With the depth back at 8 the sprite is drawable again, so the blank target below is down to
  // the position beyond its right edge and the unused slot.
  s.Spr()->depth = 8;
  SprDraw(s.set, 0, 100, 0);
  SprDraw(s.set, 1, 0, 0);  // no such slot
  EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(16, 0));
}

TEST(BlitMisc, CeilToIntAndPaletteOverride) {
  EXPECT_EQ(CeilToInt(22.3f), 23);
  EXPECT_EQ(CeilToInt(-2.5f), -2);
  EXPECT_EQ(CeilToInt(4.0f), 4);
  // Values beyond the int range clamp to its limits. A plain cast of such a float is undefined in
  // C++, so the range has to be handled before converting.
  EXPECT_EQ(CeilToInt(1e20f), 2147483647);
  EXPECT_EQ(CeilToInt(-1e20f), (int)-2147483648LL);

  Target t(4, 4);
  uint16_t pal[256] = {0};
  pal[1] = 0x1111;
  SpriteKit k(1, 1, 0, 0, {1}, pal);
  // A second palette drawn through SprDrawScaledWithPalette, the first restored after.
  uint8_t rgb[256 * 4] = {0};
  // The table has four bytes per colour, so offset 4 is entry 1, the index the sprite uses.
  kit::Rgb565ToColour(0x2222, rgb + 4);
  Palette other;
  ASSERT_EQ(PaletteInit(&other, 256, rgb, 1), 1);
  ASSERT_EQ(SprSetAddPalette(k.set, &other, 0, 1), 1);
  SprDrawScaledWithPalette(k.set, 0, 1, 0, 0, 1, 1);
  EXPECT_EQ(t.At(0, 0), 0x2222);
  // The drawing call switches palettes only for its own duration: the sprite must point at slot 0
  // again afterwards.
  EXPECT_EQ(k.Spr()->paletteSlot, 0);
  // The set's override palette wins over the sprite's own.
  Palette over;
  kit::Rgb565ToColour(0x3333, rgb + 4);
  ASSERT_EQ(PaletteInit(&over, 256, rgb, 1), 1);
  k.set->overridePalette = &over;
  SprDraw(k.set, 0, 1, 1);
  EXPECT_EQ(t.At(1, 1), 0x3333);
  // The set holds a bare pointer to a local palette, so it is cleared before the palette is freed.
  // Left in place, it would point at released memory.
  k.set->overridePalette = nullptr;
  PaletteFree(&over);
}

}  // namespace

#include "graphics/SprCache.h"
#include "support/SprEncode.h"

namespace {

TEST(BlitCompressed, DecodedThroughTheCacheAsTheRawSprite) {
  const int w = 23, h = 11;
  std::vector<uint8_t> px((size_t)(w * h));
  // Five zeros alternate with ten mostly distinct values, so the encoders meet both runs and
  // changing pixels. Values stay at 30 or below and fit in five bits.
  for (int i = 0; i < w * h; i++) px[(size_t)i] = (i / 5) % 3 ? (uint8_t)(i % 31) : 0;
  Target t(64, 32);
  SpriteKit raw(w, h, 3, 4, px);
  t.Fill(0);
  // A rotated and a flipped blended draw of the raw sprite make the reference picture. The packed
  // sprites must reproduce it exactly through the same two calls.
  SprDrawRotated(raw.set, 0, 30, 15, 20, 1, 1, 1, 1);
  SprDrawAlphaH(raw.set, 0, 10, 10, 100, 150);
  const std::vector<uint16_t> want = t.Pixels();

  for (int kind : {SPRITE_KIND_RLE8, SPRITE_KIND_RLE5, SPRITE_KIND_LZ5}) {
    SpriteKit packed(w, h, 3, 4, px);
    Sprite *spr = packed.Spr();
    // The raw buffer is freed before its pointer is replaced. Data, size and kind then change
    // together, since the kind decides how the bytes are read.
    free(spr->data);
    int length = 0;
    spr->data = SprEncoders[kind](px.data(), w, h, &length);
    ASSERT_NE(spr->data, nullptr);
    spr->dataSize = length;
    spr->kind = kind;
    // Without a decode cache the pixels are not available: nothing drawn.
    SprCacheShutdown();
    t.Fill(0);
    SprDraw(packed.set, 0, 30, 15);
    EXPECT_EQ(t.Pixels(), std::vector<uint16_t>(64 * 32, 0)) << kind;
    ASSERT_EQ(SprCacheInit(1 << 16), 1);
    t.Fill(0);
    SprDrawRotated(packed.set, 0, 30, 15, 20, 1, 1, 1, 1);
    SprDrawAlphaH(packed.set, 0, 10, 10, 100, 150);
    EXPECT_EQ(t.Pixels(), want) << kind;
    // The cache is closed in each round, so nothing decoded for this sprite outlives it.
    SprCacheShutdown();
  }
}

}  // namespace

namespace {

TEST(BlitTrueColour, SurfaceSpritesGoWholeThroughSdlUnflippedAndUnscaledOnly) {
  Target t(32, 32);
  SpriteSet *set = SprSetCreate(0, 1);
  SDL_Surface *img = SDL_CreateRGBSurface(0, 4, 3, 24, 0xFF0000, 0x00FF00, 0x0000FF, 0);
  ASSERT_NE(img, nullptr);
  SDL_FillRect(img, nullptr, 0xFFFFFF);
  Sprite spr;
  // Clearing the struct first leaves the fields not set below at zero rather than at stack
  // garbage.
  memset(&spr, 0, sizeof spr);
  spr.width = 4;
  spr.height = 3;
  spr.axisX = 2;
  spr.axisY = 1;
  spr.depth = 24;
  spr.kind = SPRITE_KIND_SURFACE;
  // The sprite is marked as owner of the surface, so the test does not free img itself and ends
  // with SprSetFree.
  spr.ownsPixels = 1;
  spr.data = img;
  spr.paletteSlot = -1;
  ASSERT_EQ(SprSetAddSprite(set, &spr, 0, 0), 1);

  const std::vector<uint16_t> blank(32 * 32, 0);
  // Even a scale of 1, 1 draws nothing through SprDrawScaled, and neither does a width of 4.5
  // through SprDrawSized. Of the calls tried here, only SprDraw and SprDrawSized at exactly 4 by 3
  // draw this sprite.
  SprDrawH(set, 0, 5, 5);
  SprDrawScaled(set, 0, 5, 5, 1, 1);
  SprDrawSized(set, 0, 5, 5, 4.5f, 3);
  SprDrawRotated(set, 0, 5, 5, 30, 1, 1, 1, 1);
  EXPECT_EQ(t.Pixels(), blank);
  // The axis is not subtracted on this path.
  SprDraw(set, 0, 5, 6);
  // Columns 5 to 8 and rows 6 to 8 are white. Subtracting the axis (2, 1) would have started the
  // picture at column 3, so the blank pixel at column 4 rules that out.
  EXPECT_EQ(t.At(5, 6), 0xFFFF);
  EXPECT_EQ(t.At(8, 8), 0xFFFF);
  EXPECT_EQ(t.At(4, 6), 0);
  EXPECT_EQ(t.At(9, 6), 0);
  t.Fill(0);
  // The position is truncated to 10, 2, giving columns 10 to 13 and rows 2 to 4.
  SprDrawSized(set, 0, 10.9f, 2.2f, 4, 3);
  EXPECT_EQ(t.At(10, 2), 0xFFFF);
  EXPECT_EQ(t.At(13, 4), 0xFFFF);
  EXPECT_EQ(t.At(14, 4), 0);
  SprSetFree(set);
}

}  // namespace

namespace {

// Destinations so large that the 16.16 step is 0: the source stays put and
// nothing is read outside the sprite (run under the address sanitizer).
TEST(BlitScaled, ZeroStepSizesStayInsideTheSprite) {
  Target t(31, 29);
  SpriteKit s(3, 1, 0, 0, {1, 2, 3});
  void (*draws[4])(SpriteSet *, int, float, float, float, float) = {SprDrawSized, SprDrawSizedH,
                                                                    SprDrawSizedV, SprDrawSizedHV};
  int drawn = 0;
  // The source is 3 wide, and 196608 is 3 * 65536, so the first width gives a step of exactly 1
  // and larger ones truncate to 0. Left edges run from -W to W, so the clip may cut off a huge
  // part of the sprite first.
  for (float W : {196608.0f, 250000.0f, 1e6f, 25268742.0f, 3e7f})
    for (int flip = 0; flip < 4; flip++)
      for (float x = -W; x <= W; x += W / 61) {
        t.Fill(0);
        draws[flip](s.set, 0, x, 3, W, 6);
        for (uint16_t p : t.Pixels()) {
          ASSERT_TRUE(p == 0 || p == IndexColour(1) || p == IndexColour(2) || p == IndexColour(3));
          // Counting drawn pixels keeps the test from passing when nothing is drawn at all.
          drawn += p != 0;
        }
      }
  // The case that once read one column left of the sprite.
  SprDrawSizedH(s.set, 0, 0, 3, 25268742.0f, 6);
  EXPECT_GT(drawn, 0);
}

}  // namespace
