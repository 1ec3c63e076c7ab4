/*
 * Draws small sprites turned by an angle into an off-screen target and checks the resulting
 * pixels. Some tests compare two draws that must agree, some compare against a footprint, area or
 * blend worked out by hand, and the last recomputes the rotation in double precision. Where
 * clipping or rounding may move a sample, a share of matching pixels is required instead of
 * equality. The sine table has to be built before the first draw, and a clip stays set until a
 * test resets it.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "core/Video.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/RenderTestKit.h"

using kit::IndexColour;
using kit::SpriteKit;
using kit::Target;

namespace {

class BlitRot : public ::testing::Test {
 protected:
  // Runs once, before the first test of the suite, since the table is shared by them all.
  static void SetUpTestSuite() { ASSERT_EQ(SinTableInit(), 1); }
};

using Draw = std::function<void(SpriteSet *)>;

// Returns the target's pixels after one draw over a plain fill. With the default fill of 0, a
// pixel other than 0 was drawn. The clip is left alone, so one set by the caller applies here.
std::vector<uint16_t> Render(Target &t, SpriteSet *set, const Draw &draw, uint16_t fill = 0) {
  t.Fill(fill);
  draw(set);
  return t.Pixels();
}

// Each case pairs two draws that must give identical pixels. The two scales per axis multiply: 2 *
// 1.5 across and 1.5 * 2 down both give 3. Signs differ in effect: a negative xscale mirrors and
// reverses the angle (30 becomes 330), a negative xscale2 mirrors at the same angle, and a
// negative yscale2 mirrors and adds 180 (30 becomes 210).
TEST_F(BlitRot, AnglesThatEqualOtherDraws) {
  Target t(120, 120);
  SpriteKit s(13, 7, 4, 5, kit::Numbered(13, 7));
  struct Case {
    const char *name;
    Draw a, b;
  } cases[] = {
      {"0 is the scaled draw with the products of the scales",
       [](SpriteSet *k) { SprDrawRotated(k, 0, 60.3f, 50.6f, 0, 2, 1.5f, 1.5f, 2); },
       [](SpriteSet *k) { SprDrawScaled(k, 0, 60.3f, 50.6f, 3, 3); }},
      {"360 is 0", [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 360, 1, 1, 1, 1); },
       [](SpriteSet *k) { SprDraw(k, 0, 60, 50); }},
      {"0.1 counts as 0", [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 0.1f, 1, 1, 1, 1); },
       [](SpriteSet *k) { SprDraw(k, 0, 60, 50); }},
      {"180 is both flips", [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 180, 1, 1, 1, 1); },
       [](SpriteSet *k) { SprDrawHV(k, 0, 60, 50); }},
      {"-30 is 330", [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, -30, 1.3f, 1, 1, 1); },
       [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 330, 1.3f, 1, 1, 1); }},
      {"xscale -1 at 30 is mirrored 330", [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 30, -1, 1, 1, 1); },
       [](SpriteSet *k) { Blit16KeyRotatedMirror(k, 0, 60, 50, 330, 1, 1, 1, 1); }},
      {"xscale2 -1 mirrors at the same angle",
       [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 30, 1, 1, -1, 1); },
       [](SpriteSet *k) { Blit16KeyRotatedMirror(k, 0, 60, 50, 30, 1, 1, 1, 1); }},
      {"yscale2 -1 mirrors and turns half",
       [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 30, 1, 1, 1, -1); },
       [](SpriteSet *k) { Blit16KeyRotatedMirror(k, 0, 60, 50, 210, 1, 1, 1, 1); }},
      {"mirrored half turn is a vertical flip",
       [](SpriteSet *k) { Blit16KeyRotatedMirror(k, 0, 60, 50, 180, 1, 1, 1, 1); },
       [](SpriteSet *k) { SprDrawV(k, 0, 60, 50); }},
      {"pen is rounded to the nearest pixel",
       [](SpriteSet *k) { SprDrawRotated(k, 0, 10.5f + 50, 49.6f, 45, 1, 1, 1, 1); },
       [](SpriteSet *k) { SprDrawRotated(k, 0, 61, 50, 45, 1, 1, 1, 1); }},
      {"alpha 256,0 is the normal draw",
       [](SpriteSet *k) { SprDrawAlphaRotated(k, 0, 60, 50, 33, 1, 2, 1, 1, 256, 0); },
       [](SpriteSet *k) { SprDrawRotated(k, 0, 60, 50, 33, 1, 2, 1, 1); }},
      {"alpha 256,256 is the add draw",
       [](SpriteSet *k) { SprDrawAlphaRotated(k, 0, 60, 50, 33, 1, 2, 1, 1, 256, 256); },
       [](SpriteSet *k) { SprDrawAddRotated(k, 0, 60, 50, 33, 1, 2, 1, 1); }},
  };
  // The fill is not 0, so the blending cases also have to agree on what they do with the target's
  // own colour.
  for (const Case &c : cases)
    EXPECT_EQ(Render(t, s.set, c.a, 0x1082), Render(t, s.set, c.b, 0x1082)) << c.name;
}

TEST_F(BlitRot, DrawsThatLeaveTheTargetUnchanged) {
  Target t(60, 60);
  SpriteKit s(8, 8, 4, 4, std::vector<uint8_t>(64, 7));
  const std::vector<uint16_t> untouched(3600, 0x4208);
  // In order: a scale too small to draw, a second scale of zero, a source share of 0 with the
  // target kept whole, a shadow that subtracts nothing, and a pen far to the right of the 60-pixel
  // target.
  const Draw draws[] = {
      [](SpriteSet *k) { SprDrawRotated(k, 0, 30, 30, 30, 0.0005f, 1, 1, 1); },
      [](SpriteSet *k) { SprDrawRotated(k, 0, 30, 30, 30, 1, 1, 0, 1); },
      [](SpriteSet *k) { SprDrawAlphaRotated(k, 0, 30, 30, 30, 1, 1, 1, 1, 0, 256); },
      [](SpriteSet *k) { SprDrawShadowRotated(0, k, 0, 30, 30, 30, 1, 1, 1, 1); },
      [](SpriteSet *k) { SprDrawRotated(k, 0, 500, 30, 30, 1, 1, 1, 1); },
  };
  for (size_t i = 0; i < sizeof draws / sizeof draws[0]; i++)
    EXPECT_EQ(Render(t, s.set, draws[i], 0x4208), untouched) << i;
}

// With the axis at 0, 0 the pen pixel (20, 30) shows source pixel (0, 0), and a counter-clockwise
// quarter turn sends the source's rows upwards from there.
TEST_F(BlitRot, QuarterTurnFootprint) {
  Target t(60, 60);
  SpriteKit s(10, 4, 0, 0, kit::Numbered(10, 4));
  t.Fill(0);
  SprDrawRotated(s.set, 0, 20, 30, 90, 1, 1, 1, 1);
  // Columns 20..23, rows 21..30; source column 9 on the top row, source row 3 on the right.
  for (int y = 0; y < 60; y++)
    for (int x = 0; x < 60; x++) {
      const bool inside = x >= 20 && x <= 23 && y >= 21 && y <= 30;
      ASSERT_EQ(t.At(x, y) != 0, inside) << x << "," << y;
      if (inside) {
        // Undoes the turn: height above the pen gives the source column, distance to its right the
        // source row. Target (23, 21) reads column 9 of row 3, which is index 1 + 30 + 9 = 40.
        const int sx = 30 - y, sy = x - 20;
        ASSERT_EQ(t.At(x, y), IndexColour(1 + sy * 10 + sx)) << x << "," << y;
      }
    }
}

TEST_F(BlitRot, EveryAngleCoversAboutTheSpriteArea) {
  Target t(200, 200);
  const int w = 31, h = 17;
  SpriteKit s(w, h, 15, 8, std::vector<uint8_t>(w * h, 1));
  // Tenths of a degree, from 0.5 to 359.4 in steps of 3.7, which avoids the exact quarter turns.
  for (int a10 = 5; a10 < 3600; a10 += 37) {
    for (float sc : {1.0f, 2.5f}) {
      t.Fill(0);
      SprDrawRotated(s.set, 0, 100, 100, a10 / 10.0f, sc, sc, 1, 1);
      int n = 0;
      for (uint16_t p : t.Pixels()) n += p != 0;
      // The outline runs through the corner pixels, so a scaled sprite spans (w - 1) * scale + 1.
      const double area = ((w - 1) * sc + 1) * ((h - 1) * sc + 1), rim = 2.0 * (w + h) * sc + 4;
      // At scale 2.5 the area is 76 * 41 = 3116 and the allowance 244, which grows with the
      // outline because only edge pixels may round either way.
      EXPECT_NEAR(n, area, rim) << "angle " << a10 / 10.0 << " scale " << sc;
      // The axis is the middle of the sprite, so the pen pixel is covered at every angle.
      EXPECT_NE(t.At(100, 100), 0) << "angle " << a10 / 10.0;
    }
  }
}

TEST_F(BlitRot, BlendsApplyTheirOperationOnTheFootprint) {
  Target t(80, 80);
  uint16_t pal[256] = {0};
  pal[1] = 0x0841;
  SpriteKit s(12, 9, 6, 4, std::vector<uint8_t>(12 * 9, 1), pal);
  const uint16_t d = 0x8410;
  // A normal draw over 0 marks the covered pixels; the blends below must change exactly these and
  // leave the rest at d.
  const std::vector<uint16_t> footprint =
      Render(t, s.set, [](SpriteSet *k) { SprDrawRotated(k, 0, 40, 40, 37, 1.5f, 1, 1, 1); });
  // Channels of d are 16, 32, 16 and those of the sprite's colour 1, 2, 1. Add gives 17, 34, 17
  // (0x8C51), and subtract 15, 30, 15 (0x7BCF). The shadow takes off 1, 1, 1, leaving 15, 31, 15
  // (0x7BEF). Alpha halves the target first: 9, 18, 9 (0x4A49). No channel reaches its limit, so
  // saturation plays no part.
  struct Case {
    const char *name;
    Draw draw;
    uint16_t expect;
  } cases[] = {
      {"add", [](SpriteSet *k) { SprDrawAddRotated(k, 0, 40, 40, 37, 1.5f, 1, 1, 1); }, 0x8C51},
      {"sub", [](SpriteSet *k) { SprDrawSubRotated(k, 0, 40, 40, 37, 1.5f, 1, 1, 1); }, 0x7BCF},
      {"shadow", [](SpriteSet *k) { SprDrawShadowRotated(0x0821, k, 0, 40, 40, 37, 1.5f, 1, 1, 1); }, 0x7BEF},
      {"alpha 256,128", [](SpriteSet *k) { SprDrawAlphaRotated(k, 0, 40, 40, 37, 1.5f, 1, 1, 1, 256, 128); },
       0x4A49},
  };
  for (const Case &c : cases) {
    const std::vector<uint16_t> got = Render(t, s.set, c.draw, d);
    for (size_t i = 0; i < got.size(); i++)
      ASSERT_EQ(got[i], footprint[i] ? c.expect : d) << c.name << " pixel " << i;
  }
}

TEST_F(BlitRot, ClippedRowsMatchTheUnclippedDraw) {
  Target t(100, 100);
  SpriteKit s(40, 30, 20, 15, kit::Numbered(40, 30));
  for (bool mirror : {false, true}) {
    auto draw = [mirror](SpriteSet *k) {
      if (mirror)
        Blit16KeyRotatedMirror(k, 0, 50, 50, 23, 1.2f, 1.2f, 1, 1);
      else
        Blit16KeyRotated(k, 0, 50, 50, 23, 1.2f, 1.2f, 1, 1);
    };
    const std::vector<uint16_t> full = Render(t, s.set, draw);
    // The order is left, top, bottom, right: columns 35 to 71 and rows 40 to 62.
    DrawSetClip(35, 40, 62, 71);
    const std::vector<uint16_t> clipped = Render(t, s.set, draw);
    // Opens the clip to the whole target again, or the next pass would draw its full picture
    // clipped.
    DrawSetClip(0, 0, 99, 99);
    // Each clipped row restarts its source position at the clip edge, so a
    // few samples may round the other way; the picture must stay the same.
    int inside = 0, same = 0;
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 100; x++) {
        const bool in = x >= 35 && x <= 71 && y >= 40 && y <= 62;
        // Outside the clip there is no tolerance: a single written pixel fails.
        if (!in) {
          ASSERT_EQ(clipped[y * 100 + x], 0) << mirror << " " << x << "," << y;
          continue;
        }
        inside++;
        same += clipped[y * 100 + x] == full[y * 100 + x];
      }
    // The clip holds 37 * 23 = 851 pixels, of which at least 825 must match.
    EXPECT_GE(same, inside * 97 / 100) << mirror;
  }
}

}  // namespace

namespace {

// Column x pairs with 120 - x, so the pen column 60 maps to itself and 70 pairs with 50. Column 0
// is skipped because its partner, 120, lies off the target. The same angle goes to both draws, so
// the mirroring applies to the already turned picture.
TEST_F(BlitRot, MirrorIsThePlainImageReflectedAboutThePenColumn) {
  Target t(120, 100);
  SpriteKit s(21, 13, 5, 9, kit::Numbered(21, 13));
  for (float angle : {17.0f, 75.5f, 133.0f, 200.0f, 290.0f}) {
    const std::vector<uint16_t> plain =
        Render(t, s.set, [angle](SpriteSet *k) { Blit16KeyRotated(k, 0, 60, 50, angle, 1.5f, 1.2f, 1, 1); });
    const std::vector<uint16_t> mirror = Render(
        t, s.set, [angle](SpriteSet *k) { Blit16KeyRotatedMirror(k, 0, 60, 50, angle, 1.5f, 1.2f, 1, 1); });
    for (int y = 0; y < 100; y++)
      for (int x = 1; x < 120; x++)
        ASSERT_EQ(mirror[y * 120 + x], plain[y * 120 + (120 - x)]) << angle << " at " << x << "," << y;
  }
}

// Against the rotation worked out per pixel in double precision: counter-clockwise
// on the screen, sampled at each target pixel's top-left corner.
TEST_F(BlitRot, SamplesMatchTheInverseRotation) {
  Target t(100, 100);
  const int w = 24, h = 16, ax = 7, ay = 12;
  SpriteKit s(w, h, ax, ay, kit::Numbered(w, h));
  for (float angle : {30.0f, 100.0f, 225.0f, 321.0f}) {
    t.Fill(0);
    SprDrawRotated(s.set, 0, 50, 50, angle, 1.25f, 1.5f, 1, 1);
    const double a = angle * 3.14159265358979 / 180, c = std::cos(a), sn = std::sin(a);
    int checked = 0, same = 0;
    for (int y = 0; y < 100; y++)
      for (int x = 0; x < 100; x++) {
        const double X = x - 50, Y = y - 50;
        // Turns the offset from the pen back, divides by the scales and adds the axis. At 30
        // degrees, target (60, 40) gives u = 17.9 and v = 9.6, so it reads column 17 of row 9,
        // index 1 + 233 = 234.
        const double u = (X * c - Y * sn) / 1.25 + ax, v = (X * sn + Y * c) / 1.5 + ay;
        // Only pixels clearly inside the sprite: rounding may differ at the edges.
        if (u < 1 || v < 1 || u > w - 2 || v > h - 2) continue;
        checked++;
        // The 384 source pixels outnumber the indices, so numbering wraps after 255 and skips 0,
        // which would be transparent.
        same += t.At(x, y) == IndexColour(1 + ((int)v * w + (int)u) % 255);
      }
    // Guards the share below from passing on a handful of pixels.
    EXPECT_GT(checked, 300) << angle;
    EXPECT_GE(same, checked * 95 / 100) << angle;
  }
}

}  // namespace
