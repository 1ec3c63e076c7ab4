/*
 * Runs the program from the command line to shut-down. After start-up it either plays one
 * storyboard named on the command line or builds the character list and enters the mode loop. The
 * list comes from the select file in normal mode and from the command line for a quick match. Both
 * branches meet again at the shut-down.
 */
#include "frontend/GameMain.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"
#include "frontend/MatchRun.h"
#include "frontend/ModeLoop.h"
#include "frontend/Select.h"
#include "frontend/Storyboard.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

int GameMain(int argc, char **argv) {
  CmdLineArgs args;
  LogPrintf("Parsing command line...\n");
  CmdLineParse(&args, argc, argv);
  LogPrintf("Parse command line OK\n");

  // Set by SysInit and passed on to the mode loop and to SysDeinit, so all three agree on the kind
  // of run.
  int normalMode = 0;
  LogPrintf("Initializing...\n");
  SysInit(&normalMode, args);
  LogPrintf("Initialize OK\n");

  LogPrintf("Set up graphics...");
  ScreenBufferSelect(gGameVars->screen);
  DrawClear(0);
  DrawSetClip(0, 0, DrawTargetGet()->height - 1, DrawTargetGet()->width - 1);
  LogPrintf("timer...");
  FpsReset();
  FrameRateSet(60);
  FrameTimerReset();
  gGameVars->runStart = ClockNow();
  LogPrintf("OK\n");

  // A storyboard run needs neither characters nor the match cache, so both are skipped.
  if (args.storyboard[0]) {
    StoryboardPlay(args.storyboard);
  } else {
    if (normalMode && gGameVars->screens.logoStoryboard[0]) ModeScreensGet()->storyboard(gGameVars->screens.logoStoryboard);
    LogPrintf("Initializing character info...");
    // The empty list must exist before the select file or the quick match setup can fill it.
    if (!SelectCharListNew()) ErrExit();
    LogPrintf("OK\n");
    if (normalMode) {
      const char *selectFile = gGameVars->screens.selectFile;
      LogPrintf("Initializing select screen...");
      if (!SelectOpenDef(selectFile)) {
        ErrorTextAppendf("\nCannot load char select data in %s", selectFile);
        ErrExit();
      }
      LogPrintf("finding characters...");
      if (!SelectLoadDef()) {
        ErrorTextAppendf("\nError finding characters/stages in %s", selectFile);
        ErrExit();
      }
      LogPrintf("OK\n");
    } else {
      LogPrintf("Playing quick VS.\n");
      MatchSetupQuickVs(&args);
    }
    // the list is final now: the cache's slots are its entries
    MatchCacheInit();
    LogPrintf("\nEntering main loop");
    LogPrintf("\n");
    GameModeLoop(normalMode);
    LogPrintf("Returned from main loop");
    LogPrintf("\n");
  }

  LogPrintf("Deinitializing...\n");
  SysDeinit(normalMode);
  LogPrintf("Successful program termination.\n");
  LogPrintf("close log");
  return 0;
}
