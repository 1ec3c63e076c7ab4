/*
 * Loads screen packs from real files in a temporary copy of the sample game and checks what ends
 * up in the game variables, the error text and the status log. Most tests start from the small
 * valid pack that Pack() builds, drop or add groups and keys, and pass it to Load(), which writes
 * it to disk and runs MotifLoad(). Results are read through gv, which is allocated anew for each
 * test. A test that loads several packs must free the motif and the fight data between them, while
 * the log is compared only from the offset Load() remembered.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "core/Log.h"
#include "core/Path.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "fight/FightScreen.h"
#include "fight/FightTestFiles.h"
#include "frontend/GameMain.h"
#include "frontend/GameVars.h"
#include "frontend/Motif.h"
#include "frontend/SampleScreens.h"
#include "frontend/Select.h"
#include "graphics/scene/BG.h"
#include "support/TempWorkDir.h"

namespace {

// The whole test runs in a copy of the sample game: its sprites, fonts and fight screen.
class SampleGameEnv : public SampleGameDir {
 public:
  SampleGameEnv() : SampleGameDir("tovak_motif") {}
  void SetUp() override {
    SampleGameDir::SetUp();  // a status log left in the game folder is not this run's: it is gone
    LogPrintf("MotifTest\n");
  }
};
const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameEnv);

// A background is made of two groups, such as [TitleBGdef] and [TitleBG sky]. Tests drop either
// one to make that background fail. The text is taken by value, so the caller's copy stays as it
// was.
DefText BG(DefText d, const std::string &kind) {
  return d.Group(kind + "def", {}).Group(kind + " sky", {"type = normal", "spriteno = 0,0", "start = 0,0"});
}

// The smallest pack that loads with all five backgrounds. fadein.time is 0 on purpose, to show
// that it is raised, and there is no sound file and no [Demo Mode]. Each call builds a fresh text,
// so a test can change its copy freely.
DefText Pack() {
  DefText d;
  d.Group("Info", {"localcoord = 320,240"})
      .Group("Files", {"spr = system.sff", "fight = fight.def", "select = select.def", "font1 = f-6x9.def"})
      .Group("Title Info", {"fadein.time = 0", "fadeout.time = 7"})
      .Group("Option Info", {})
      .Group("Select Info", {"rows = 2", "columns = 3"})
      .Group("VS Screen", {})
      .Group("Victory Screen", {"enabled = 1"});
  for (const char *k : {"TitleBG", "VersusBG", "VictoryBG", "SelectBG", "OptionBG"}) d = BG(d, k);
  return d;
}

class MotifTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    // The scale and offset of a pack are worked out against this 320 x 240 game space, so it has
    // to be set before a load.
    CoordLocalSpace(&gv->config.gameCoord, 320, 240);
    gv->config.gameWidth = 320;
    gv->config.gameHeight = 240;
    gv->config.explodMax = 16;
    gv->config.sysExplodMax = 16;
    // A bare name, looked up in the motif folder set below; Load() writes the pack to the same
    // place, data/test.def.
    snprintf(gv->motifFile, sizeof gv->motifFile, "%s", "test.def");
    FileFindSetMotifDir("data/");
  }
  // The motif and the fight screen are reached through the game variables, so those are freed
  // last.
  void TearDown() override {
    MotifFree();
    FightDataFree();
    GameVarsFree();
  }
  // The error text is cleared and the log size taken just before MotifLoad(), so that whatever a
  // test then reads comes from this load. Returns 1 on success and 0 on failure.
  int Load(const DefText &d) {
    FrontendTestDir::Write("data/test.def", d.Text());
    ErrorTextClear();
    logStart = ReadTextFile("tovak.log").size();
    return MotifLoad();
  }
  // Does not move logStart, so a second call returns the same text again plus anything added
  // since. A test that wants only the newer part must advance logStart itself.
  std::string NewLog() { return ReadTextFile("tovak.log").substr(logStart); }
  struct FrontendTestDir {
    // ASSERT_NE only compiles in a function returning void, so this check could not stand in
    // Load(), which returns int. Binary mode keeps the line ends exactly as given.
    static void Write(const std::string &name, const std::string &text) {
      FILE *f = fopen(name.c_str(), "wb");
      ASSERT_NE(nullptr, f);
      fwrite(text.data(), 1, text.size(), f);
      fclose(f);
    }
  };
  GameVars *gv = nullptr;
  size_t logStart = 0;
};

TEST_F(MotifTest, LoadsTheWholePackAndItsFightScreen) {
  ASSERT_EQ(1, Load(Pack())) << ErrorTextGet();
  for (BGSet *bg : gv->motif.bgs) EXPECT_NE(nullptr, bg);
  EXPECT_NE(nullptr, gv->motif.sprites);
  EXPECT_NE(nullptr, gv->motif.fonts[1]);
  // Only the key font1 is in the pack, and its number is the slot, so slot 0 stays empty.
  EXPECT_EQ(nullptr, gv->motif.fonts[0]);
  EXPECT_EQ(nullptr, gv->motif.sounds) << "the sound device is closed";
  ASSERT_NE(nullptr, gv->fightScreen);
  EXPECT_NE(nullptr, gv->fightScreen->sprites);
  EXPECT_STREQ("select.def", gv->screens.selectFile);
  EXPECT_EQ(1, gv->screens.title.fadeInTime) << "raised to 1";
  EXPECT_EQ(7, gv->screens.title.fadeOutTime);
  // The pack has no [Demo Mode], and -1 is the value for no waiting time.
  EXPECT_EQ(-1, gv->screens.demo.titleWaitTime);
  ASSERT_NE(nullptr, gv->selectInfo.cells);
  EXPECT_EQ(2 * 3, gv->selectInfo.rows * gv->selectInfo.columns);
  // Two rows of three columns make six cells, so index 5 is the last one; no character list has
  // been read yet.
  EXPECT_EQ(SELECT_CELL_EMPTY, gv->selectInfo.cells[5].charIndex);
  const std::string log = NewLog();
  // Each text is searched for on its own, so the order of these lines is not checked. The
  // backgrounds share one line, which does fix their order.
  for (const char *line :
       {"  Load system file test.def...OK\n", "  Load system spr...OK\n", "  Load system fonts...OK\n",
        "  Load [Title Info]...OK\n", "  Load [Option Info]...OK\n", "  Load [Select Info]...OK\n",
        "  Load [VS Screen]...OK\n", "  Load [Victory Screen]...OK\n",
        "  Load TitleBG...VersusBG...VictoryBG...SelectBG...OptionBG...OK\n", "  Loading fight data\n",
        "  Fight data loaded OK\n"})
    EXPECT_NE(std::string::npos, log.find(line)) << line << "\n" << log;
  EXPECT_EQ(std::string::npos, log.find("Load system snd")) << "no sound device, no sound line";
}

// The scale is the game width over the pack width: 320 / 640 = 0.5. The centre is half the size
// less one, 640 / 2 - 1 = 319, and the offset puts it on the game's centre: 159 - 0.5 * 319 =
// -0.5. A size of 0 is raised to 1, which avoids a division by zero and gives 320 / 1 = 320.
TEST_F(MotifTest, LocalCoordGivesTheScaleAndCentre) {
  struct Case {
    const char *localcoord;
    float width, height, scale, centreX, centreY;
  } cases[] = {
      {"localcoord = 640,480", 640, 480, 0.5f, 319, 239},
      {"localcoord = 320,240", 320, 240, 1.0f, 159, 119},
      {"localcoord = 0,0", 1, 1, 320.0f, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.localcoord);
    DefText d = Pack();
    // The key is dropped first because Pack() already has one; otherwise the group would hold two.
    d.DropKey("localcoord").Add("Info", c.localcoord);
    ASSERT_EQ(1, Load(d)) << ErrorTextGet();
    EXPECT_EQ(c.width, gv->motif.coord.width);
    EXPECT_EQ(c.height, gv->motif.coord.height);
    EXPECT_FLOAT_EQ(c.scale, gv->motif.transform.xScale);
    EXPECT_FLOAT_EQ(c.scale, MotifScale());
    EXPECT_EQ(c.centreX, gv->motif.coord.centreX);
    EXPECT_EQ(c.centreY, gv->motif.coord.centreY);
    EXPECT_FLOAT_EQ(159.0f - c.scale * c.centreX, gv->motif.transform.xOffset) << "the game centre is 159";
    MotifFree();
    FightDataFree();
  }
}

// [Info] is not required. Without it the load succeeds and the coordinates keep the zeros of
// freshly allocated game variables.
TEST_F(MotifTest, WithoutInfoTheCoordinatesStayAsTheyWere) {
  ASSERT_EQ(1, Load(Pack().Drop("Info"))) << ErrorTextGet();
  EXPECT_EQ(0.0f, gv->motif.transform.xScale);
  EXPECT_EQ(0.0f, gv->motif.coord.width);
}

// Each case breaks one thing in an otherwise valid pack. "spr = test.def" names the pack itself, a
// file that exists but holds no sprites, and "fight = select.def" likewise exists but is no fight
// screen. This separates a missing file from an unusable one.
TEST_F(MotifTest, EachRequiredPieceMissingFailsWithItsText) {
  struct Case {
    const char *what;
    DefText def;
    const char *text;  // "" for the keys that fail silently
  } cases[] = {
      {"no [Files]", Pack().Drop("Files"), "Can't access [Files] group"},
      {"no spr", Pack().DropKey("spr"), "Missing spr specification in [Files]"},
      {"spr not there", Pack().DropKey("spr").Add("Files", "spr = nowhere.sff"),
       "Can't find file nowhere.sff"},
      {"spr not a sprite file", Pack().DropKey("spr").Add("Files", "spr = test.def"), "Can't load test.def"},
      {"no fight", Pack().DropKey("fight"), ""},
      {"no select", Pack().DropKey("select"), ""},
      {"empty select", Pack().DropKey("select").Add("Files", "select ="), ""},
      {"no [Title Info]", Pack().Drop("Title Info"), "Can't access [Title Info] group"},
      {"no [Option Info]", Pack().Drop("Option Info"), "Can't access [Option Info] group"},
      {"no [Select Info]", Pack().Drop("Select Info"), "Can't access [Select Info] group"},
      {"no rows", Pack().DropKey("rows"), "rows and columns must be at least 1"},
      {"no columns", Pack().DropKey("columns").Add("Select Info", "columns = -4"),
       "rows and columns must be at least 1"},
      {"no [VS Screen]", Pack().Drop("VS Screen"), "Can't access [VS Screen] group\n"},
      {"no TitleBG", Pack().Drop("TitleBG sky"), "Error loading TitleBG"},
      {"no VersusBG", Pack().Drop("VersusBG sky"), "Error loading VersusBG"},
      {"no SelectBG", Pack().Drop("SelectBGdef"), "Error loading SelectBG"},
      {"no OptionBG", Pack().Drop("OptionBG sky"), "Error loading OptionBG"},
      {"fight screen not there", Pack().DropKey("fight").Add("Files", "fight = gone.def"),
       "Can't find file gone.def"},
      {"fight screen broken", Pack().DropKey("fight").Add("Files", "fight = select.def"),
       "\nError loading fight data: select.def"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(0, Load(c.def));
    // An empty expected text needs its own check, because find("") succeeds on any string and
    // would prove nothing.
    if (c.text[0])
      EXPECT_NE(std::string::npos, std::string(ErrorTextGet()).find(c.text)) << ErrorTextGet();
    else
      EXPECT_STREQ("", ErrorTextGet());
    // Both also run after a failed load, so they must accept a motif or a fight screen that was
    // never filled, as when [Files] is missing.
    MotifFree();
    FightDataFree();
  }
}

TEST_F(MotifTest, OptionalPiecesMissingAreNotErrors) {
  ASSERT_EQ(1, Load(Pack().Drop("Victory Screen").Drop("VictoryBG sky"))) << ErrorTextGet();
  const std::string log = NewLog();
  EXPECT_NE(std::string::npos, log.find("  Load [Victory Screen]...Couldn't load\n")) << log;
  // The failed background ends the log line with its message, and loading goes on with the next
  // one.
  EXPECT_NE(std::string::npos, log.find("VictoryBG...Error loading VictoryBG\nSelectBG...")) << log;
  EXPECT_EQ(nullptr, gv->motif.bgs[MOTIF_BG_VICTORY]);
  // A failure that is tolerated must not leave its text behind, where a later error could pick it
  // up.
  EXPECT_STREQ("", LibErrorTextGet());
  EXPECT_EQ(0, gv->screens.victory.enabled);
}

TEST_F(MotifTest, UnloadThenReloadBringsEveryBackgroundBack) {
  ASSERT_EQ(1, Load(Pack())) << ErrorTextGet();
  MotifUnloadForMatch();
  for (BGSet *bg : gv->motif.bgs) EXPECT_EQ(nullptr, bg);
  EXPECT_EQ(nullptr, gv->motif.sprites);
  EXPECT_NE(nullptr, gv->motif.fonts[1]) << "fonts stay";
  logStart = ReadTextFile("tovak.log").size();
  MotifReload();
  for (BGSet *bg : gv->motif.bgs) EXPECT_NE(nullptr, bg);
  EXPECT_NE(nullptr, gv->motif.sprites);
  const std::string log = NewLog();
  // Compared as a whole, so an extra or repeated loading step would fail here.
  EXPECT_EQ("Reloading system sprite data...Reloading system background data...OK\n", log);
  // Moves past the first reload, so that the check below sees only what the second one writes.
  logStart += log.size();
  MotifReload();
  EXPECT_EQ("", NewLog()) << "nothing missing, nothing loaded";
}

// The value lists font, bank, alignment, then red, green and blue. Font 12 is out of range and
// becomes -1, while the rest of that value is still read. A colour left out is 256, one above the
// highest real value of 255, so it can be told from a given colour.
TEST_F(MotifTest, FontReferences) {
  struct Case {
    const char *value;
    int given;
    MotifFontRef ref;
  } cases[] = {
      {"12, 0, 1", 1, {-1, 0, 0, 1, 256, 256, 256}},       {"3", 1, {3, 0, 0, 0, 256, 256, 256}},
      {"2,1,-1,255,128,0", 1, {2, 0, 1, -1, 255, 128, 0}}, {"-1,4", 1, {-1, 0, 4, 0, 256, 256, 256}},
      {nullptr, 0, {-1, 0, 0, 0, 256, 256, 256}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.value ? c.value : "absent");
    std::string text = std::string("[G]\n") + (c.value ? std::string("f = ") + c.value + "\n" : "");
    MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
    TxtParseFile *f = TxtParseRead(s, 0);
    MFstreamClose(s);
    ASSERT_NE(nullptr, f);
    TxtParseFindGroup(f, "G");
    // Left uninitialised: the parser has to fill every field even when the key is absent and it
    // returns 0.
    MotifFontRef r;
    EXPECT_EQ(c.given, MotifFontRefParse(&r, f, "f"));
    EXPECT_EQ(c.ref.font, r.font);
    EXPECT_EQ(c.ref.source, r.source);
    EXPECT_EQ(c.ref.bank, r.bank);
    EXPECT_EQ(c.ref.align, r.align);
    EXPECT_EQ(c.ref.red, r.red);
    EXPECT_EQ(c.ref.green, r.green);
    EXPECT_EQ(c.ref.blue, r.blue);
    TxtParseClose(f);
  }
}

// p1 gives both name.offset 1,2 and name.pos 30,40, and ends up with 30,40; p2 gives only the
// offset 5,6 and keeps it. p2.spr replaces the default element, while p1 without one keeps sprite
// 9000,1. Items not named in the pack keep their default text.
TEST_F(MotifTest, ScreenSettingsDefaultsAndOverrides) {
  DefText d = Pack();
  d.Add("Title Info", "menu.itemname.watch =")
      .Add("Title Info", "menu.itemname.exit = \"Leave\"")
      .Add("VS Screen", "p1.pos = 10,20")
      .Add("VS Screen", "p2.spr = 5,6")
      .Add("VS Screen", "p1.name.offset = 1,2")
      .Add("VS Screen", "p1.name.pos = 30,40")
      .Add("VS Screen", "p2.name.offset = 5,6")
      .Group("Demo Mode", {"enabled = 1", "title.waittime = 300", "debuginfo = 1"})
      .Group("Continue Screen", {"enabled = 1", "storyboard = cont.def"});
  ASSERT_EQ(1, Load(d)) << ErrorTextGet();
  const MotifScreens &s = gv->screens;
  EXPECT_STREQ("", s.title.itemNames[MOTIF_ITEM_WATCH]) << "an empty value hides the item";
  EXPECT_STREQ("Leave", s.title.itemNames[MOTIF_ITEM_EXIT]);
  EXPECT_STREQ("VS Mode", s.title.itemNames[MOTIF_ITEM_VERSUS]);
  EXPECT_EQ(159, s.title.menuPosX);
  EXPECT_EQ(13, s.title.itemSpacingY);
  EXPECT_EQ(-32, s.title.boxCursorCoords[0]);
  EXPECT_EQ(-1, s.title.cursorMoveSnd.group);
  EXPECT_EQ(150, s.vs.time);
  EXPECT_EQ(ELEMDEF_SPRITE, s.vs.p[0].kind);
  EXPECT_EQ(9000, s.vs.p[0].number);
  EXPECT_EQ(1, s.vs.p[0].subNumber);
  EXPECT_EQ(1, s.vs.p[0].facing);
  EXPECT_EQ(10, s.vs.p[0].offsetX);
  EXPECT_EQ(20, s.vs.p[0].offsetY);
  EXPECT_EQ(5, s.vs.p[1].number) << "an element given replaces the default";
  EXPECT_EQ(30, s.vs.nameOffsetX[0]) << "name.pos wins";
  EXPECT_EQ(40, s.vs.nameOffsetY[0]);
  EXPECT_EQ(5, s.vs.nameOffsetX[1]);
  EXPECT_EQ(300, s.demo.titleWaitTime);
  EXPECT_EQ(1, s.demo.debugInfo);
  EXPECT_EQ(1, s.continueScreen.enabled);
  EXPECT_STREQ("cont.def", s.continueScreen.storyboard);
  EXPECT_EQ(159, s.continueScreen.posX);
  EXPECT_EQ(0, s.win.enabled) << "a missing optional group leaves its settings";
}

// The same 300 is accepted in the test above, where enabled is 1; here it is ignored and the value
// stays -1.
TEST_F(MotifTest, DemoWaitTimeNeedsTheGroupEnabled) {
  ASSERT_EQ(1, Load(Pack().Group("Demo Mode", {"enabled = 0", "title.waittime = 300"}))) << ErrorTextGet();
  EXPECT_EQ(-1, gv->screens.demo.titleWaitTime);
}

TEST_F(MotifTest, TheSampleScreenPackLoads) {
  // Replaces the name from SetUp() and calls MotifLoad() directly, as this pack is already on disk
  // and Load() would write another.
  snprintf(gv->motifFile, sizeof gv->motifFile, "%s", "system.def");
  ErrorTextClear();
  ASSERT_EQ(1, MotifLoad()) << ErrorTextGet();
  EXPECT_NE(nullptr, gv->motif.sprites);
  EXPECT_STREQ("sound/title.mod", gv->motif.titleBgm.path);
  EXPECT_STREQ("logo.def", gv->screens.logoStoryboard);
  EXPECT_STREQ("intro.def", gv->screens.introStoryboard);
  EXPECT_EQ(5, gv->selectInfo.columns);
  EXPECT_STREQ("Arcade", gv->screens.title.itemNames[MOTIF_ITEM_ARCADE]);
  // The order matters: MotifLoad() supplies the select file's name and the cells, the list must
  // exist before the file is opened, and the file must be open before it is read. The fixture does
  // not free the list, so the test does so at its end.
  ASSERT_TRUE(SelectCharListNew());
  ASSERT_TRUE(SelectOpenDef(gv->screens.selectFile)) << ErrorTextGet();
  ASSERT_TRUE(SelectLoadDef()) << ErrorTextGet();
  ASSERT_EQ(1, gv->chars.count);
  EXPECT_STREQ("chars/talvi/", gv->chars.entries[0].folder);
  EXPECT_NE(nullptr, gv->selectInfo.cells[0].portraits);
  // The random cell takes a place in the grid but adds no character, which is why the count above
  // is 1.
  EXPECT_EQ(SELECT_CELL_RANDOM, gv->selectInfo.cells[1].charIndex);
  EXPECT_EQ(1, gv->chars.stageCount);
  SelectCharListFree();
}

}  // namespace
