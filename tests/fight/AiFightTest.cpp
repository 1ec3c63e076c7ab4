// Computer players of the sample fighter in a fight in miniature: the
// decisions press buttons, the input step makes commands of them, the states
// attack, the collision pass lands the hits and the learner records the moves.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Random.h"
#include "fight/Ai.h"
#include "fight/AiLearn.h"
#include "fight/FightContext.h"
#include "fight/Hit.h"
#include "support/ExecWorld.h"

namespace {

RandStream gStream;
int Draw() { return RandStreamNext(&gStream); }

CharDef *LoadSample() {
  char cwd[4096];
  if (!getcwd(cwd, sizeof cwd)) return nullptr;
  if (chdir((std::string(TOVAK_SOURCE_DIR) + "/game").c_str()) != 0) return nullptr;
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
  CharDef *def = CharLoad(&g, "chars/talvi", "talvi.def");
  if (chdir(cwd) != 0) return nullptr;
  return def;
}

struct Outcome {
  std::vector<int> trace;  // per tick: both players' state, life and x
  int ticks = 0;
  int loser = 0;  // side whose life reached 0; 0 on time over
  int hitsLanded[3] = {};
  int learned = 0;       // moves in the first player's ground table
  int guardedTicks = 0;  // ticks the first player spent guarding (states 120 to 155)
};

// How a fight in miniature is set up.
struct FightSetup {
  int seed = 41;
  int level = 6;              // the first player's level; 0: not computer-controlled
  bool bothComputer = false;  // the second player a computer player (level 5) too
  int punchEvery = 0;         // non-zero: the second player walks in and punches (X) this often
  float gap = 80;
};

// Two players of 150 life; runs until a life reaches 0 or the round's 99 seconds pass.
Outcome Fight(CharDef *def, const FightSetup &k) {
  Outcome o;
  ExecWorld w(def);
  EXPECT_TRUE(w.ok) << w.error;
  if (!w.ok) return o;
  AiLearnInstallHooks(&w.slots.hooks);
  w.slots.hooks.aiMergeIntoChar = nullptr;  // every fight starts from the same knowledge
  HitInstallHooks(&w.slots, &w.fight);
  AiInstallSeams(&w.fight);
  FightContext ctx{};
  RandStreamSeed(&gStream, k.seed);
  ctx.random = Draw;
  FightContextSet(&ctx);
  Player *players[2] = {w.Add(1, -k.gap / 2, 1, 0), w.Add(2, k.gap / 2, -1, 0)};
  players[0]->aiControlled = k.level > 0;
  players[0]->aiLevel = k.level;
  players[1]->aiControlled = k.bothComputer;
  players[1]->aiLevel = 5;
  for (Player *p : players) {
    p->screenLeft = -150;
    p->screenRight = 150;
    p->life = p->lifeMax = 150;  // a few hits decide it
  }
  int lastHit[2] = {-1, -1};
  for (o.ticks = 0; o.ticks < 99 * 60; o.ticks++) {
    for (Player *p : players) p->nearestEnemy = PlayerNearestEnemy(p);
    for (Player *p : players)
      if (p->stateno == 0 || p->stateno == 11 || p->stateno == 20) PlayerAutoTurn(p, p->nearestEnemy);
    AiTickAll(&w.slots);
    if (k.punchEvery) {
      static const int kScript[][2] = {{0, BUTTON_X},
                                       {1, (int)BUTTON_X + INPUTBUF_RELEASE},
                                       {10, BUTTON_RIGHT},
                                       {30, (int)BUTTON_RIGHT + INPUTBUF_RELEASE}};
      for (const auto &e : kScript)
        if (o.ticks % k.punchEvery == e[0]) InputBufPush(&players[1]->input, e[1]);
    }
    w.Tick();
    FightCollide(&w.slots);
    for (int i = 1; i >= 0; i--)
      if (players[i]->hitPauseTime > 0) players[i]->hitPauseTime--;  // the fight tick's hit-pause count
    for (int i = 0; i < 2; i++) {
      Player *p = players[i];
      AiObserveTick(p, 1);
      if (p->lastHitTick != lastHit[i]) o.hitsLanded[p->side]++;
      lastHit[i] = p->lastHitTick;
      o.trace.insert(o.trace.end(), {p->stateno, p->life, (int)p->x});
      if (i == 0 && p->stateno >= 120 && p->stateno <= 155) o.guardedTicks++;
    }
    if (players[0]->life <= 0 || players[1]->life <= 0) {
      o.loser = players[0]->life <= 0 ? 1 : 2;
      break;
    }
  }
  o.learned = players[0]->ai->tables.ground->count;
  FightContextSet(nullptr);
  return o;
}

struct SampleFighter : ::testing::Test {
  CharDef *def = nullptr;
  void SetUp() override {
    def = LoadSample();
    ASSERT_TRUE(def) << ErrorTextGet();
  }
  void TearDown() override { CharFreeDef(def); }
};

TEST_F(SampleFighter, AComputerPlayerLandsHitsOnAStandingOpponentAndLearnsItsMoves) {
  Outcome o = Fight(def, FightSetup{});
  EXPECT_GT(o.hitsLanded[1], 0);
  EXPECT_EQ(0, o.hitsLanded[2]);
  EXPECT_GT(o.learned, 0);
}

// At level 9 a computer player starts nothing by chance: what it does here is
// answer the announced punches it has learned, by guarding them.
TEST_F(SampleFighter, AtLevelNineAComputerPlayerGuardsTheLearnedPunchesOfAnOpponent) {
  FightSetup k;
  k.punchEvery = 45;
  k.gap = 40;
  k.level = 0;
  Outcome idle = Fight(def, k);
  k.level = 9;
  Outcome guard = Fight(def, k);
  EXPECT_EQ(0, idle.guardedTicks);
  EXPECT_GT(guard.guardedTicks, 0);
  EXPECT_EQ(0, guard.hitsLanded[1]);
}

TEST_F(SampleFighter, TwoComputerPlayersFightToAResultThatTheSeedReplays) {
  FightSetup k;
  k.seed = 20261219;
  k.bothComputer = true;
  Outcome first = Fight(def, k), again = Fight(def, k);
  EXPECT_EQ(first.trace, again.trace);
  EXPECT_EQ(first.loser, again.loser);
  // The result of this seed with this fighter; a change to the fighter, the
  // hit code or the decisions moves it (then check the replay above still holds).
  EXPECT_EQ(2, first.loser);
  EXPECT_EQ(795, first.ticks);
  EXPECT_EQ(4, first.hitsLanded[1]);
  EXPECT_EQ(2, first.hitsLanded[2]);
}

}  // namespace
