/*
 * Plays a storyboard file from start to finish in a frame loop of its own, returning only when it
 * has ended or been cancelled. StoryboardPlay finds the file, fits its coordinate size to the game
 * area, loads it and prepares screen, clip and keys. PlayFrames then polls input, ticks, draws and
 * presents once per frame. Afterwards the shared pacing, colour effect, pause flag and keys are
 * reset for whatever screen comes next.
 */
#include <SDL.h>

#include "audio/BGMThread.h"
#include "core/Clock.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "core/Path.h"
#include "core/StrUtil.h"
#include "core/TxtParse.h"
#include "core/Video.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "frontend/GameVars.h"
#include "frontend/Screen.h"
#include "frontend/Storyboard.h"
#include "graphics/Palette.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/DrawList.h"

namespace {

// Direction presses are masked out, so only other buttons cancel.
enum { STORYBOARD_DIRECTION_BITS = 0xF };  // up, right, down, left of the menu bits

const char kSceneWord[] = "scene";

// [Info] "localcoord", 320 x 240 unless given; never below 1.
void ReadLocalCoord(const char *path, int *w, int *h) {
  *w = 320;
  *h = 240;
  TxtParseFile *file = TxtParseOpen(path);
  // Without a readable file the default size stands.
  if (!file) return;
  if (TxtParseFindGroup(file, "Info") >= 0) TxtParseGetValues(file, "localcoord", "%i,%i", w, h);
  TxtParseClose(file);
  if (*w < 1) *w = 1;
  if (*h < 1) *h = 1;
}

// Runs the frames until the storyboard ends or is cancelled.
void PlayFrames(Storyboard *sb, GameVars *gv) {
  int musicPaused = 0;
  for (;;) {
    const int paused = InputPauseFlag();
    // Acts only when the pause state changes, so the music gets one call per change, not one per
    // frame.
    if (paused != musicPaused) {
      if (paused)
        BGMPause();
      else
        BGMResume();
      musicPaused = paused;
    }
    int joyCode = 0;
    int keyCode = ScreenPollKeys(&joyCode);
    if (keyCode == KEY_ESCAPE || InputQuitFlag()) {
      LogPrintf("Storyboard playback canceled by Esc\n");
      break;
    }
    int player = 0;
    const int bits = ScreenPressedButton(keyCode, joyCode, &player);
    if (bits & ~STORYBOARD_DIRECTION_BITS) {
      LogPrintf("Storyboard playback canceled %X:%i k%X p%X\n", (unsigned)bits, player, (unsigned)keyCode,
                (unsigned)joyCode);
      break;
    }
    DrawListClear(gv->drawList);
    int finished = 0;
    // A paused storyboard is still drawn but does not advance, except by one tick in a frame where
    // Scroll Lock is read.
    if (!InputPauseFlag() || keyCode == SDLK_SCROLLOCK) finished = StoryboardTick(sb);
    if (finished) LogPrintf("Storyboard playback finished OK\n");
    if (keyCode == KEY_F12) ScreenShotSave();

    // A skipped frame still ticks, so playback keeps its speed when drawing falls behind.
    const int drawn = !FramePacingGet()->skipFlag;
    if (drawn) {
      // Reset in each drawn frame because StoryboardApplyFade sets nothing outside a fade, and the
      // last fade's colour would otherwise remain.
      PalGlobalEffectReset();
      StoryboardApplyFade(sb);
      PalGlobalEffectFrameStart();
      StoryboardDraw(sb);
    }
    if (!gv->config.speedup) FrameWait();
    if (drawn) {
      ScreenBufferPresent(gv->screen);
      PalGlobalEffectFramePresented();
    }
    FrameEndPacing();
    // Left only after presenting, so the frame of the last tick is still shown.
    if (finished) break;
  }
  // A cancel during a pause would otherwise leave the music paused.
  if (musicPaused) BGMResume();
}

}  // namespace

void StoryboardPlay(const char *path) {
  GameVars *gv = gGameVars;
  if (!path || !path[0] || !gv) return;
  LogPrintf("Playing storyboard %s: %s\n", path, kSceneWord);
  char found[PATH_MAX_LEN];
  if (!FileFind(path, found, nullptr, nullptr)) {
    LogPrintf("Storyboard file not found: %s\n", path);
    return;
  }
  int w, h;
  ReadLocalCoord(found, &w, &h);
  float scale, offsetX, offsetY;
  StoryboardFit(w, h, gv->config.gameWidth, gv->config.gameHeight, &scale, &offsetX, &offsetY);

  Storyboard *sb = StoryboardLoadFile(found);
  if (!sb) {
    // The loader's reason goes first, so the log says why.
    ErrorTextSet(LibErrorTextGet());
    ErrorTextAppendf("\nError loading storyboard: %s", path);
    LogPrintf("%s\n", ErrorTextGet());
    return;
  }
  StoryboardSetScale(sb, scale, scale);
  sb->offsetX = offsetX;
  sb->offsetY = offsetY;
  ScreenBufferSelect(gv->screen);
  DrawClear(0);
  FrameRateSet(60);
  // Drops earlier key presses, so that the one that led here does not cancel the storyboard at
  // once.
  ScreenResetKeys();
  if (gv->fightScreen) ElemListClear(gv->fightScreen->sysElems);
  // The order is left, top, bottom, right, and the edges are the last pixels inside. A 320 x 240
  // storyboard in a 640 x 480 area has scale 2 and offsets 0, giving 0, 0, 479, 639.
  DrawSetClip(TruncToIntSat(offsetX), TruncToIntSat(offsetY),
              TruncToIntSat(offsetY + scale * (float)h - 1.0f),
              TruncToIntSat(offsetX + scale * (float)w - 1.0f));
  FrameResetPacing();

  PlayFrames(sb, gv);

  FrameResetPacing();
  PalGlobalEffectReset();
  InputSetPauseFlag(0);
  ScreenResetKeys();
  StoryboardFree(sb);
  LogPrintf("Finished playing storyboard %s: %s\n", path, kSceneWord);
}
