// Two computer players of the sample fighter through the game loop itself:
// a whole round from a fixed seed to its result, replayed tick for tick.
#include <gtest/gtest.h>

#include <vector>

#include "characters/Player.h"
#include "core/Random.h"
#include "fight/Ai.h"
#include "fight/AiLearn.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_aiwhole"));

struct Round {
  std::vector<int> trace;  // per frame: each player's state, life and x
  int frames = 0, endKind = 0, winner = 0;
};

Round Play(int seed) {
  Round r;
  FightWorldSetup setup = FightWorldSample(TOVAK_SOURCE_DIR "/game");
  setup.ai[0] = setup.ai[1] = 1;
  setup.life[0] = setup.life[1] = 200;  // a few hits decide it
  FightWorld w(setup);
  EXPECT_TRUE(w.ok) << w.error;
  if (!w.ok) return r;
  // The match's set-up: learning players, the AI seams and the seeded match stream.
  AiLearnInstallHooks(&w.slots.hooks);
  w.slots.hooks.aiMergeIntoChar = nullptr;  // every run starts from the same knowledge
  AiInstallSeams(&w.fightState);
  RandSeedMatch(seed);
  w.fight.random = RandNext;
  Player *p[2] = {w.Member(0, 0), w.Member(1, 0)};
  for (Player *q : p) {
    EXPECT_TRUE(AiEnableLearning(q));
    q->aiLevel = 6;
  }
  w.script = [&](FightWorld &w, int) {
    for (Player *q : p) r.trace.insert(r.trace.end(), {q->stateno, q->life, (int)q->x});
    if (w.round.ended) w.loop.quit = 1;
  };
  r.frames = w.Run(99 * 60 + 600);
  r.endKind = w.round.endKind;
  r.winner = w.round.winner;
  return r;
}

TEST(AiWhole, TwoComputerPlayersFightARoundThatTheSeedReplays) {
  Round first = Play(20261219), again = Play(20261219);
  EXPECT_EQ(first.trace, again.trace);
  EXPECT_EQ(first.frames, again.frames);
  // This seed's round with this fighter and stage; a change to either, to the
  // hit code or to the decisions moves it (the replay above must still hold).
  EXPECT_EQ(ROUND_END_KO, first.endKind);
  EXPECT_EQ(1, first.winner);
  EXPECT_EQ(1409, first.frames);  // with the stage's own player bounds (-1000, 1000)
}

}  // namespace
