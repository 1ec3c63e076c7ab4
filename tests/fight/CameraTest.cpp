/*
 * Checks where the camera settles for two fighters in a 320 by 240 view. A test places the
 * players, picks the round state and calls CameraUpdate, or CameraUpdateY alone for the vertical
 * split, then reads the result from ctx.camera. The camera takes its input through the global
 * fight context, so SetUp publishes the fixture's own structs and TearDown withdraws them before
 * they are destroyed.
 */
#include <gtest/gtest.h>

#include <vector>

#include "characters/Player.h"
#include "fight/Camera.h"
#include "fight/FightContext.h"
#include "fight/Round.h"
#include "fight/Stage.h"

namespace {

struct CameraFixture : ::testing::Test {
  FightContext ctx{};
  Stage stage{};
  RoundBlock round{};
  PlayerSlots slots{};
  std::vector<Player *> table;
  Player p1{}, p2{};
  void SetUp() override {
    StageSettings *st = &stage.settings;
    st->toGame.xScale = 1;
    st->localCoord.height = 240;
    st->boundLeft = -400;
    st->boundRight = 400;
    st->boundHigh = -100;
    st->boundLow = 0;
    st->tension = 50;
    st->verticalFollow = 0.2f;
    st->xScale = st->yScale = 1;
    stage.zOffsetLink = -1;
    // Player slots count from 1: entry 0 stays null, and slotCount is 2 for a table of three.
    table = {nullptr, &p1, &p2};
    slots.players = table.data();
    slots.slotCount = 2;
    for (Player *p : {&p1, &p2}) {
      p->active = 1;
      p->facing = 1;
      p->cameraFollowX = p->cameraFollowY = 1;
    }
    p2.facing = -1;
    ctx.stage = &stage;
    ctx.round = &round;
    ctx.players = &slots;
    ctx.gameWidth = 320;
    ctx.gameHeight = 240;
    round.state = ROUND_FIGHT;
    FightContextSet(&ctx);
  }
  void TearDown() override { FightContextSet(nullptr); }
};

TEST_F(CameraFixture, FightersBeyondBothTensionLinesAimAtTheirEdgesMidpoint) {
  round.state = ROUND_FADE_IN;  // snaps to the target
  p1.x = -140;                  // 30 beyond the left line
  p2.x = 170;                   // 61 beyond the right line
  CameraUpdate();
  EXPECT_FLOAT_EQ(ctx.camera.targetX, 15);
  EXPECT_FLOAT_EQ(ctx.camera.x, 15);
  // Screen x is world x less the camera plus half the view's width, here 5.
  EXPECT_FLOAT_EQ(p1.screenX, -140 - 15 + 160);
}

TEST_F(CameraFixture, FastWalkerDragsTheCameraAtItsOwnSpeed) {
  p1.x = -100;
  p2.x = 50;
  p1.velX = -5;
  // The walk takes p1 from -100 to -500, so the left bound moves far out and cannot stop the
  // camera.
  stage.settings.boundLeft = -2000;
  float before = 0;
  for (int t = 0; t < 80; t++) {
    // The last 10 of the 80 ticks are measured, once the camera has caught up: at 5 a tick that is
    // -50, at the plain step -10.
    if (t == 70) before = ctx.camera.x;
    p1.x += p1.velX;
    p2.x += p1.velX;  // the other walks along, so only the left line is crossed
    CameraUpdate();
  }
  EXPECT_NEAR(ctx.camera.x - before, -50, 3);  // its 5 a tick; the plain step is 1
}

TEST_F(CameraFixture, CameraIsHeldInsideTheBounds) {
  round.state = ROUND_FADE_IN;
  p1.x = 900;
  p2.x = 1000;
  CameraUpdate();
  // The midpoint 950 lies past boundRight, so the bound wins over the target.
  EXPECT_FLOAT_EQ(ctx.camera.x, 400);
  EXPECT_EQ(ctx.camera.intX, 400);
  p1.x = -1000;
  p2.x = -900;
  CameraUpdate();
  EXPECT_FLOAT_EQ(ctx.camera.x, -400);
}

TEST_F(CameraFixture, VerticalSplitOfTallAndShortStages) {
  struct Case {
    int height, cutHigh, cutLow, overdrawLow, shake;
    int high, low, offset;
  } cases[] = {
      {240, 0, 0, 0, 3, 0, 0, 3},       // no split: the shake alone
      {300, 0, 0, 0, 0, 60, 0, 60},     // no cuts: all at the top
      {300, 20, 40, 0, 0, 20, 40, 20},  // shared by the cuts
      {300, 30, 10, 0, 0, 50, 10, 50},  // the low part held at cutlow
      {200, 0, 0, 30, 0, -20, -20, -20},
      {200, 0, 0, 10, 0, -30, -10, -30},  // overdrawlow limits the low part
  };
  // A height of 300 leaves 60 rows beyond the view's 240. Cuts of 20 and 40 use up exactly those;
  // with 30 and 10 the low part stops at 10 and the top takes the other 50.
  for (const Case &c : cases) {
    StageSettings *st = &stage.settings;
    st->localCoord.height = (float)c.height;
    st->cutHigh = c.cutHigh;
    st->cutLow = c.cutLow;
    st->overdrawLow = c.overdrawLow;
    ctx.camera.shakeY = c.shake;
    CameraUpdateY();
    EXPECT_EQ(ctx.camera.splitHigh, c.high) << c.height << " " << c.cutHigh << "/" << c.cutLow;
    EXPECT_EQ(ctx.camera.splitLow, c.low) << c.height;
    EXPECT_EQ(ctx.camera.viewOffsetY, c.offset) << c.height;
  }
}

}  // namespace
