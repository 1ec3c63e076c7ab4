// The key and joystick configuration screen: both players' eleven buttons side
// by side, assigned from the raw keyboard and joystick rings.
#include <SDL.h>

#include <cstdio>
#include <cstring>

#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "frontend/TitleLocal.h"
#include "frontend/TrainingMenu.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

namespace {

// The cursor stands on rows 0, 12 and 13 alone; rows 1 to 11 show the entries, so entry n is on
// row n + 1.
enum {
  ENTRIES = 11,
  ROW_CONFIG_ALL = 0,
  ROW_DEFAULT = 12,
  ROW_EXIT = 13,
  KEY_SPACE = 32,
  KEY_UP = 273,
  KEY_DOWN = 274,
  KEY_RIGHT = 275,
  KEY_LEFT = 276,
  KEY_F1 = 282,
  KEY_F2 = 283,
  KEY_F3 = 284,
  KEY_F4 = 285,
  KEY_NAMED_LIMIT = 323  // SDL 1.2 names the symbols below this
};

// Screen order (Up, Down, Left, Right, A .. Start) to KeyConfig entries.
const int kEntryIndex[ENTRIES] = {1, 3, 4, 2, 5, 6, 7, 8, 9, 10, 11};
const char *const kRowLabels[ROW_EXIT + 1] = {"Config all", "Up", "Down", "Left", "Right", "A",       "B",
                                              "C",          "X",  "Y",    "Z",    "Start", "Default", "Exit"};
// Indexed by form, player and screen order. Player 2's joystick codes are player 1's plus 32,
// which reads as B-01 for 33 against A-01 for 1.
const int kDefaults[2][2][ENTRIES] = {
    {{273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13},
     {119, 115, 97, 100, 102, 103, 104, 114, 116, 121, 117}},
    {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, {33, 34, 35, 36, 37, 38, 39, 40, 41, 42, 43}}};

// All editing happens in work; the input layer's tables stay unchanged until InputConfigRun copies
// it back on leaving. The backup covers the column being assigned.
struct InputConfigState {
  int form;  // 0 keyboard, 1 joystick
  int work[2][ENTRIES];
  int backup[2][ENTRIES];
  int row;        // 0, 12 or 13 outside an assignment
  int column;     // 0 player 1, 1 player 2
  int assigning;  // 0 none, 1 player 1, 2 player 2
  int entry;      // the entry being assigned
  int frame;
};

// Returns a pointer to the whole 13-entry table, so callers write (*table)[n]. This screen uses
// entries 1 to 11 and leaves 0 and 12 alone.
int (*ConfiguredTable(int form, int p))[13] {
  InputKeys *k = InputKeysGet();
  return form == 0 ? &k->keys[p] : &k->joy[p];
}

// Steps 2 to 8 of a frame for keyboard code k and joystick code j -> 1 when the screen is to be left.
int Step(InputConfigState *st, int k, int j) {
  // Bits 5 and 6 tell the joysticks apart and are dropped here, so each of them can steer the
  // menu: 33 counts as 1 (up) and 37 as 5 (select).
  const int jb = j & ~0x60;
  int select = k == KEY_RETURN || (jb >= 5 && jb <= 31);
  int up = k == KEY_UP || jb == 1, down = k == KEY_DOWN || jb == 2;
  int left = k == KEY_LEFT || jb == 3, right = k == KEY_RIGHT || jb == 4;
  // During an assignment the arrows and Return must be free to be assigned, so they lose their
  // menu meaning.
  if (st->assigning) select = up = down = left = right = 0;
  if (k == KEY_F1 || k == KEY_F2) {
    st->row = ROW_CONFIG_ALL;
    st->column = k == KEY_F1 ? 0 : 1;
    select = 1;
  } else if (k == KEY_F3 || k == KEY_F4) {
    st->row = ROW_DEFAULT;
    st->column = k == KEY_F3 ? 0 : 1;
    select = 1;
  }
  if ((k == KEY_ESCAPE && !st->assigning) || InputQuitFlag()) {
    st->row = ROW_EXIT;
    select = 1;
  } else if (k == KEY_ESCAPE) {
    const int p = st->assigning - 1;
    // Cancelling restores this player's entries as they were when the assignment began; the other
    // column is untouched.
    memcpy(st->work[p], st->backup[p], sizeof st->work[p]);
    st->assigning = 0;
    st->row = ROW_CONFIG_ALL;
    select = 0;
  }
  // Up goes from Config all to Exit, Default and back to Config all; down runs the same ring the
  // other way.
  if (up) st->row = st->row == ROW_CONFIG_ALL ? ROW_EXIT : st->row == ROW_EXIT ? ROW_DEFAULT : ROW_CONFIG_ALL;
  if (down)
    st->row = st->row == ROW_CONFIG_ALL ? ROW_DEFAULT : st->row == ROW_DEFAULT ? ROW_EXIT : ROW_CONFIG_ALL;
  if (left) st->column = 0;
  if (right) st->column = 1;
  if (select && st->row == ROW_CONFIG_ALL) {
    memcpy(st->backup[st->column], st->work[st->column], sizeof st->backup[0]);
    st->assigning = st->column + 1;
    st->entry = 0;
    // The press that started the assignment is used up here. Otherwise the block below would store
    // it in the same frame as the first entry, Up.
    k = j = 0;
  } else if (select && st->row == ROW_DEFAULT) {
    memcpy(st->work[st->column], kDefaults[st->form][st->column], sizeof st->work[0]);
  }
  if (st->assigning && k != KEY_ESCAPE) {
    int store = -1;
    // Releases are ignored, so one press fills one entry. Space stores the unset value and can't
    // be assigned itself.
    if (st->form == 0 && k != 0 && !(k & KEYBOARD_RELEASE)) store = k == KEY_SPACE ? KEYCONFIG_UNSET_KEY : k;
    if (st->form == 1 && j != 0 && !(j & JOY_RELEASE))
      store = j;
    else if (st->form == 1 && k == KEY_SPACE)
      store = KEYCONFIG_UNSET_BUTTON;
    if (store >= 0) {
      st->work[st->assigning - 1][st->entry] = store;
      // Entries are filled in screen order, and the eleventh ends the assignment with the cursor
      // still on Config all.
      if (++st->entry >= ENTRIES) st->assigning = 0;
    }
  }
  return select && st->row == ROW_EXIT;
}

void Draw(GameVars *gv, const InputConfigState *st) {
  const MenuMetrics m = MenuMetricsGet(gv);
  const int sw = DrawTargetGet()->width, k = m.k, l = m.l, r = m.r;
  // The panel is centred, and player 2's column begins half a panel width plus 15 pixels to the
  // right of player 1's.
  const int x = (sw - 32 * k) / 2, x2 = x + 16 * k + 15;
  DrawClear(0);
  OptionBGDraw(gv, 0);
  MenuPanelDraw(x, 32 * k, 16 * r + l, l);
  MenuPrint(m.font, st->form == 0 ? "KEY CONFIG" : "JOYSTICK CONFIG", sw / 2, l + 10, 0, 256, 256, 256);
  MenuPrint(m.font, "PLAYER 1", x + 8 * k, 2 * l + 40 - l / 6, 0, 128, 256, 256);
  MenuPrint(m.font, "PLAYER 2", x + 24 * k, 2 * l + 40 - l / 6, 0, 256, 128, 128);
  const int n = st->frame;
  if (st->assigning) {
    // Each hint shows for 150 frames, 2.5 seconds at 60 frames a second; frame 500 gives phase 50
    // and so the first hint again.
    const int phase = n % 450;
    const char *hint = phase < 150   ? "Press a key to assign to entry"
                       : phase < 300 ? "Press spacebar to disable entry"
                                     : "Press esc to cancel";
    const int y = 15 * r + 2 * l + 40;
    if (st->assigning == 1)
      MenuPrint(m.font, hint, x, y, 1, 192, 192, 192);
    else
      MenuPrint(m.font, hint, x + 32 * k, y, -1, 192, 192, 192);
  }
  const int v = MenuPulseLevel(n);
  // Default and Exit are hidden during an assignment, and the hint is printed on the line where
  // Exit would be.
  const int lastRow = st->assigning ? ENTRIES : ROW_EXIT;
  for (int row = 0; row <= lastRow; row++) {
    // Default and Exit sit one line lower than their row numbers suggest, which leaves an empty
    // line after Start.
    const int y = (row + (row < ROW_DEFAULT ? 1 : 2)) * r + 2 * l + 40;
    const int current = row == st->row;
    // Exit has one label, in the left column, so its bar stays there even when player 2's column
    // is selected.
    const int cx = row == ROW_EXIT || st->column == 0 ? x : x2;
    if (current) {
      const int c = st->assigning ? 96 : v;
      DrawFillRectAdd(cx - 5, cx + 16 * k - 15, y - l, y + l / 6, MenuColour(c, c, c));
    }
    for (int p = 0; p < 2; p++) {
      const int start = p == 0 ? x : x2;
      if (row == ROW_EXIT && p == 1) break;
      const int lit = current && start == cx;
      MenuPrint(m.font, kRowLabels[row], start, y, 1, lit ? 248 : 192, lit ? 256 : 192, lit ? 256 : 192);
      if (row >= 1 && row <= ENTRIES) {
        char text[64];
        InputConfigEntryText(st->form, st->work[p][row - 1], text, sizeof text);
        MenuPrint(m.font, text, p == 0 ? x + 14 * k : x + 30 * k + 15, y, -1, 192, 192, 192);
      }
    }
    const char *hints[2] = {nullptr, nullptr};
    if (row == ROW_CONFIG_ALL) hints[0] = "(F1)", hints[1] = "(F2)";
    if (row == ROW_DEFAULT) hints[0] = "(F3)", hints[1] = "(F4)";
    if (row == ROW_EXIT) hints[0] = "(Esc)";
    if (hints[0]) MenuPrint(m.font, hints[0], x + 14 * k, y, -1, 256, 256, 128);
    if (hints[1]) MenuPrint(m.font, hints[1], x + 30 * k + 15, y, -1, 256, 256, 128);
  }
  if (st->assigning) {
    // Entry 0 belongs to row 1, which the loop above puts at two line heights, hence the + 2.
    const int y = (st->entry + 2) * r + 2 * l + 40;
    const int cx = st->assigning == 1 ? x : x2;
    DrawFillRectAdd(cx - 5, cx + 16 * k - 15, y - l, y + l / 6, MenuColour(v, 96 - v, 96 - v / 2));
  }
  OptionBGDraw(gv, 1);
}

}  // namespace

// Joystick codes split into a letter from bits 5 and 6 and a number from the remaining bits: 37
// becomes "B-05".
void InputConfigEntryText(int form, int value, char *out, int size) {
  if (value == (form == 0 ? KEYCONFIG_UNSET_KEY : KEYCONFIG_UNSET_BUTTON)) {
    snprintf(out, (size_t)size, "Not used");
  } else if (form == 0) {
    // the configuration is read unclamped: only symbols SDL names are looked up
    snprintf(out, (size_t)size, "%s",
             value >= 0 && value < KEY_NAMED_LIMIT ? SDL_GetKeyName((SDLKey)value) : "");
  } else {
    snprintf(out, (size_t)size, "%c-%02i", 'A' + ((value >> 5) & 3), value & ~0x60);
  }
}

// Runs until Exit is chosen and returns the advanced frame counter, so the caller's animation can
// go on from there. A form other than 1 means the keyboard.
int InputConfigRun(int form, int frameCounter) {
  GameVars *gv = gGameVars;
  InputConfigState st = {};
  st.form = form == 1 ? 1 : 0;
  st.frame = frameCounter;
  for (int p = 0; p < 2; p++) {
    const int(*table)[13] = ConfiguredTable(st.form, p);
    // Screen order differs from table order for the directions: the third screen entry, Left, is
    // read from table entry 4.
    for (int i = 0; i < ENTRIES; i++) st.work[p][i] = (*table)[kEntryIndex[i]];
  }
  ScreenBufferSelect(gv->screen);
  // The rate is changed to 60 for this screen and must be put back for the caller on leaving.
  const int savedRate = ClockGet()->frameRate;
  FrameRateSet(60);
  FrameResetPacing();
  ScreenResetKeys();
  if (gv->fightScreen && gv->fightScreen->sysElems) ElemListClear(gv->fightScreen->sysElems);
  FrameResetPacing();
  for (;;) {
    EventPump();
    int k = KeyboardPop();
    const int j = JoystickPending() && JoystickActive() ? JoystickPop() : 0;
    ScreenHandleAltEnter(&k);
    // this screen reads the raw rings; the key events are dropped one a frame
    if (KeyEventPending()) KeyEventPop();
    // Input is handled before drawing, so a press shows in the same frame, and the leaving frame
    // is still finished.
    const int leave = Step(&st, k, j);
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      PalGlobalEffectFrameStart();
      Draw(gv, &st);
    }
    ScreenFrameEnd(gv, drawn);
    st.frame++;
    if (leave) break;
  }
  InputKeys *keys = InputKeysGet();
  for (int p = 0; p < 2; p++) {
    int(*table)[13] = ConfiguredTable(st.form, p);
    for (int i = 0; i < ENTRIES; i++) (*table)[kEntryIndex[i]] = st.work[p][i];
    // The active table is a separate copy, so a new joystick setup would not take effect without
    // this. A disabled joystick's active table is left as it is.
    if (st.form == 1 && keys->joyEnabled[p])
      memcpy(keys->activeJoy[p], keys->joy[p], sizeof keys->activeJoy[p]);
  }
  LogPrintf("Setting up input\n");
  // This has to follow the copy back, since the mapping is built from the tables just written.
  InputRemapKeys();
  FrameRateSet(savedRate > 0 ? savedRate : 60);
  FrameResetPacing();
  return st.frame;
}
