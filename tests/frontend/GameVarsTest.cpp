/*
 * Checks how the game-wide record is allocated, filled, refused and freed, and how window focus,
 * the system fonts and the screen pack path act on it. The fixture allocates the record and sets
 * small limits, and its tests then call the function under check on gGameVars. GameVarsInit has to
 * come after GameVarsAlloc and the video mode, as the screen buffer it makes takes its size from
 * that mode. The last two tests need no allocated record and run without the fixture.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "FrontendTestDir.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/Video.h"
#include "frontend/GameMain.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

class GameVarsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ErrorTextClear();
    ASSERT_TRUE(GameVarsAlloc());
    // the smallest values the configuration allows
    gGameVars->config.spriteDecompressionBufferSize = 128;
    gGameVars->config.layeredSpriteMax = 32;
    gGameVars->config.afterImageMax = 1;
    gGameVars->config.helperMax = 56;
    VideoSetConfiguredMode(64, 48, 16);
  }
  void TearDown() override { GameVarsFree(); }
  // Built before SetUp and destroyed after TearDown, so the working folder is the temporary one
  // for as long as the record exists.
  FrontendTestDir dir_;
};

TEST_F(GameVarsTest, InitSetsStartValuesAndProbesTheFolder) {
  ASSERT_EQ(1, GameVarsInit()) << ErrorTextGet();
  const GameVars *g = gGameVars;
  EXPECT_EQ(1, g->folderWritable);
  EXPECT_NE(0, access("_tovak__.tmp", F_OK)) << "the probe is removed again";
  EXPECT_EQ(0x01000000, g->versionWords[0]);
  EXPECT_EQ(0x01000000, g->versionWords[1]);
  EXPECT_STREQ("system.def", g->motifFile);
  EXPECT_STREQ("data/", FileFindGetMotifDir());
  EXPECT_EQ(60, g->slotCount);
  EXPECT_EQ(-1, g->lastUsedSlot);
  EXPECT_EQ(1, g->inputSet[0]);
  EXPECT_EQ(2, g->inputSet[1]);
  EXPECT_EQ(1, g->lifebarsShown);
  EXPECT_NE(nullptr, g->sprCache);
  EXPECT_NE(nullptr, g->palFX);
  ASSERT_NE(nullptr, g->screen);
  EXPECT_EQ(g->screen, DrawTargetGet()->set) << "the screen buffer is the drawing target";
  EXPECT_EQ(64, DrawTargetGet()->width);
  EXPECT_NE(nullptr, g->drawList);
  EXPECT_NE(nullptr, g->animObjects);
  EXPECT_NE(nullptr, g->debugClipboard);
}

TEST_F(GameVarsTest, UnwritableFolderLeavesTheFlagClear) {
  // a folder in the probe's place makes the create fail, even for root
  ASSERT_EQ(0, mkdir("_tovak__.tmp", 0755));
  // A folder that can't be written to is no failure of the start: init still returns 1 and just
  // leaves folderWritable at 0.
  ASSERT_EQ(1, GameVarsInit());
  EXPECT_EQ(0, gGameVars->folderWritable);
}

TEST_F(GameVarsTest, FailedInitFreesTheRecordAndKeepsItsMessage) {
  // kilobytes x 1,024 does not fit the cache's size
  gGameVars->config.spriteDecompressionBufferSize = 3000000;
  // 3,000,000 x 1,024 is 3,072,000,000, above the 2,147,483,647 that a signed 32-bit number holds.
  // The failing init frees the record itself, so gGameVars is null from here on.
  EXPECT_EQ(0, GameVarsInit());
  EXPECT_EQ(nullptr, gGameVars);
  EXPECT_STREQ("Can't allocate sprite decompression buffer.", ErrorTextGet());
  EXPECT_EQ(nullptr, DrawTargetGet()->set) << "the freed screen buffer is no longer the target";
  GameVarsFree();  // a second free does nothing
}

TEST_F(GameVarsTest, FocusLossMutesSoundEffectsOnlyWhenAsked) {
  struct Case {
    int mode, mutedWhileAway;
  };
  const Case cases[] = {{SFX_BG_MUTE, 1}, {SFX_BG_PLAY, 0}};
  for (const Case &c : cases) {
    gGameVars->config.sfxBackgroundMode = c.mode;
    FocusHandler(0);
    EXPECT_EQ(0, gGameVars->focus);
    EXPECT_EQ(c.mutedWhileAway, gGameVars->volume.sfxMuted) << c.mode;
    FocusHandler(1);
    // Getting the focus back clears the mute in both modes, which also leaves the next case a
    // clean start.
    EXPECT_EQ(1, gGameVars->focus);
    EXPECT_EQ(0, gGameVars->volume.sfxMuted) << c.mode;
  }
}

TEST_F(GameVarsTest, SystemFontsNameTheMissingFile) {
  struct Case {
    const char *removed;
    int result;
    const char *error;
  };
  const Case cases[] = {
      {nullptr, 1, ""},
      {"font/options.def", 1, ""},  // the 6x9 font serves instead
      {"font/f-6x9.def", 0, "f-6x9.def"},
      {"font/f-4x6.def", 0, "f-4x6.def"},
  };
  for (const Case &c : cases) {
    ASSERT_EQ(0, system("rm -rf font && cp -r " TOVAK_SOURCE_DIR "/game/font ."));
    if (c.removed) {
      ASSERT_EQ(0, remove(c.removed));
    }
    ErrorTextClear();
    LibErrorCodeSet(LIBERR_NONE);
    // Set in each pass because the record is allocated anew at the end of the loop and loses its
    // configuration.
    gGameVars->config.gameHeight = 480;
    EXPECT_EQ(c.result, SystemFontsLoad()) << c.error;
    EXPECT_STREQ(c.error, ErrorTextGet());
    EXPECT_EQ(c.result ? LIBERR_NONE : LIBERR_FONTS, LibErrorCodeGet());
    if (c.result) {
      EXPECT_NE(nullptr, gGameVars->font4x6);
      EXPECT_NE(nullptr, gGameVars->font6x9);
      // The one case that removes a file and still succeeds is the options font, so the two
      // pointers are equal exactly there.
      EXPECT_EQ(c.removed != nullptr, gGameVars->fontOptions == gGameVars->font6x9);
    }
    GameVarsFree();  // frees whatever loaded
    ASSERT_TRUE(GameVarsAlloc());
  }
}

TEST(SystemFonts, OptionsFontHeightFollowsTheGameHeight) {
  // Pairs of game height and font height, on both sides of each step: 479 gives 10 and 480 gives
  // 20, 719 gives 20 and 720 gives 30.
  const int cases[][2] = {{240, 10}, {479, 10}, {480, 20}, {719, 20}, {720, 30}, {1080, 30}};
  for (const auto &c : cases) EXPECT_EQ(c[1], SystemOptionsFontHeight(c[0])) << c[0];
}

TEST(SysMotif, CommandLineScreenPackLivesUnderData) {
  struct Case {
    const char *given, *dir, *file;
  };
  // A name without a .def ending, in either letter case, is all folder and gets system.def;
  // otherwise the text after the last slash or backslash is the file.
  const Case cases[] = {
      {"tarvo", "data/tarvo/", "system.def"},
      {"tarvo/other.DEF", "data/tarvo/", "other.DEF"},
      {"tarvo\\x.def", "data/tarvo\\", "x.def"},
      {"a/b", "data/a/b/", "system.def"},
      {".def", "data/", ".def"},
  };
  GameVars g = {};
  for (const Case &c : cases) {
    SysMotifPathSet(&g, c.given);
    EXPECT_STREQ(c.dir, FileFindGetMotifDir()) << c.given;
    EXPECT_STREQ(c.file, g.motifFile) << c.given;
  }
}

}  // namespace
