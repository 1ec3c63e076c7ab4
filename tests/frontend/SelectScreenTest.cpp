// The select screen's programs, cursor and menus, run frame by frame on a small grid without a display.
#include "frontend/SelectScreen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "characters/CharCache.h"
#include "characters/Precache.h"
#include "core/Input.h"
#include "core/Random.h"
#include "frontend/GameVars.h"
#include "graphics/Palette.h"
#include "support/AnimBGFixtures.h"

namespace {

// The values are separate bits, so one frame can carry a move and a button together: RIGHT | A is
// 0x12.
enum { A = 0x10, B = 0x20, UP = 1, RIGHT = 2, DOWN = 4, LEFT = 8 };

class SelectLogicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(GameVarsAlloc());
    gv = gGameVars;
    RandSeedProgram(7);
    for (SelectSideInfo &s : gv->selectInfo.side) {
      // 0 would be a real column, row or menu item, so -1 stands for nothing remembered; without
      // it a screen could start from a choice that no test made.
      for (int i = 0; i < 4; i++) s.lastColumn[i] = s.lastRow[i] = -1;
      s.lastMenuItem = s.lastMenuValue = -1;
    }
    // On the grid "AB" this puts side 1 on B while side 0 starts on A, so a first press by each
    // side picks a different character.
    gv->selectInfo.side[1].cursorStartColumn = 1;
  }
  void TearDown() override {
    // Only the cells come from calloc in Grid. The entries belong to the fixture's vector and must
    // not be freed through gv->chars, and the global is cleared so that the next test doesn't see
    // a freed block.
    free(gv->selectInfo.cells);
    free(gv);
    gGameVars = nullptr;
  }
  // rows of equal length: a letter is a character (A = 0), '.' an empty cell, '?' a random-select cell
  void Grid(const std::vector<std::string> &rows) {
    SelectInfo *info = &gv->selectInfo;
    // Grid may be called more than once in a test, so the old cells go first. The count, entries
    // and cells change together, which is why Start has to come after Grid.
    free(info->cells);
    info->rows = (int)rows.size();
    info->columns = (int)rows[0].size();
    info->cells = (SelectCell *)calloc((size_t)(info->rows * info->columns), sizeof(SelectCell));
    int count = 0;
    // The count follows the highest letter and not the number of letters used: "A.C" gives three
    // entries, with the one for B left zeroed.
    for (const std::string &r : rows)
      for (char c : r)
        if (c >= 'A' && c <= 'Z' && c - 'A' + 1 > count) count = c - 'A' + 1;
    entries.assign((size_t)count, SelectCharEntry{});
    for (int i = 0; i < info->rows * info->columns; i++) {
      // Cells are stored row by row: with 5 columns, cell 7 is row 1, column 2.
      const char c = rows[(size_t)(i / info->columns)][(size_t)(i % info->columns)];
      SelectCell *cell = &info->cells[i];
      cell->charIndex = c == '.' ? SELECT_CELL_EMPTY : c == '?' ? SELECT_CELL_RANDOM : c - 'A';
      if (c >= 'A' && c <= 'Z') {
        snprintf(cell->name, sizeof cell->name, "Fighter %c", c);
        SelectCharEntry &e = entries[(size_t)(c - 'A')];
        // When a letter stands in several cells, its entry keeps the last of them.
        e.cell = i;
        // Twelve set bits, one for each palette. The keymap below counts palettes from 1, while
        // the masks and a picked member's palette count from 0.
        e.paletteMask = e.freePalettes = 0xFFF;
        for (int k = 0; k < 12; k++) e.palKeymap[k] = k + 1;
      }
    }
    // assign may have moved the vector's storage, so the pointer is set again on each call.
    gv->chars.entries = entries.data();
    gv->chars.count = count;
  }
  void Start(int mode, int side = 0) { SelectScreenInit(&sc, mode, side); }
  // one frame with a press of bits by player (none when bits is 0)
  int Frame(int bits = 0, int player = 0) {
    // The programs run before the end step is looked at, so a program that finishes in this frame
    // can already be reported by the return value. A frame without bits names no player, hence -1.
    SelectRunPrograms(&sc, bits, bits ? player : -1);
    return SelectStepEnd(&sc);
  }
  // current is the index of the running step, so it reaches count once the last step is done. A
  // side with an empty program counts as finished from the start, since 0 >= 0.
  int Finished(int side) const { return sc.programs[side].current >= sc.programs[side].count; }

  GameVars *gv = nullptr;
  std::vector<SelectCharEntry> entries;
  SelectScreen sc{};
};

std::string Program(const SelectProgram &p) {
  // The letter is looked up by the step type's number, so the string has to follow the order of
  // the step enum and needs a new letter when a type is added.
  static const char kLetters[] = "SMPCGE6";
  std::string out;
  for (int i = 0; i < p.count; i++) {
    if (i) out += ' ';
    out += kLetters[p.steps[i].type];
    out += (char)('0' + p.steps[i].side);
  }
  return out;
}

TEST_F(SelectLogicTest, EachModeBuildsItsProgramsAndSides) {
  struct Case {
    int mode, side;
    const char *first, *second;  // programs of side 0 and side 1
    int modeClass, arcadeSide, survivalSide;
  } cases[] = {
      {SELECT_MODE_ARCADE, 0, "S0 P0 C1 E0", "", 0, 1, 0},
      {SELECT_MODE_ARCADE, 1, "", "S1 P1 C0 E1", 0, 2, 0},
      {SELECT_MODE_VERSUS, 1, "S0 P0 G0 E0", "S1 P1 G1 E1", 0, 0, 0},
      {SELECT_MODE_TEAM_ARCADE, 0, "S0 M0 P0 M1 C1 E0", "", 0, 1, 0},
      {SELECT_MODE_TEAM_VERSUS, 0, "S0 M0 P0 G0 E0", "S1 M1 P1 G1 E1", 0, 0, 0},
      {SELECT_MODE_TEAM_COOP, 1, "", "S1 P1 M0 C0 E1", 0, 2, 0},
      {SELECT_MODE_SURVIVAL, 0, "S0 M0 P0 M1 C1 G0 E0", "", 1, 0, 1},
      {SELECT_MODE_SURVIVAL_COOP, 0, "S0 P0 M1 C1 G0 E0", "", 1, 0, 1},
      {SELECT_MODE_TRAINING, 0, "S0 P0 P1 G0 E0", "", 3, 0, 0},
      {SELECT_MODE_WATCH, 1, "", "S1 M1 P1 M0 P0 G1 E1", 2, 0, 0},
  };
  for (const Case &c : cases) {
    SelectProgram p[2];
    // No case expects 9, so a build that leaves one of these three unset fails instead of passing
    // on the value of the previous case.
    gv->modeClass = gv->arcadeHumanSide = gv->survivalHumanSide = 9;
    SelectBuildSteps(c.side, c.mode, p);
    EXPECT_EQ(c.first, Program(p[0])) << "mode " << c.mode;
    EXPECT_EQ(c.second, Program(p[1])) << "mode " << c.mode;
    EXPECT_EQ(c.modeClass, gv->modeClass) << "mode " << c.mode;
    EXPECT_EQ(c.arcadeSide, gv->arcadeHumanSide) << "mode " << c.mode;
    EXPECT_EQ(c.survivalSide, gv->survivalHumanSide) << "mode " << c.mode;
    // every menu decides the team step right after it
    for (const SelectProgram &prog : p)
      for (int i = 0; i < prog.count; i++)
        if (prog.steps[i].type == SELECT_STEP_TEAM_MENU) {
          // In "S0 M0 P0 M1 C1 E0" the menu at index 1 targets step 2 and the menu at index 3
          // targets step 4, each for the side the menu itself serves.
          EXPECT_EQ(i + 1, prog.steps[i].targetStep);
          EXPECT_EQ(prog.steps[i].side, prog.steps[i + 1].side);
        }
  }
}

TEST_F(SelectLogicTest, CursorMovesSkipEmptyCellsAndStopOrWrapAtTheEdges) {
  struct Case {
    std::vector<std::string> grid;
    int wrapping, moveOverEmpty;
    int column, row, bits, player;
    int wantColumn, wantRow, wantPick;
  } cases[] = {
      {{"A.B.?"}, 0, 0, 0, 0, LEFT, 0, 0, 0, -1},   // no wrapping: stays at the edge
      {{"A.B.?"}, 0, 0, 4, 0, RIGHT, 0, 4, 0, -1},  // a random cell is not empty
      {{"A.B.?"}, 0, 0, 0, 0, RIGHT, 0, 2, 0, -1},  // jumps over the empty cell
      {{"A.B.?"}, 0, 1, 0, 0, RIGHT, 0, 1, 0, -1},  // may stop on it
      {{"A.B.?"}, 1, 0, 4, 0, RIGHT, 0, 0, 0, -1},  // wraps to the first column
      {{"A.B.?"}, 1, 0, 0, 0, LEFT, 0, 4, 0, -1},
      {{"A...."}, 1, 0, 0, 0, RIGHT, 0, 0, 0, -1},  // a row of nothing else comes back round
      {{"A", ".", "B"}, 0, 0, 0, 0, DOWN, 0, 0, 2, -1},
      {{"A", ".", "B"}, 0, 0, 0, 2, DOWN | B, 0, 0, 2, 1},  // moved, then b picks on the character
      {{"A.B"}, 0, 1, 0, 0, RIGHT | A, 0, 1, 0, -1},        // no pick on an empty cell
      {{"A.B"}, 0, 0, 0, 0, RIGHT | A, 1, 0, 0, -1},        // another player's key is not seen
  };
  for (const Case &c : cases) {
    Grid(c.grid);
    gv->selectInfo.wrapping = c.wrapping;
    gv->selectInfo.moveOverEmptyBoxes = c.moveOverEmpty;
    int column = c.column, row = c.row;
    // column and row are passed in as the start and changed in place. The result is -1 without a
    // pick and otherwise the button's index, so b gives 1.
    EXPECT_EQ(c.wantPick, SelectCursorInput(c.bits, c.player, &column, &row, 0)) << c.grid[0];
    EXPECT_EQ(c.wantColumn, column) << c.grid[0] << " from " << c.column << " bits " << c.bits;
    EXPECT_EQ(c.wantRow, row) << c.grid[0] << " from " << c.row << " bits " << c.bits;
  }
  // without characters nothing moves or picks
  Grid({"....."});
  int column = 0, row = 0;
  EXPECT_EQ(-1, SelectCursorInput(RIGHT | A, 0, &column, &row, 0));
  EXPECT_EQ(0, column);
}

TEST_F(SelectLogicTest, StartHeldWithAPicksTheSecondPaletteOfA) {
  Grid({"AB"});
  // Start is read as a held key and not from the bits that Frame passes, so player 0's Start needs
  // a key that the test can hold down.
  InputKeysGet()->keys[0][BUTTON_START] = SDLK_RETURN;
  Start(SELECT_MODE_ARCADE);
  KeyboardOnEvent(SDLK_RETURN, 1);
  Frame(A);  // the start step completes and swallows the press
  EXPECT_EQ(0, sc.teams[0].entryCount);
  Frame(A);
  KeyboardOnEvent(SDLK_RETURN, 0);
  // The keyboard state lives outside the fixture, so it is released and flushed here before a
  // failing ASSERT can leave the test and pass a held key on to the next one.
  KeyboardFlush();
  ASSERT_EQ(1, sc.teams[0].entryCount);
  EXPECT_EQ(6, sc.teams[0].entries[0].members[0].palette) << "a2 is the seventh palette";
  EXPECT_EQ(0, sc.teams[0].entries[0].members[0].selectIndex);
  EXPECT_EQ(1, sc.teams[0].entries[0].members[0].slot);
  // the computer side is set up empty for the arcade order
  ASSERT_EQ(1, sc.teams[1].entryCount);
  EXPECT_EQ(-1, sc.teams[1].entries[0].members[0].selectIndex);
  EXPECT_EQ(1, sc.teams[1].entries[0].members[0].ai);
  EXPECT_EQ(2, sc.teams[1].entries[0].members[0].slot);
  EXPECT_TRUE(Finished(0));
}

TEST_F(SelectLogicTest, APressThatCompletesAStepIsNotSeenByTheNext) {
  Grid({"AB"});
  Start(SELECT_MODE_TEAM_VERSUS);
  Frame();
  Frame(A);  // chooses Simul in the menu: the pick step starts in this frame without the press
  // The program is S0 M0 P0 G0 E0, so index 2 is the pick step. The bare frame passed the start
  // step and the press passed the menu.
  EXPECT_EQ(2, sc.programs[0].current);
  EXPECT_EQ(0, sc.teams[0].entries[0].memberCount);
  EXPECT_EQ(SELECT_MEMBER_PICKING, sc.views[0][0].state);
  Frame(A);
  EXPECT_EQ(1, sc.teams[0].entries[0].memberCount);
  EXPECT_EQ(SELECT_MEMBER_PICKING, sc.views[0][1].state);
  EXPECT_EQ(2, sc.programs[0].current) << "one member is left to pick";
  EXPECT_EQ(1, sc.programs[1].current) << "side 1 waits in its menu for its own player";
}

TEST_F(SelectLogicTest, TurnsOfThreeGiveThreeEntriesOfOne) {
  Grid({"ABC"});
  gv->selectInfo.wrapping = 1;
  Start(SELECT_MODE_TEAM_ARCADE);
  Frame();
  Frame(DOWN);   // Simul -> Turns
  Frame(RIGHT);  // 2 -> 3
  Frame(RIGHT);  // stops at 4
  // Back from 4 to 3, the team size that the rest of the test expects.
  Frame(LEFT);
  Frame(A);
  // The cursor stays where the last member was picked, so each round moves one cell on from there:
  // columns 1, 2 and then 0.
  for (int i = 0; i < 3; i++) {
    Frame(RIGHT);
    Frame(A);
  }
  Frame(UP);  // the enemy menu: Simul -> Single
  Frame(A);
  ASSERT_TRUE(Finished(0));
  const TeamSide &t = sc.teams[0];
  ASSERT_EQ(3, t.entryCount);
  EXPECT_EQ(3, t.totalMembers);
  // Members of a turns team fight one after another, so each becomes an entry of its own in single
  // mode on slot 1, unlike a simul pair, which shares one entry.
  for (int e = 0; e < 3; e++) {
    EXPECT_EQ(1, t.entries[e].memberCount);
    EXPECT_EQ(TEAM_MODE_SINGLE, t.entries[e].mode);
    EXPECT_EQ(1, t.entries[e].members[0].slot);
    EXPECT_EQ((e + 1) % 3, t.entries[e].members[0].selectIndex) << "B, C, then A after the wrap";
  }
  EXPECT_EQ(1, sc.teams[1].entryCount);
  EXPECT_EQ(1, sc.teams[1].entries[0].memberCount);
  // The enemy menu was confirmed on Single after this one, so 2 and 3 still being here shows that
  // it doesn't overwrite the player's own remembered choice.
  EXPECT_EQ(2, gv->selectInfo.side[0].lastMenuItem);
  EXPECT_EQ(3, gv->selectInfo.side[0].lastMenuValue);

  // a computer team in turns of 3
  TeamSide other{};
  SelectTeamSideInit(3, &other, 1, TEAM_MODE_SINGLE, 1);
  EXPECT_EQ(3, other.entryCount);
  EXPECT_EQ(2, other.entries[2].members[0].slot);
  EXPECT_EQ(1, other.entries[2].members[0].ai);
}

TEST_F(SelectLogicTest, AfterAContinueTheRememberedChoiceIsTakenAtOnce) {
  Grid({"AB"});
  gv->selectInfo.side[0].lastMenuItem = 2;
  gv->selectInfo.side[0].lastMenuValue = 3;
  // With the flag set and a choice remembered, the menu needs no press: the single frame below
  // goes through the start step and the menu and stops at the pick step, index 2.
  gv->continueFlag = 1;
  Start(SELECT_MODE_TEAM_ARCADE);
  Frame();
  EXPECT_EQ(2, sc.programs[0].current);
  // The menu hands its result over by writing the mode and the size into its target step.
  EXPECT_EQ(TEAM_MODE_TURNS, sc.programs[0].steps[2].teamMode);
  EXPECT_EQ(3, sc.programs[0].steps[2].memberCount);
}

TEST_F(SelectLogicTest, InVersusTheFirstStageConfirmEndsBothSides) {
  Grid({"AB"});
  // The stage step has to be shown and confirmed even when the list holds no stages.
  gv->chars.stageCount = 0;
  Start(SELECT_MODE_VERSUS);
  Frame();
  Frame(A, 1);  // side 1 picks B from its start cell
  Frame(A, 0);  // side 0 picks A
  EXPECT_FALSE(Finished(0));
  EXPECT_TRUE(sc.stageShown);
  // A direction from side 1 must not confirm anything; the press that ends the step comes from
  // side 0 in the next frame.
  Frame(LEFT, 1);
  Frame(B, 0);
  // Both programs have a stage step but share this one flag, so side 1 gets past its own step in
  // the same frame without a press.
  EXPECT_TRUE(sc.stageConfirmed);
  EXPECT_TRUE(Finished(0));
  EXPECT_TRUE(Finished(1)) << "the other side's stage step completes by itself";
  EXPECT_EQ(1, sc.teams[1].entries[0].members[0].selectIndex);
  EXPECT_EQ(1, sc.teams[1].entries[0].members[0].inputSide);
}

TEST_F(SelectLogicTest, CoopPartnerIsPickedWithTheOtherPlayersControls) {
  Grid({"AB"});
  Start(SELECT_MODE_TEAM_COOP);
  Frame();
  Frame(A, 0);
  Frame(RIGHT | A, 0);  // not the partner's controls
  EXPECT_EQ(1, sc.teams[0].entries[0].memberCount);
  Frame(RIGHT | A, 1);
  ASSERT_EQ(2, sc.teams[0].entries[0].memberCount);
  const TeamEntry &e = sc.teams[0].entries[0];
  EXPECT_EQ(TEAM_MODE_SIMUL, e.mode);
  EXPECT_EQ(SELECT_PAIR_COOP, e.pairControl);
  EXPECT_EQ(1, e.members[1].inputSide);
  EXPECT_EQ(0, e.members[1].ai);
  // Slots alternate between the sides, side + 1 + 2 x member: the second member of side 0 gets 0 +
  // 1 + 2 = 3.
  EXPECT_EQ(3, e.members[1].slot);
  EXPECT_EQ(1, e.members[1].selectIndex);
}

TEST_F(SelectLogicTest, ARandomCellPicksTheCharacterItShows) {
  Grid({"ABC?"});
  gv->selectInfo.wrapping = 1;
  Start(SELECT_MODE_ARCADE);
  Frame();
  // The cursor starts in column 0, so with wrapping on a single LEFT lands in column 3.
  Frame(LEFT);  // onto the random cell
  std::vector<int> shown;
  for (int i = 0; i < 12; i++) {
    Frame();
    shown.push_back(sc.views[0][0].shownChar);
  }
  int changes = 0;
  for (size_t i = 1; i < shown.size(); i++) changes += shown[i] != shown[i - 1];
  EXPECT_GE(changes, 2) << "the shown character changes every switch time";
  // Read before the press: the pick has to take the character shown in the last frame and must not
  // draw a new one in the frame of the press.
  const int want = sc.views[0][0].shownChar;
  ASSERT_GE(want, 0);
  Frame(A);
  EXPECT_EQ(want, sc.teams[0].entries[0].members[0].selectIndex);
}

TEST_F(SelectLogicTest, TheStartCellIsClampedIntoTheGrid) {
  Grid({"AB...", "....."});
  gv->selectInfo.side[0].cursorStartRow = 7;
  gv->selectInfo.side[0].cursorStartColumn = 9;
  gv->selectInfo.side[1].cursorStartRow = -3;
  gv->selectInfo.side[1].cursorStartColumn = -1;
  Start(SELECT_MODE_VERSUS);
  Frame();
  // Of 5 columns and 2 rows, column 9 becomes 4 and row 7 becomes 1, while negative values become
  // 0. Cell (4, 1) is empty, so the start is only clamped and not moved on to a character.
  EXPECT_EQ(4, sc.picks[0].column);
  EXPECT_EQ(1, sc.picks[0].row);
  EXPECT_EQ(0, sc.picks[1].column);
  EXPECT_EQ(0, sc.picks[1].row);
}

TEST_F(SelectLogicTest, TheAutomaticChoiceCompletesByItself) {
  Grid({"AB?", "C.."});
  gv->cmd.stressTest = 1;
  for (int mode : {SELECT_MODE_TEAM_ARCADE, SELECT_MODE_VERSUS, SELECT_MODE_WATCH}) {
    Start(mode);
    // The limit turns a choice that gets stuck into a failed check on sc.ended instead of an
    // endless loop.
    int frames = 0;
    while (!Frame() && frames < 5000) frames++;
    EXPECT_TRUE(sc.ended) << "mode " << mode;
    for (int s = 0; s < 2; s++) {
      ASSERT_GE(sc.teams[s].entryCount, 1) << "mode " << mode;
      if (mode == SELECT_MODE_TEAM_ARCADE && s == 1) continue;  // the arcade order fills it later
      for (int e = 0; e < sc.teams[s].entryCount; e++)
        for (int m = 0; m < sc.teams[s].entries[e].memberCount; m++) {
          const int ch = sc.teams[s].entries[e].members[m].selectIndex;
          // The grid has a '?' cell, so the range also checks that an automatic pick there ends as
          // one of the three characters and not as the random marker.
          EXPECT_TRUE(ch >= 0 && ch < 3) << "mode " << mode << " side " << s;
        }
    }
  }
  // with no characters the choice waits without dividing by their count
  Grid({"..."});
  Start(SELECT_MODE_ARCADE);
  for (int i = 0; i < 600; i++) Frame();
  EXPECT_FALSE(Finished(0));
  EXPECT_EQ(0, sc.teams[0].entryCount);
}

TEST_F(SelectLogicTest, MenuValuesStayWithinTheirLimitsAndMirrorOnSide1) {
  // The menu is driven directly from a step made by hand, with no program around it. The three
  // flags give items 0 Single, 1 Simul and 2 Turns.
  SelectStep step{};
  step.type = SELECT_STEP_TEAM_MENU;
  step.menuItems = SELECT_MENU_SINGLE | SELECT_MENU_SIMUL | SELECT_MENU_TURNS;
  step.menuSide = 1;
  step.side = 1;
  SelectTeamMenuInit(&sc, 1, &step);
  SelectTeamMenu *m = &sc.menus[1];
  ASSERT_EQ(3, m->count);
  EXPECT_EQ(-1, SelectMenuInput(-1, UP, m));
  EXPECT_EQ(0, m->current) << "no wrapping: stays at the top";
  gv->selectInfo.teamMenuMoveWrapping = 1;
  SelectMenuInput(-1, UP, m);
  EXPECT_EQ(2, m->current);
  // Side 1 is mirrored, so LEFT raises and RIGHT lowers. The value goes from 2 to 3 here, stops at
  // 4 after four more presses, and four presses back stop at 2.
  SelectMenuInput(-1, LEFT, m);  // raises on side 1
  EXPECT_EQ(3, m->items[2].value);
  for (int i = 0; i < 4; i++) SelectMenuInput(-1, LEFT, m);
  EXPECT_EQ(4, m->items[2].value);
  for (int i = 0; i < 4; i++) SelectMenuInput(-1, RIGHT, m);
  EXPECT_EQ(2, m->items[2].value);
  // A confirm returns the index of the current item, not its value; both happen to be 2 here.
  EXPECT_EQ(2, SelectMenuInput(-1, B, m));
  SelectMenuInput(-1, DOWN, m);
  EXPECT_EQ(0, m->current);
  SelectMenuInput(-1, LEFT, m);
  EXPECT_EQ(-1, m->items[0].value) << "Single has no value";
}

// An empty definition stands for a loaded character, so no files are needed. It is made with new
// because StubFree gives it back with delete.
CharDef *StubLoad(const CharLoadSettings *, const char *, const char *) { return new CharDef{}; }
void StubFree(CharDef *def) { delete def; }

TEST_F(SelectLogicTest, PicksOfTheFirstTeamArePrecachedAndTheCacheFitsBothTeams) {
  Grid({"ABC"});
  CharCache cache{};
  CharLoadSettings settings{};
  CharCacheInit(&cache, entries.data(), 3, 0);
  cache.loadSettings = &settings;
  cache.hooks.load = StubLoad;
  cache.hooks.freeDef = StubFree;
  PrecacheState ps{};
  ASSERT_EQ(1, PrecacheInit(&ps, &cache, 1));
  // Both pointers lead to locals of this test, so they are cleared again at the end, before the
  // locals go out of scope.
  gv->precache = &ps;
  gv->cache = &cache;
  Start(SELECT_MODE_TEAM_COOP);
  Frame();
  // The move comes before the pick in the same frame, so player 0 picks B and the partner then
  // picks C, entries 1 and 2.
  Frame(RIGHT | A, 0);
  Frame(RIGHT | A, 1);
  Frame(A, 0);  // the enemy team: a simul pair
  ASSERT_TRUE(Finished(0));
  // Loads may still be running when the program ends, so the cache is only looked at after the
  // wait.
  PrecacheWait(&ps);
  EXPECT_NE(nullptr, CharCacheDef(&cache, 1));
  EXPECT_NE(nullptr, CharCacheDef(&cache, 2));
  EXPECT_EQ(nullptr, CharCacheDef(&cache, 0));
  EXPECT_EQ(2, cache.limit.load());
  SelectFinish(&sc);
  // The limit was 2 during the picks and becomes 2 + 2 once SelectFinish knows the size of both
  // teams.
  EXPECT_EQ(4, cache.limit.load()) << "two pairs fight at once";
  EXPECT_EQ(2, gv->teams[1].entries[0].memberCount);
  EXPECT_EQ(0, gv->flow.stagePath[0]) << "no stage step ran";
  gv->precache = nullptr;
  gv->cache = nullptr;
  // The precache works on the cache, so it is shut down before the cache is emptied.
  PrecacheShutdown(&ps);
  CharCacheUnloadAll(&cache);
}

TEST_F(SelectLogicTest, APickFlashIsWhiteAtFirstThenFades) {
  Grid({"A"});
  SelectInfo *info = &gv->selectInfo;
  info->posX = info->posY = 2;
  info->cellWidth = info->cellHeight = 10;
  info->fadeInTime = 1;
  info->titleFont.font = -1;
  gv->config.speedup = 1;
  ASSERT_TRUE(PalGlobalEffectInit());
  const uint16_t base = 0;  // the screen is cleared black first
  // Each channel is countdown x 255 / 4. A countdown of 2 gives 127, which in 5-6-5 bits is 127 >>
  // 3 = 15, 127 >> 2 = 31 and 15 again.
  struct Case {
    int countdown;
    uint16_t inside;
  } cases[] = {
      {5, 0xFFFF},  // 5 x 255 / 4 would overflow every channel: it stays white
      {2, (uint16_t)((15 << 11) | (31 << 5) | 15)},  // grey 127
      {0, base},
  };
  for (const Case &c : cases) {
    Start(SELECT_MODE_ARCADE);
    // Far past the fade-in time of 1, so that the fade doesn't darken the colours that are
    // compared.
    sc.frame = 100;
    sc.flashes[0] = SelectFlash{c.countdown, SELECT_FLASH_LENGTH, 0, 0};
    FixtureTarget target(32, 32);
    // A colour other than black, so that finding base outside the flash shows that the draw
    // cleared the screen.
    target.Fill(0x1234);
    SelectDraw(&sc);
    EXPECT_EQ(c.inside, target.Pixel(2, 2)) << c.countdown;
    EXPECT_EQ(c.inside, target.Pixel(10, 10)) << "the flash covers the cell but its last two pixels";
    EXPECT_EQ(base, target.Pixel(11, 11)) << c.countdown;
  }
  PalGlobalEffectShutdown();
}

}  // namespace
