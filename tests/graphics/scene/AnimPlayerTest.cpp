/*
 * Drives an animation player tick by tick over actions written as text, and checks which element
 * shows, when the action loops and what gets drawn. Text is parsed into actions, a player is
 * created over them and an optional sprite set, and each step moves its clocks on by one. Drawing
 * does not touch pixels: it queues commands in a DrawList that the test attaches to the player and
 * frees itself.
 */
#include <gtest/gtest.h>

#include <string>

#include "core/Log.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"

namespace {

// Owns the whole chain, including the sprite set passed in. The player goes first on destruction,
// because it was created over the actions and sprites that are freed after it.
struct Rig {
  TxtParseFile *file = nullptr;
  AnimSet *anims = nullptr;
  SpriteSet *sprites = nullptr;
  AnimPlayer *player = nullptr;
  Rig(const std::string &text, int action, SpriteSet *spr = nullptr) : sprites(spr) {
    file = FixtureParseText(text);
    anims = file ? AnimParseActions(file) : nullptr;
    player = AnimPlayerCreate(anims, sprites);
    if (player) AnimPlayerSetAction(action, player);
  }
  ~Rig() {
    AnimPlayerFree(player);
    AnimSetFree(anims);
    TxtParseClose(file);
    SprSetFree(sprites);
  }
};

// The last number of an element is its length in ticks. Action 1 lasts 15 and loops to its start;
// action 2 lasts 12 and loops to tick 7; action 3 lasts 9 and loops to tick 2.
const char *kThreeFives =
    "[Begin Action 1]\n0,0,0,0,5\n0,1,0,0,5\n0,2,0,0,5\n"
    "[Begin Action 2]\n0,0,0,0,3\n0,1,0,0,4\nLoopStart\n0,2,0,0,5\n"
    "[Begin Action 3]\n0,0,0,0,2\nLoopStart\n0,1,0,0,3\n0,2,0,0,4\n";

TEST(AnimPlayer, StepAndLoopTable) {
  Rig r(kThreeFives, 1);
  ASSERT_NE(r.player, nullptr);
  EXPECT_EQ(r.player->transOverride, -1);
  EXPECT_EQ(r.player->srcScale, 256);
  EXPECT_EQ(r.player->dstBase, 256);
  // Steps are totals since the start, so rows must ascend. Element 0 shows at times 1 to 5,
  // element 1 from 6 and element 2 from 11. Step 16 passes the 15 ticks: time returns to 1 and
  // only that step reports the loop.
  struct Row {
    int step, element, looped, actionTime;
  } rows[] = {
      {1, 0, 0, 1},   {5, 0, 0, 5},  {6, 1, 0, 6},  {10, 1, 0, 10}, {11, 2, 0, 11},
      {15, 2, 0, 15}, {16, 0, 1, 1}, {17, 0, 0, 2}, {21, 1, 0, 6},  {31, 0, 1, 1},
  };
  int step = 0;
  for (const Row &row : rows) {
    int looped = 0;
    while (step < row.step) {
      looped = AnimPlayerStep(r.player);
      ++step;
    }
    EXPECT_EQ(r.player->elementIndex, row.element) << "step " << row.step;
    EXPECT_EQ(looped, row.looped) << "step " << row.step;
    EXPECT_EQ(r.player->actionTime, row.actionTime) << "step " << row.step;
  }
  // Unlike actionTime, this count runs on through both loops.
  EXPECT_EQ(r.player->ticksInAction, 31);
}

TEST(AnimPlayer, LoopReturnsToLoopStart) {
  Rig r(kThreeFives, 2);
  int looped = 0;
  // Twelve steps use up the action, and the thirteenth lands one tick into the loop element that
  // starts at 7.
  for (int i = 0; i < 13; ++i) looped = AnimPlayerStep(r.player);
  EXPECT_EQ(looped, 1);
  EXPECT_EQ(r.player->actionTime, 7 + 1);
  EXPECT_EQ(r.player->elementIndex, 2);
}

TEST(AnimPlayer, SetActionAndReset) {
  Rig r(kThreeFives, 1);
  for (int i = 0; i < 7; ++i) AnimPlayerStep(r.player);
  // Choosing the action already running succeeds but keeps its time, and an unknown action is
  // refused without changing anything. A different action starts from 0.
  EXPECT_EQ(AnimPlayerSetAction(1, r.player), 1);
  EXPECT_EQ(r.player->actionTime, 7);
  EXPECT_EQ(AnimPlayerSetAction(99, r.player), 0);
  EXPECT_EQ(r.player->actionTime, 7);
  EXPECT_EQ(r.player->elementIndex, 1);
  EXPECT_EQ(AnimPlayerSetAction(2, r.player), 1);
  EXPECT_EQ(r.player->actionTime, 0);
  EXPECT_EQ(r.player->ticksInAction, 0);
  EXPECT_EQ(r.player->elementIndex, 0);
  AnimPlayerStep(r.player);
  AnimPlayerReset(r.player);
  EXPECT_EQ(r.player->actionTime, 0);
  EXPECT_EQ(r.player->elementIndex, 0);
}

TEST(AnimPlayer, SetElement) {
  Rig r(kThreeFives, 2);
  EXPECT_EQ(AnimPlayerSetElement(r.player, 2), 1);
  EXPECT_EQ(r.player->actionTime, 7);
  EXPECT_EQ(r.player->ticksInAction, 7);
  AnimPlayerStep(r.player);
  EXPECT_EQ(r.player->elementIndex, 2);
  EXPECT_EQ(r.player->actionTime, 8);
  EXPECT_EQ(AnimPlayerSetElement(r.player, 0), 1);
  EXPECT_EQ(r.player->actionTime, 0);
  EXPECT_EQ(AnimPlayerSetElement(r.player, 3), 0);
  EXPECT_EQ(AnimPlayerSetElement(r.player, -1), 0);
}

TEST(AnimPlayer, SetElementNeverShownDoesNotHang) {
  // The middle element lasts no tick and the action never ends.
  Rig r("[Begin Action 1]\n0,0,0,0,5\n0,1,0,0,0\n0,2,0,0,-1\n", 1);
  // Elements 1 and 2 both start at tick 5. The empty one is refused, while the endless one can
  // still be reached.
  EXPECT_EQ(AnimPlayerSetElement(r.player, 1), 0);
  EXPECT_EQ(AnimPlayerSetElement(r.player, 2), 1);
  EXPECT_EQ(r.player->actionTime, 5);
}

TEST(AnimPlayer, SetElementPastHugeTimesIsImmediate) {
  Rig r("[Begin Action 1]\n0,0,0,0,5\n0,1,0,0,2000000000\n0,2,0,0,5\n0,3,0,0,99999999999\n", 1);
  EXPECT_EQ(AnimPlayerSetElement(r.player, 2), 1);
  // 5 + 2000000000. Reaching this by stepping would take two billion calls, so the time has to
  // come from the element lengths.
  EXPECT_EQ(r.player->actionTime, 2000000005);
  EXPECT_EQ(r.player->elementIndex, 2);
  AnimPlayerStep(r.player);
  EXPECT_EQ(r.player->elementIndex, 2);
  // The last time saturates at the int limit and so does the total.
  EXPECT_EQ(AnimPlayerSetElement(r.player, 3), 1);
  EXPECT_EQ(r.player->actionTime, 2000000010);
  EXPECT_EQ(AnimSetFindAction(r.anims, 1)->totalTime, 2147483647);
}

TEST(AnimPlayer, ElemStartAndAtTime) {
  Rig r(kThreeFives, 2);
  EXPECT_EQ(AnimPlayerElemStartTime(0, r.player), 0);
  EXPECT_EQ(AnimPlayerElemStartTime(2, r.player), 7);
  EXPECT_EQ(AnimPlayerElemStartTime(3, r.player), -1);
  EXPECT_EQ(AnimPlayerElemAtTime(r.player, -1), -1);  // before the start, action not finished
  // The wanted element is counted from 1, and dt is added to the current time. For action 3, one
  // step and dt 11 give 12, which folds to 2 + (12 - 2) % 7 = 5, the start of element 3. After a
  // full run, a time before the start gives the last element instead of -1.
  struct Case {
    int action, steps, dt, want;
  } cases[] = {
      // Action 2 starts its elements at 0, 3 and 7 and lasts 12 ticks.
      {2, 1, -1, 1},
      {2, 1, 0, 1},
      {2, 3, 0, 2},
      {2, 4, 0, 2},
      {2, 8, 0, 3},
      {2, 12, 0, 3},
      {2, 13, -8, 1},
      // Action 3: starts 0, 2, 5, total 9, loop from 2 (7 ticks): later times fold into the loop.
      {3, 1, 8, 2},
      {3, 1, 10, 2},
      {3, 1, 11, 3},
      {3, 1, 15, 2},
      {3, 9, -10, 3},
  };
  for (const Case &c : cases) {
    AnimPlayerSetAction(c.action, r.player);
    // Needed because setting the same action again keeps the time of the previous case.
    AnimPlayerReset(r.player);
    for (int i = 0; i < c.steps; ++i) AnimPlayerStep(r.player);
    EXPECT_EQ(AnimPlayerElemAtTime(r.player, c.dt), c.want)
        << "action " << c.action << " steps " << c.steps << " dt " << c.dt;
  }
}

TEST(AnimPlayer, ElemAtTimeWithZeroTimeLoopUsesLoopElement) {
  Rig r("[Begin Action 1]\n0,0,0,0,4\nLoopStart\n0,1,0,0,0\n0,2,0,0,0\n", 1);
  AnimPlayerStep(r.player);
  // Time 11 lies past the end at 4, but the loop is 0 ticks long and cannot be used as a divisor.
  // The loop element answers.
  EXPECT_EQ(AnimPlayerElemAtTime(r.player, 10), 2);
}

SpriteSet *TwoSprites() {
  return FixtureSpriteSet({{0, 0, 4, 4, 0, 0, nullptr}, {0, 1, 4, 4, 0, 0, nullptr}});
}

TEST(AnimPlayer, DrawQueuesCommands) {
  DrawList *list = DrawListCreate(16);
  Rig r("[Begin Action 1]\n0,0, 10,-4, 3, H, AS200D100\n0,9, 0,0, 3\n", 1, TwoSprites());
  r.player->drawList = list;
  r.player->drawPriority = 5;
  AnimPlayerStep(r.player);

  // The caller's flip combines with the element's own H: flip 0 leaves 1, flip 3 leaves 2 and flip
  // 1 leaves 0. It also mirrors the offset (10,-4), so flip 3 gives 100 - 10 = 90 and 50 + 4 = 54.
  // The first call scales the offset to 100 + 2 * 10 = 120.
  AnimPlayerDraw(r.player, 100, 50, 2.0f, 1.0f, 0);
  AnimPlayerDraw(r.player, 100, 50, 1.0f, 1.0f, 3);
  AnimPlayerDrawScaled(r.player, 100, 50, 2.0f, 3.0f, 0.25f, 0.5f, 1);
  AnimPlayerDrawRotated(r.player, 100, 50, 30.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1);
  // The override replaces blend 3 with 1. The weights become 200 * 128 / 256 = 100 and 64 + 75 =
  // 139.
  r.player->transOverride = 1;
  r.player->srcScale = 128;
  r.player->dstBase = 64;
  AnimPlayerDraw(r.player, 0, 0, 1.0f, 1.0f, 0);
  ASSERT_EQ(list->count, 5);

  struct Want {
    int x, y, kind, flip, blend, src, dst;
    float xs, ys, angle;
  } want[] = {
      {120, 46, DRAW_KIND_PLAIN, 1, 3, 200, 100, 1, 1, 0},
      {90, 54, DRAW_KIND_PLAIN, 2, 3, 200, 100, 1, 1, 0},
      {98, 48, DRAW_KIND_SCALED, 0, 3, 200, 100, 2, 3, 0},
      {90, 46, DRAW_KIND_ROTATED, 0, 3, 200, 100, 1, 1, -30},
      {10, -4, DRAW_KIND_PLAIN, 1, 1, 100, 64 + ((192 * 100) >> 8), 1, 1, 0},
  };
  // All have priority 5, so the newest runs first.
  for (int i = 0; i < 5; ++i) {
    const DrawCommand *c = DrawListAt(list, 4 - i);
    const Want &w = want[i];
    EXPECT_EQ(c->x, w.x) << i;
    EXPECT_EQ(c->y, w.y) << i;
    EXPECT_EQ(c->kind, w.kind) << i;
    EXPECT_EQ(c->flip, w.flip) << i;
    EXPECT_EQ(c->blend, w.blend) << i;
    EXPECT_EQ(c->src, w.src) << i;
    EXPECT_EQ(c->dst, w.dst) << i;
    EXPECT_FLOAT_EQ(c->xScale, w.xs) << i;
    EXPECT_FLOAT_EQ(c->yScale, w.ys) << i;
    EXPECT_FLOAT_EQ(c->angle, w.angle) << i;
    EXPECT_EQ(c->priority, 5);
    EXPECT_EQ(c->sprites, r.sprites);
    EXPECT_EQ(c->spriteSlot, SprSetFindSpriteSlot(r.sprites, 0, 0));
    EXPECT_EQ(c->palette, nullptr);
  }
  DrawListFree(list);
}

TEST(AnimPlayer, MissingSpriteDrawsNothingButKeepsTime) {
  DrawList *list = DrawListCreate(4);
  Rig r("[Begin Action 1]\n0,0,0,0,2\n0,9,0,0,2\n", 1, TwoSprites());
  r.player->drawList = list;
  for (int i = 0; i < 3; ++i) AnimPlayerStep(r.player);
  EXPECT_EQ(r.player->spriteSlot, -1);
  AnimPlayerDraw(r.player, 0, 0, 1.0f, 1.0f, 0);
  EXPECT_EQ(list->count, 0);
  AnimPlayerStep(r.player);
  EXPECT_EQ(r.player->actionTime, 4);
  // The fifth step loops back to element 0, whose sprite exists, so drawing resumes.
  EXPECT_EQ(AnimPlayerStep(r.player), 1);
  AnimPlayerDraw(r.player, 0, 0, 1.0f, 1.0f, 0);
  EXPECT_EQ(list->count, 1);
  DrawListFree(list);
}

TEST(AnimPlayer, EndlessElementsKeepDrawing) {
  DrawList *list = DrawListCreate(4);
  Rig r("[Begin Action 1]\n0,1,2,0,3\n0,0,1,0,-1\n", 1, TwoSprites());
  r.player->drawList = list;
  for (int i = 0; i < 10; ++i) EXPECT_EQ(AnimPlayerStep(r.player), 0);
  AnimPlayerDraw(r.player, 0, 0, 1.0f, 1.0f, 0);
  EXPECT_EQ(list->count, 1);  // the 3-tick element is over, the endless one still shows
  EXPECT_EQ(DrawListAt(list, 0)->x, 1);
  DrawListFree(list);
}

}  // namespace
