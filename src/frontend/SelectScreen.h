// The select screen: both sides pick their team modes, characters, palettes and the stage.
// Each side runs a short program of steps that the game mode gives it; the screen runs both
// programs one frame at a time until both are finished and writes the teams into the game
// variables.
#pragma once

#include <cstdint>

#include "characters/Team.h"

enum SelectStepType {
  SELECT_STEP_START = 0,
  SELECT_STEP_TEAM_MENU = 1,
  SELECT_STEP_PICK = 2,
  SELECT_STEP_COMPUTER_TEAM = 3,
  SELECT_STEP_STAGE = 4,
  SELECT_STEP_END = 5,
  SELECT_STEP_START_ALT = 6,  // behaves like a start
  SELECT_STEP_TYPE_COUNT
};
extern const char *const SelectStepTypeNames[SELECT_STEP_TYPE_COUNT];

enum SelectMode {
  SELECT_MODE_ARCADE = 0,
  SELECT_MODE_VERSUS,
  SELECT_MODE_TEAM_ARCADE,
  SELECT_MODE_TEAM_VERSUS,
  SELECT_MODE_TEAM_COOP,
  SELECT_MODE_SURVIVAL,
  SELECT_MODE_SURVIVAL_COOP,
  SELECT_MODE_TRAINING,
  SELECT_MODE_WATCH,
  SELECT_MODE_COUNT
};
// The modes' titles drawn on the screen, in mode order.
extern const char *const SelectModeTitles[SELECT_MODE_COUNT];

enum {
  SELECT_PROGRAM_STEPS = 10,
  SELECT_MENU_ITEMS = 4,
  SELECT_MENU_SINGLE = 1,  // bits of a menu step's offered items
  SELECT_MENU_SIMUL = 2,
  SELECT_MENU_TAG = 4,
  SELECT_MENU_TURNS = 8,
  SELECT_PAIR_PARTNER_AI = 0,  // pair control of a simul pair
  SELECT_PAIR_COOP = 1,
  SELECT_PAIR_BOTH_AI = 2,
  SELECT_MEMBER_PICKING = 1,  // a member view's state
  SELECT_MEMBER_PICKED = 2,
  SELECT_FLASH_LENGTH = 4,
  SELECT_FLASH_START = 5
};

// One step of a side's program.
struct SelectStep {
  int32_t type;  // SelectStepType
  int32_t side;  // the side whose team the step fills
  int32_t teamMode;
  int32_t memberCount;
  int32_t pairControl;
  int32_t menuDisabled;  // always 0
  int32_t menuItems;     // SELECT_MENU_* bits
  int32_t defaultItem;
  int32_t menuSide;  // the side whose team mode the menu decides
  int32_t targetStep;
};
static_assert(sizeof(SelectStep) == 10 * 4, "SelectStep is ten words");

struct SelectProgram {
  SelectStep steps[SELECT_PROGRAM_STEPS];
  int count;
  int current;
  int entered;  // 1 during the first frame of a step
  int frames;   // frames spent in the current step
};

struct SelectPickMember {
  int teamSide;
  int ai;
  int inputSide;              // whose controls pick it
  int startColumn, startRow;  // -1 none
};

// The state of one program side's pick step.
struct SelectPick {
  int teamSide;
  int column, row;            // the cursor
  int shownColumn, shownRow;  // differs from the cursor on a random-select cell
  int shownChar;              // the character a random cell shows; -1 none yet
  int member, memberCount;
  int randomCountdown;  // -1 when players pick
  int step;
  SelectPickMember members[TEAM_MAX_MEMBERS];
};

struct SelectMenuItem {
  int teamMode;
  const char *label;
  int value, minimum, maximum;
};

struct SelectTeamMenu {
  int shown;
  int menuSide;
  int current;
  int count;
  SelectMenuItem items[SELECT_MENU_ITEMS];
};

// What the drawing needs of one member.
struct SelectMemberView {
  int column, row;
  int shownColumn, shownRow;
  int shownChar;  // the character shown, -1 none
  int state;      // 0 none, SELECT_MEMBER_PICKING, SELECT_MEMBER_PICKED
  int inputSide;
};

struct SelectFlash {
  int countdown, length, column, row;
};

// The whole screen's working state for one SelectRun.
struct SelectScreen {
  int mode, startSide;
  int automatic;   // stress test or demo: the choices make themselves
  int switchTime;  // the random cells' period
  SelectProgram programs[TEAM_SIDES];
  SelectPick picks[TEAM_SIDES];                          // by program side
  SelectTeamMenu menus[TEAM_SIDES];                      // by program side
  SelectMemberView views[TEAM_SIDES][TEAM_MAX_MEMBERS];  // by team side
  int teamDone[TEAM_SIDES];
  int stageShown, stageIndex, stageConfirmed;  // stage index -1 random
  SelectFlash flashes[2];
  TeamSide teams[TEAM_SIDES];
  int frame;
  int closing;       // both programs finished
  int fadeOutStart;  // -1 none yet
  int ended;
  int randomChannel[TEAM_SIDES];  // the side's last random-move sound; -1 none
};

// Runs the select screen for game mode (0..8) started by side (0 or 1) -> 1 when the teams and stage are
// set, 0 on Escape or quit.
int SelectRun(int gameMode, int startSide);
// Fills both programs for the mode and sets the game variables' mode class and human sides.
void SelectBuildSteps(int startSide, int gameMode, SelectProgram programs[TEAM_SIDES]);
// One key event (menu bits, the player 0/1 who pressed it, -1 none) moving the cursor of the player
// whose turn it is -> the palette index 0..11 when a pick was pressed on a character's cell, else -1.
int SelectCursorInput(int bits, int player, int *column, int *row, int turnPlayer);
// Menu bits on a menu (direction -1 mirrors left and right for a menu of side 1) -> the highlighted
// item when it was chosen, else -1.
int SelectMenuInput(int direction, int bits, SelectTeamMenu *menu);
// Prepares the pick record of the program side for the pick step.
void SelectPickInit(SelectScreen *sc, int side, const SelectStep *step);
// Prepares the team menu of the program side for the menu step.
void SelectTeamMenuInit(SelectScreen *sc, int side, const SelectStep *step);
// Sets up entryCount empty computer-controlled entries of membersPerEntry members on the side.
void SelectTeamSideInit(int entryCount, TeamSide *team, int side, int teamMode, int membersPerEntry);
// Draws one frame of the screen and ends it.
void SelectDraw(SelectScreen *sc);

// The screen's state before its first frame: programs built, teams empty, the stage unset.
void SelectScreenInit(SelectScreen *sc, int gameMode, int startSide);
// Runs both programs for one frame with its key event (bits 0 and player -1 for none).
void SelectRunPrograms(SelectScreen *sc, int bits, int player);
// The closing state and fades after a frame's programs -> 1 when the screen has ended.
int SelectStepEnd(SelectScreen *sc);
// The colour multiplier of the current frame, 0..256.
int SelectFadeMul(const SelectScreen *sc);
// Copies the result into the game variables: teams, cache limit, the next match's stage.
void SelectFinish(SelectScreen *sc);
