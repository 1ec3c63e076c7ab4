// The sample fighter's moves in a whole fight through the game loop, where
// they reach the real fight functions: the round waits for the intro, the
// super pauses the fight, trails afterimages and throws its lantern explod,
// the special moves fire the orb and call the kite, and the winner poses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Player.h"
#include "content/ButtonScript.h"
#include "fight/Elem.h"
#include "fight/FightHooks.h"
#include "fight/FightScreen.h"
#include "fight/Proj.h"
#include "fight/Round.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_samplemovesfight"));

// What the frames showed of the two fighters.
struct Watch {
  std::vector<int> aStates, bStates;  // side 1's and side 2's state per frame
  std::vector<int> roundStates;
  std::vector<int> superPaused;  // the super pause held this frame
  std::vector<int> bTicks;       // side 2's last state-machine tick
  int afterImage = 0, explods = 0, orbs = 0, kites = 0;
};

// Runs the sample match for frames; from side 1's first frame of control in the fight it plays
// script (one token a frame), with its power bar filled first when full is set.
Watch Fight(FightWorld &w, int frames, const std::string &script, bool full = false) {
  Watch seen;
  std::vector<std::vector<int>> ticks = ButtonScript(script);
  std::vector<int> held;
  int fightFrame = 0;
  w.script = [&](FightWorld &w, int) {
    Player *a = w.Member(0, 0), *b = w.Member(1, 0);
    if (!a || !b) return;
    seen.aStates.push_back(a->stateno);
    seen.bStates.push_back(b->stateno);
    seen.roundStates.push_back(w.round.state);
    seen.superPaused.push_back(w.fightState.pauseKind == PAUSE_SUPER);
    seen.bTicks.push_back(b->lastTick);
    seen.afterImage |= a->afterImage != nullptr;
    seen.explods = std::max(seen.explods, ExplodCount(w.screen.explods, 6000, a->id));
    seen.orbs = std::max(seen.orbs, a->projectiles ? ProjCountID(a->projectiles, 1010) : 0);
    int kites = 0;
    for (int s = PLAYER_MAIN_SLOTS + 1; s <= w.slots.slotCount; s++) {
      Player *h = w.slots.players[s];
      kites += PlayerIsActive(h) && h->helperId == 1110 && h->parent == a;
    }
    seen.kites = std::max(seen.kites, kites);
    if (w.round.state != ROUND_FIGHT || (fightFrame == 0 && !a->ctrl)) return;
    if (fightFrame == 0 && full) PlayerSetPower(a, 1000);
    ButtonScriptPress(&a->input, &held,
                      fightFrame < (int)ticks.size() ? ticks[fightFrame] : std::vector<int>{});
    fightFrame++;
  };
  w.Run(frames);
  w.script = nullptr;
  return seen;
}

int FirstIndex(const std::vector<int> &v, int value) {
  for (int i = 0; i < (int)v.size(); i++)
    if (v[i] == value) return i;
  return -1;
}

FightWorldSetup Sample() { return FightWorldSample(TOVAK_SOURCE_DIR "/game"); }

TEST(SampleMovesFight, TheRoundWaitsForTheIntroAndTheWinnerPoses) {
  FightWorldSetup setup = Sample();
  setup.life[1] = 20;  // one light punch ends it
  FightWorld w(setup);
  ASSERT_TRUE(w.ok) << w.error;
  // Walk in and punch.
  std::string walkIn = "F*50";
  for (int i = 0; i < 10; i++) walkIn += " x .*10";
  Watch seen = Fight(w, 900, walkIn);
  int intro = FirstIndex(seen.aStates, 190), fight = FirstIndex(seen.roundStates, ROUND_FIGHT);
  ASSERT_GE(intro, 0);
  EXPECT_GE(FirstIndex(seen.bStates, 190), 0) << "both introduce themselves";
  ASSERT_GT(fight, intro);
  EXPECT_EQ(seen.aStates[fight], 0) << "the intro is over before the fight starts";
  EXPECT_EQ(w.round.wins[0], 1) << "side 1 won the round";
  int pose = FirstIndex(seen.aStates, 181);
  ASSERT_GT(pose, fight) << "the winner takes its win pose";
  EXPECT_GE(seen.roundStates[pose], ROUND_OVER);
  EXPECT_LT(FirstIndex(seen.bStates, 181), 0) << "the loser does not";
}

TEST(SampleMovesFight, TempestLanternPausesTheFightTrailsAndThrowsItsLantern) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  Watch seen = Fight(w, 600, "F*50 D DF F D DF F F+x", true);
  int start = FirstIndex(seen.aStates, 3000);
  ASSERT_GE(start, 0);
  int paused = FirstIndex(seen.superPaused, 1);
  ASSERT_GE(paused, start) << "the SuperPause";
  EXPECT_EQ(seen.bTicks[paused + 10], seen.bTicks[paused]) << "the opponent stands still meanwhile";
  EXPECT_TRUE(seen.afterImage) << "the trail borrows a buffer of the pool";
  EXPECT_GE(FirstIndex(seen.aStates, 3020), start) << "the flurry connects";
  EXPECT_EQ(seen.explods, 1) << "the lantern flare";
  EXPECT_LT(w.Member(1, 0)->life, w.Member(1, 0)->lifeMax - 160);
  // The flare's own palette copies the fighter's sprites: gone before the harness frees the fighter.
  ElemListClear(w.screen.explods);
}

TEST(SampleMovesFight, GalePalmAndKiteCallInTheFight) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  Watch seen = Fight(w, 600, "D DF F F+x .*80 D DB B B+a");
  EXPECT_GE(FirstIndex(seen.aStates, 1000), 0);
  EXPECT_EQ(seen.orbs, 1);
  EXPECT_GE(FirstIndex(seen.aStates, 1100), 0);
  EXPECT_EQ(seen.kites, 1);
  EXPECT_LE(w.Member(1, 0)->life, w.Member(1, 0)->lifeMax - 70) << "the orb strikes";
}

}  // namespace
