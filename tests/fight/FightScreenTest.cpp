/*
 * Tests the loading of a fight screen layout: a complete definition is built in memory as DefText,
 * written to fs/fight.def, read by FightLoadData and compared field by field. Tests for defaults
 * and failures start from that same layout and drop, replace or add single pieces, so each result
 * can be traced to one change. Two further tests skip the fixture and run ElemDefParse on small
 * files of their own. The files lie under relative paths and stay there from one test to the next,
 * so a test that writes extra files which would change another's result has to remove them.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include <SDL.h>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "fight/FightScreen.h"
#include "fight/FightTestFiles.h"
#include "graphics/Anim.h"
#include "support/RunCommand.h"
#include "support/SndWriter.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_fightscreen"));

// Builds one group with the same keys for every player, so a wrong player index shows up in the
// position: p4 gets x = 10 * 4 = 40. With power set, each player also gets a counter font and the
// group one level sound.
DefText Bars(const char *group, int players, bool power) {
  std::vector<std::string> lines;
  for (int p = 1; p <= players; p++) {
    std::string k = "p" + std::to_string(p);
    lines.push_back(k + ".pos = " + std::to_string(10 * p) + ",12");
    lines.push_back(k + ".range.x = 0,-120");
    lines.push_back(k + ".bg0.spr = 0,0");
    lines.push_back(k + ".mid.spr = 0,0");
    lines.push_back(k + ".front.anim = 0");
    if (power) lines.push_back(k + ".counter.font = 1,0,1");
  }
  if (power) lines.push_back("level1.snd = 5,1");
  return DefText().Group(group, lines);
}

// The smallest layout the tests treat as complete. Many keys are left out on purpose, so that the
// loader's defaults can be checked beside the values given here. The closing "Begin Action 40"
// group puts an animation into the layout file itself, apart from those in fightfx.air.
DefText ArenaScreen() {
  DefText d;
  d.Group("Files", {"sff = fight.sff", "snd = fight.snd", "fightfx.sff = fightfx.sff",
                    "fightfx.air = fightfx.air", "common.snd = common.snd"});
  // Each Bars result holds exactly one group, which is why groups[0] is enough to carry it over.
  for (auto g : {Bars("Lifebar", 2, false), Bars("Turns Lifebar", 2, false), Bars("Simul Lifebar", 4, false),
                 Bars("Powerbar", 2, true)})
    d.groups.push_back(g.groups[0]);
  d.Group("Face", {"p1.pos = 5,5", "p1.face.spr = 9000,0", "p2.pos = 300,5", "p2.bg.spr = 0,0"})
      .Group("Simul Face", {"p3.facing = 1"})
      .Group("Turns Face", {"p1.teammate.pos = 4,4", "p1.teammate.spacing = 8,0", "p1.teammate.ko.anim = 0",
                            "p2.teammate.facing = 1"})
      .Group("Name", {"p1.pos = 5,30", "p1.name.font = 0,0,1"})
      .Group("Simul Name", {})
      .Group("Turns Name", {})
      .Group("Time", {"pos = 160,24", "counter.font = 2,0,0"})
      .Group("Combo", {"pos = 10,80", "counter.font = 2,0,1", "text.font = 1,0,1", "text.text = \"hits!\""})
      .Group("Round", {"match.wins = 3", "over.hittime = 25", "round.default.font = 3,0,0",
                       "round.default.text = \"Round %%i\"", "round1.snd = 7,1", "fight.time = 12"})
      .Group("WinIcon", {"p1.n.spr = 0,0", "p2.perfect.spr = 0,0", "useiconupto = 20"})
      .Group("fightfx", {"scale = 0.5"})
      .Group("Begin Action 40", {"0,0, 0,0, 6"});
  return d;
}

// Gives each test a fresh screen and environment plus the files the layout names. The two sound
// files are not made here, so the ordinary loads depend on sound being off.
class FightLoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because the folder already exists when an earlier test of the same run
    // has made it.
    mkdir("fs", 0755);
    ASSERT_TRUE(WriteTinySff("fs/fight.sff"));
    ASSERT_TRUE(WriteTinySff("fs/fightfx.sff"));
    ASSERT_TRUE(Write("fs/fightfx.air", "[Begin Action 0]\n0,0, 0,0, 5\n"));
    // Exists but is no sprite file, which separates "Can't load" from "Can't find file" in the
    // failure table.
    ASSERT_TRUE(Write("fs/bad.sff", "not a sprite file"));
    // Expected values are derived from this size: the built-in texts sit at its centre, 320,240,
    // and the second team's combo starts at 640 + 40 - 1.
    env.gameWidth = 640;
    env.gameHeight = 480;
    env.targetWidth = 640;
    env.explodMax = 64;
    env.sysExplodMax = 32;
  }
  // Also runs after a failed load or a failed SetUp, so the screen may hold nothing when it is
  // freed.
  void TearDown() override { FightScreenFree(&fs); }

  static bool Write(const char *path, const std::string &text) {
    FILE *f = fopen(path, "w");
    if (!f) return false;
    fputs(text.c_str(), f);
    // Closing flushes the buffered text, so this result also reports a write that fails only at
    // the end.
    return fclose(f) == 0;
  }
  int Load(const DefText &def) {
    // -1 differs from the loader's expected 1 and 0, so a layout that could not be written never
    // passes as an expected load failure.
    if (!Write("fs/fight.def", def.Text())) return -1;
    return FightLoadData(&fs, "fs/fight.def", &env);
  }

  // Value-initialised because TearDown hands it to FightScreenFree even when no load has taken
  // place.
  FightScreen fs{};
  FightLoadEnv env{};
};

TEST_F(FightLoadTest, ReadsTheLayout) {
  ASSERT_EQ(Load(ArenaScreen()), 1) << ErrorTextGet();
  EXPECT_NE(fs.sprites, nullptr);
  EXPECT_NE(fs.fxSprites, nullptr);
  // An assertion that stops the test, since the pointer is passed to the lookup on the next line.
  ASSERT_NE(fs.fxAnims, nullptr);
  EXPECT_NE(AnimSetFindAction(fs.fxAnims, 0), nullptr);
  ASSERT_NE(fs.anims, nullptr);  // the file's own actions
  EXPECT_NE(AnimSetFindAction(fs.anims, 40), nullptr);
  EXPECT_FLOAT_EQ(fs.fxScale, 0.5f);

  EXPECT_EQ(fs.simulLifebar[3].posX, 40);
  EXPECT_EQ(fs.lifebar[1].rangeX2, -120);
  EXPECT_EQ(fs.lifebar[0].bg[0].kind, ELEMDEF_SPRITE);
  EXPECT_EQ(fs.lifebar[0].front.kind, ELEMDEF_ANIM);
  EXPECT_EQ(fs.powerbar[1].counter.kind, ELEMDEF_TEXT);
  // level1.snd lands at index 1, so levels are stored under their own number; level 2 has no key
  // and stays at -1. Round sounds are shifted instead: round1.snd is found at index 0.
  EXPECT_EQ(fs.powerLevelSnd[1][0], 5);
  EXPECT_EQ(fs.powerLevelSnd[2][0], -1);

  // Faces: facing 1 for odd players, -1 for even; ".bg" fills bg 0 when it names a sprite.
  EXPECT_EQ(fs.face[0].facing, 1);
  EXPECT_EQ(fs.face[1].facing, -1);
  EXPECT_EQ(fs.face[1].bg[0].kind, ELEMDEF_SPRITE);
  EXPECT_EQ(fs.face[0].bg[0].kind, ELEMDEF_NONE);
  EXPECT_EQ(fs.face[0].face.number, 9000);
  EXPECT_EQ(fs.turnsFace[1].facing, 1);  // the teammates' facing replaces the player's
  EXPECT_EQ(fs.turnsFace[0].teammateSpacingX, 8);
  EXPECT_EQ(fs.turnsFace[0].teammateKo.kind, ELEMDEF_ANIM);

  EXPECT_EQ(fs.name[0].name.kind, ELEMDEF_TEXT);
  // The layout has no framespercount, so this is the default. The same goes for matchMaxDrawGames,
  // introTime and overTime below.
  EXPECT_EQ(fs.time.framesPerCount, 60);
  EXPECT_EQ(fs.time.counter.number, 2);

  const FightRoundDef &r = fs.round;
  EXPECT_EQ(r.matchWins, 3);
  EXPECT_EQ(r.matchMaxDrawGames, 1);
  EXPECT_EQ(r.introTime, 70);
  EXPECT_STREQ(r.roundDefault.text, "Round %i");
  EXPECT_EQ(r.roundSnd[0][0], 7);
  EXPECT_EQ(r.roundSnd[1][0], -1);
  EXPECT_EQ(r.fightSndTime, 12);  // follows fight.time
  // Nothing defines "fight" or "KO": built-in texts at the centre.
  EXPECT_EQ(r.fight.kind, ELEMDEF_TEXT);
  EXPECT_STREQ(r.fight.text, "Fight!");
  EXPECT_EQ(r.fight.offsetX, 320);
  EXPECT_EQ(r.fight.offsetY, 240);
  EXPECT_STREQ(r.ko.text, "K.O");
  EXPECT_EQ(r.win.kind, ELEMDEF_NONE) << "no built-in win text, nothing to place";
  // KO.time 0 counts from the round-over state's start plus over.hittime.
  EXPECT_EQ(r.koTime, 25);
  // No separate time for the KO sound is given, and it comes out equal to koTime.
  EXPECT_EQ(r.koSndTime, 25);
  EXPECT_EQ(r.overTime, 150);

  EXPECT_EQ(fs.winIcon[0].icons[WINICON_NORMAL].kind, ELEMDEF_SPRITE);
  EXPECT_EQ(fs.winIcon[1].icons[WINICON_PERFECT].kind, ELEMDEF_SPRITE);
  EXPECT_EQ(fs.winIcon[1].icons[WINICON_NORMAL].kind, ELEMDEF_NONE);
  // The layout asks for 20, which is cut down to 9.
  EXPECT_EQ(fs.useIconUpTo, 9);
}

TEST_F(FightLoadTest, ComboTeams) {
  ASSERT_EQ(Load(ArenaScreen()), 1) << ErrorTextGet();
  // One "pos" for both teams: team 2 mirrored.
  EXPECT_EQ(fs.combo[0].posX, 10);
  // Mirrored across a width of 320: 320 - 1 - 10 = 309. The start position is mirrored across 640
  // instead, so -40 becomes 679.
  EXPECT_EQ(fs.combo[1].posX, 309);
  EXPECT_EQ(fs.combo[1].posY, 80);
  EXPECT_EQ(fs.combo[0].startX, -40);
  EXPECT_EQ(fs.combo[1].startX, 640 + 40 - 1);
  EXPECT_EQ(fs.combo[0].displayTime, 90);
  EXPECT_EQ(fs.combo[0].counter.facing, 1);
  EXPECT_EQ(fs.combo[1].text.facing, -1);
  for (const FightComboDef &c : fs.combo) {
    // The layout gives no counter text, so both teams get the plain number template, while
    // text.text is shared by both.
    EXPECT_STREQ(c.counterTemplate, "%i");
    EXPECT_STREQ(c.textTemplate, "hits!");
  }

  // Replaces the shared keys with team1 and team2 keys. Positions are then taken as written, so
  // team 2 stays at 200 and is not mirrored.
  DefText perTeam = ArenaScreen().Drop("Combo").Group(
      "Combo", {"team1.pos = 20,70", "team2.pos = 200,71", "team2.start.x = 5", "team2.counter.font = 1,0,-1",
                "team2.counter.text = \"%i!\"", "team2.displaytime = 30"});
  // Loads into the same screen again. Values of the first load must not show through: team 1's
  // displayTime goes from 90 to 0.
  ASSERT_EQ(Load(perTeam), 1) << ErrorTextGet();
  EXPECT_EQ(fs.combo[0].posX, 20);
  EXPECT_EQ(fs.combo[1].posX, 200);
  EXPECT_EQ(fs.combo[1].startX, 5);
  EXPECT_EQ(fs.combo[0].displayTime, 0);  // no defaults per team
  EXPECT_EQ(fs.combo[1].displayTime, 30);
  EXPECT_STREQ(fs.combo[1].counterTemplate, "%i!");
}

TEST_F(FightLoadTest, DivisorsHeldAtOne) {
  DefText d =
      ArenaScreen().Add("Time", "framespercount = 0").DropKey("match.wins").Add("Round", "match.wins = -2");
  ASSERT_EQ(Load(d), 1) << ErrorTextGet();
  EXPECT_EQ(fs.time.framesPerCount, 1);
  EXPECT_EQ(fs.round.matchWins, 1);
}

TEST_F(FightLoadTest, MissingGroupsKeysAndFiles) {
  // Each row damages the full layout in one place and names the exact message expected. The sound
  // keys are required even though sound is off.
  struct Case {
    DefText def;
    std::string message;
  } cases[] = {
      {ArenaScreen().Drop("Files"), "Missing files info"},
      {ArenaScreen().DropKey("sff"), "Can't read Files|sff"},
      {ArenaScreen().DropKey("snd"), "Can't read Files|snd"},
      {ArenaScreen().DropKey("fightfx.sff"), "Can't read Files|fightfx.sff"},
      {ArenaScreen().DropKey("fightfx.air"), "Can't read Files|fightfx.air"},
      {ArenaScreen().DropKey("common.snd"), "Can't read Files|common.snd"},
      {ArenaScreen().DropKey("sff").Add("Files", "sff = bad.sff"), "Can't load bad.sff"},
      {ArenaScreen().DropKey("fightfx.sff").Add("Files", "fightfx.sff = gone.sff"),
       "Can't find file gone.sff"},
      {ArenaScreen().Drop("Lifebar"), "Missing lifebar info"},
      {ArenaScreen().Drop("Turns Lifebar"), "Missing turns lifebar info"},
      {ArenaScreen().Drop("Simul Lifebar"), "Missing simul lifebar info"},
      {ArenaScreen().Drop("Powerbar"), "Missing Powerbar info"},
      {ArenaScreen().Drop("Face"), "Missing face info"},
      {ArenaScreen().Drop("Simul Face"), "Missing simul face info"},
      {ArenaScreen().Drop("Turns Face"), "Missing turns face info"},
      {ArenaScreen().Drop("Name"), "Missing name info"},
      {ArenaScreen().Drop("Simul Name"), "Missing simul name info"},
      {ArenaScreen().Drop("Turns Name"), "Missing turns name info"},
      {ArenaScreen().Drop("Time"), "Missing time info"},
      {ArenaScreen().Drop("Combo"), "Missing combo info"},
      {ArenaScreen().Drop("Round"), "Missing round info"},
      {ArenaScreen().Drop("WinIcon"), "Missing winicon info"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.message);
    // Without this, a message left by the previous row could be mistaken for this row's.
    ErrorTextClear();
    EXPECT_EQ(Load(c.def), 0);
    EXPECT_EQ(ErrorTextGet(), c.message);
    EXPECT_EQ(fs.sprites, nullptr);  // a failed load keeps nothing
  }
  // The layout's own path is reported in full, whereas files named inside it are reported as they
  // are written there.
  EXPECT_EQ(FightLoadData(&fs, "fs/none.def", &env), 0);
  EXPECT_STREQ(ErrorTextGet(), "Can't open fs/none.def");
}

// The sound files must be named, but with sound off they are never looked for;
// with sound on both load (a chime made by sox, packed into sound files).
TEST_F(FightLoadTest, SoundFiles) {
  env.soundOn = 0;
  EXPECT_EQ(Load(ArenaScreen()), 1) << ErrorTextGet();
  EXPECT_EQ(fs.sounds, nullptr);
  EXPECT_EQ(fs.commonSounds, nullptr);

  // Has to be set before SDL_Init, which picks the audio driver. The last argument 0 keeps a
  // driver already chosen in the environment; otherwise the dummy one lets the test run without a
  // sound device.
  setenv("SDL_AUDIODRIVER", "dummy", 0);
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
  const SoundInitParams params = {8, 22050, SND_RESAMPLE_SDL, 0};
  ASSERT_EQ(SoundInit(16, 2, 10, &params), 1);
  env.soundOn = 1;
  // The same layout that just loaded now fails, because neither sound file exists yet and
  // fight.snd is reported first.
  EXPECT_EQ(Load(ArenaScreen()), 0);
  EXPECT_STREQ(ErrorTextGet(), "Can't find file fight.snd");

  // Needs the sox program on the machine. It makes 0.05 seconds at 22050 Hz, roughly 1100 samples
  // of 16-bit mono.
  ASSERT_EQ(RunCommand("sox -n -r 22050 -c 1 -b 16 fs/chime.wav synth 0.05 sine 660").exitCode, 0);
  const std::string wavText = ReadTextFile("fs/chime.wav");
  const std::vector<uint8_t> wav(wavText.begin(), wavText.end());
  ASSERT_TRUE(TestWriteFile("fs/fight.snd", SndWrite({{5, 1, wav}})));
  ASSERT_TRUE(TestWriteFile("fs/common.snd", SndWrite({{1, 0, wav}, {1, 1, wav}})));
  EXPECT_EQ(Load(ArenaScreen()), 1) << ErrorTextGet();
  ASSERT_NE(fs.sounds, nullptr);
  EXPECT_NE(SoundSetFind(fs.sounds, 5, 1), nullptr);
  ASSERT_NE(fs.commonSounds, nullptr);
  EXPECT_EQ(SoundSetCount(fs.commonSounds), 2);

  // Spoils only the common sounds and leaves fight.snd good, so the failure comes with part of the
  // screen already loadable.
  ASSERT_TRUE(Write("fs/common.snd", "not a sound file"));
  EXPECT_EQ(Load(ArenaScreen()), 0);
  EXPECT_STREQ(ErrorTextGet(), "Can't load common.snd");
  EXPECT_EQ(fs.sounds, nullptr);  // the failed load gave back what it had

  // SetUp does not clear these files, so they would otherwise be left for later tests. TearDown
  // runs after the audio has been closed here; the last load failed, so fs.sounds is already null
  // by then.
  remove("fs/fight.snd");
  remove("fs/common.snd");
  SoundShutdown();
  SDL_Quit();
}

TEST_F(FightLoadTest, ProgressLines) {
  ASSERT_EQ(Load(ArenaScreen()), 1) << ErrorTextGet();
  // Searched as one unbroken string, so the order of the steps and the line breaks both count,
  // while other text in the log before or after does not matter.
  EXPECT_NE(ReadTextFile("tovak.log")
                .find("    Opening fight data file fs/fight.def...OK\n"
                      "    Reading [Files]...OK\n"
                      "    Loading fonts...OK\n"
                      "    Load fight anim...OK\n"
                      "    Reading [Lifebar]...[Turns Lifebar]...[Simul Lifebar]...[Powerbar]...\n"
                      "    [Face]...[Simul Face]...[Turns Face]...\n"
                      "    [Name]...[Simul Name]...[Turns Name]...\n"
                      "    [Time]...[Combo]...[Round]...[WinIcon]...OK\n"
                      "    Allocating explods...OK\n"),
            std::string::npos)
      << ReadTextFile("tovak.log");
}

// The rows fix the order of choice: a sprite wins over an animation, and an animation over a font.
// Display time defaults to 1 for sprites and texts but to -2 for animations and undefined
// elements. An empty font leaves the element undefined even when a text is given, and a written \t
// in a text becomes a real tab.
TEST(ElemDefParse, KindsAndKeys) {
  struct Case {
    const char *lines;
    int kind, number, subNumber, displayTime, textWrap;
    const char *text;
  } cases[] = {
      {"e.spr = 3,4\ne.anim = 9", ELEMDEF_SPRITE, 3, 4, 1, 0, ""},
      {"e.anim = 9\ne.font = 1", ELEMDEF_ANIM, 9, 0, -2, 0, ""},
      {"e.anim = 9\ne.displaytime = 15", ELEMDEF_ANIM, 9, 0, 15, 0, ""},
      {"e.font = 2,1\ne.text = \"a\\tb\"", ELEMDEF_TEXT, 2, 1, 1, 0, "a\tb"},
      {"e.font = 2\ne.textwrap = Char", ELEMDEF_TEXT, 2, 0, 1, 1, ""},
      {"e.font = 2\ne.textwrap = word", ELEMDEF_TEXT, 2, 0, 1, 2, ""},
      {"e.font = 2\ne.textwrap = n", ELEMDEF_TEXT, 2, 0, 1, 0, ""},
      {"e.font =\ne.text = \"x\"", ELEMDEF_NONE, 0, 0, -2, 0, ""},
      {"other.spr = 1,1", ELEMDEF_NONE, 0, 0, -2, 0, ""},
  };
  int lastId = 0;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.lines);
    FILE *f = fopen("elem.def", "w");
    ASSERT_NE(f, nullptr);
    fprintf(f, "[Group]\n%s\n", c.lines);
    fclose(f);
    TxtParseFile *file = TxtParseOpen("elem.def");
    ASSERT_NE(file, nullptr);
    // ElemDefParse is given no group name, so the group to read is selected on the file handle
    // here.
    ASSERT_GE(TxtParseFindGroupExact("Group", file), 0);
    ElemDef d;
    // The result is 1 even for the rows where nothing defines the element; only kind tells them
    // apart.
    EXPECT_EQ(ElemDefParse("e", &d, file), 1);
    // Closed before the checks, so the parsed text has to outlive the file it came from.
    TxtParseClose(file);
    EXPECT_EQ(d.kind, c.kind);
    EXPECT_EQ(d.number, c.number);
    EXPECT_EQ(d.subNumber, c.subNumber);
    EXPECT_EQ(d.displayTime, c.displayTime);
    EXPECT_EQ(d.textWrap, c.textWrap);
    EXPECT_STREQ(d.text, c.text);
    EXPECT_EQ(d.red, 256);
    EXPECT_EQ(d.windowX2, -1);
    EXPECT_GT(d.uniqueId, lastId);  // a new id at every parse
    lastId = d.uniqueId;
  }
}

// Every placement key gets a value unlike its default or its neighbours, so swapped fields would
// be noticed. The font line is there to be passed over: none of its nines may reach the element.
TEST(ElemDefParse, PlacementKeys) {
  FILE *f = fopen("place.def", "w");
  ASSERT_NE(f, nullptr);
  fputs(
      "[Group]\ne.anim = 1\ne.offset = -3,7\ne.facing = -1\ne.vfacing = -1\ne.layerno = 2\n"
      "e.scale = 0.5,2\ne.window = 1,2,3,4\ne.font = 9,9,9,9,9,9\n",
      f);
  fclose(f);
  TxtParseFile *file = TxtParseOpen("place.def");
  ASSERT_NE(file, nullptr);
  ASSERT_GE(TxtParseFindGroupExact("Group", file), 0);
  ElemDef d;
  ElemDefParse("e", &d, file);
  TxtParseClose(file);
  EXPECT_EQ(d.kind, ELEMDEF_ANIM);
  EXPECT_EQ(d.offsetX, -3);
  EXPECT_EQ(d.offsetY, 7);
  EXPECT_EQ(d.facing, -1);
  EXPECT_EQ(d.vFacing, -1);
  EXPECT_EQ(d.layer, 2);
  EXPECT_FLOAT_EQ(d.scaleX, 0.5f);
  EXPECT_FLOAT_EQ(d.scaleY, 2.0f);
  // x1, y1, x2, y2 in the file.
  EXPECT_EQ(d.windowX1, 1);
  EXPECT_EQ(d.windowY1, 2);
  EXPECT_EQ(d.windowX2, 3);
  EXPECT_EQ(d.windowY2, 4);
  EXPECT_EQ(d.red, 256);  // an animation reads no font colours
}

}  // namespace
