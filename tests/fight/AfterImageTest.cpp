/*
 * Tests the after-image trail of an animation player and the debug drawing of boxes and text.
 * AfterImageAdd records a pose per call into a ring of frames, and AfterImageDraw later turns
 * chosen frames into draw list commands, so the trail tests feed poses and then inspect the ring
 * or the list. The debug tests draw into a small memory target and look for coloured pixels in the
 * expected columns or rows.
 */
#include <gtest/gtest.h>

#include "core/Containers.h"
#include "fight/AfterImage.h"
#include "fight/FightContext.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/render/Font.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"

namespace {

// Gives each test a fresh buffer tied to its own player at priority 5, with a gap of 1 for both
// recording and drawing. Tests change only the settings they are about.
struct TrailFixture : ::testing::Test {
  AfterImageBuffer b{};
  AnimPlayer *src = nullptr;
  void SetUp() override {
    ASSERT_EQ(AfterImageInit(&b), 1);
    src = AnimPlayerCreate(nullptr, nullptr);
    src->spriteSlot = 0;
    src->drawPriority = 5;
    b.source = src;
    b.active = 1;
    b.settings = AfterImageSettings{};
    b.settings.time = -1;
    b.settings.length = 10;
    b.settings.timeGap = b.settings.frameGap = 1;
    b.settings.palContrast[0] = b.settings.palContrast[1] = b.settings.palContrast[2] = 256;
    b.settings.palMul[0] = b.settings.palMul[1] = b.settings.palMul[2] = 1.0f;
  }
  void TearDown() override {
    AfterImageFree(&b);
    AnimPlayerFree(src);
  }
};

TEST_F(TrailFixture, TimedTrailEndsAfterItsPosesLeave) {
  struct Case {
    int time, length, timeGap, calls;  // calls that return 1
  } cases[] = {{5, 3, 1, 7}, {4, 2, 2, 7}, {1, 1, 1, 1}};
  // The expected counts fit time + length * timeGap - 1: for 4, 2, 2 that is 4 + 4 - 1 = 7. The
  // buffer is reused, so ring positions and counter are reset per case, and the limit of 100 stops
  // a trail that would not end.
  for (const Case &c : cases) {
    b.settings.time = c.time;
    b.settings.length = c.length;
    b.settings.timeGap = c.timeGap;
    b.oldest = b.next = b.counter = 0;
    b.active = 1;
    int ok = 0;
    while (AfterImageAdd(&b, 0, 0, 0, 1, 1, 0, 1) && ok < 100) ok++;
    EXPECT_EQ(ok, c.calls) << c.time << " " << c.length << " " << c.timeGap;
    EXPECT_EQ(b.active, 0);
  }
}

TEST_F(TrailFixture, HitPauseHoldsTheCounterAndMirroringFlipsTheRecord) {
  for (int t = 0; t < 3; t++) AfterImageAdd(&b, 0, 0, 0, 1, 1, 0, 0);
  EXPECT_EQ(b.counter, 0);
  EXPECT_EQ(b.next, 3);  // standing on a multiple of timegap, a pose every tick
  // The last argument, 1 here and 0 above, lets the counter advance. The pose lands in slot 3,
  // where next stood, with its angle negated because it is mirrored.
  AfterImageAdd(&b, 1, 50, 0, 1, 1, 30, 1);
  EXPECT_FLOAT_EQ(b.frames[3].angle, -30);
  EXPECT_EQ(b.frames[3].flip, 1);
  EXPECT_EQ(b.counter, 1);
}

TEST_F(TrailFixture, FrameGapStartsBehindTheNewestAndStepsBack) {
  SpriteSet *set = FixtureSpriteSet({{0, 0, 2, 2, 0, 0, [](int, int) { return 1; }}});
  DrawList *list = DrawListCreate(16);
  src->sprites = set;
  src->drawList = list;
  b.settings.frameGap = 4;
  // Pose n gets x = 10 * n, so a command's x tells which frame it came from.
  for (int t = 0; t < 10; t++) AfterImageAdd(&b, 0, (float)(t * 10), 0, 1, 1, 0, 1);
  AfterImageDraw(&b, 0, 0, 5);
  // Drawing starts at 9 - (4 - 1) = 6 and steps back by 4 to 2; the next step would fall before
  // the first pose.
  ASSERT_EQ(list->count, 2);  // frames 6 and 2 of 0..9
  const DrawCommand *last = DrawListAt(list, 1), *first = DrawListAt(list, 0);
  EXPECT_EQ(last->x, 60);  // three behind the newest, drawn nearest the owner
  EXPECT_EQ(last->priority, 4);
  EXPECT_EQ(first->x, 20);
  EXPECT_EQ(first->priority, 3);
  EXPECT_EQ(last->kind, DRAW_KIND_PLAIN);
  DrawListFree(list);
  // The test frees the list and sprites itself, so the player must not still point at them when
  // TearDown frees it.
  src->sprites = nullptr;
  src->drawList = nullptr;
  SprSetFree(set);
}

TEST(DebugBoxes, FlippedBoxCoversItsMirroredColumns) {
  FixtureTarget target(200, 40);
  target.Fill(0);
  ClsnBox box{0, 5, 10, 10, 20};
  ClsnList l{};
  l.boxes = &box;
  l.count = 1;
  DebugDrawClsnBoxes(&l, 100, 0, 1, 1, PalPack565(0, 0, 255), 1, 1);
  // Mirrored about x = 100, columns 5 to 10 become 90 to 95, both ends included; row 15 lies
  // inside the box's 10 to 20.
  for (int x = 85; x <= 100; x++) EXPECT_EQ(target.Pixel(x, 15) != 0, x >= 90 && x <= 95) << x;
}

}  // namespace

namespace {

// Rows y0..y1 hold a drawn pixel.
bool RowsDrawn(const FixtureTarget &t, int y0, int y1) {
  for (int y = y0; y <= y1; y++)
    for (int x = 0; x < t.width; x++)
      if (t.Pixel(x, y)) return true;
  return false;
}

TEST(DebugText, RingPrintsFromTheOldestLineAndInfoNamesAMissingPlayer) {
  FixtureTarget target(320, 240);
  Font *font = FontLoadFile(TOVAK_SOURCE_DIR "/game/font/f-4x6.def", 0);
  ASSERT_NE(font, nullptr);
  Clipboard *c = ClipboardCreate(3);
  ClipboardAppendText(c, "first\n");
  ClipboardAppendText(c, "second\n");
  DebugDrawTextRing(font, c, 20);
  // One line's height; each band checked below spans one step and ends on a baseline.
  int step = font->sizeH + font->spacingY;
  EXPECT_TRUE(RowsDrawn(target, 20 - step + 1, 20));        // "first" on its baseline
  EXPECT_TRUE(RowsDrawn(target, 20 + 1, 20 + step));        // "second" below it
  EXPECT_FALSE(RowsDrawn(target, 20 + 2 * step + 1, 239));  // the empty current line prints nothing
  ClipboardFree(c);

  target.Fill(0);
  FightContext ctx{};
  ctx.font4x6 = font;
  FightContextSet(&ctx);
  DebugDrawInfo(0);
  EXPECT_FALSE(RowsDrawn(target, 0, 239));
  DebugDrawInfo(2);  // no players: the frame line and "Player 1 Disabled"
  EXPECT_TRUE(RowsDrawn(target, 240 - 39 - step, 240 - 39));
  EXPECT_TRUE(RowsDrawn(target, 240 - 39 + 8 - step + 1, 240 - 39 + 8));
  // ctx is a local, so the shared pointer is cleared before it goes out of scope.
  FightContextSet(nullptr);
  FontFree(font);
}

}  // namespace
