/*
 * Checks loading a stage from a text definition: the values read and derived, the error texts, the
 * background folder, the music request, the helper players and the log. Most tests take one
 * complete definition, change a group or key, and hand it to the fixture, which writes it to disk
 * and runs the load on that file. Stage and load settings belong to the fixture, so within a test
 * a later load meets what earlier ones left. The last test checks bit arithmetic alone.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "characters/Player.h"
#include "core/Log.h"
#include "fight/FightTestFiles.h"
#include "fight/Stage.h"
#include "graphics/scene/BG.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_stage"));

// Returned by value, so a case can chain Drop, DropKey or Add without touching another. Many
// expected numbers below rest on these lines.
DefText LedgeStage() {
  return DefText()
      .Group("Info", {"name = \"Quarry Ledge\"", "displayname = \"The Quarry Ledge\"",
                      "author = \"Orin Vale\"", "versiondate = 06,29,2010", "tovakversion = 1.0"})
      .Group("Camera", {"startx = 0", "starty = 0", "boundleft = -150", "boundright = 150", "boundhigh = -40",
                        "boundlow = 0", "tension = 60", "verticalfollow = 0.3"})
      .Group("PlayerInfo", {"p1startx = -70", "p1starty = 0", "p1facing = 1", "p2startx = 70", "p2starty = 0",
                            "p2facing = -1", "leftbound = -1000", "rightbound = 1000"})
      .Group("Bound", {"screenleft = 15", "screenright = 16"})
      .Group("StageInfo", {"zoffset = 190", "autoturn = 1", "resetbg = 0", "localcoord = 320,240"})
      .Group("Shadow", {"intensity = 96", "color = 8,16,24", "yscale = 0.3"})
      .Group("BGdef", {"spr = ledge.sff"})
      .Group("BG floor", {"type = normal", "spriteno = 0,0"});
}

// All loads of a test share one stage, which is freed once, in TearDown. A repeated load therefore
// also checks that StageLoad accepts a stage that is already filled.
class StageLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    mkdir("st", 0755);
    ASSERT_TRUE(WriteTinySff("st/ledge.sff"));
    env.path = "st/ledge.def";
    // Aspect and centre follow from the size: 480 / 640 = 0.75, (640 - 1) / 2 = 319.5, (480 - 1) /
    // 2 = 239.5.
    env.gameCoord = {640.0f, 480.0f, 0.75f, 319.5f, 239.5f};
  }
  void TearDown() override { StageFree(&stage); }

  // Gives -1 when the file can't be written, which matches neither the 1 of a good load nor the 0
  // of a failed one.
  int Load(const DefText &def) {
    FILE *f = fopen(env.path, "w");
    if (!f) return -1;
    fputs(def.Text().c_str(), f);
    fclose(f);
    return StageLoad(&stage, &env);
  }

  Stage stage{};
  StageLoadEnv env{};
};

TEST_F(StageLoadTest, ReadsTheGroups) {
  ASSERT_EQ(Load(LedgeStage()), 1) << ErrorTextGet();
  const StageSettings &s = stage.settings;
  EXPECT_STREQ(s.name, "Quarry Ledge");
  EXPECT_STREQ(s.displayName, "The Quarry Ledge");
  EXPECT_STREQ(s.author, "Orin Vale");
  EXPECT_EQ(s.productVersion, 0x01000000);
  EXPECT_EQ(s.boundLeft, -150);
  EXPECT_EQ(s.boundHigh, -40);
  EXPECT_EQ(s.tension, 60);
  EXPECT_EQ(s.floorTension, 0);  // default
  EXPECT_FLOAT_EQ(s.verticalFollow, 0.3f);
  // Players 3 and 4 stand 25 units behind their partners unless given.
  EXPECT_EQ(s.playerStartX[2], -95);
  // Behind means away from the middle: -70 - 25 = -95 and 70 + 25 = 95.
  EXPECT_EQ(s.playerStartX[3], 95);
  EXPECT_EQ(s.playerFacing[3], -1);
  EXPECT_EQ(s.screenLeft, 15);
  EXPECT_EQ(s.screenRight, 16);
  EXPECT_EQ(s.autoTurn, 1);
  EXPECT_EQ(s.resetBg, 0);
  EXPECT_FLOAT_EQ(s.xScale, 1.0f);
  EXPECT_EQ(s.shadowIntensity, 96);
  // Colour 8,16,24 packed into 5, 6 and 5 bits: 8 / 8 = 1, 16 / 4 = 4, 24 / 8 = 3.
  EXPECT_EQ(s.shadowColour, (uint16_t)((1 << 11) | (4 << 5) | 3));
  EXPECT_FLOAT_EQ(s.shadowYScale, 0.3f);
  // Local 320 x 240 on a 640 x 480 game: scale 2, zoffset in game units.
  EXPECT_FLOAT_EQ(s.localCoord.centreX, 159.0f);
  EXPECT_FLOAT_EQ(s.toGame.xScale, 2.0f);
  EXPECT_EQ(stage.zOffset, 380);
  EXPECT_EQ(stage.zOffsetConfigured, 380);
  EXPECT_EQ(stage.zOffsetLink, -1);
  EXPECT_EQ(s.cutLow, 38);  // 240 - 190 - 240 / 20
  ASSERT_NE(stage.bg, nullptr);
  EXPECT_EQ(BGLayerCount(stage.bg), 1);
  EXPECT_EQ(stage.bg->stageFlag, 0);  // 1.0 needs no compatible mode
  EXPECT_FLOAT_EQ(BGGetLayer(stage.bg, 0)->scaleX, 2.0f);
}

TEST_F(StageLoadTest, DefaultsAndDerivedValues) {
  // All expected fields are checked in each case, so a side effect on another value shows too. A
  // localcoord of 0,0 becomes 1 x 1, which makes the scale 640 and zoffset 190 * 640 = 121600.
  // With zoffset 235 the derived cutlow would be 240 - 235 - 12 = -7 and is held at 0; with a
  // zoffsetlink it isn't derived and stays -1.
  struct Case {
    const char *what;
    DefText def;
    int p3x, cutLow, localW, localH, zOffset, marked;
    // Without [Info] both names are empty, but an [Info] that lacks name gives Undefined. A
    // missing display name takes the name.
    const char *name, *displayName;
  } cases[] = {
      {"p3 given", LedgeStage().Add("PlayerInfo", "p3startx = -33"), -33, 38, 320, 240, 380, 0,
       "Quarry Ledge", "The Quarry Ledge"},
      {"localcoord 0,0", LedgeStage().DropKey("localcoord").Add("StageInfo", "localcoord = 0,0"), -95, 0, 1,
       1, 121600, 0, "Quarry Ledge", "The Quarry Ledge"},
      {"cutlow given", LedgeStage().Add("Camera", "cutlow = 5"), -95, 5, 320, 240, 380, 0, "Quarry Ledge",
       "The Quarry Ledge"},
      {"zoffsetlink keeps cutlow", LedgeStage().Add("StageInfo", "zoffsetlink = 3"), -95, -1, 320, 240, 380,
       0, "Quarry Ledge", "The Quarry Ledge"},
      {"cutlow not below 0", LedgeStage().DropKey("zoffset").Add("StageInfo", "zoffset = 235"), -95, 0, 320,
       240, 470, 0, "Quarry Ledge", "The Quarry Ledge"},
      {"no [Info]: empty name, pre-1.0", LedgeStage().Drop("Info"), -95, 38, 320, 240, 380, 1, "", ""},
      {"no display name", LedgeStage().DropKey("displayname"), -95, 38, 320, 240, 380, 0, "Quarry Ledge",
       "Quarry Ledge"},
      {"no name", LedgeStage().DropKey("name").DropKey("displayname"), -95, 38, 320, 240, 380, 0, "Undefined",
       "Undefined"},
  };
  for (Case &c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(Load(c.def), 1) << ErrorTextGet();
    const StageSettings &s = stage.settings;
    EXPECT_EQ(s.playerStartX[2], c.p3x);
    EXPECT_EQ(s.cutLow, c.cutLow);
    EXPECT_FLOAT_EQ(s.localCoord.width, (float)c.localW);
    EXPECT_FLOAT_EQ(s.localCoord.height, (float)c.localH);
    EXPECT_EQ(stage.zOffset, c.zOffset);
    EXPECT_EQ(stage.bg->stageFlag, c.marked);
    EXPECT_STREQ(s.name, c.name);
    EXPECT_STREQ(s.displayName, c.displayName);
  }
}

// In these cases an absent group is reported as missing, an absent key as unreadable. A background
// failure gives two lines, the cause first, so the stage's message must be added to the text and
// not replace it.
TEST_F(StageLoadTest, MissingGroupsAndKeys) {
  const std::string p = "st/ledge.def";
  struct Case {
    DefText def;
    std::string message;
  } cases[] = {
      {LedgeStage().Drop("Camera"), "Missing camera info: " + p},
      {LedgeStage().Drop("PlayerInfo"), "Missing player info: " + p},
      {LedgeStage().DropKey("p2facing"), "Can't read player info: " + p},
      {LedgeStage().DropKey("leftbound"), "Can't read player info: " + p},
      {LedgeStage().Drop("Bound"), "Missing bound info: " + p},
      {LedgeStage().DropKey("screenright"), "Can't read bound info: " + p},
      {LedgeStage().Drop("StageInfo"), "Missing stage info: " + p},
      {LedgeStage().Drop("BG floor"), "Need at least one [BG] type bg\nBG error reading " + p},
      {LedgeStage().DropKey("spr").Add("BGdef", "spr = gone.sff"),
       "Error reading sprite gone.sff\nBG error reading " + p},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    ErrorTextClear();
    EXPECT_EQ(Load(c.def), 0);
    EXPECT_EQ(ErrorTextGet(), c.message);
  }
  // Calls StageLoad directly, since Load would create the file. The error text isn't cleared
  // first, so this message has to replace the last case's.
  env.path = "st/none.def";
  EXPECT_EQ(StageLoad(&stage, &env), 0);
  EXPECT_STREQ(ErrorTextGet(), "Can't open stage: st/none.def");
}

// A sprite path under "stages/" is read from the game folder, any other from the stage's folder.
TEST_F(StageLoadTest, BackgroundFolder) {
  mkdir("stages", 0755);
  ASSERT_TRUE(WriteTinySff("stages/shared.sff"));
  EXPECT_EQ(Load(LedgeStage().DropKey("spr").Add("BGdef", "spr = stages/shared.sff")), 1) << ErrorTextGet();
  EXPECT_EQ(Load(LedgeStage().DropKey("spr").Add("BGdef", "spr = STAGES\\shared.sff")), 1) << ErrorTextGet();
  // Read from the stage's folder, the same name is missing.
  EXPECT_EQ(Load(LedgeStage().DropKey("spr").Add("BGdef", "spr = shared.sff")), 0);
}

TEST_F(StageLoadTest, Music) {
  // Static because a lambda without captures can't reach ordinary locals. The values outlast the
  // test, so the counter and result are set again before use.
  static BGMSpec started;
  static int starts, result;
  starts = 0;
  result = 1;
  env.musicEnabled = 1;
  env.musicStart = [](const BGMSpec *req) {
    started = *req;
    starts++;
    if (!result) ErrorTextSet("music refused");
    return result;
  };
  DefText withMusic = LedgeStage().Group(
      "Music", {"bgmusic = Sound/Ledge.MP3", "bgmvolume = 80", "bgmloopstart = 10", "bgmloopend = 90"});
  ASSERT_EQ(Load(withMusic), 1);
  EXPECT_EQ(starts, 1);
  EXPECT_STREQ(started.path, "sound/ledge.mp3");
  EXPECT_DOUBLE_EQ(started.volume, 80.0);
  EXPECT_EQ(started.loopStart, 10);
  EXPECT_EQ(started.loopEnd, 90);
  EXPECT_STREQ(stage.settings.music.path, "sound/ledge.mp3");

  // A forced track doesn't inherit the stage's settings: volume is 100 instead of 80, and the loop
  // runs from 0 to -1 instead of 10 to 90.
  env.forcedMusic = "sound/finale.mp3";
  ASSERT_EQ(Load(withMusic), 1);
  EXPECT_STREQ(started.path, "sound/finale.mp3");
  EXPECT_DOUBLE_EQ(started.volume, 100.0);
  EXPECT_EQ(started.loop, 1);
  EXPECT_EQ(started.loopStart, 0);
  EXPECT_EQ(started.loopEnd, -1);

  env.forcedMusic = nullptr;
  env.musicForbidden = 1;
  starts = 0;
  ASSERT_EQ(Load(withMusic), 1);
  EXPECT_EQ(starts, 0);

  env.musicForbidden = 0;
  EXPECT_EQ(Load(LedgeStage()), 1);  // no music named: nothing starts
  EXPECT_EQ(starts, 0);
  // A refused start fails the whole load and passes its error text on. With music off the start
  // isn't called, so the same refusal no longer matters.
  result = 0;
  EXPECT_EQ(Load(withMusic), 0);
  EXPECT_STREQ(ErrorTextGet(), "music refused");
  env.musicEnabled = 0;
  starts = 0;
  EXPECT_EQ(Load(withMusic), 1);
  EXPECT_EQ(starts, 0);
}

// Begins with used values in the id counter, team entries and debug page, so the checks show that
// a load resets them.
TEST_F(StageLoadTest, HelperRecords) {
  PlayerSlots slots{};
  ASSERT_EQ(PlayerSlotsInit(&slots, 4), 1);
  slots.nextId = 17;
  int entries[2] = {3, 2}, page = 5;
  env.slots = &slots;
  env.teamCurrentEntry[0] = &entries[0];
  env.teamCurrentEntry[1] = &entries[1];
  env.debugPage = &page;
  env.debugOn = 1;
  for (int round = 0; round < 2; round++) {  // a second load replaces the first load's helpers
    ASSERT_EQ(Load(LedgeStage()), 1) << ErrorTextGet();
    for (int n = 5; n <= 8; n++) {
      ASSERT_NE(slots.players[n], nullptr);
      EXPECT_EQ(slots.players[n]->slot, n);
      EXPECT_EQ(slots.players[n]->id, n - 5);  // ids start again at 0
      // Slot 5 sets bit 4 of word 1, which is 16; slot 8 sets bit 7, which is 128.
      EXPECT_EQ(slots.players[n]->palFXMask[1], 1 << (n - 1));
    }
  }
  EXPECT_EQ(slots.players[4], nullptr);
  EXPECT_EQ(entries[0], 0);
  EXPECT_EQ(entries[1], 0);
  EXPECT_EQ(page, 1);
  for (int n = 5; n <= 8; n++) PlayerFree(slots.players[n]);
  PlayerSlotsFree(&slots);
}

TEST_F(StageLoadTest, ProgressLines) {
  PlayerSlots slots{};
  ASSERT_EQ(PlayerSlotsInit(&slots, 4), 1);
  env.slots = &slots;
  // Without [Info] the name is empty, hence the two spaces in the expected line, and the stage
  // counts as pre-1.0.
  ASSERT_EQ(Load(LedgeStage().Drop("Info")), 1) << ErrorTextGet();
  for (int n = 5; n <= 8; n++) PlayerFree(slots.players[n]);
  PlayerSlotsFree(&slots);
  const std::string log = ReadTextFile("tovak.log");
  EXPECT_NE(log.find("Info: stage  loading in pre-1.0 compatible mode\n  Loading BG...OK\n"
                     "  Allocating helpers...OK\n"),
            std::string::npos)
      << log;
}

// The bits begin in word 1: word = 1 + (slot - 1) / 32 and bit = (slot - 1) % 32. Slot 32 takes
// the last bit of word 1, 33 the first of word 2, and 60 gives 59 = 32 + 27.
TEST(StageHelperMask, WordAndBitPerSlot) {
  struct Case {
    int slot, word, bit;
  } cases[] = {{5, 1, 4}, {32, 1, 31}, {33, 2, 0}, {60, 2, 27}};
  for (const Case &c : cases) {
    // Not initialised, so the function has to write the zero words as well as the one that holds
    // the bit.
    int words[PalFXMaskWords];
    StageHelperPalFXMask(c.slot, words, PalFXMaskWords);
    for (int w = 0; w < PalFXMaskWords; w++)
      EXPECT_EQ(words[w], w == c.word ? (int)(1u << c.bit) : 0) << "slot " << c.slot << " word " << w;
  }
}

}  // namespace
