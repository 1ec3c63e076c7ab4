// The sample game's stage and fight screen, as the generators wrote them into
// game/, load through the engine's loaders without a warning.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include <SDL.h>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "characters/Player.h"
#include "core/Log.h"
#include "fight/FightScreen.h"
#include "fight/FightTestFiles.h"
#include "fight/Stage.h"
#include "graphics/scene/BG.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_samplefight"));

// The loaders name files relative to the game folder ("font/", "stages/"): run
// there, with the status log already open in the test's own folder.
class InGameFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    LogPrintf("%s", "");
    ASSERT_NE(getcwd(work, sizeof work), nullptr);
    ASSERT_EQ(chdir(TOVAK_SOURCE_DIR "/game"), 0);
  }
  void TearDown() override { ASSERT_EQ(chdir(work), 0); }
  static std::string Log() {
    char path[600];
    snprintf(path, sizeof path, "%s/tovak.log", work);
    return ReadTextFile(path);
  }
  static char work[512];
};
char InGameFolder::work[512];

TEST_F(InGameFolder, StageLoads) {
  PlayerSlots slots{};
  ASSERT_EQ(PlayerSlotsInit(&slots, 4), 1);
  StageLoadEnv env{};
  env.path = "stages/terrace.def";
  env.gameCoord = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};
  env.slots = &slots;
  Stage stage{};
  ASSERT_EQ(StageLoad(&stage, &env), 1) << ErrorTextGet();
  EXPECT_STREQ(stage.settings.name, "Lantern Terrace");
  EXPECT_EQ(stage.settings.productVersion, VERSION_1_0);
  EXPECT_EQ(stage.zOffset, 392);
  ASSERT_NE(stage.bg, nullptr);
  EXPECT_GE(BGLayerCount(stage.bg), 3);
  EXPECT_EQ(Log().find("Info: stage"), std::string::npos);  // no compatible mode
  EXPECT_EQ(Log().find("Warning"), std::string::npos);
  StageFree(&stage);
  for (int n = 5; n <= slots.slotCount; n++) PlayerFree(slots.players[n]);
  PlayerSlotsFree(&slots);
}

TEST_F(InGameFolder, FightScreenLoads) {
  FightLoadEnv env{};
  env.gameWidth = 640;
  env.gameHeight = 480;
  env.targetWidth = 640;
  FightScreen fs{};
  ASSERT_EQ(FightLoadData(&fs, "data/fight.def", &env), 1) << ErrorTextGet();
  EXPECT_NE(fs.sprites, nullptr);
  EXPECT_NE(fs.fxSprites, nullptr);
  EXPECT_NE(fs.fxAnims, nullptr);
  for (int n = 0; n < 4; n++) EXPECT_NE(fs.fonts[n], nullptr) << "font " << n;
  EXPECT_EQ(fs.lifebar[1].rangeX2, -121);
  EXPECT_EQ(fs.round.matchWins, 2);
  EXPECT_EQ(fs.round.fight.kind, ELEMDEF_SPRITE);
  EXPECT_EQ(fs.round.koTime, 10);
  EXPECT_STREQ(fs.combo[1].textTemplate, " Hits");
  EXPECT_EQ(Log().find("Warning"), std::string::npos);
  FightScreenFree(&fs);

  // With sound on, the announcer's and the common sounds come along.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
  const SoundInitParams params = {8, 22050, SND_RESAMPLE_SDL, 0};
  ASSERT_EQ(SoundInit(16, 2, 10, &params), 1);
  env.soundOn = 1;
  ASSERT_EQ(FightLoadData(&fs, "data/fight.def", &env), 1) << ErrorTextGet();
  ASSERT_NE(fs.sounds, nullptr);
  EXPECT_GT(SoundSetCount(fs.sounds), 0);
  ASSERT_NE(fs.commonSounds, nullptr);
  EXPECT_GT(SoundSetCount(fs.commonSounds), 0);
  FightScreenFree(&fs);
  SoundShutdown();
  SDL_Quit();
}

}  // namespace
