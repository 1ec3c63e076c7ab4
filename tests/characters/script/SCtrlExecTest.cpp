// The controller executor: parameters into player fields, range warnings that
// write nothing, the walk stopping on a state change, the target walk and the
// clipboard's bounded formatting.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <functional>
#include <string>

#include "characters/script/SCtrlExec.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/Random.h"
#include "support/ExecWorld.h"

namespace {

// Runs controller text through the state compiler and the executor, then checks the players it
// changed. A test wraps its controller in a small two-state file, builds an ExecWorld from it,
// checks w.ok, adds players and calls PlayerStateRun; the player fields and the world's collected
// warnings then show what happened. State 10 is an idle destination for state changes. The
// clipboard and learner tests go below the walk: they fetch a compiled element from the state's
// slot table and hand it to one executor function.
std::string OneState(const std::string &body) {
  // The body lands after trigger1, so it may finish its own group and open further [State 0, ...]
  // groups, which come later in the same walk.
  return "[Statedef 0]\n[State 0, c]\ntrigger1 = 1\n" + body +
         "\n[Statedef 10]\n[State 10, n]\ntype = Null\n"
         "trigger1 = 1\n";
}

TEST(SCtrlExec, ParametersIntoFields) {
  struct Case {
    const char *body;
    // With facing -1, VelSet x = 2 is stored as -2 and PosAdd x = 4 moves a player from 10 to 6.
    // VelMul only scales, so -4 times 0.5 is -2 whatever the facing.
    int facing;
    // Runs between Add and the walk, to plant a value that the controller must keep or change;
    // null when the starting fields will do.
    std::function<void(Player *)> before;
    std::function<void(const Player *)> check;
  } cases[] = {
      {"type = VelSet\nx = 2", -1, nullptr, [](const Player *p) { EXPECT_FLOAT_EQ(p->velX, -2); }},
      {"type = VelSet\ny = -3", 1, [](Player *p) { p->velX = 5; },
       [](const Player *p) {
         // Only y was given, so the planted x speed must survive; a missing parameter is not a
         // zero.
         EXPECT_FLOAT_EQ(p->velX, 5);
         EXPECT_FLOAT_EQ(p->velY, -3);
       }},
      {"type = PosSet\ny = 7", 1, [](Player *p) { p->x = 12; },
       [](const Player *p) {
         EXPECT_FLOAT_EQ(p->x, 12);
         EXPECT_FLOAT_EQ(p->y, 7);
       }},
      {"type = PosAdd\nx = 4", -1, [](Player *p) { p->x = 10; },
       [](const Player *p) { EXPECT_FLOAT_EQ(p->x, 6); }},
      {"type = VelMul\nx = 0.5", -1, [](Player *p) { p->velX = -4; },
       [](const Player *p) { EXPECT_FLOAT_EQ(p->velX, -2); }},
      {"type = HitFallSet\nvelocity = 1,-5", -1, nullptr,
       [](const Player *p) {
         // Fall velocity is kept as written: with facing -1 the 1 stays 1, unlike VelSet.
         EXPECT_FLOAT_EQ(p->hitVars.fallXVel, 1);
         EXPECT_FLOAT_EQ(p->hitVars.fallYVel, -5);
       }},
      {"type = StateTypeSet\nstatetype = A\nphysics = N", 1, [](Player *p) { p->moveType = MOVETYPE_H; },
       [](const Player *p) {
         EXPECT_EQ(p->stateType, STATETYPE_A);
         // movetype was not named in the group, so the planted value stays.
         EXPECT_EQ(p->moveType, MOVETYPE_H);
         EXPECT_EQ(p->physics, PHYSICS_N);
       }},
      {"type = NotHitBy\nvalue = SCA\ntime = 4", 1, nullptr,
       [](const Player *p) {
         EXPECT_EQ(p->hittable[0], 0xFFF & ~7);  // the S, C and A bits taken out
         EXPECT_EQ(p->hittableTime[0], 4);
       }},
      {"type = Trans\ntrans = addalpha\nalpha = 300,-5", 1, nullptr,
       [](const Player *p) {
         EXPECT_EQ(p->trans, 3);
         // Out-of-range alpha is clamped to 0..256: 300 becomes 256 and -5 becomes 0.
         EXPECT_EQ(p->alphaSrc, 256);
         EXPECT_EQ(p->alphaDst, 0);
       }},
      {"type = AssertSpecial\nflag = nowalk\nflag2 = noko", 1, nullptr,
       [](const Player *p) {
         EXPECT_EQ(p->asserts[ASSERT_NOWALK], 1);
         // The two flags of one controller part here: nowalk goes to the player, noko to the fight
         // that the players share.
         EXPECT_EQ(PlayerFightOf(p)->globalAsserts[GASSERT_NOKO], 1);
       }},
      {"type = Width\nvalue = 5,6", 1, nullptr,
       [](const Player *p) {
         // A bare value fills both the edge and the player pair, front first, so one number of
         // each pair is enough to check.
         EXPECT_EQ(p->widthEdgeFront, 5);
         EXPECT_EQ(p->widthPlayerBack, 6);
       }},
      {"type = VarRangeSet\nfvalue = 2.5\nfirst = 38", 1, nullptr,
       [](const Player *p) {
         // With no last given the range runs from 38 to the final fvar, 39; index 37 shows that
         // nothing below first is touched.
         EXPECT_FLOAT_EQ(p->fvar[37], 0);
         EXPECT_FLOAT_EQ(p->fvar[38], 2.5f);
         EXPECT_FLOAT_EQ(p->fvar[39], 2.5f);
       }},
      {"type = SysVarSet\nsysvar(4) = 9", 1, nullptr, [](const Player *p) { EXPECT_EQ(p->sysvar[4], 9); }},
  };
  for (const Case &c : cases) {
    std::string body = c.body;
    // The SysVarSet row is only a label, replaced here by a VarSet on sysvar(4). Calling rfind
    // with position 0 is a starts-with test.
    if (body.rfind("type = SysVarSet", 0) == 0) body = "type = VarSet\nsysvar(4) = 9";
    ExecWorld w(OneState(body));
    ASSERT_TRUE(w.ok) << c.body << ": " << w.error;
    Player *p = w.Add(1, 0, c.facing);
    p->stateTime = 1;  // past the entry settings
    if (c.before) c.before(p);
    PlayerStateRun(p);
    c.check(p);
    // Clamped parameters count as normal input too, so the alpha row must stay silent.
    EXPECT_EQ(w.warnings.Text(), "") << c.body;
  }
}

// The vel x trigger is relative to facing. VelSet stores 2 * -1 = -2, and the second controller,
// later in the same walk, reads back 2.
TEST(SCtrlExec, VelSetReadsBackThroughTheTrigger) {
  ExecWorld w(
      OneState("type = VelSet\nx = 2\n[State 0, d]\ntype = VarSet\ntrigger1 = 1\nv = 1\nvalue = vel x"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, -1);
  PlayerStateRun(p);
  EXPECT_FLOAT_EQ(p->velX, -2);
  EXPECT_EQ(p->var[1], 2);
}

// The single-index rows sit one past the end: var stops at 59, fvar at 39 and sysvar at 4. The
// range rows have first above last, or a negative first whose omitted last is reported as 59.
TEST(SCtrlExec, OutOfRangeWritesWarnAndWriteNothing) {
  struct Case {
    const char *body;
    const char *warning;
  } cases[] = {
      {"type = VarSet\nvar(60) = 5", "set var out of range (60)"},
      {"type = VarSet\nfvar(40) = 5", "set var out of range (40)"},
      {"type = VarAdd\nsysvar(5) = 5", "set sysvar out of range (5)"},
      {"type = VarRangeSet\nvalue = 5\nfirst = 10\nlast = 5", "set illegal var range (10-5)"},
      {"type = VarRangeSet\nvalue = 5\nfirst = -1", "set illegal var range (-1-59)"},
      {"type = VarRandom\nv = 60", "randomized var out of range (60)"},
  };
  for (const Case &c : cases) {
    ExecWorld w(OneState(c.body));
    ASSERT_TRUE(w.ok) << c.body << ": " << w.error;
    Player *p = w.Add(1);
    // A copy by value, taken before the walk. Comparing the three arrays whole also catches a
    // write that landed on another index or in another bank.
    Player before = *p;
    PlayerStateRun(p);
    EXPECT_TRUE(w.warnings.Has(c.warning)) << c.body << ": " << w.warnings.Text();
    EXPECT_EQ(memcmp(p->var, before.var, sizeof p->var), 0) << c.body;
    EXPECT_EQ(memcmp(p->fvar, before.fvar, sizeof p->fvar), 0) << c.body;
    EXPECT_EQ(memcmp(p->sysvar, before.sysvar, sizeof p->sysvar), 0) << c.body;
  }
}

TEST(SCtrlExec, VarRandomOverTheWholeIntRange) {
  // The range holds 2^32 values, more than an int can count, so the draw needs wider arithmetic.
  // INT_MIN is spelled as a subtraction because 2147483648 does not fit in an int.
  ExecWorld w(OneState("type = VarRandom\nv = 3\nrange = -2147483647 - 1, 2147483647"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  RandSeedMatch(77);
  PlayerStateRun(p);
  EXPECT_EQ(w.warnings.Text(), "");
  EXPECT_GE((long long)p->var[3], (long long)INT_MIN);  // no trap, any value
}

TEST(SCtrlExec, ChangeStateEndsTheWalk) {
  ExecWorld w(
      OneState("type = ChangeState\nvalue = 10\nctrl = 1\nanim = -1\n"
               "[State 0, after]\ntype = VarSet\ntrigger1 = 1\nv = 0\nvalue = 1"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  // Nonzero, so that the reset to 0 on entering state 10 can be seen.
  p->stateTime = 4;
  // The result 1 reports a state change. The VarSet that follows belongs to the state just left,
  // so var[0] must stay 0.
  EXPECT_EQ(PlayerStateRun(p), 1);
  EXPECT_EQ(p->stateno, 10);
  EXPECT_EQ(p->prevStateno, 0);
  EXPECT_EQ(p->stateTime, 0);
  EXPECT_EQ(p->ctrl, 1);
  EXPECT_EQ(p->var[0], 0);
}

TEST(SCtrlExec, DestroySelfOnAMainPlayerWarnsAndGoesOn) {
  ExecWorld w(
      OneState("type = DestroySelf\n[State 0, after]\ntype = VarSet\ntrigger1 = 1\nv = 0\nvalue = 1"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  PlayerStateRun(p);
  EXPECT_TRUE(w.warnings.Has("destroyself called for non-helper"));
  // A refused DestroySelf does not end the walk, so the next controller still runs.
  EXPECT_EQ(p->var[0], 1);
  EXPECT_TRUE(p->active);
}

TEST(SCtrlExec, TargetControllersSkipGuardingTargetsAndOtherIds) {
  ExecWorld w(
      OneState("type = TargetVelSet\nx = 3\ny = -1\n[State 0, s]\ntype = TargetState\ntrigger1 = 1\n"
               "value = 10\nid = 7"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, -1);
  Player *hit = w.Add(2), *guarding = w.Add(3), *other = w.Add(4);
  // The last argument is the target's id. TargetVelSet names no id and reaches both 7 and 8;
  // TargetState asks for 7 and reaches only hit. The guarding target is passed over by both,
  // although its id matches.
  w.Target(p, hit, 7);
  w.Target(p, guarding, 7);
  w.Target(p, other, 8);
  guarding->guarding = 1;
  PlayerStateRun(p);
  EXPECT_FLOAT_EQ(hit->velX, 3);  // no facing for target velocities
  EXPECT_FLOAT_EQ(hit->velY, -1);
  EXPECT_FLOAT_EQ(guarding->velX, 0);
  EXPECT_FLOAT_EQ(other->velX, 3);
  EXPECT_EQ(hit->stateno, 10);
  // The target enters state 10 under the attacker's ownership, slot 1.
  EXPECT_EQ(hit->owner.ownerSlot, 1);
  EXPECT_EQ(guarding->stateno, 0);
  EXPECT_EQ(other->stateno, 0);
}

TEST(SCtrlExec, TagInWithoutPartnerStateLeavesThePartner) {
  ExecWorld w(
      OneState("type = TagIn\nstateno = 10\n[State 0, after]\ntype = VarSet\ntrigger1 = 1\nv = 0\n"
               "value = 1"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  Player *partner = w.Add(3, 0, -1, 0);
  partner->standby = 1;
  // stateno moves the caller itself and ends the walk, as ChangeState does, so the VarSet after it
  // is not reached.
  EXPECT_EQ(PlayerStateRun(p), 1);
  EXPECT_EQ(p->stateno, 10);
  EXPECT_EQ(p->var[0], 0);
  EXPECT_EQ(partner->stateno, 0);
  EXPECT_EQ(partner->standby, 1);
  EXPECT_EQ(partner->facing, 1);
  EXPECT_EQ(w.warnings.Text(), "");
}

TEST(SCtrlExec, ClipboardStaysInsideItsBuffer) {
  ExecWorld w(OneState("type = DisplayToClipboard\ntext = \"a%9999d|%5.1f|%d\"\nparams = 12, 2, 1.5"));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  StateDef *sd = PlayerStateFind(p, 0);
  ASSERT_TRUE(sd);
  const SCtrlElem *c = (const SCtrlElem *)SlotTableAt(sd->controllers, 0);
  // The 16 spare bytes are filled with x so that a write past the 4096 limit shows up at
  // out[4096].
  char out[4096 + 16];
  memset(out, 'x', sizeof out);
  int n = SCtrlFormatClipboard(p, c, out, 4096);
  // The field width 9999 alone overflows the buffer. The result counts the characters kept, 4096
  // less the terminator, not the length wanted as snprintf would.
  EXPECT_EQ(n, 4095);
  EXPECT_EQ(strlen(out), 4095u);
  EXPECT_EQ(out[4096], 'x');
  char small[64];
  ExecWorld w2(OneState("type = DisplayToClipboard\ntext = \"v=%d f=%5.1f i=%d\"\nparams = 12, 2, 1.5"));
  Player *q = w2.Add(1);
  const SCtrlElem *c2 = (const SCtrlElem *)SlotTableAt(PlayerStateFind(q, 0)->controllers, 0);
  SCtrlFormatClipboard(q, c2, small, sizeof small);
  // The value's own kind matters: the integer 2 is converted for %5.1f, while 1.5 under %d prints
  // as 1.5 and is not cut to 1.
  EXPECT_STREQ(small, "v=12 f=  2.0 i=1.5");
}

}  // namespace

namespace {

TEST(SCtrlExec, TheLearnerSeesCommandStartedStateChanges) {
  // With custom set, p runs states owned by q. The previous state is still recorded, but no move
  // is credited to the learner.
  for (int custom : {0, 1}) {
    ExecWorld w(OneState("type = ChangeState\nvalue = 10"));
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1);
    Player *q = w.Add(2);
    AiPlayerData ai{};
    p->ai = &ai;
    if (custom) {
      StateOwnerRes res;
      PlayerStateGetOwnerRes(q, &res);
      PlayerStateBindOwner(p, &res);
    }
    p->ctrl = 1;
    ai.tickCmds[0] = 3;
    ai.tickCmds[1] = -1;
    // Planted so that an untouched list differs from the copied command 3.
    ai.moveCmds[0] = -1;
    w.view.gameTick = 40;
    PlayerRelatives rel{};
    const SCtrlElem *c = (const SCtrlElem *)SlotTableAt(PlayerStateFind(p, 0)->controllers, 0);
    EXPECT_EQ(PlayerSCtrlRunElem(p, c, &rel), SCTRL_RESULT_CHANGED | SCTRL_RESULT_BY_CTRL);
    EXPECT_EQ(ai.prevState.stateno, 0);
    EXPECT_EQ(ai.prevState.ctrl, 1);
    EXPECT_EQ(ai.moveCmds[0], custom ? -1 : 3);
    EXPECT_EQ(ai.moveStartTick, custom ? 0 : 40);
    EXPECT_EQ(w.fight.seen[PLAYER_SEAM_AI_MOVE_START].calls, custom ? 0 : 1);
    EXPECT_EQ(w.fight.seen[PLAYER_SEAM_AI_ANNOUNCE].calls, custom ? 0 : 1);
    // ai is declared after w and so is destroyed first; clearing the pointer keeps the world's
    // teardown from meeting a dangling one.
    p->ai = nullptr;
  }
}

}  // namespace
