/*
 * Checks loading the select screen's character and stage lists, and building arcade orders and
 * survival teams from them. A global environment writes characters, zip archives and stages into a
 * working folder once, before the tests run. Each test then gets fresh game variables, a grid and
 * an empty character list, writes its own data/select.def and loads it, which fills the grid's
 * cells, the entries and the stages. The grid has to exist before a load, because its size limits
 * how many lines are read. The arcade tests skip the loading and write entries straight into the
 * list, seeding the random generator where teams are drawn.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "core/Log.h"
#include "core/Random.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "fight/FightTestFiles.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "frontend/SelectInfo.h"
#include "graphics/Sprite.h"
#include "support/TempWorkDir.h"

namespace {

void WriteText(const std::string &path, const std::string &text) {
  FILE *f = fopen(path.c_str(), "wb");
  // A failed ASSERT only leaves this helper and not the test that called it, and it needs a
  // function that returns void.
  ASSERT_NE(nullptr, f) << path;
  fwrite(text.data(), 1, text.size(), f);
  fclose(f);
}

// A sprite file with the portraits (9000,0) and (9000,1) and a body sprite (0,0).
void WritePortraitSff(const std::string &path) {
  SffV2Palette pal;
  pal.colours.assign(256 * 4, 0);
  std::vector<SffV2Sprite> sprites;
  // The body sprite is there so that a test can check that a load leaves it out.
  for (auto [g, n] : {std::pair{9000, 0}, {9000, 1}, {0, 0}}) {
    SffV2Sprite s;
    s.group = g;
    s.number = n;
    s.width = s.height = 2;
    s.pixels = {1, 2, 3, 4};
    sprites.push_back(s);
  }
  ASSERT_TRUE(TestWriteFile(path, SffWriteV2({pal}, sprites)));
}

std::string CharDef(const std::string &name, const std::string &sprite, const std::string &extra = "") {
  // extra lands between the name and [Files], so it continues [Info]. Text that a caller appends
  // to the result continues [Files] or opens a group of its own.
  return "[Info]\nname = \"" + name + "\"\n" + extra + "[Files]\nsprite = " + sprite + "\n";
}

// Characters as plain folders and as archives made by zip, and three stages.
class SelectFilesEnv : public TempWorkDirEnv {
 public:
  SelectFilesEnv() : TempWorkDirEnv("tovak_select") {}
  void SetUp() override {
    // The base class goes first, because the paths below are relative and have to end up in its
    // working folder.
    TempWorkDirEnv::SetUp();
    // mkdir makes one level at a time, so parents stand before their children.
    for (const char *d : {"chars", "chars/hero", "chars/z", "chars/z/p", "chars/bad", "stages", "data"})
      mkdir(d, 0755);
    WriteText("chars/hero/hero.def", CharDef("Hero One", "hero.sff", "displayname = \"Hero\"\n"));
    WritePortraitSff("chars/hero/hero.sff");
    WriteText("chars/hero/alt.def", CharDef("Alt Hero", "hero.sff"));
    WriteText("chars/z/zhero.def", CharDef("Zip Hero", "zhero.sff"));
    WritePortraitSff("chars/z/zhero.sff");
    // The sprite path is given from the root of the archive, where the file is stored as p/p.sff,
    // and not from the folder of the definition.
    WriteText("chars/z/p/p.def", CharDef("Packed", "p/p.sff"));
    WritePortraitSff("chars/z/p/p.sff");
    // Running zip inside chars/z stores the names without that folder: zhero.def at the root of
    // one archive and p/p.def in the other. The archives themselves go to chars/. The zip program
    // has to be installed.
    ASSERT_EQ(
        0,
        system(
            "cd chars/z && zip -q ../zhero.zip zhero.def zhero.sff && zip -q ../pack.zip p/p.def p/p.sff"));
    WriteText("chars/bad/nofiles.def", "[Info]\nname = \"Nothing\"\n");
    WriteText("chars/bad/nosprite.def", "[Info]\nname = \"No sprite\"\n[Files]\ncmd = x.cmd\n");
    WriteText("stages/a.def", "[Info]\nname = \"Alpha Ledge\"\n");
    WriteText("stages/b.def", "[Info]\nname = \"Beta\"\ndisplayname = \"Beta Bridge\"\n");
    // Has no [Info] group at all, for the case where a stage has to be listed by its path.
    WriteText("stages/bare.def", "[Camera]\nstartx = 0\n");
  }
};
// The variable only makes the registration run before main starts the tests; the test framework
// owns the environment and deletes it.
const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SelectFilesEnv);

class SelectTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    gv->motif.coord.width = 320;
    // SelectOpenDef gets the bare name select.def, so the motif folder has to be the one that Load
    // writes to.
    FileFindSetMotifDir("data/");
    Grid(3, 4);
    ASSERT_TRUE(SelectCharListNew());
  }
  void TearDown() override {
    // The list and the grid are reached through the game variables, so those are freed last.
    SelectCharListFree();
    SelectInfoFreeGrid(&gv->selectInfo);
    GameVarsFree();
  }
  void Grid(int rows, int columns) {
    std::string text =
        "[Select Info]\nrows = " + std::to_string(rows) + "\ncolumns = " + std::to_string(columns) + "\n";
    // The grid is made by the real parser from text in memory. The stream is closed once the text
    // is parsed, while the parsed file has to stay open until SelectLoadInfo has read its group.
    MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
    TxtParseFile *f = TxtParseRead(s, 0);
    MFstreamClose(s);
    TxtParseFindGroup(f, "Select Info");
    ASSERT_EQ(1, SelectLoadInfo(f)) << ErrorTextGet();
    TxtParseClose(f);
  }
  static DefText File(std::vector<std::string> characters) {
    DefText d;
    // Empty groups are written too, because a load without [Options] fails; the tests for missing
    // groups drop them again.
    d.Group("Characters", std::move(characters)).Group("ExtraStages", {}).Group("Options", {});
    return d;
  }
  int Load(const DefText &d) {
    WriteText("data/select.def", d.Text());
    // Old error text is cleared so that a message checked after the load can't come from an
    // earlier one.
    ErrorTextClear();
    // -1 keeps a file that can't be opened apart from a load that fails, which gives 0.
    if (!SelectOpenDef("select.def")) return -1;
    return SelectLoadDef();
  }
  const SelectCell &Cell(int i) { return gv->selectInfo.cells[i]; }
  GameVars *gv = nullptr;
};

TEST_F(SelectTest, NamesResolveToFoldersAndArchives) {
  // A case without a shown name is only resolved and not loaded: the archives lie directly in
  // chars/, so there is no chars/z/zhero.zip. A prefix before ':' that isn't a zip name is
  // dropped, as other.txt:hero shows.
  struct Case {
    const char *name;
    int zipped;
    const char *folder, *defFile, *shown;
  } cases[] = {
      {"hero", 0, "chars/hero/", "hero.def", "Hero"},
      {"hero/alt", 0, "chars/hero/", "alt.def", "Alt Hero"},
      {"hero/alt.def", 0, "chars/hero/", "alt.def", "Alt Hero"},
      {"z/zhero.zip", 1, "chars/z/zhero.zip", "z/zhero.def", nullptr},
      {"zhero.zip", 1, "chars/zhero.zip", "zhero.def", "Zip Hero"},
      {"pack.zip:p/p.def", 1, "chars/pack.zip", "p/p.def", "Packed"},
      {"other.txt:hero", 0, "chars/hero/", "hero.def", "Hero"},
  };
  std::vector<std::string> lines;
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SelectCharPath p;
    SelectResolveCharPath(c.name, &p);
    EXPECT_EQ(c.zipped, p.zipped);
    EXPECT_STREQ(c.folder, p.folder);
    EXPECT_STREQ(c.defFile, p.defFile);
    if (c.shown) lines.push_back(c.name);
  }
  lines.push_back("missing");  // not there: the cell stays empty and the entry is reused
  ASSERT_EQ(1, Load(File(lines))) << ErrorTextGet();
  // The lines keep the order of the cases, and each one that loads takes the next cell and the
  // next entry, so both numbers rise together until the missing character.
  int cell = 0, entry = 0;
  for (const Case &c : cases) {
    if (!c.shown) continue;
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(c.shown, Cell(cell).name);
    EXPECT_EQ(entry, Cell(cell).charIndex);
    EXPECT_EQ(c.zipped, Cell(cell).zipped);
    ASSERT_NE(nullptr, Cell(cell).portraits);
    EXPECT_NE(nullptr, SprSetFindSprite(Cell(cell).portraits, 9000, 1));
    EXPECT_EQ(nullptr, SprSetFindSprite(Cell(cell).portraits, 0, 0)) << "only the portraits load";
    EXPECT_EQ(cell, gv->chars.entries[entry].cell);
    EXPECT_STREQ(c.folder, gv->chars.entries[entry].folder);
    cell++;
    entry++;
  }
  EXPECT_EQ(SELECT_CELL_EMPTY, Cell(cell).charIndex);
  // The missing character was the seventh line and has cell 6, but the count stays at 6 because
  // its entry wasn't kept.
  EXPECT_EQ(entry, gv->chars.count);
  EXPECT_NE(std::string::npos,
            ReadTextFile("tovak.log").find("\n  Error reading character file: chars/missing/missing.def\n"));
}

TEST_F(SelectTest, LineParametersStagesAndOrder) {
  ASSERT_EQ(1, Load(File({
                             "hero, stages/a.def, music = Sound/Theme.MP3, order = 3",
                             "hero/alt, stages/a.def, order = 0, boss = 2",
                             "randomselect",
                             "hero, random, order = 15",
                             "hero, stages/b.def, includestage = 0",
                             "hero , stages/gone.def",
                             "hero,stages/bare.def,order=1",
                         })
                        .Add("ExtraStages", "stages/b.def")
                        .Add("ExtraStages", "stages/a.def")))
      << ErrorTextGet();
  // Seven lines give six entries: randomselect takes cell 2 but no entry, so the line after it is
  // entry 2 in cell 3.
  ASSERT_EQ(6, gv->chars.count);
  const SelectCharEntry *e = gv->chars.entries;
  EXPECT_STREQ("sound/theme.mp3", e[0].music);
  // Order and boss are written from 1 and stored from 0: 3 becomes 2, 0 becomes -1 and 15 is cut
  // to the last group, 9. A boss that isn't given is -1 as well.
  EXPECT_EQ(2, e[0].order);
  EXPECT_EQ(-1, e[0].boss);
  EXPECT_EQ(3, e[0].includeStage);
  EXPECT_EQ(-1, e[1].order);
  EXPECT_EQ(1, e[1].boss);
  EXPECT_EQ(SELECT_CELL_RANDOM, Cell(2).charIndex);
  EXPECT_EQ(9, e[2].order);
  EXPECT_EQ(0, e[2].includeStage);
  EXPECT_EQ(3, e[2].cell);
  EXPECT_EQ(0, e[3].includeStage);
  EXPECT_STREQ("", e[4].stage) << "a stage that cannot be read is cleared";
  EXPECT_STREQ("stages/bare.def", e[5].stage);
  EXPECT_EQ(0, e[5].order);
  // a.def is named by two characters and by ExtraStages but listed once. b.def comes after
  // bare.def, so it was added by ExtraStages and not by the earlier character line with
  // includestage = 0.
  ASSERT_EQ(3, gv->chars.stageCount);
  EXPECT_STREQ("stages/a.def", gv->chars.stages[0].path);
  EXPECT_STREQ("Alpha Ledge", gv->chars.stages[0].name);
  EXPECT_EQ(3, gv->chars.stages[0].include);
  EXPECT_STREQ("stages/bare.def", gv->chars.stages[1].name) << "no name: the path";
  EXPECT_STREQ("Beta Bridge", gv->chars.stages[2].name);
  EXPECT_EQ(0, gv->chars.stages[2].include);
}

TEST_F(SelectTest, BadLinesAndFilesFailTheLoad) {
  // Far longer than a usual key. The test looks for only the first eight letters, so the message
  // may cut it short.
  const std::string longKey(300, 'k');
  struct Case {
    const char *what;
    DefText def;
    // Searched for within the error text, so other messages may stand around it.
    const char *text;
  } cases[] = {
      {"unknown key", File({"hero, stages/a.def, speed = 3"}),
       "\n[Characters]: On line: hero, stages/a.def, speed = 3\n-- Unknown flag: speed"},
      {"key without =", File({"hero, stages/a.def, order 3"}),
       "\n[Characters]: On line: hero, stages/a.def, order 3\n-- Param order missing '='"},
      {"order not a number", File({"hero, , order = x"}),
       "Order parameter must be a numeric value:\nhero, , order = x"},
      {"boss not a number", File({"hero, , boss = -1"}),
       "Boss parameter must be a numeric value:\nhero, , boss = -1"},
      {"long key", File({"hero, , " + longKey + " = 1"}), "-- Unknown flag: kkkkkkkk"},
      {"no [Options]", File({"hero"}).Drop("Options"), "Could not locate Options group."},
      {"no [Characters]", File({}).Drop("Characters"), "Could not locate Characters group."},
      {"no [Files]", File({"bad/nofiles"}), "\nMissing [Files] section in chars/bad/nofiles.def"},
      {"no sprite", File({"bad/nosprite"}), "\nMissing sprite parameter in chars/bad/nosprite.def"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(0, Load(c.def));
    EXPECT_NE(std::string::npos, std::string(ErrorTextGet()).find(c.text)) << ErrorTextGet();
    // A failed load may leave the list partly filled, so each case gets a new one.
    SelectCharListFree();
    ASSERT_TRUE(SelectCharListNew());
  }
  EXPECT_EQ(0, SelectOpenDef("nowhere.def"));
  EXPECT_STREQ("Couldn't find file for selection screen: nowhere.def\n", ErrorTextGet());
}

TEST_F(SelectTest, TheGridBoundsTheLines) {
  // The new grid replaces the cells of the one made in SetUp, so those are freed first.
  SelectInfoFreeGrid(&gv->selectInfo);
  Grid(2, 2);
  ASSERT_EQ(1, Load(File({"hero", "hero", "hero", "hero", "hero/alt"}))) << ErrorTextGet();
  // The fifth line has no cell left. It is dropped without failing the load.
  EXPECT_EQ(4, gv->chars.count) << "only rows x columns lines";
  SelectCharListFree();
  ASSERT_TRUE(SelectCharListNew());
  // The first load filled four cells. This one has a single line, so the other three show that a
  // load also empties what an earlier one left behind.
  ASSERT_EQ(1, Load(File({"hero"}))) << ErrorTextGet();
  EXPECT_EQ(0, Cell(0).charIndex);
  for (int i = 1; i < 4; i++) EXPECT_EQ(SELECT_CELL_EMPTY, Cell(i).charIndex);
}

TEST_F(SelectTest, TheListGrowsPastItsFirstCapacity) {
  SelectInfoFreeGrid(&gv->selectInfo);
  // 50 cells, so that the grid doesn't cut off any of the 45 lines.
  Grid(5, 10);
  ASSERT_EQ(1, Load(File(std::vector<std::string>(45, "hero")))) << ErrorTextGet();
  EXPECT_EQ(45, gv->chars.count);
  EXPECT_EQ(48, gv->chars.capacity);
  // Checks the last entry, which was written after the list had grown.
  EXPECT_EQ(44, gv->chars.entries[44].cell);
}

TEST_F(SelectTest, PalettesFromDefaultsKeymapAndFiles) {
  WriteText("chars/hero/keys.def", CharDef("Keys", "hero.sff", "pal.defaults = 3,13\n") +
                                       "[Palette keymap]\na = 3\nb = 20\nz2 = 0\n");
  WriteText("chars/hero/pals.def", CharDef("Pals", "hero.sff") + "pal1 = a.act\npal4 = b.act\n");
  ASSERT_EQ(1, Load(File({"hero/keys", "hero/pals"}))) << ErrorTextGet();
  const SelectCharEntry *e = gv->chars.entries;
  // 13 is past the twelve palettes, so the second place keeps its default of 2.
  EXPECT_EQ((std::vector<int>{3, 2, 3, 4}), std::vector<int>(e[0].palDefaults, e[0].palDefaults + 4));
  // With a keymap group, b = 20 is cut to 12 and z2 = 0 is raised to 1, and buttons the group
  // doesn't name get 1 as well.
  EXPECT_EQ((std::vector<int>{3, 12, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}),
            std::vector<int>(e[0].palKeymap, e[0].palKeymap + 12));
  // The mask holds the palettes the keymap reaches, counted from bit 0: 3 is bit 2, 12 is bit 11
  // and 1 is bit 0.
  EXPECT_EQ((1u << 2) | (1u << 11) | 1u, e[0].paletteMask);
  EXPECT_EQ(e[0].paletteMask, e[0].freePalettes);
  // Here the bits come from the palette files, pal1 and pal4. Without a keymap group each button
  // keeps its own palette, so the last one is 12.
  EXPECT_EQ(1u | (1u << 3), e[1].paletteMask);
  EXPECT_EQ(12, e[1].palKeymap[11]);
}

class ArcadeTest : public SelectTest {
 protected:
  // Entries with these order groups, every palette there.
  void Entries(std::vector<int> groups) {
    // The entries are written into the list that SetUp made, which doesn't grow here, so the
    // groups have to fit its first capacity.
    gv->chars.count = (int)groups.size();
    for (size_t i = 0; i < groups.size(); i++) {
      SelectCharEntry &e = gv->chars.entries[i];
      e.order = groups[i];
      e.paletteMask = e.freePalettes = 0xFFF;
      // Counted from 1, so an opponent that takes its first default gets palette 1 counted from 0.
      e.palDefaults[0] = 2;
    }
  }
  std::vector<int> Order() {
    return std::vector<int>(gv->chars.order, gv->chars.order + gv->chars.orderLength);
  }
  int Group(int index) { return gv->chars.entries[index].order; }
};

TEST_F(ArcadeTest, OrderTakesWholeTeamsFromEachGroup) {
  struct Case {
    std::vector<int> groups;
    int teamSize;
    std::vector<int> expectGroups;
  } cases[] = {
      {{1, 0, -1, 0, 0, 1, 0, 0, 0}, 1, {0, 0, 1}},
      {{1, 0, -1, 0, 0, 1, 0, 0, 0}, 2, {0, 0, 0, 0, 1, 1}},
      {{0, 1, 0, 0, 1}, 2, {0, 0, 0, 0, 1, 1}},
      {{-1, -1}, 1, {}},
      {{2, 2, 2}, 1, {}},
  };
  // Two matches from group 0, one from group 1 and none from the rest. Teams of two therefore need
  // 2 x 2 and 1 x 2 entries, group 2 gives nothing, and entries with order -1 are left out.
  const int32_t counts[SELECT_ORDER_GROUPS] = {2, 1};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.teamSize);
    Entries(c.groups);
    RandSeedProgram(7);
    ArcadeOrderFill(&gv->chars, c.teamSize, counts);
    std::vector<int> got;
    for (int index : Order()) got.push_back(Group(index));
    EXPECT_EQ(c.expectGroups, got);
    // The order ends with -1 behind its last entry, so its array needs room for one more than
    // orderLength.
    EXPECT_EQ(-1, gv->chars.order[gv->chars.orderLength]);
    EXPECT_EQ(0, gv->chars.orderPos);
  }
  // with only three of group 0 for two teams of two, the fourth repeats one of them
  Entries({0, 1, 0, 0, 1});
  RandSeedProgram(7);
  ArcadeOrderFill(&gv->chars, 2, counts);
  std::vector<int> first(gv->chars.order, gv->chars.order + 4);
  // adjacent_find only sees equal neighbours, so the picks have to be sorted before it can find
  // the repeat.
  std::sort(first.begin(), first.end());
  EXPECT_NE(first.end(), std::adjacent_find(first.begin(), first.end()));
  // the same seed gives the same order
  std::vector<int> once = Order();
  RandSeedProgram(7);
  ArcadeOrderFill(&gv->chars, 2, counts);
  EXPECT_EQ(once, Order());
}

TEST_F(ArcadeTest, OpponentsComeFromTheOrderPosition) {
  Entries({0, 0, 0, 0});
  gv->chars.arcadeMaxMatches[0] = 3;
  // Holds the number of the human's side counted from 1, so the opponents are teams[1].
  gv->arcadeHumanSide = 1;
  TeamSide &opp = gv->teams[1];
  opp.entryCount = 1;
  opp.totalMembers = 1;
  opp.entries[0].memberCount = 1;
  // -1 marks a character and a palette still to be filled in.
  opp.entries[0].members[0].selectIndex = -1;
  opp.entries[0].members[0].palette = -1;
  RandSeedProgram(3);
  ArcadeOrderBuild();
  ASSERT_EQ(3, gv->chars.orderLength);
  std::vector<int> order = Order();
  EXPECT_EQ(order[0], ArcadeSetupOpponents());
  EXPECT_EQ(order[0], opp.entries[0].members[0].selectIndex);
  EXPECT_EQ(1, opp.entries[0].members[0].palette) << "the first default palette, 0-based";
  EXPECT_EQ(1, opp.entries[0].members[0].ai);
  EXPECT_EQ(1, ArcadeTeamCount());
  int next[12];
  // The second argument counts teams from the current position: at position 2 of 3, 0 still finds
  // a team and 1 finds none.
  ASSERT_EQ(1, ArcadeGetNextTeam(next, 1));
  EXPECT_EQ(order[1], next[0]);
  gv->chars.orderPos = 2;
  EXPECT_EQ(1, ArcadeGetNextTeam(next, 0));
  EXPECT_EQ(0, ArcadeGetNextTeam(next, 1)) << "used up";
  gv->chars.orderPos = 3;
  EXPECT_EQ(0, ArcadeTeamCount());
  EXPECT_EQ(-1, ArcadeSetupOpponents()) << "the member is left as it is";
  EXPECT_EQ(order[0], opp.entries[0].members[0].selectIndex);
}

TEST_F(ArcadeTest, SurvivalTeamsAreRandomPairsOnTheSideSlots) {
  Entries({0, 0, 0});
  for (int sideIndex = 0; sideIndex < 2; sideIndex++) {
    TeamSide side{};
    // Only the member count is set beforehand; the call makes two entries of that size, 4 members
    // in total.
    side.entries[0].memberCount = 2;
    RandSeedProgram(11);
    SideSetupRandomTeams(&side, sideIndex, 1);
    EXPECT_EQ(2, side.entryCount);
    EXPECT_EQ(4, side.totalMembers);
    for (const TeamEntry &e : {side.entries[0], side.entries[1]}) {
      EXPECT_EQ(TEAM_MODE_SIMUL, e.mode);
      EXPECT_EQ(2, e.pairControl);
      for (int j = 0; j < 2; j++) {
        // Side 0 gets slots 1 and 3, side 1 gets slots 2 and 4.
        EXPECT_EQ(sideIndex + 1 + 2 * j, e.members[j].slot);
        EXPECT_EQ(1, e.members[j].ai);
        EXPECT_GE(e.members[j].selectIndex, 0);
        EXPECT_LT(e.members[j].selectIndex, 3);
      }
    }
    // A mark in the second entry's saved state. The next call, with 0 as its last argument, moves
    // that entry and its state to the front and puts a cleared state behind it.
    side.saved[1][0].var[0] = 42;
    TeamEntry second = side.entries[1];
    SideSetupRandomTeams(&side, sideIndex, 0);
    EXPECT_EQ(second.members[0].selectIndex, side.entries[0].members[0].selectIndex);
    EXPECT_EQ(42, side.saved[0][0].var[0]);
    EXPECT_EQ(0, side.saved[1][0].var[0]);
  }
}

TEST_F(ArcadeTest, PalettesGoToTheWantedButtonFirst) {
  // A wanted palette that is free is taken and its bit cleared. Otherwise another free one is
  // given, even for 99 or -3, and with none free the result is 0 and the mask stays 0.
  struct Case {
    uint32_t free;
    int wanted, got;
    uint32_t freeAfter;
  } cases[] = {
      {0xFFF, 7, 7, 0xFFF & ~(1u << 7)},
      {(1u << 1) | 0xF00, 7, 1, 0xF00},
      {0, 4, 0, 0},
      {1u << 4, 2, 4, 0},
      {1u << 9, 0, 9, 0},
      {1u << 2, 99, 2, 0},
      {1u << 0, -3, 0, 0},
  };
  Entries({0});
  for (const Case &c : cases) {
    SCOPED_TRACE(c.wanted);
    gv->chars.entries[0].freePalettes = c.free;
    EXPECT_EQ(c.got, SelectPalettePick(0, c.wanted));
    EXPECT_EQ(c.freeAfter, gv->chars.entries[0].freePalettes);
  }
  SelectPalettesReset();
  // The reset takes the free palettes from the entry's paletteMask again, undoing the picks above.
  EXPECT_EQ(0xFFFu, gv->chars.entries[0].freePalettes);
  EXPECT_EQ(0, SelectPalettePick(5, 1)) << "no such entry";
}

}  // namespace
