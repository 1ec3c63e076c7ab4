#include <SDL.h>

#include "characters/Team.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Video.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "frontend/VsScreen.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/Font.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"

namespace {

enum { CONTINUE_FADE_FRAMES = 8, CONTINUE_GREY = 128 };

// Two texts with a black copy one pixel lower right under the coloured one.
void PrintShadowed(Font *font, const char *text, int x, int y, int align, int grey) {
  if (!font) return;
  FontPrint(text, font, (float)(x + 1), (float)(y + 1), 1.0f, 1.0f, align, 0, 0, 0, 0);
  FontPrint(text, font, (float)x, (float)y, 1.0f, 1.0f, align, 0, grey, grey, grey);
}

void DrawTexts(GameVars *gv, int yes) {
  const MotifContinueScreen *c = &gv->screens.continueScreen;
  const float scale = MotifScale() > 0.0f ? MotifScale() : 1.0f;
  Font *font = gv->font6x9;
  if (c->continueText.kind == ELEMDEF_NONE) PrintShadowed(font, "Continue?", c->posX, c->posY, 0, 255);
  if (c->yes.kind == ELEMDEF_NONE) {
    PrintShadowed(font, "Yes", c->posX - 10, c->posY + 20, -1, yes ? 255 : CONTINUE_GREY);
    PrintShadowed(font, "No", c->posX + 10, c->posY + 20, 1, yes ? CONTINUE_GREY : 255);
  }
  const float x = (float)c->posX * scale, y = (float)c->posY * scale;
  ScreenElemDraw(&c->continueText, nullptr, nullptr, x, y, scale);
  ScreenElemDraw(yes ? &c->yesActive : &c->yes, nullptr, nullptr, x, y, scale);
  ScreenElemDraw(yes ? &c->no : &c->noActive, nullptr, nullptr, x, y, scale);
}

}  // namespace

int ContinueScreenRun(void) {
  GameVars *gv = gGameVars;
  ScreenBufferSelect(gv->screen);
  FrameRateSet(60);
  ScreenResetKeys();
  // TODO: round start: RoundStartReset, one stage background tick and CameraSetView before the first frame
  // TODO: continue pose: PlayerReset and state 5500 for the human side's main player and partner, placed
  // about the camera's x
  const int human = gv->arcadeHumanSide == 2 ? 1 : 0;
  FrameResetPacing();

  int yes = 1, confirmed = 0, frame = 0, sinceConfirm = 0;
  for (;;) {
    EventPump();
    int keyCode = KeyboardPop();
    const int joyCode = JoystickPending() ? JoystickPop() : 0;
    ScreenHandleAltEnter(&keyCode);
    if (!confirmed) {
      if (keyCode == KEY_ESCAPE || InputQuitFlag()) {
        yes = 0;
        confirmed = 1;
      } else {
        int player = -1;
        const int bits = ScreenPressedButton(keyCode, joyCode, &player);
        if (bits && player == human) {
          if (bits & SCREEN_BITS_LEFT)
            yes = 1;
          else if (bits & SCREEN_BITS_RIGHT)
            yes = 0;
          else if (bits & SCREEN_BITS_CONFIRM)
            confirmed = 1;
        }
      }
    }
    if (keyCode == KEY_F12) ScreenShotSave();
    // TODO: continue pose: PalFXResetAll, PlayerTick and AnimPlayerStep of the shown players,
    // AnimObjectListStep
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      int mul = 256;
      if (confirmed)
        mul = (CONTINUE_FADE_FRAMES - sinceConfirm) * 32;
      else if (frame < CONTINUE_FADE_FRAMES)
        mul = frame * 32;
      PalGlobalEffectReset();
      PalGlobalEffectSetMul(mul, mul, mul);
      PalGlobalEffectFrameStart();
      DrawClear(0);
      // TODO: continue pose: CameraFillBeyondBounds, shadows, back objects, players, queued draws, stage
      // front layer and front objects
      if (gv->drawList) DrawListClear(gv->drawList);
      DrawTexts(gv, yes);
    }
    ScreenFrameEnd(gv, drawn);
    frame++;
    if (confirmed && ++sinceConfirm >= CONTINUE_FADE_FRAMES) break;
  }
  LogPrintf("Continue screen: %s\n", yes ? "Yes" : "No");
  FrameResetPacing();
  ScreenResetKeys();
  PalGlobalEffectReset();
  for (int s = 0; s < TEAM_SIDES; s++)
    for (int e = 0; e < TEAM_MAX_ENTRIES; e++)
      for (int m = 0; m < TEAM_MAX_MEMBERS; m++) {
        TeamSavedMember *saved = &gv->teams[s].saved[e][m];
        for (int i = 0; i < PLAYER_VAR_COUNT; i++) saved->var[i] = 0;
        for (int i = 0; i < PLAYER_FVAR_COUNT; i++) saved->fvar[i] = 0.0f;
      }
  if (yes) gv->continueFlag = 1;
  return yes;
}
