// The options screen's state, shared by its logic and its drawing.
#pragma once

struct GameVars;

enum { OPTIONS_MENU_MAIN = 0, OPTIONS_MENU_TEAM = 1, OPTIONS_MENU_INPUT = 2 };
enum { OPTIONS_MAIN_ROWS = 12, OPTIONS_MAIN_RETURN = 11, OPTIONS_TEAM_ROWS = 4, OPTIONS_INPUT_ROWS = 5 };
enum { OPTIONS_DIALOG_NONE = 0, OPTIONS_DIALOG_LOADED, OPTIONS_DIALOG_SAVED, OPTIONS_DIALOG_RESET };

struct OptionsState {
  int menu;         // OPTIONS_MENU_*
  int row[2];       // the main and team-mode menus' rows
  int inputRow[2];  // each player's row of the input menu
  int loadSave;     // 0 Load, 1 Save
  int dialog;       // OPTIONS_DIALOG_*
  int answer;       // the reset question: 0 No, 1 Yes
  int frame;        // the frame counter of the highlight's pulse
  int leave;
};

// Draws one frame of the options screen.
void OptionsDraw(GameVars *gv, const OptionsState *st);
