/*
 * Gives the screen loops their shared frame steps: polling input, turning a code into menu bits,
 * starting a drawn frame and ending a frame. The options loop, for one, polls first, passes the
 * codes to ScreenPressedButton, draws unless the frame is skipped, and calls ScreenFrameEnd in
 * both cases. The sound and music helpers return quietly when there is nothing to play.
 */
#include "frontend/Screen.h"

#include "audio/BGMThread.h"
#include "audio/Sound.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "frontend/GameVars.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

void ScreenResetKeys(void) {
  KeyboardFlush();
  JoystickFlush();
  KeyEventFlush();
  KeyStateRefresh();
}

int ScreenPollKeys(int *joyCode) {
  EventPump();
  int keyCode = KeyboardPop();
  *joyCode = JoystickPending() ? JoystickPop() : 0;
  ScreenHandleAltEnter(&keyCode);
  return keyCode;
}

int ScreenIsPress(int keyCode, int joyCode) {
  return (keyCode > 0 && keyCode < KEYBOARD_RELEASE) || (joyCode > 0 && joyCode < JOY_RELEASE);
}

// Codes from KEYBOARD_RELEASE and JOY_RELEASE upwards are releases and match nothing, so letting
// go of a button does not act again.
int ScreenPressedButton(int keyCode, int joyCode, int *player) {
  const InputKeys *k = InputKeysGet();
  int bits = 0;
  if (keyCode > 0 && keyCode < KEYBOARD_RELEASE)
    bits = KeyFindPlayerButton(k->keys[0], k->keys[1], keyCode, player);
  if (!bits && joyCode > 0 && joyCode < JOY_RELEASE)
    bits = KeyFindPlayerButton(k->activeJoy[0], k->activeJoy[1], joyCode, player);
  return bits;
}

void ScreenFrameBegin(int mul, BGSet *bg) {
  PalGlobalEffectReset();
  PalGlobalEffectSetMul(mul, mul, mul);
  PalGlobalEffectFrameStart();
  DrawClear(0);
  if (bg) {
    BGUpdatePositions(bg, 0.0f, 0.0f, 0.0f, 0.0f);
    BGDraw(bg, 0);
  }
}

void ScreenFrameEnd(GameVars *gv, int drawn) {
  if (!gv->config.speedup) FrameWait();
  if (drawn) {
    ScreenBufferPresent(gv->screen);
    PalGlobalEffectFramePresented();
  }
  FrameEndPacing();
}

void ScreenPlayMusic(const BGMSpec *req, const char *screen) {
  if (!gGameVars->volume.musicRunning || !req || !req->path[0]) return;
  if (BGMLoadAndPlay(req) != 0) LogPrintf("%s music could not be started; going on without it\n", screen);
}

void ScreenPlaySound(const MotifSound *snd) {
  if (snd->group < 0) return;
  SndPlayVolume(SND_OWNER_NONE, gGameVars->motif.sounds, snd->group, snd->number, 100.0);
}

int ScreenFadeMul(int frame, int fadeIn, int fadeOutStart, int fadeOut) {
  if (fadeOutStart >= 0) {
    if (fadeOut <= 0) return 0;
    // Fade-out takes precedence over fade-in: with a start of 100 and a length of 16, frame 104
    // gives 256 + (-4 * 256) / 16 = 192 and frame 116 gives 0. A length of 0 has returned above,
    // which also keeps the division valid.
    const int mul = 256 + (fadeOutStart - frame) * 256 / fadeOut;
    return mul < 0 ? 0 : (mul > 256 ? 256 : mul);
  }
  if (fadeIn > 0 && frame < fadeIn) return frame * 256 / fadeIn;
  return 256;
}
