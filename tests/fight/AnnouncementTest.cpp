// The round's announcements of the sample fight screen land where its [Round]
// "pos" puts them: the round picture and "Fight!" at the same place.
#include <gtest/gtest.h>

#include "fight/Elem.h"
#include "fight/Round.h"
#include "support/FightWorld.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_announce"));

TEST(Announcements, RoundPictureAndFightSitAtTheRoundPosition) {
  FightWorld w(FightWorldSample(TOVAK_SOURCE_DIR "/game"));
  ASSERT_TRUE(w.ok) << w.error;
  float at[2][2] = {{-1, -1}, {-1, -1}};  // intro, fight
  w.script = [&](FightWorld &fw, int) {
    const ElemList *l = fw.screen.sysElems;
    const int k = fw.round.state == ROUND_INTRO ? 0 : fw.round.state == ROUND_FIGHT ? 1 : -1;
    for (int i = 0; k >= 0 && i < l->capacity; i++)
      if (l->slots[i].active) {
        at[k][0] = l->slots[i].x;
        at[k][1] = l->slots[i].y;
      }
  };
  w.Run(260);
  const float s = w.fight.screenScale;
  EXPECT_FLOAT_EQ(w.screen.round.posX * s, at[0][0]);
  EXPECT_FLOAT_EQ(w.screen.round.posY * s, at[0][1]);
  EXPECT_FLOAT_EQ(at[0][0], at[1][0]) << "Fight! where the round picture was";
  EXPECT_FLOAT_EQ(at[0][1], at[1][1]);
}

}  // namespace
