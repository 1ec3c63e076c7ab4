// Frames of the sample game: the stage, two sample fighters standing and the
// fight screen over them, compared with a golden image by ImageMagick; and the
// fight screen's pieces that depend on the round.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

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

class SampleFight : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(getcwd(work, sizeof work), nullptr);
    LogPrintf("%s", "");
    ASSERT_EQ(chdir(TOVAK_SOURCE_DIR "/game"), 0);
    ASSERT_EQ(PlayerSlotsInit(&slots, 4), 1);
    slots.gameWidth = 640;
    slots.lifePercent = 100;
    slots.paletteCapacity = 16;
    StageLoadEnv senv{};
    senv.path = "stages/terrace.def";
    senv.gameCoord = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};
    senv.slots = &slots;
    ASSERT_EQ(StageLoad(&stage, &senv), 1) << ErrorTextGet();

    drawList = DrawListCreate(64);
    FightLoadEnv fenv{};
    fenv.gameWidth = 640;
    fenv.gameHeight = 480;
    fenv.targetWidth = 640;
    fenv.explodMax = 8;
    fenv.sysExplodMax = 64;
    fenv.drawList = drawList;
    ASSERT_EQ(FightLoadData(&fs, "data/fight.def", &fenv), 1) << ErrorTextGet();

    CharLoadSettings g{};
    g.gameCoord = senv.gameCoord;
    def = CharLoad(&g, "chars/talvi", "talvi.def");
    ASSERT_NE(def, nullptr) << ErrorTextGet();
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
      p[i]->displayedLife = p[i]->redLife = p[i]->life;
    }
    round.roundNo = 1;
    round.timer = 99 * 60;
    round.state = ROUND_FADE_IN;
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
  }

  void TearDown() override {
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
    EXPECT_EQ(chdir(work), 0);
  }

  // The pixels of the rectangle.
  std::vector<uint16_t> Area(int x0, int y0, int x1, int y1) const {
    std::vector<uint16_t> v;
    for (int y = y0; y <= y1; y++)
      for (int x = x0; x <= x1; x++) v.push_back(target.Pixel(x, y));
    return v;
  }

  FixtureTarget target{640, 480};
  char work[512];
  PlayerSlots slots{};
  Stage stage{};
  DrawList *drawList = nullptr;
  FightScreen fs{};
  CharDef *def = nullptr;
  Player *p[2] = {};
  RoundBlock round{};
  FightContext ctx{};
};

TEST_F(SampleFight, StageFightersAndFightScreenMatchTheGoldenImage) {
  // Player 2 has taken a hit: its bar shows the red part between life and the lost life.
  p[1]->life = p[1]->displayedLife = 600;
  p[1]->redLife = 800;
  *p[0]->power = 1500;
  p[0]->displayedPower = 1500;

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
  ASSERT_EQ(chdir(TOVAK_SOURCE_DIR "/game"), 0);
}

TEST_F(SampleFight, RoundWithoutATimerShowsCharacter111) {
  FightTimeDef &t = fs.time;
  int layer = t.counter.layer;
  round.timer = -1;
  LifebarDrawLayer(layer);
  std::vector<uint16_t> none = Area(0, 0, 639, 479);
  // The same screen with the counter left out, then drawn with the character by hand.
  target.Fill(0);
  ElemDef counter = t.counter;
  t.counter.kind = ELEMDEF_NONE;
  LifebarDrawLayer(layer);
  t.counter = counter;
  snprintf(counter.text, sizeof counter.text, "o");
  ElemDefSpawnOnLayer(layer, &counter, t.posX, t.posY);
  EXPECT_EQ(Area(0, 0, 639, 479), none);
  target.Fill(0);
  round.timer = 42 * 60;
  LifebarDrawLayer(layer);
  EXPECT_NE(Area(0, 0, 639, 479), none);
}

TEST_F(SampleFight, WinIconsGiveWayToTheCounterAndSkipUnknownKinds) {
  const FightWinIconDef &w = fs.winIcon[0];
  int layer = w.bg0.layer;
  // Side 1's half of the screen, where its icons are.
  auto draw = [&]() {
    target.Fill(0);
    LifebarDrawLayer(layer);
    return Area(0, 0, 319, 479);
  };
  std::vector<uint16_t> none = draw();
  round.wins[0] = 1;
  round.winKind[0][0] = 99;  // outside the table: no icon, no fault
  round.perfect[0][0] = -1;
  EXPECT_EQ(draw(), none);
  round.winKind[0][0] = WINICON_NORMAL;
  std::vector<uint16_t> one = draw();
  EXPECT_NE(one, none);

  round.wins[0] = fs.useIconUpTo + 1;  // past the icons the count shows
  for (int i = 0; i < ROUND_WIN_ICONS; i++) round.winKind[0][i] = WINICON_NORMAL;
  std::vector<uint16_t> counted = draw();
  // The same screen without any icons, then the background and the count by hand.
  round.wins[0] = 0;
  int matchWins = fs.round.matchWins;
  fs.round.matchWins = 0;
  draw();
  fs.round.matchWins = matchWins;
  ElemDefSpawnOnLayer(layer, &w.bg0, w.posX, w.posY);
  ElemDef c = w.counter;
  snprintf(c.text, sizeof c.text, "%i", fs.useIconUpTo + 1);
  ElemDefSpawnOnLayer(layer, &c, w.posX, w.posY);
  EXPECT_EQ(Area(0, 0, 319, 479), counted);
}

TEST_F(SampleFight, ZeroMaximumsAndCountsDrawNothing) {
  p[0]->lifeMax = 0;
  *p[0]->powerMax = 0;
  fs.time.framesPerCount = 0;
  LifebarDrawLayer(0);
  LifebarDrawLayer(1);
  LifebarDrawLayer(2);
  EXPECT_EQ(fs.sysElems->count, 0);
}

}  // namespace
