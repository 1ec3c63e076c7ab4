// The input step: skips, the built-in movement actions, guarding, buffer
// ageing, the helper's borrowed history and the position types.
#include <gtest/gtest.h>

#include <string>

#include "characters/PlayerInput.h"
#include "characters/script/SCtrl.h"
#include "characters/script/StateDef.h"
#include "core/KeyCodes.h"
#include "support/ExecWorld.h"

namespace {

// Runs PlayerInputTick on a player in a small world and reads back the state number, timers and
// flags it leaves. The text built here gives that world one bare state for each number the
// built-in movement can start from or end in: 10 to 12 crouch, 40 and 45 are in the air, and the
// rest stand. Tests set held buttons directly in input.held and push fresh presses as events,
// because the input step treats the two differently. Many loop over cases with the same player, so
// they first reset what the last tick changed.
std::string States() {
  std::string s;
  for (int n : {0, 10, 11, 12, 20, 40, 45, 100, 120}) {
    const char *type = n == 10 || n == 11 || n == 12 ? "C" : n == 40 || n == 45 ? "A" : "S";
    s += "[Statedef " + std::to_string(n) + "]\ntype = " + type + "\n[State " + std::to_string(n) +
         ", n]\ntype = Null\ntrigger1 = 1\n";
  }
  return s;
}

// Button numbers, used both as an index into input.held and as the event pushed for a press.
enum { U = 1, F = 2, D = 3, B = 4, A = 5 };

struct Input : ::testing::Test {
  ExecWorld w{States()};
  Player *p = nullptr;
  void SetUp() override {
    ASSERT_TRUE(w.ok) << w.error;
    p = w.Add(1, 0, 1, 0);
    p->ctrl = 1;
    p->stateType = STATETYPE_S;
  }
  // Only adds buttons; a loop must clear held itself before the next case.
  void Hold(std::initializer_list<int> buttons) {
    for (int b : buttons) p->input.held[b] = 1;
  }
};

// The counter may be at most 12: 12 still lets the press skip the intro and 13 doesn't.
TEST_F(Input, IntroSkipOnlyForAHumansFreshAttackPress) {
  struct Case {
    int event, ai, counter, pending;
    int skips;
  } cases[] = {{A, 0, 0, 0, 1},
               {A, 1, 0, 0, 0},
               {A | INPUTBUF_POLLED, 0, 0, 0, 0},
               {A | INPUTBUF_RELEASE, 0, 0, 0, 0},
               {A, 0, 12, 0, 1},
               {A, 0, 13, 0, 0},
               {U, 0, 0, 0, 0}};
  for (const Case &c : cases) {
    // A successful skip changes introSkip and letterboxSpeed, so both are set again for each case
    // along with the values the skip depends on.
    w.slots.roundState = 1;
    w.fight.roundTime = 10;
    w.fight.introCounter = c.counter;
    w.fight.introSkip = c.pending;
    w.fight.configHeight = 480;
    w.fight.roundNo = 2;
    w.fight.letterboxSpeed = 0;
    p->aiControlled = c.ai;
    InputBufPush(&p->input, c.event);
    PlayerInputTick(p);
    EXPECT_EQ(w.fight.introSkip, c.skips) << c.event << " ai " << c.ai << " counter " << c.counter;
    EXPECT_EQ(w.fight.letterboxSpeed, c.skips ? 40 : 0);
  }
}

TEST_F(Input, BuiltInActions) {
  struct Case {
    const char *name;
    int state, stateType;
    std::initializer_list<int> held;
    int event;
    int expect;
  } cases[] = {
      {"forward walks", 0, STATETYPE_S, {F}, 0, 20},
      {"forward and back stop a walk", 20, STATETYPE_S, {F, B}, 0, 0},
      {"down crouches", 0, STATETYPE_S, {D}, 0, 10},
      {"up jumps", 0, STATETYPE_S, {U}, 0, 40},
      {"letting go of down stands up", 11, STATETYPE_C, {}, 0, 12},
      {"holding down keeps crouching", 11, STATETYPE_C, {D}, 0, 11},
      {"a fresh up in the air jumps again", 40, STATETYPE_A, {U}, U, 45},
      {"holding up in the air does nothing", 40, STATETYPE_A, {U}, 0, 40},
      {"a polled up does not jump", 40, STATETYPE_A, {U}, U | INPUTBUF_POLLED, 40},
  };
  for (const Case &c : cases) {
    p->stateno = c.state;
    p->stateType = c.stateType;
    // Negative y is above the ground, so cases in the air start 40 units up.
    p->y = c.stateType == STATETYPE_A ? -40 : 0;
    // Refilled for each case, since the jump in the air may use it up.
    p->airJumpsLeft = 1;
    memset(p->input.held, 0, sizeof p->input.held);
    Hold(c.held);
    if (c.event) InputBufPush(&p->input, c.event);
    PlayerInputTick(p);
    EXPECT_EQ(p->stateno, c.expect) << c.name;
  }
}

// Both starting states lead to state 10, but only the one from state 0 stops the player: velX goes
// from 4 to 0 there and stays 4 from state 100.
TEST_F(Input, CrouchingFromState100KeepsItsVelocity) {
  for (int state : {0, 100}) {
    p->stateno = state;
    p->stateType = STATETYPE_S;
    p->velX = 4;
    memset(p->input.held, 0, sizeof p->input.held);
    Hold({D});
    PlayerInputTick(p);
    EXPECT_EQ(p->stateno, 10);
    EXPECT_FLOAT_EQ(p->velX, state == 100 ? 4 : 0);
  }
}

// The attacker stands 100 units away. A guard distance of 50 sets the guarding flag but is too
// short for state 120, so back only walks; 160 reaches and also stops the player. With gameType 1
// the same distance gives neither flag nor guard state.
TEST_F(Input, GuardingNeedsAnAttackerAndReachForTheState) {
  Player *q = w.Add(2, 100, -1, 0);
  q->moveType = MOVETYPE_A;
  struct Case {
    int guardDist, gameType;
    int flag, state;
  } cases[] = {{50, 0, 1, 20}, {160, 0, 1, 120}, {160, 1, 0, 20}};  // back alone walks otherwise
  for (const Case &c : cases) {
    p->stateno = 0;
    p->velX = 2;
    q->hitDef.guardDist = c.guardDist;
    w.view.gameType = c.gameType;
    memset(p->input.held, 0, sizeof p->input.held);
    Hold({B});
    PlayerInputTick(p);
    EXPECT_EQ(p->guarding, c.flag) << c.guardDist;
    EXPECT_EQ(p->stateno, c.state) << c.guardDist;
    if (c.state == 120) EXPECT_FLOAT_EQ(p->velX, 0);
  }
}

// Ageing resumes one tick late: the count stays 5 on the paused tick and on the first tick after
// it, then drops to 4.
TEST_F(Input, BuffersDoNotAgeInAndJustAfterAHitPause) {
  p->cmdBuffer.remaining[0] = 5;
  w.fight.slotTickActive[1] = 1;
  p->hitPauseTime = 2;
  PlayerInputTick(p);
  EXPECT_EQ(p->cmdBuffer.remaining[0], 5);
  p->hitPauseTime = 0;
  PlayerInputTick(p);  // the hold flag is dropped only after this tick's ageing
  EXPECT_EQ(p->cmdBuffer.remaining[0], 5);
  PlayerInputTick(p);
  EXPECT_EQ(p->cmdBuffer.remaining[0], 4);
}

// An ordinary tick would take this count from 1 to 0; during the super pause it is raised to 2
// instead.
TEST_F(Input, PauseFloorKeepsTwoTicks) {
  p->cmdBuffer.remaining[0] = 1;
  w.fight.pauseKind = PAUSE_SUPER;
  w.fight.pauseTime[1] = 3;
  w.fight.pauseEndCmdBufTime[1] = 5;
  PlayerInputTick(p);
  EXPECT_EQ(p->cmdBuffer.remaining[0], 2);
}

// Entries and the next index come from the root, but hold remains the helper's own, so the copy
// must not overwrite it.
TEST_F(Input, AHelperOfAnAIRootSeesTheRootsHistory) {
  p->aiControlled = 1;
  p->history.heldBits = 0;
  p->history.codes[0] = 77;
  p->history.next = 1;
  Player *h = w.slots.players[PLAYER_MAIN_SLOTS + 1];
  h->root = p;
  h->history.hold = 1;
  h->active = 1;
  PlayerInputTick(h);
  EXPECT_EQ(h->history.codes[0], 77);
  EXPECT_EQ(h->history.next, 1);
  EXPECT_EQ(h->history.hold, 1);
}

// A fresh press is pushed for each case. It takes 10 ticks off the recovery time when lying down,
// 4 in the air after a fall, and none in the air without one.
TEST_F(Input, GettingUpFaster) {
  struct Case {
    int stateType, fallCount, before, after;
  } cases[] = {{STATETYPE_L, 0, 40, 30}, {STATETYPE_A, 1, 40, 36}, {STATETYPE_A, 0, 40, 40}};
  for (const Case &c : cases) {
    p->moveType = MOVETYPE_H;
    p->stateType = c.stateType;
    p->hitVars.fallCount = c.fallCount;
    p->hitVars.recoverTime = c.before;
    InputBufPush(&p->input, A);
    PlayerInputTick(p);
    EXPECT_EQ(p->hitVars.recoverTime, c.after);
  }
}

// Without a p2 the call warns and falls back to the player's own position and facing. The outputs
// start at values such as -1 and 0 that differ from the expected ones, so a result left unwritten
// would show.
TEST_F(Input, PositionTypes) {
  float x = -1, y = -1;
  int facing = 0, screen = -1;
  p->x = 30;
  p->y = -5;
  PosTypeResolve(p, POSTYPE_P2, nullptr, &x, &y, nullptr, nullptr, &facing, &screen);
  EXPECT_TRUE(w.warnings.Has("tried to use relative pos of non-existent p2"));
  EXPECT_FLOAT_EQ(x, 30);
  EXPECT_FLOAT_EQ(y, -5);
  EXPECT_EQ(facing, 1);
  EXPECT_EQ(screen, 0);
  PosTypeResolve(p, 7, nullptr, &x, &y, nullptr, nullptr, &facing, &screen);
  EXPECT_FLOAT_EQ(x, 0);
  EXPECT_EQ(facing, 1);
  EXPECT_EQ(screen, 1);
  w.view.cameraX = 50;
  PosTypeResolve(p, POSTYPE_RIGHT, nullptr, &x, &y, nullptr, nullptr, &facing, &screen);
  // The view reaches 160 units left of the camera and is 320 wide, so with the camera at 50 its
  // edges are -110 and 209. Facing right, the player's back is the left edge.
  EXPECT_FLOAT_EQ(x, 50 - 160 + 319);
  PosTypeResolve(p, POSTYPE_BACK, nullptr, &x, &y, nullptr, nullptr, &facing, &screen);
  EXPECT_FLOAT_EQ(x, 50 - 160);
}

}  // namespace
