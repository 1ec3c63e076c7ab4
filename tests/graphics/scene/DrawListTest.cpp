/*
 * Checks the order of queued draw commands, the flip and blend choices of the blitters, and the
 * stepping and drawing of animation objects. The drawing tests select a small target, fill it with
 * a known colour, draw the sprite from Stripes and read single pixels back. The blits are never
 * handed the target, so a FixtureTarget must be alive around them.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/Containers.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"

namespace {

// Zeroing first leaves sprites, palette and flip empty, so each test sets only what it needs.
DrawCommand Command(int priority, int x) {
  DrawCommand c;
  memset(&c, 0, sizeof c);
  c.priority = priority;
  c.x = x;
  c.kind = DRAW_KIND_PLAIN;
  c.xScale = c.yScale = 1.0f;
  return c;
}

TEST(DrawList, PriorityOrderNewestFirstAmongEquals) {
  DrawList *list = DrawListCreate(5);
  ASSERT_NE(list, nullptr);
  int xs[] = {1, 2, 3, 4, 5};
  int prios[] = {0, 0, -1, 7, 0};
  for (int i = 0; i < 5; ++i) {
    DrawCommand c = Command(prios[i], xs[i]);
    EXPECT_EQ(DrawListAdd(&c, list), 1);
  }
  DrawCommand extra = Command(0, 6);
  EXPECT_EQ(DrawListAdd(&extra, list), 0);
  // Lower priorities come first: -1 holds x 3, the three zeros read 5, 2, 1, and priority 7 puts x
  // 4 last.
  int expect[] = {3, 5, 2, 1, 4};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(DrawListAt(list, i)->x, expect[i]) << i;
  DrawListClear(list);
  EXPECT_EQ(list->count, 0);
  EXPECT_EQ(DrawListAt(list, 0), nullptr);
  DrawCommand again = Command(2, 9);
  EXPECT_EQ(DrawListAdd(&again, list), 1);
  EXPECT_EQ(DrawListAt(list, 0)->x, 9);
  DrawListFree(list);
}

TEST(DrawList, CreateRefusesNoRoom) { EXPECT_EQ(DrawListCreate(0), nullptr); }

// Sprite 2 wide, 2 high: top row index 8, bottom row index 3 (colours 8 and 3 in RGB565).
SpriteSet *Stripes() {
  // The axis is the top left corner, so a plain draw at (2, 2) covers columns 2 to 3 and rows 2 to
  // 3. The caller frees the set.
  return FixtureSpriteSet({{0, 0, 2, 2, 0, 0, [](int, int y) { return (uint8_t)(y == 0 ? 8 : 3); }}});
}

TEST(BlitDispatch, FlipAndBlendChooseTheBlitter) {
  FixtureTarget target(8, 8);
  ASSERT_NE(target.buffer, nullptr);
  SpriteSet *set = Stripes();
  int slot = SprSetFindSpriteSlot(set, 0, 0);

  // Vertical flip with subtract: the bottom row comes out on top, taken away from 20.
  target.Fill(20);
  // Rows are mirrored about the axis: row 0 stays at y 2, row 1 moves up to y 1, and y 3 keeps the
  // fill.
  BlitSprite(set, slot, 2, 2, 2, 2, 256, 0);
  EXPECT_EQ(target.Pixel(2, 1), 20 - 3);
  EXPECT_EQ(target.Pixel(2, 2), 20 - 8);
  EXPECT_EQ(target.Pixel(2, 3), 20);

  // Plain and add.
  target.Fill(1);
  BlitSprite(set, slot, 2, 2, 0, 0, 256, 0);
  EXPECT_EQ(target.Pixel(2, 2), 8);
  EXPECT_EQ(target.Pixel(2, 3), 3);
  // Column 5 still holds the fill colour, so adding gives 1 + 8 = 9.
  BlitSprite(set, slot, 5, 2, 0, 1, 256, 0);
  EXPECT_EQ(target.Pixel(5, 2), 9);

  // An unknown blend draws nothing.
  target.Fill(1);
  BlitSprite(set, slot, 2, 2, 0, 7, 256, 0);
  // The scaled call takes the blend before the position, so 9 is the blend. Both calls aim at (2,
  // 2), so one pixel checks both.
  BlitSpriteScaled(set, slot, 9, 2, 2, 1.0f, 1.0f, 256, 0);
  EXPECT_EQ(target.Pixel(2, 2), 1);

  // Scaled with a negative y scale flips too: the bottom row is painted topmost.
  target.Fill(1);
  BlitSpriteScaled(set, slot, 0, 2, 4, 1.0f, -1.0f, 256, 0);
  // Joining the painted pixels from top to bottom checks their order and number without fixing the
  // exact y.
  std::string column;
  for (int y = 0; y < 8; ++y) {
    if (target.Pixel(2, y) != 1) column += std::to_string(target.Pixel(2, y));
  }
  EXPECT_EQ(column, "38");
  SprSetFree(set);
}

TEST(DrawCommandExecute, PaletteOverridesForOneDraw) {
  FixtureTarget target(8, 8);
  SpriteSet *set = Stripes();
  uint8_t colours[256 * 4];
  memset(colours, 0, sizeof colours);
  colours[8 * 4 + 0] = 255;  // index 8 becomes red
  colours[3 * 4 + 0] = 255;
  Palette red;
  ASSERT_EQ(PaletteInit(&red, 256, colours, 1), 1);

  DrawCommand c = Command(0, 1);
  c.y = 1;
  c.sprites = set;
  c.spriteSlot = SprSetFindSpriteSlot(set, 0, 0);
  c.palette = &red;
  DrawCommandExecute(&c);
  EXPECT_EQ(target.Pixel(1, 1), 0xF800);
  // An override left in place would recolour later draws from the same set.
  EXPECT_EQ(set->overridePalette, nullptr);
  c.palette = nullptr;
  c.flip = 1;
  c.kind = DRAW_KIND_SCALED;
  c.xScale = 2.0f;
  // Doubled to 4 wide and mirrored about x 5, the sprite reaches left over x 3. An unflipped draw
  // would have covered x 7, which must stay 0.
  c.x = 5;
  DrawCommandExecute(&c);
  EXPECT_EQ(target.Pixel(3, 1), 8);
  EXPECT_EQ(target.Pixel(7, 1), 0);
  c.sprites = nullptr;
  DrawCommandExecute(&c);  // nothing to draw with
  PaletteFree(&red);
  SprSetFree(set);
}

TEST(AnimObjectList, OneShotObjectsLeaveAfterTheirAction) {
  TxtParseFile *file = FixtureParseText(
      "[Begin Action 1]\n0,0,0,0,4\n0,0,0,0,6\n"
      "[Begin Action 2]\n0,0,0,0,-1\n");
  AnimSet *anims = AnimParseActions(file);
  SpriteSet *sprites = Stripes();
  AnimObjectList *list = AnimObjectListCreate();
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(AnimObjectListAdd(0, 0, 0, list, anims, sprites, 99), -1);
  int slot = AnimObjectListAdd(3, 4, 1, list, anims, sprites, 1);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(list->objects->headers[slot].key1, 1);
  ASSERT_GE(AnimObjectListAdd(0, 0, 0, list, anims, sprites, 2), 0);
  // Action 1 lasts 4 + 6 = 10 steps, so its object goes on the eleventh. The -1 duration keeps the
  // other one through 100 more.
  for (int i = 0; i < 10; ++i) {
    AnimObjectListStep(list);
    EXPECT_EQ(list->objects->count, 2) << "step " << i + 1;
  }
  AnimObjectListStep(list);
  EXPECT_EQ(list->objects->count, 1);
  for (int i = 0; i < 100; ++i) AnimObjectListStep(list);
  EXPECT_EQ(list->objects->count, 1);

  // Counting starts at 1 for the survivor, so the total reaches the capacity only if the departed
  // object's place is used again.
  int added = 1;
  while (AnimObjectListAdd(0, 0, 0, list, anims, sprites, 2) >= 0) ++added;
  EXPECT_EQ(added, ANIM_OBJECT_CAPACITY);
  AnimObjectListClear(list);
  EXPECT_EQ(list->objects->count, 0);
  AnimObjectListFree(list);
  SprSetFree(sprites);
  AnimSetFree(anims);
  TxtParseClose(file);
}

TEST(AnimObjectList, DrawsByMaskAtOffsetAndFactor) {
  FixtureTarget target(16, 16);
  TxtParseFile *file = FixtureParseText("[Begin Action 1]\n0,0,0,0,-1\n");
  AnimSet *anims = AnimParseActions(file);
  SpriteSet *sprites = Stripes();
  AnimObjectList *list = AnimObjectListCreate();
  ASSERT_GE(AnimObjectListAdd(2, 3, 0, list, anims, sprites, 1), 0);
  AnimObjectListStep(list);
  target.Fill(1);
  // The object at (2, 3) moves by (4, 1) to (6, 4). Mask 2 skips it and mask 1 draws it.
  AnimObjectListDraw(list, 4, 1, 2);
  EXPECT_EQ(target.Pixel(6, 4), 1);
  AnimObjectListDraw(list, 4, 1, 1);
  EXPECT_EQ(target.Pixel(6, 4), 8);
  EXPECT_EQ(target.Pixel(6, 5), 3);
  target.Fill(1);
  // The offset is added before scaling: (2 + 2) * 2 = 8 and (3 + 1) * 2 = 8. Rows 8 and 9 then
  // hold 8, rows 10 and 11 hold 3.
  AnimObjectListDrawScaled(list, 2, 1, 1, 2.0f);  // at (8, 8), drawn 4 x 4
  EXPECT_EQ(target.Pixel(8, 8), 8);
  EXPECT_EQ(target.Pixel(11, 9), 8);
  EXPECT_EQ(target.Pixel(11, 10), 3);
  EXPECT_EQ(target.Pixel(12, 8), 1);
  AnimObjectListFree(list);
  SprSetFree(sprites);
  AnimSetFree(anims);
  TxtParseClose(file);
}

}  // namespace
