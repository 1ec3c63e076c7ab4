// A frame of the sample game: the stage, two sample fighters standing and the
// fight screen over them, compared with a golden image by ImageMagick.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "core/Log.h"
#include "core/Video.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/FightTestFiles.h"
#include "fight/Lifebar.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_fightframe"));

const char *const kGolden = TOVAK_SOURCE_DIR "/tests/fight/golden/fightframe.png";

TEST(FightFrame, StageFightersAndFightScreenMatchTheGoldenImage) {
  char work[512];
  ASSERT_NE(getcwd(work, sizeof work), nullptr);
  LogPrintf("%s", "");
  ASSERT_EQ(chdir(TOVAK_SOURCE_DIR "/game"), 0);
  FixtureTarget target(640, 480);

  PlayerSlots slots{};
  ASSERT_EQ(PlayerSlotsInit(&slots, 4), 1);
  slots.gameWidth = 640;
  slots.lifePercent = 100;
  slots.paletteCapacity = 16;
  StageLoadEnv senv{};
  senv.path = "stages/terrace.def";
  senv.gameCoord = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};
  senv.slots = &slots;
  Stage stage{};
  ASSERT_EQ(StageLoad(&stage, &senv), 1) << ErrorTextGet();

  DrawList *drawList = DrawListCreate(64);
  FightLoadEnv fenv{};
  fenv.gameWidth = 640;
  fenv.gameHeight = 480;
  fenv.targetWidth = 640;
  fenv.explodMax = 8;
  fenv.sysExplodMax = 64;
  fenv.drawList = drawList;
  FightScreen fs{};
  ASSERT_EQ(FightLoadData(&fs, "data/fight.def", &fenv), 1) << ErrorTextGet();

  CharLoadSettings g{};
  g.gameCoord = senv.gameCoord;
  CharDef *def = CharLoad(&g, "chars/talvi", "talvi.def");
  ASSERT_NE(def, nullptr) << ErrorTextGet();
  Player *p[2];
  for (int i = 0; i < 2; i++) {
    p[i] = PlayerCreate(&slots, def);
    ASSERT_NE(p[i], nullptr) << ErrorTextGet();
    p[i]->slot = i + 1;  // the match set-up's placing
    p[i]->side = i + 1;
    slots.players[i + 1] = p[i];
    PlayerSetActive(&slots, p[i]->slot, 1);
    PlayerSetAction(p[i], 0);
    AnimPlayerStep(p[i]->anim);  // the tick before the first drawn frame
    p[i]->x = stage.settings.playerStartX[i] * stage.settings.toGame.xScale;
    p[i]->facing = stage.settings.playerFacing[i];
    p[i]->widthEdgeFront = p[i]->widthEdgeBack = 20;
    p[i]->cameraFollowX = p[i]->cameraFollowY = 1;
  }
  // Player 2 has taken a hit: its bar shows the red part between life and the lost life.
  p[1]->life = 600;
  for (Player *q : p) {
    q->displayedLife = q->life;
    q->redLife = q == p[1] ? 800 : q->life;
  }
  *p[0]->power = 1500;
  p[0]->displayedPower = 1500;

  RoundBlock round{};
  round.roundNo = 1;
  round.timer = 99 * 60;
  round.state = ROUND_FADE_IN;
  FightContext ctx{};
  ctx.screen = &fs;
  ctx.stage = &stage;
  ctx.round = &round;
  ctx.players = &slots;
  ctx.drawList = drawList;
  ctx.gameWidth = 640;
  ctx.gameHeight = 480;
  ctx.screenScale = 2;
  ctx.shadowsOn = 1;
  FightContextSet(&ctx);

  CameraUpdate();
  round.state = ROUND_FIGHT;
  ElemListNewFrame(fs.sysElems);
  CameraSetView();
  CameraFillBeyondBounds();
  LifebarDrawLayer(0);
  for (Player *q : p) PlayerDrawShadow(q, nullptr, nullptr);
  for (Player *q : p) PlayerDraw(q, 1.0f);
  LifebarDrawLayer(1);
  BGDraw(stage.bg, 1);  // the stage's front layers
  LifebarDrawLayer(2);
  EXPECT_EQ(fs.sysElems->count, 0);  // every piece was drawn once and removed

  ASSERT_EQ(chdir(work), 0);
  FILE *out = fopen("frame.png", "wb");
  ASSERT_NE(out, nullptr);
  ASSERT_EQ(PngWriteImage(ScreenBufferSurface(target.buffer, 0), out), 0);
  if (getenv("TOVAK_UPDATE_GOLDEN")) {
    ASSERT_EQ(system((std::string("cp frame.png ") + kGolden).c_str()), 0);
  }
  // AE counts the pixels that differ by more than the fuzz.
  std::string cmd = std::string("compare -metric AE -fuzz 3% frame.png ") + kGolden + " null: 2> diff.txt";
  int rc = system(cmd.c_str());
  std::string diff = ReadTextFile("diff.txt");
  EXPECT_NE(rc, -1);
  EXPECT_LE(atof(diff.c_str()), 50.0) << diff;

  FightContextSet(nullptr);
  for (int i = 0; i < 2; i++) {
    PlayerSetActive(&slots, i + 1, 0);
    slots.players[i + 1] = nullptr;
    PlayerFree(p[i]);
  }
  CharFreeDef(def);
  FightScreenFree(&fs);
  DrawListFree(drawList);
  StageFree(&stage);
  for (int n = 5; n <= slots.slotCount; n++) PlayerFree(slots.players[n]);
  PlayerSlotsFree(&slots);
}

}  // namespace
