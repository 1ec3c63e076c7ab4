// The options screen: the main menu of game options, the team-mode menu and
// the input menu that opens the key and joystick configuration.
#include <SDL.h>

#include <cstdio>

#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "frontend/Config.h"
#include "frontend/ConfigLocal.h"
#include "frontend/GameVars.h"
#include "frontend/OptionsLocal.h"
#include "frontend/Screen.h"
#include "frontend/TitleLocal.h"
#include "frontend/TitleScreen.h"
#include "frontend/TrainingMenu.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

// The direction bits fill the low four bits together with SCREEN_BITS_LEFT (8) and
// SCREEN_BITS_RIGHT (2), clear of the confirm mask, which starts at bit 4.
enum { KEY_F1 = 282, KEY_F2 = 283, BITS_UP = 1, BITS_DOWN = 4 };

int Clamp(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }
// Adding count before the second remainder handles a step up from row 0, since -1 % 12 is -1 in
// C++: (-1 + 12) % 12 = 11.
int Wrap(int v, int count) { return (v % count + count) % count; }

// Time Limit: 20, 40, 60, 80, 99 and none (-1).
int StepTime(int v, int dir) {
  if (dir > 0) {
    if (v == -1 || v >= 99) return -1;
    // Values read from the file can lie off the steps: 50 goes to 70, then 90, then 99.
    return v >= 80 ? 99 : v + 20;
  }
  if (v == -1) return 99;
  if (v >= 99) return 80;
  // Going down stops at 20, so 30 gives 20 and 20 stays, while a value already below 20, such as
  // 15, is left alone.
  return v - 20 < 20 ? (v < 20 ? v : 20) : v - 20;
}

// The case numbers are positions in the main menu, so MainInput and the drawing's label, gap and
// value tables have to change with them. Rows 7, 8, 10 and 11 have no value to step.
void StepMainValue(GameVars *gv, OptionsState *st, int dir) {
  OptionValues *o = &gv->options;
  switch (st->row[OPTIONS_MENU_MAIN]) {
    case 0:
      o->difficulty = Clamp(o->difficulty + dir, 1, 8);
      break;
    case 1:
      o->life = Clamp(o->life + 10 * dir, 30, 300);
      break;
    case 2:
      o->time = StepTime(o->time, dir);
      break;
    case 3:
      o->gameSpeed = Clamp(o->gameSpeed + dir, -9, 9);
      break;
    case 4:
    case 5:
    case 6: {
      // Rows 4 to 6 map to volumes 0 to 2, in VolumeSlot's order; the range ends -1 and 101 are
      // the options for exactly 0 and 100.
      int *v = &o->volume[st->row[OPTIONS_MENU_MAIN] - 4];
      *v = Clamp(*v + dir, -1, 101);
      break;
    }
    case 9:
      st->loadSave = dir < 0 ? 0 : 1;
      break;
    default:
      break;
  }
}

// The joystick use of player p changed: the enabled flags and active tables follow, the sticks open or close.
void JoystickTypeChanged(GameVars *gv) {
  InputKeys *k = InputKeysGet();
  // Refreshes the enabled flags first, since the tests below decide from them.
  ConfigUpdateActiveJoy(gv);
  if (!k->joyEnabled[0] && !k->joyEnabled[1] && JoystickActive()) {
    JoystickShutdown();
    return;
  }
  if (k->noJoy || JoystickActive()) return;
  if (JoystickInit() == 0) {
    // With the sticks unavailable both flags are cleared, which makes RunInputConfig refuse the
    // joystick form and the drawing dim its row.
    k->joyEnabled[0] = k->joyEnabled[1] = 0;
    return;
  }
  LogPrintf("Setting up input\n");
  InputRemapKeys();
}

void RunInputConfig(GameVars *gv, OptionsState *st, int form) {
  const InputKeys *k = InputKeysGet();
  if (form == 1 && !k->joyEnabled[0] && !k->joyEnabled[1]) return;
  ScreenPlaySound(&gv->screens.option.cursorDoneSnd);
  LogPrintf(form == 0 ? "Config keys menu\n" : "Config pads menu\n");
  // The pulse counter goes through the nested screen and back, so the highlight carries on from
  // the value it returns.
  st->frame = InputConfigRun(form, st->frame);
  LogPrintf(form == 0 ? "Return from config keys menu\n" : "Return from config pads menu\n");
  ScreenPlaySound(&gv->screens.option.cancelSnd);
  // The nested screen has run in between, so this loop's buffer is selected again and its frame
  // timing starts afresh.
  ScreenBufferSelect(gv->screen);
  FrameResetPacing();
}

void ToMain(GameVars *gv, OptionsState *st) {
  ScreenPlaySound(&gv->screens.option.cancelSnd);
  st->menu = OPTIONS_MENU_MAIN;
}

// Takes one action per frame: Escape comes first, then F1 and F2, the directions and last the
// confirm buttons; with up and down together, up wins.
void MainInput(GameVars *gv, OptionsState *st, int keyCode, int bits, int escape) {
  const MotifOptionInfo *o = &gv->screens.option;
  int *row = &st->row[OPTIONS_MENU_MAIN];
  if (escape) {
    *row = OPTIONS_MAIN_RETURN;
    st->leave = 1;
  } else if (keyCode == KEY_F1) {
    ScreenPlaySound(&o->cursorDoneSnd);
    st->menu = OPTIONS_MENU_INPUT;
  } else if (keyCode == KEY_F2) {
    ScreenPlaySound(&o->cursorDoneSnd);
    st->menu = OPTIONS_MENU_TEAM;
  } else if (bits & (BITS_UP | BITS_DOWN)) {
    *row = Wrap(*row + (bits & BITS_UP ? -1 : 1), OPTIONS_MAIN_ROWS);
    ScreenPlaySound(&o->cursorMoveSnd);
  } else if (bits & (SCREEN_BITS_LEFT | SCREEN_BITS_RIGHT)) {
    StepMainValue(gv, st, bits & SCREEN_BITS_LEFT ? -1 : 1);
  } else if (bits & SCREEN_BITS_CONFIRM) {
    switch (*row) {
      case 7:
        ScreenPlaySound(&o->cursorDoneSnd);
        st->menu = OPTIONS_MENU_INPUT;
        break;
      case 8:
        ScreenPlaySound(&o->cursorDoneSnd);
        st->menu = OPTIONS_MENU_TEAM;
        break;
      case 9:
        if (st->loadSave == 0)
          OptionsLoad();
        else
          OptionsSave();
        st->dialog = st->loadSave == 0 ? OPTIONS_DIALOG_LOADED : OPTIONS_DIALOG_SAVED;
        break;
      case 10:
        st->dialog = OPTIONS_DIALOG_RESET;
        // The question opens on No, so a second confirm press does not reset anything.
        st->answer = 0;
        break;
      case OPTIONS_MAIN_RETURN:
        st->leave = 1;
        break;
      default:
        break;
    }
  }
}

void TeamInput(GameVars *gv, OptionsState *st, int bits, int escape) {
  OptionValues *o = &gv->options;
  int *row = &st->row[OPTIONS_MENU_TEAM];
  if (escape) {
    ToMain(gv, st);
  } else if (bits & (BITS_UP | BITS_DOWN)) {
    *row = Wrap(*row + (bits & BITS_UP ? -1 : 1), OPTIONS_TEAM_ROWS);
    ScreenPlaySound(&gv->screens.option.cursorMoveSnd);
  } else if (bits & (SCREEN_BITS_LEFT | SCREEN_BITS_RIGHT)) {
    const int dir = bits & SCREEN_BITS_LEFT ? -1 : 1;
    if (*row == 0) o->team1VS2Life = Clamp(o->team1VS2Life + 10 * dir, 100, 300);
    // "Control AI" (2) can be read from the configuration but not chosen here
    if (*row == 1) o->teamLoseOnKO = dir < 0 ? 0 : 1;
  } else if (bits & SCREEN_BITS_CONFIRM) {
    if (*row == 2) {
      ScreenPlaySound(&gv->screens.option.cursorDoneSnd);
      // These two options have their defaults here because OptionsSetDefaults leaves them alone.
      o->team1VS2Life = 200;
      o->teamLoseOnKO = 0;
    } else if (*row == 3) {
      ToMain(gv, st);
    }
  }
}

void InputAct(GameVars *gv, OptionsState *st, int p) {
  switch (st->inputRow[p]) {
    case 0:
      RunInputConfig(gv, st, 0);
      break;
    case 2:
      RunInputConfig(gv, st, 1);
      break;
    case 3:
      ScreenPlaySound(&gv->screens.option.cursorDoneSnd);
      gv->options.joystickType[p] = 0;
      break;
    case 4:
      ToMain(gv, st);
      break;
    default:
      break;
  }
}

void InputMenuInput(GameVars *gv, OptionsState *st, int keyCode, int bits, int player, int escape) {
  if (escape) {
    ToMain(gv, st);
    return;
  }
  if (keyCode == KEY_F1 || keyCode == KEY_F2) {
    st->inputRow[0] = st->inputRow[1] = keyCode == KEY_F1 ? 0 : 2;
    // Rows 0 and 2 open the same form for either player, so player 0 stands for both after the two
    // cursors move together.
    InputAct(gv, st, 0);
    return;
  }
  // Rejects a player outside 0 and 1 before it indexes the two-element row and type arrays.
  if (!bits || player < 0 || player > 1) return;
  int *row = &st->inputRow[player];
  if (bits & (BITS_UP | BITS_DOWN)) {
    *row = Wrap(*row + (bits & BITS_UP ? -1 : 1), OPTIONS_INPUT_ROWS);
    ScreenPlaySound(&gv->screens.option.cursorMoveSnd);
  } else if ((bits & (SCREEN_BITS_LEFT | SCREEN_BITS_RIGHT)) && *row == 1) {
    // Right changes only a disabled type, so a type such as 22 from the file stays; Left sets 0,
    // and Right after that gives 1.
    int *type = &gv->options.joystickType[player];
    const int old = *type;
    if (bits & SCREEN_BITS_LEFT)
      *type = 0;
    else if (*type == 0)
      *type = 1;
    if (*type != old) JoystickTypeChanged(gv);
  } else if (bits & SCREEN_BITS_CONFIRM) {
    InputAct(gv, st, player);
  }
}

void DialogInput(OptionsState *st, int bits, int escape) {
  if (st->dialog != OPTIONS_DIALOG_RESET) {
    if (escape || (bits & SCREEN_BITS_CONFIRM)) st->dialog = OPTIONS_DIALOG_NONE;
    return;
  }
  if (escape) {
    st->dialog = OPTIONS_DIALOG_NONE;
  } else if (bits & SCREEN_BITS_RIGHT) {
    st->answer = 1;
  } else if (bits & SCREEN_BITS_LEFT) {
    st->answer = 0;
  } else if (bits & SCREEN_BITS_CONFIRM) {
    if (st->answer) OptionsSetDefaults();
    st->dialog = OPTIONS_DIALOG_NONE;
  }
}

}  // namespace

void OptionsRun(void) {
  GameVars *gv = gGameVars;
  MenuScreenStart(gv, gv->motif.bgs[MOTIF_BG_OPTION]);
  // Zeroed state means the main menu on its first row, Load selected and no dialog.
  OptionsState st = {};
  while (!st.leave) {
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    const int escape = keyCode == KEY_ESCAPE || InputQuitFlag() || MenuPsxEscape(gv, joyCode);
    int player = -1;
    const int bits = ScreenPressedButton(keyCode, joyCode, &player);
    if (keyCode == KEY_F12) ScreenShotSave();
    if (st.dialog != OPTIONS_DIALOG_NONE) {
      // A quit request is kept out of the dialog's Escape because it ends the whole screen on the
      // next line, whereas a plain Escape just closes the dialog.
      DialogInput(&st, bits, escape && !InputQuitFlag());
      if (InputQuitFlag()) st.leave = 1;
    } else if (st.menu == OPTIONS_MENU_MAIN) {
      MainInput(gv, &st, keyCode, bits, escape);
    } else if (st.menu == OPTIONS_MENU_TEAM) {
      TeamInput(gv, &st, bits, escape);
    } else {
      InputMenuInput(gv, &st, keyCode, bits, player, escape);
    }
    // Runs on skipped frames too, as does the counter below, so animation speed does not depend on
    // how many frames are drawn.
    OptionBGTick(gv);
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      PalGlobalEffectFrameStart();
      OptionsDraw(gv, &st);
    }
    ScreenFrameEnd(gv, drawn);
    st.frame++;
  }
  PalGlobalEffectReset();
  FrameResetPacing();
}
