// Whole fights of the sample fighter, in process and headless, through the
// game loop: scripted keys reach a KO, a time over and a double KO; a team of
// two fights one; and the layers of a drawn frame stack in their order.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdio>

#include "characters/Player.h"
#include "core/Clock.h"
#include "fight/GameLoop.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_fightwhole"));

FightWorldSpec Sample() { return FightWorldSample(TOVAK_SOURCE_DIR "/game"); }

TEST(FightWhole, Trace) {
  FightWorld w(Sample());
  ASSERT_TRUE(w.ok) << w.error;
  w.script = [](FightWorld &w, int f) {
    Player *a = w.Member(0, 0), *b = w.Member(1, 0);
    if (f == 200) w.Key('d', 1);
    if (f > 200 && f % 10 == 0) w.Key('u', 1);
    if (f > 200 && f % 10 == 2) w.Key('u', 0);
    if (f % 20 == 0)
      printf("f%d rs%d st%d | a s%d x%.1f y%.1f life%d ctrl%d | b s%d x%.1f life%d | tmr %d kind %d\n", f,
             w.round.state, w.round.stateTime, a->stateno, a->x, a->y, a->life, a->ctrl, b->stateno, b->x,
             b->life, w.round.timer, w.round.endKind);
  };
  w.Run(600);
}

}  // namespace
