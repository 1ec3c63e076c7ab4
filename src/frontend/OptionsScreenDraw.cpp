// Drawing of the options screen's three menus and its dialogs.
#include <cstdio>

#include "core/Input.h"
#include "frontend/GameVars.h"
#include "frontend/OptionsLocal.h"
#include "frontend/TitleLocal.h"
#include "frontend/VsScreen.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

const char *const kMainLabels[OPTIONS_MAIN_ROWS] = {
    "Difficulty", "Life",         "Time Limit",       "Game Speed", "Master Volume",  "Wave/SFX Volume",
    "BGM Volume", "Input Config", "Team Mode Config", "Load/Save",  "Default Values", "Return to Main Menu"};
// Extra steps that RowY adds to a row's position, counted from the top of the menu: row 9 with gap
// 1 lies on step 10 and row 11 with gap 2 on step 13.
const int kMainGaps[OPTIONS_MAIN_ROWS] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 2};
const char *const kTeamLabels[OPTIONS_TEAM_ROWS] = {"Single VS Simul Advantage", "If player KOed",
                                                    "Default Values", "Return to Options"};
const int kTeamGaps[OPTIONS_TEAM_ROWS] = {0, 0, 0, 1};
const char *const kInputLabels[OPTIONS_INPUT_ROWS] = {"Key Config", "Joystick", "Joystick Config",
                                                      "Default Values", "Return to Options"};
const int kInputGaps[OPTIONS_INPUT_ROWS] = {1, 2, 2, 3, 3};
const char *const kTitles[3] = {"OPTIONS", "TEAM MODE CONFIG", "INPUT CONFIG"};

void VolumeText(int v, char *out, int size) {
  if (v == -1)
    snprintf(out, (size_t)size, "Off");
  else if (v == 101)
    snprintf(out, (size_t)size, "Max");
  else
    snprintf(out, (size_t)size, "%i", v);
}

void MainValue(const GameVars *gv, const OptionsState *st, int row, char *out, int size) {
  const OptionValues *o = &gv->options;
  // Rows without a value leave the text empty, which also clears what the row before wrote into
  // the caller's shared buffer; DrawRow then prints no value.
  out[0] = '\0';
  switch (row) {
    case 0:
      snprintf(out, (size_t)size, "%s %i",
               o->difficulty <= 2   ? "Easy"
               : o->difficulty <= 5 ? "Medium"
                                    : "Hard",
               o->difficulty);
      break;
    case 1:
      snprintf(out, (size_t)size, "%i%%", o->life);
      break;
    case 2:
      if (o->time == -1)
        snprintf(out, (size_t)size, "None");
      else
        snprintf(out, (size_t)size, "%i", o->time);
      break;
    case 3:
      // The sign moves into the word, so -3 reads Slow 3.
      if (o->gameSpeed == 0)
        snprintf(out, (size_t)size, "Normal");
      else
        snprintf(out, (size_t)size, o->gameSpeed > 0 ? "Fast %i" : "Slow %i",
                 o->gameSpeed > 0 ? o->gameSpeed : -o->gameSpeed);
      break;
    case 4:
    case 5:
    case 6:
      VolumeText(o->volume[row - 4], out, size);
      break;
    case 9:
      snprintf(out, (size_t)size, "%s", st->loadSave ? "Save" : "Load");
      break;
    default:
      break;
  }
}

void TeamValue(const GameVars *gv, int row, char *out, int size) {
  static const char *const kKO[3] = {"Team loses", "AI keeps fighting", "Control AI"};
  const OptionValues *o = &gv->options;
  out[0] = '\0';
  if (row == 0) snprintf(out, (size_t)size, "%i%%", o->team1VS2Life);
  if (row == 1) {
    // The value can come straight from the file, so it is checked before it indexes the three
    // texts; others are shown as numbers.
    if (o->teamLoseOnKO >= 0 && o->teamLoseOnKO <= 2)
      snprintf(out, (size_t)size, "%s", kKO[o->teamLoseOnKO]);
    else
      snprintf(out, (size_t)size, "%i", o->teamLoseOnKO);
  }
}

void JoystickText(int type, char *out, int size) {
  // Types listed here are shown by name; of the rest, 4 to 8 read as a button count, such as 6
  // button, and others as the bare number.
  static const struct {
    int type;
    const char *name;
  } kNamed[] = {{0, "Disabled"}, {1, "Enabled"},  {20, "Sidewinder"},
                {21, "SNESKey"}, {22, "PSX Pad"}, {23, "N64 Pad"}};
  for (const auto &n : kNamed)
    if (n.type == type) {
      snprintf(out, (size_t)size, "%s", n.name);
      return;
    }
  if (type >= 4 && type <= 8)
    snprintf(out, (size_t)size, "%i button", type);
  else
    snprintf(out, (size_t)size, "%i", type);
}

// One column of rows: labels at x, values and hints right-aligned at x + w.
struct Column {
  int x, w;
  int current;  // the column's row; -1 none
  int player;   // the input menu's player, else -1
};

// The argument after y sets the alignment: 1 puts the text's left edge at the given x, -1 its
// right edge and 0 its centre. Value and hint share the right edge, so the callers give no row
// both.
void DrawRow(const MenuMetrics &m, const Column &c, int y, int row, int pulse, const char *label,
             const char *value, const char *hint, int dim, int dimValue) {
  const int current = row == c.current;
  if (current) MenuHighlight(c.x - 5, c.x + c.w + 4, y, m.l, pulse);
  // The current row is nearly white and the others grey; dimmed text keeps its colour even under
  // the highlight.
  const int grey = current ? 248 : 192, rest = current ? 256 : 192;
  if (dim)
    MenuPrint(m.font, label, c.x, y, 1, 144, 128, 128);
  else
    MenuPrint(m.font, label, c.x, y, 1, grey, rest, rest);
  if (value && value[0]) {
    if (dimValue)
      MenuPrint(m.font, value, c.x + c.w, y, -1, 144, 128, 128);
    else
      MenuPrint(m.font, value, c.x + c.w, y, -1, grey, rest, rest);
  }
  if (hint) MenuPrint(m.font, hint, c.x + c.w, y, -1, 256, 256, 128);
}

int RowY(const MenuMetrics &m, int row, int gap) { return (row + gap) * m.r + 2 * m.l + 40; }

void DrawDialog(GameVars *gv, const OptionsState *st, const MenuMetrics &m, int h) {
  const int sw = DrawTargetGet()->width;
  // The box's top is placed from half the panel's height, so h has to be the height of the menu
  // now shown.
  const int t = m.l + 40 + h / 2, b = t + 3 * m.l / 2 + m.l / 2 - 1;
  DrawFillRect(sw / 4, 3 * sw / 4, t, t + 3 * m.l, MenuColour(84, 84, 136));
  const int edge = MenuColour(56, 56, 96);
  DrawHLine(sw / 4, 3 * sw / 4, t - 1, edge);
  DrawHLine(sw / 4, 3 * sw / 4, t + 3 * m.l + 1, edge);
  DrawVLine(t, t + 3 * m.l, sw / 4 - 1, edge);
  DrawVLine(t, t + 3 * m.l, 3 * sw / 4 + 1, edge);
  // The two notices need no answer, so their single text ends the drawing here.
  if (st->dialog != OPTIONS_DIALOG_RESET) {
    MenuPrint(m.font, st->dialog == OPTIONS_DIALOG_LOADED ? "Options Loaded" : "Options Saved", sw / 2, b, 0,
              256, 256, 256);
    return;
  }
  MenuPrint(m.font, "Reset default values?", sw / 2 - 8 * m.k, b, 0, 256, 256, 256);
  const int pulse = MenuPulseLevel(st->frame);
  // No is right-aligned at 7 * m.k and its bar ends at 8 * m.k; Yes starts at 10 * m.k and its bar
  // at 9 * m.k, which leaves one m.k between text and bar edge in both.
  if (st->answer)
    DrawFillRectAdd(sw / 2 + 9 * m.k, sw / 2 + 14 * m.k, b - m.l, b + m.l / 6,
                    MenuColour(pulse, pulse, pulse));
  else
    DrawFillRectAdd(sw / 2 + 4 * m.k, sw / 2 + 8 * m.k, b - m.l, b + m.l / 6,
                    MenuColour(pulse, pulse, pulse));
  const int no = st->answer ? 192 : 256, yes = st->answer ? 256 : 192;
  MenuPrint(m.font, "No", sw / 2 + 7 * m.k, b, -1, no, no, no);
  MenuPrint(m.font, "Yes", sw / 2 + 10 * m.k, b, 1, yes, yes, yes);
  (void)gv;
}

}  // namespace

void OptionsDraw(GameVars *gv, const OptionsState *st) {
  const MenuMetrics m = MenuMetricsGet(gv);
  const int sw = DrawTargetGet()->width;
  DrawClear(0);
  // Layer 0 goes down first and layer 1 after everything else, so the panel, the rows and a dialog
  // lie between the two.
  OptionBGDraw(gv, 0);
  // Heights allow one step per row and gap plus m.l: the main menu's last row, 11 with gap 2, is
  // on step 13, so it takes 14; the team menu's is on step 4 and the input menu's on 7.
  int w = 26 * m.k, h = 14 * m.r + m.l;
  if (st->menu == OPTIONS_MENU_TEAM) w = 32 * m.k, h = 5 * m.r + m.l;
  if (st->menu == OPTIONS_MENU_INPUT) w = 40 * m.k, h = 8 * m.r + m.l;
  const int x = (sw - w) / 2;
  MenuPanelDraw(x, w, h, m.l);

  const ElemDef *title = &gv->screens.option.title;
  if (title->kind != ELEMDEF_NONE) {
    const float scale = MotifDrawScale();
    ScreenElemDraw(title, nullptr, kTitles[st->menu], 0.0f, 0.0f, scale);
  } else {
    MenuPrint(m.font, kTitles[st->menu], sw / 2, m.l + 10, 0, 256, 256, 256);
  }
  const int pulse = MenuPulseLevel(st->frame);
  char value[64];
  if (st->menu == OPTIONS_MENU_MAIN) {
    const Column c = {x, w, st->row[OPTIONS_MENU_MAIN], -1};
    for (int row = 0; row < OPTIONS_MAIN_ROWS; row++) {
      MainValue(gv, st, row, value, sizeof value);
      const char *hint = row == 7 ? "(F1)" : row == 8 ? "(F2)" : row == 11 ? "(Esc)" : nullptr;
      DrawRow(m, c, RowY(m, row, kMainGaps[row]), row, pulse, kMainLabels[row], value, hint, 0, 0);
    }
  } else if (st->menu == OPTIONS_MENU_TEAM) {
    const Column c = {x, w, st->row[OPTIONS_MENU_TEAM], -1};
    for (int row = 0; row < OPTIONS_TEAM_ROWS; row++) {
      TeamValue(gv, row, value, sizeof value);
      DrawRow(m, c, RowY(m, row, kTeamGaps[row]), row, pulse, kTeamLabels[row], value,
              row == 3 ? "(Esc)" : nullptr, 0, 0);
    }
  } else {
    const int y = 2 * m.l + 40 - m.l / 6;
    MenuPrint(m.font, "PLAYER 1", x + w / 4, y, 0, 128, 256, 256);
    MenuPrint(m.font, "PLAYER 2", x + 3 * w / 4, y, 0, 256, 128, 128);
    const InputKeys *k = InputKeysGet();
    // The same condition that RunInputConfig tests before opening the joystick form, so the row is
    // dimmed exactly when confirming it would do nothing.
    const int anyJoy = k->joyEnabled[0] || k->joyEnabled[1];
    for (int p = 0; p < 2; p++) {
      // Both columns are moved 7 outwards because DrawRow's highlight reaches 5 left and 4 right
      // of a column: the left bar ends 3 before the panel's middle and the right one starts 2
      // after it, where unshifted bars would overlap.
      const Column c = {p == 0 ? x - 7 : x + w / 2 + 7, w / 2, st->inputRow[p], p};
      static const char *const kHints[OPTIONS_INPUT_ROWS] = {"(F1)", nullptr, "(F2)", nullptr, "(Esc)"};
      for (int row = 0; row < OPTIONS_INPUT_ROWS; row++) {
        const int type = gv->options.joystickType[p];
        value[0] = '\0';
        if (row == 1) JoystickText(type, value, sizeof value);
        // The F1, F2 and Esc hints concern both players, so they are printed once, in the right
        // column. The value is dimmed when a type is chosen but the player's stick is not enabled.
        DrawRow(m, c, RowY(m, row, kInputGaps[row]), row, pulse, kInputLabels[row], value,
                p == 1 ? kHints[row] : nullptr, row == 2 && !anyJoy,
                row == 1 && type != 0 && !k->joyEnabled[p]);
      }
    }
  }
  if (st->dialog != OPTIONS_DIALOG_NONE) DrawDialog(gv, st, m, h);
  OptionBGDraw(gv, 1);
}
