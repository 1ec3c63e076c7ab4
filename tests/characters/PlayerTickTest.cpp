// The per-tick update: reruns and their limit, landing, hit pause, the
// knock-out, friction, the engine-rule states and helpers.
#include <gtest/gtest.h>

#include <string>

#include "characters/Helper.h"
#include "characters/PlayerTick.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/StateRun.h"
#include "support/ExecWorld.h"

namespace {

// Small states for the tick tests. Most hold a Null controller that does nothing, so what changes
// comes from the engine. State 1 changes to itself without end, state 52 leaves a mark in variable
// 0 to show that it ran, and state 30 removes its player.
const char kStates[] =
    "[Statedef 0]\ntype = S\nphysics = S\n[State 0, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 1]\ntype = S\n[State 1, loop]\ntype = ChangeState\ntrigger1 = 1\nvalue = 1\n"
    "[Statedef 50]\ntype = A\nphysics = A\n[State 50, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 52]\ntype = S\nphysics = S\nvelset = 0,0\n[State 52, mark]\ntype = VarSet\ntrigger1 = 1\nv = "
    "0\n"
    "value = 52\n"
    "[Statedef 105]\ntype = A\nphysics = A\n[State 105, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 140]\ntype = L\nphysics = N\n[State 140, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 5100]\ntype = L\nmovetype = H\nphysics = N\n[State 5100, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 5030]\ntype = A\nmovetype = H\nphysics = N\n[State 5030, n]\ntype = Null\ntrigger1 = 1\n"
    "[Statedef 30]\ntype = S\n[State 30, gone]\ntype = DestroySelf\ntrigger1 = 1\n";

TEST(PlayerTickDeathTest, EndlessChangeStateIsFatal) {
  ExecWorld w(kStates);
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 1);
  // Each run of state 1 asks for another state change, so the tick would not end without the limit
  // of 2500. The check runs in a child process, as the fatal error ends the program, and the
  // parentheses are escaped because the text is a regular expression.
  EXPECT_DEATH(PlayerTick(p), "State machine stuck in loop \\(stopped after 2500 loops\\): 1 for Orvel");
}

TEST(PlayerTick, LandingRunsState52InTheSameTick) {
  // Both states have air physics and start at ground level, but state 50 lands and state 105 stays
  // in the air state.
  for (int state : {50, 105}) {
    ExecWorld w(kStates);
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, state);
    PlayerTick(p);  // at y 0 gravity makes velocity y 0.5
    EXPECT_EQ(p->stateno, state == 50 ? 52 : 105);
    // The mark in variable 0 shows that the controllers of state 52 ran within this tick, not just
    // that the number changed. The state time is then already 1, and velset has removed the 0.5
    // from gravity.
    EXPECT_EQ(p->var[0], state == 50 ? 52 : 0);
    if (state == 50) {
      EXPECT_EQ(p->prevStateno, 50);
      EXPECT_EQ(p->stateTime, 1);
      EXPECT_FLOAT_EQ(p->velY, 0);
    }
  }
}

TEST(PlayerTick, HitPauseFreezesMotionTimersAndStateTime) {
  ExecWorld w(kStates);
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 10, 1, 0);
  PlayerTick(p);
  p->velX = 3;
  // The pause is handed over through the pending field: the next tick moves it to hitPauseTime,
  // still at the full 4, and already freezes the player.
  p->pendingHitPauseTime = 4;
  p->hittableTime[0] = 6;
  int time = p->stateTime;
  PlayerTick(p);
  EXPECT_EQ(p->hitPauseTime, 4);
  EXPECT_FLOAT_EQ(p->x, 10);
  EXPECT_EQ(p->stateTime, time);
  EXPECT_EQ(p->hittableTime[0], 6);
  // With the pause cleared by hand the held values go on from where they stood: x from 10 to 13,
  // the state time up by one and the hittable timer from 6 to 5.
  p->hitPauseTime = 0;
  PlayerTick(p);
  EXPECT_FLOAT_EQ(p->x, 13);
  EXPECT_EQ(p->stateTime, time + 1);
  EXPECT_EQ(p->hittableTime[0], 5);
}

TEST(PlayerTick, StandFrictionStopsBelowTheWidthThreshold) {
  // Friction halves the speed, 5 to 2.5 and 3 to 1.5, and a speed under the threshold becomes 0 at
  // once.
  struct Case {
    int width;
    float vel, after;
  } cases[] = {{640, 1.5f, 0}, {640, 5, 2.5f}, {320, 3, 1.5f}, {320, 1.9f, 0}};
  for (const Case &c : cases) {
    ExecWorld w(kStates, 2, c.width);
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, 0);
    PlayerTick(p);
    p->velX = c.vel;
    PlayerTick(p);
    // The position moves by the full speed and friction applies afterwards, so even a player who
    // stops in this tick has still moved by the old speed.
    EXPECT_FLOAT_EQ(p->x, c.vel) << c.width << " " << c.vel;
    EXPECT_FLOAT_EQ(p->velX, c.after) << c.width << " " << c.vel;
  }
}

TEST(PlayerTick, KnockOutWaitsForNoKO) {
  ExecWorld w(kStates);
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 0);
  p->life = 0;
  // The global assert holds back the knock-out but not the loss of life: the player stays alive at
  // 0 life, and the next tick without the assert completes it.
  w.fight.globalAsserts[GASSERT_NOKO] = 1;
  PlayerTick(p);
  EXPECT_EQ(p->alive, 1);
  EXPECT_EQ(p->life, 0);
  w.fight.globalAsserts[GASSERT_NOKO] = 0;
  PlayerTick(p);
  EXPECT_EQ(p->alive, 0);
  EXPECT_EQ(p->ctrl, 0);
  EXPECT_EQ(p->stateno, 5030);
  EXPECT_EQ(p->hitVars.fall, 1);
  EXPECT_FLOAT_EQ(p->hitVars.yVel, -3.5f);
  // One call each also shows that the tick under the assert neither dropped targets nor played the
  // sound.
  EXPECT_EQ(w.fight.seen[PLAYER_SEAM_DROP_TARGETS].calls, 1);
  EXPECT_EQ(w.fight.seen[PLAYER_SEAM_SND_PLAY_AT].calls, 1);
  EXPECT_FLOAT_EQ(w.fight.seen[PLAYER_SEAM_SND_PLAY_AT].args[0], 11);
}

TEST(PlayerTick, EngineRuleStates) {
  ExecWorld w(kStates);
  ASSERT_TRUE(w.ok) << w.error;
  // 140 lying: straight to 0 without a warning once the action's time is up.
  Player *p = w.Add(1, 0, 1, 140);
  PlayerTick(p);
  EXPECT_EQ(p->stateno, 0);
  EXPECT_EQ(p->prevStateno, 140);
  EXPECT_EQ(w.warnings.Text(), "");
  // 5100 the second time: recover time 5 halves to 2 and the player turns unhittable.
  Player *q = w.Add(2, 0, 1, 5100);
  q->hitVars.recoverTime = 5;
  q->hitVars.fallCount = 1;
  PlayerTick(q);
  // The halving is an integer division, so 5 becomes 2.
  EXPECT_EQ(q->hitVars.recoverTime, 2);
  EXPECT_EQ(q->hitVars.fallCount, 2);
  EXPECT_EQ(q->hittable[0], 0);
  EXPECT_EQ(q->hittableTime[0], -1);
}

// Builds the parameters of a helper with id 3 that starts in the given state. The scales get
// SCTRL_FLOAT_NONE, and the position type is 0 with an x offset of 10.
HelperParams Block(int stateno) {
  HelperParams b{};
  ExprSetInt(&b.stateno, stateno);
  ExprSetInt(&b.keyCtrl, 0);
  ExprSetInt(&b.ownPal, 0);
  ExprSetInt(&b.id, 3);
  ExprSetFloat(&b.xscale, SCTRL_FLOAT_NONE);
  ExprSetFloat(&b.yscale, SCTRL_FLOAT_NONE);
  // These eleven fields get the lowest int. It is written as a subtraction because 2147483648 does
  // not fit in an int before the minus is applied.
  for (Expr *e : {&b.groundBack, &b.groundFront, &b.airBack, &b.airFront, &b.height, &b.projDoScale,
                  &b.headPos[0], &b.headPos[1], &b.midPos[0], &b.midPos[1], &b.shadowOffset})
    ExprSetInt(e, -2147483647 - 1);
  ExprSetFloat(&b.pos[0], 10);
  b.posType = 0;
  return b;
}

TEST(PlayerTick, HelperSpawnFillsAFreeRecordOrNothing) {
  // The second argument leaves room for one helper, so the first spawn fills the table and the
  // second has nowhere to go.
  ExecWorld w(kStates, 1);
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 20, -1, 0);
  HelperParams b = Block(0);
  Player *h = HelperSpawn(p, &b, nullptr);
  ASSERT_TRUE(h);
  EXPECT_TRUE(h->active);
  EXPECT_STREQ(h->name, "Orvel's helper");
  EXPECT_EQ(h->parent, p);
  EXPECT_EQ(h->root, p);
  EXPECT_EQ(h->helperId, 3);
  EXPECT_FLOAT_EQ(h->x, 10);  // 20 + facing -1 x 10
  EXPECT_EQ(h->facing, -1);
  EXPECT_EQ(h->skipStateMinus1, 1);
  int active = w.slots.activeCount;
  // With no free record the spawn returns null and leaves the active count as it was.
  EXPECT_EQ(HelperSpawn(p, &b, nullptr), nullptr);
  EXPECT_EQ(w.slots.activeCount, active);
  EXPECT_FALSE(w.warnings.Has("illegal"));
  // The lowest int in the fields filled by Block must not be reported as a negative value.
  EXPECT_FALSE(w.warnings.Has("negative"));
}

TEST(PlayerTick, DestroySelfEndsTheHelpersTick) {
  ExecWorld w(kStates, 1);
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 0);
  HelperParams b = Block(30);
  Player *h = HelperSpawn(p, &b, nullptr);
  ASSERT_TRUE(h);
  // The speed is there to show that the tick stops at DestroySelf: x does not move by 4 and the
  // state time does not advance. The sprites pointer is cleared as well.
  h->velX = 4;
  float x = h->x;
  PlayerTick(h);
  EXPECT_FALSE(h->active);
  EXPECT_EQ(h->sprites, nullptr);
  EXPECT_FLOAT_EQ(h->x, x);
  EXPECT_EQ(h->stateTime, 0);
}

}  // namespace
