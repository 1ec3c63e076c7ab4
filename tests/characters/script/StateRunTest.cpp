// The state run: persistence counters, hit pause, the entry settings and
// their warnings, the special states and custom-state binding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/script/StateRun.h"
#include "support/ExecWorld.h"

namespace {

// The controller adds 1 to var 0 each time it fires, so var 0 is the firing count the tests read.
// The extra text lands inside the controller's own section, which lets a test add persistent or
// ignorehitpause lines to it.
std::string Counting(const std::string &extra) {
  return "[Statedef 0]\ntype = S\n\n[State 0, count]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n" +
         extra + "\n";
}

// The ticks (state times) on which the counting controller fired.
std::vector<int> FiredTicks(ExecWorld &w, Player *p, int ticks) {
  std::vector<int> fired;
  for (int t = 0; t < ticks; t++) {
    // A firing shows up as a change of var 0 across one run. The loop advances stateTime itself,
    // so the recorded t matches the state time when the state starts at 0.
    int before = p->var[0];
    PlayerStateRun(p);
    if (p->var[0] != before) fired.push_back(t);
    p->stateTime++;
  }
  return fired;
}

TEST(StateRun, PersistenceCounters) {
  // With persistent 3 the controller fires at ticks 0, 3, 6 up to 399, which is 134 times; with
  // 128 it fires at 0, 128, 256 and 384. Large values do not act as plain periods: 129 and 256
  // fire every tick, and 384 behaves like 128. Zero fires once and never again, so 256 is not the
  // same as 0.
  struct Case {
    int persistent;
    int count;   // fires in 400 ticks
    int second;  // tick of the second firing, -1 none
  } cases[] = {{0, 1, -1},    {1, 400, 1},   {3, 134, 3},  {128, 4, 128},
               {129, 400, 1}, {256, 400, 1}, {384, 4, 128}};
  for (const Case &c : cases) {
    ExecWorld w(Counting("persistent = " + std::to_string(c.persistent)));
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1);
    std::vector<int> fired = FiredTicks(w, p, 400);
    EXPECT_EQ((int)fired.size(), c.count) << "persistent " << c.persistent;
    // An empty list must stop the test here, because the next line reads the first element.
    ASSERT_FALSE(fired.empty());
    EXPECT_EQ(fired[0], 0);
    EXPECT_EQ(fired.size() > 1 ? fired[1] : -1, c.second) << "persistent " << c.persistent;
  }
}

TEST(StateRun, HitPauseSkipsAllButIgnoreHitPause) {
  for (int ignore : {0, 1}) {
    ExecWorld w(Counting("persistent = 2\nignorehitpause = " + std::to_string(ignore)));
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1);
    PlayerStateRun(p);  // fires, counter 2 - 1
    p->hitPauseTime = 3;
    PlayerStateRun(p);  // counts down to 0 only with ignorehitpause
    PlayerStateRun(p);
    // With ignorehitpause the second run brings the counter to 0 and the third fires, giving 2.
    // Without it neither paused run touches the controller, and the count stays at 1.
    EXPECT_EQ(p->var[0], ignore ? 2 : 1) << "ignorehitpause " << ignore;
  }
}

TEST(StateRun, EntrySettingsAndTheirWarnings) {
  struct Case {
    const char *line;
    const char *warning;  // nullptr: none
    // An out-of-range ctrl is warned about but still settles on a value: 2 ends as 1, while -2
    // leaves 0.
    int ctrl;             // ctrl after entry (starts 0)
  } cases[] = {
      {"ctrl = 2", "ctrl in statedef should be 1 or 0", 1},
      {"ctrl = -2", "ctrl in statedef should be 1 or 0", 0},
      {"ctrl = 1", nullptr, 1},
      {"juggle = -2", "Illegal juggle points", 0},
      {"anim = -2", "illegal anim number", 0},
  };
  for (const Case &c : cases) {
    ExecWorld w(std::string("[Statedef 5]\ntype = C\nmovetype = A\nphysics = C\n") + c.line +
                "\n[State 5, n]\ntype = Null\ntrigger1 = 1\n");
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, 5);
    p->ctrl = 0;
    // The 7 is a marker. It has to survive every case, including the one whose juggle value is
    // rejected.
    p->hitDef.juggle = 7;
    // Clearing here limits the later checks to warnings written by the state run itself, which
    // matters for the case that expects none.
    w.warnings.Clear();
    PlayerStateRun(p);
    EXPECT_EQ(p->ctrl, c.ctrl) << c.line;
    EXPECT_EQ(p->stateType, STATETYPE_C);
    EXPECT_EQ(p->moveType, MOVETYPE_A);
    EXPECT_EQ(p->physics, PHYSICS_C);
    EXPECT_EQ(p->hitDef.juggle, 7) << c.line;
    if (c.warning)
      EXPECT_TRUE(w.warnings.Has(c.warning)) << c.line << ": " << w.warnings.Text();
    else
      EXPECT_EQ(w.warnings.Text(), "") << c.line;
  }
}

TEST(StateRun, StateTypeLetters) {
  // The lower-case "c" is there to show that the letter's case does not matter.
  struct Case {
    const char *letter;
    int type;
  } cases[] = {{"S", STATETYPE_S}, {"c", STATETYPE_C}, {"A", STATETYPE_A}, {"L", STATETYPE_L}};
  for (const Case &c : cases) {
    ExecWorld w(std::string("[Statedef 5]\ntype = ") + c.letter +
                "\n[State 5, n]\ntype = Null\ntrigger1 = 1\n");
    ASSERT_TRUE(w.ok) << w.error;
    Player *p = w.Add(1, 0, 1, 5);
    PlayerStateRun(p);
    EXPECT_EQ(p->stateType, c.type) << c.letter;
  }
}

TEST(StateRun, VelsetTimesFacingAndUnchangedTypes) {
  ExecWorld w(
      "[Statedef 7]\ntype = U\nmovetype = U\nphysics = U\nvelset = 3\n[State 7, n]\ntype = Null\n"
      "trigger1 = 1\n");
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, -1, 7);
  // These values are set before entry so that the U settings have something to preserve. The
  // velset gives just an x value: 3 times facing -1 is -3, and velY keeps its 4.
  p->stateType = STATETYPE_L;
  p->moveType = MOVETYPE_H;
  p->physics = PHYSICS_A;
  p->velY = 4;
  PlayerStateRun(p);
  EXPECT_FLOAT_EQ(p->velX, -3);
  EXPECT_FLOAT_EQ(p->velY, 4);
  EXPECT_EQ(p->stateType, STATETYPE_L);
  EXPECT_EQ(p->moveType, MOVETYPE_H);
  EXPECT_EQ(p->physics, PHYSICS_A);
}

TEST(StateRun, SpecialStatesFireEveryTickAndSkipCustomStates) {
  ExecWorld w(
      "[Statedef -1]\n[State -1, a]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\npersistent = 0\n"
      "[Statedef -2]\n[State -2, b]\ntype = VarAdd\ntrigger1 = 1\nv = 1\nvalue = 1\n"
      "[Statedef 0]\n[State 0, n]\ntype = Null\ntrigger1 = 1\n");
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  Player *q = w.Add(2);
  // In an ordinary state persistent = 0 allows one firing, but here all three calls fire, so the
  // special state run does not hold the controller back.
  for (int i = 0; i < 3; i++) PlayerStateRunSpecial(p, -1, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN);
  EXPECT_EQ(p->var[0], 3);

  StateOwnerRes res;
  PlayerStateGetOwnerRes(q, &res);
  PlayerStateBindOwner(p, &res);
  // Once p is bound to q's states, the -1 call lacks STATE_RUN_IF_CUSTOM and adds nothing to var
  // 0. The -2 call carries that flag and still runs from p's own table.
  PlayerStateRunSpecial(p, -1, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN);
  PlayerStateRunSpecial(p, -2, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN | STATE_RUN_IF_CUSTOM);
  EXPECT_EQ(p->var[0], 3);
  EXPECT_EQ(p->var[1], 1);
}

TEST(StateRun, BindingToTheSameCharacterKeepsTheBuffer) {
  ExecWorld w("[Statedef 0]\n[State 0, n]\ntype = Null\ntrigger1 = 1\n");
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1);
  Player *q = w.Add(2);
  // The 9 marks the command buffer. Binding to a player of the same character leaves it alone,
  // whereas unbinding clears it and drops the states pointer.
  p->cmdBuffer.remaining[3] = 9;
  StateOwnerRes res;
  PlayerStateGetOwnerRes(q, &res);
  PlayerStateBindOwner(p, &res);
  EXPECT_EQ(p->cmdBuffer.remaining[3], 9);
  EXPECT_EQ(p->owner.ownerSlot, 2);
  PlayerStateUnbindOwner(p);
  EXPECT_EQ(p->cmdBuffer.remaining[3], 0);
  EXPECT_EQ(p->owner.states, nullptr);
}

}  // namespace

namespace {

// Each controller adds 1 to var 0, so after one run var 0 tells how many of them ran. They need
// ignorehitpause to run at all while the player is paused.
std::string ManyControllers(int state, int count) {
  std::string s = "[Statedef " + std::to_string(state) + "]\n";
  for (int i = 0; i < count; i++)
    s += "[State " + std::to_string(state) +
         ", c]\ntype = VarAdd\ntrigger1 = 1\nv = 0\nvalue = 1\n"
         "ignorehitpause = 1\n";
  return s;
}

// 513 is one above the limit. Such a state still compiles, and the fatal check comes when the
// state is entered.
TEST(StateRunDeathTest, MoreThan512ControllersAtEntryIsFatal) {
  ExecWorld w(ManyControllers(5, 513));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 5);
  EXPECT_DEATH(PlayerStateRun(p), "state 5 can only have max of 512 controllers");
}

TEST(StateRun, LongStatesInAHitPauseStayWithinTheCounters) {
  ExecWorld w(ManyControllers(5, 600) + ManyControllers(-2, 600));
  ASSERT_TRUE(w.ok) << w.error;
  Player *p = w.Add(1, 0, 1, 5);
  p->hitPauseTime = 3;  // entered in a hit pause: no entry check yet
  PlayerStateRun(p);
  // Entry did not stop the run, so the limit is applied while running: 512 of the 600 controllers
  // fire and the rest are passed over.
  EXPECT_EQ(p->var[0], 512);
  p->var[0] = 0;
  PlayerStateRunSpecial(p, -2, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN);  // no counters: all run
  EXPECT_EQ(p->var[0], 600);
}

}  // namespace
