/*
 * Checks 16-bit screen buffers from creation through selection to presentation on the window, and
 * raw sprites in the same role. Selecting a set makes it the one current draw target, and SprDraw,
 * DrawFillRect and the other draw calls write there, so a test selects first and then reads the
 * pixels back. The target outlives a single test, so it is deselected before its set is freed. The
 * window tests use software mode, where presented pixels can be read directly.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "core/Video.h"
#include "graphics/render/Blit.h"
#include "graphics/render/Draw.h"
#include "graphics/render/RenderTestKit.h"

using kit::SpriteKit;
using kit::Target;

namespace {

TEST(ScreenBuffer, CreateAndSelect) {
  ScreenBuffer *buf = ScreenBufferCreate(320, 240);
  ASSERT_NE(buf, nullptr);
  const Sprite *spr = SprSetSpriteAt(buf, 0);
  ASSERT_NE(spr, nullptr);
  EXPECT_EQ(spr->kind, SPRITE_KIND_SURFACE);
  EXPECT_EQ(spr->depth, 16);
  EXPECT_EQ(spr->paletteSlot, -1);
  SDL_Surface *s = ScreenBufferSurface(buf, 0);
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format->BitsPerPixel, 16);
  EXPECT_EQ(s->format->Rmask, 0xF800u);
  EXPECT_EQ(s->format->Gmask, 0x07E0u);
  EXPECT_EQ(ScreenBufferSurface(buf, 1), nullptr);

  ASSERT_EQ(ScreenBufferSelect(buf), 1);
  const DrawTarget *t = DrawTargetGet();
  EXPECT_EQ(t->set, buf);
  EXPECT_EQ(t->depth, 16);
  EXPECT_EQ(t->bytesPerPixel, 2);
  EXPECT_EQ(t->width, 320);
  EXPECT_EQ(t->pixelCount, 320 * 240);
  EXPECT_EQ(t->clipLeft, 0);
  EXPECT_EQ(t->clipRight, 319);
  EXPECT_EQ(t->clipBottom, 239);
  EXPECT_EQ(t->clipSkip, 0);

  // Refused: no sprite, or a compressed one; the current target stays.
  SpriteSet *empty = SprSetCreate(0, 0);
  EXPECT_EQ(ScreenBufferSelect(empty), 0);
  SpriteKit packed(4, 4, 0, 0, std::vector<uint8_t>(16, 1));
  // Only the kind changes and the pixels stay raw. RawSpriteTargets shows that a raw 8-bit sprite
  // is accepted, so the refusal rests on the kind.
  packed.Spr()->kind = SPRITE_KIND_RLE8;
  EXPECT_EQ(ScreenBufferSelect(packed.set), 0);
  EXPECT_EQ(DrawTargetGet()->set, buf);
  SprSetFree(empty);

  EXPECT_EQ(ScreenBufferSelect(nullptr), 1);
  EXPECT_EQ(DrawTargetGet()->set, nullptr);
  EXPECT_EQ(DrawTargetGet()->pixels, nullptr);
  SprSetFree(buf);
  EXPECT_EQ(ScreenBufferCreate(0, 10), nullptr);
}

TEST(ScreenBuffer, OddWidthRowsFollowThePitch) {
  // 321 pixels of 2 bytes: SDL pads each row, so rows are not width * 2 apart.
  Target t(321, 7);
  ASSERT_GT(t.surface->pitch, 321 * 2);
  SpriteKit s(3, 7, 0, 0, std::vector<uint8_t>(21, 5));
  // The sprite covers columns 318 to 320, so column 317 must stay 0. A row step of 642 bytes
  // instead of the pitch would shift these edges from row to row.
  SprDraw(s.set, 0, 318, 0);
  DrawFillRect(0, 0, 0, 6, 0xFFFF);
  DrawLine(5, 0, 9, 6, 0xFFFF);
  for (int y = 0; y < 7; y++) {
    EXPECT_EQ(t.At(320, y), kit::IndexColour(5)) << y;
    EXPECT_EQ(t.At(0, y), 0xFFFF) << y;
    EXPECT_EQ(t.At(317, y), 0) << y;
  }
  EXPECT_NE(t.At(9, 6), 0);
}

class ScreenBufferPresentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The last argument 0 keeps a driver already named in the environment.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0);
    VideoSetRenderMode(RENDER_MODE_SOFTWARE);
    ASSERT_EQ(VideoSetMode(64, 48, 16, 0), 1);
  }
  void TearDown() override {
    ScreenBufferSelect(nullptr);
    SDL_Quit();
  }
  static uint16_t Screen(int x, int y) {
    SDL_Surface *v = VideoSurface();
    return ((uint16_t *)((uint8_t *)v->pixels + y * v->pitch))[x];
  }
};

TEST_F(ScreenBufferPresentTest, WindowSizedIsCopiedAndHalfSizedIsZoomedByTwo) {
  {
    Target t(64, 48);
    // The largest value is 63 * 97 + 47 * 1031 = 54568, which fits in 16 bits, and no two pixels
    // share one, so a misplaced pixel shows.
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) t.At(x, y) = (uint16_t)(x * 97 + y * 1031);
    ScreenBufferPresent(t.buf);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++) ASSERT_EQ(Screen(x, y), (uint16_t)(x * 97 + y * 1031)) << x << "," << y;
  }
  {
    Target t(32, 24);
    // The added 1 keeps pixel (0,0) apart from the cleared window when it is looked for at (10,5)
    // below.
    for (int y = 0; y < 24; y++)
      for (int x = 0; x < 32; x++) t.At(x, y) = (uint16_t)(x * 97 + y * 1031 + 1);
    ScreenBufferPresent(t.buf);
    for (int y = 0; y < 48; y++)
      for (int x = 0; x < 64; x++)
        ASSERT_EQ(Screen(x, y), (uint16_t)((x / 2) * 97 + (y / 2) * 1031 + 1)) << x << "," << y;
    // At an offset the buffer is copied unscaled.
    SDL_FillRect(VideoSurface(), nullptr, 0);
    // The 32x24 buffer lands on columns 10 to 41 and rows 5 to 28, so (41,28) holds its last pixel
    // (31,23).
    ScreenBufferPresentAt(t.buf, 10, 5);
    EXPECT_EQ(Screen(9, 5), 0);
    EXPECT_EQ(Screen(10, 5), (uint16_t)1);
    EXPECT_EQ(Screen(41, 28), (uint16_t)(31 * 97 + 23 * 1031 + 1));
  }
}

}  // namespace

namespace {

// A raw sprite can be the target too: 16-bit takes every draw, 8-bit only
// the clear and single pixels.
TEST(ScreenBuffer, RawSpriteTargets) {
  for (int depth : {8, 16}) {
    const int bpp = depth / 8;
    SpriteSet *set = SprSetCreate(0, 1);
    Sprite spr;
    memset(&spr, 0, sizeof spr);
    spr.width = 6;
    spr.height = 4;
    spr.depth = depth;
    spr.kind = SPRITE_KIND_RAW;
    spr.ownsPixels = 1;
    spr.dataSize = 6 * 4 * bpp;
    spr.data = calloc(1, (size_t)spr.dataSize);
    spr.paletteSlot = -1;
    ASSERT_EQ(SprBuildRowTable(&spr), 4);
    ASSERT_EQ(SprSetAddSprite(set, &spr, 0, 0), 1);
    ASSERT_EQ(ScreenBufferSelect(set), 1);
    EXPECT_EQ(DrawTargetGet()->surface, nullptr);
    EXPECT_EQ(DrawTargetGet()->bytesPerPixel, bpp);
    uint8_t *px = (uint8_t *)SprSetSpriteAt(set, 0)->data;

    DrawClear(0x1234);
    // Bytes are in little-endian order: a 16-bit pixel stores 0x34 then 0x12, while an 8-bit
    // target keeps just the low byte.
    EXPECT_EQ(px[0], 0x34);
    EXPECT_EQ(px[6 * 4 * bpp - 1], depth == 8 ? 0x34 : 0x12);
    DrawPixel(5, 3, 0xABCD);
    EXPECT_EQ(px[(3 * 6 + 5) * bpp], 0xCD);

    SpriteKit s(2, 2, 0, 0, {1, 1, 1, 1});
    DrawClear(0);
    // The 2x2 sprite covers (1,1) to (2,2), words 7 and 14 of the six-wide rows. The 8-bit target
    // must keep its cleared zeros instead.
    SprDraw(s.set, 0, 1, 1);
    DrawFillRect(4, 5, 0, 0, 0xFFFF);
    const uint16_t *w = (const uint16_t *)px;
    if (depth == 16) {
      EXPECT_EQ(w[1 * 6 + 1], kit::IndexColour(1));
      EXPECT_EQ(w[2 * 6 + 2], kit::IndexColour(1));
      EXPECT_EQ(w[4], 0xFFFF);
    } else {
      for (int i = 0; i < 24; i++) EXPECT_EQ(px[i], 0) << i;
    }
    ScreenBufferSelect(nullptr);
    SprSetFree(set);
  }
}

}  // namespace
