#include "frontend/GameMain.h"
#include "core/Clock.h"
#include "core/Log.h"
#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"
#include "frontend/Select.h"
#include "frontend/Storyboard.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"

int GameMain(int argc, char **argv) {
  CmdLineArgs args;
  LogPrintf("Parsing command line...\n");
  CmdLineParse(&args, argc, argv);
  LogPrintf("Parse command line OK\n");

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

  if (args.storyboard[0]) {
    StoryboardPlay(args.storyboard);
  } else {
    if (normalMode) {
      // TODO: logo storyboard: StoryboardPlay of the screen pack's logo storyboard
    }
    LogPrintf("Initializing character info...");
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
      // TODO: character cache: CharCacheInit over gGameVars->chars.entries (count, [Misc] "playercache")
    } else {
      LogPrintf("Playing quick VS.\n");
      // TODO: quick match: MatchSetupQuickVs(&args)
    }
    LogPrintf("\nEntering main loop");
    LogPrintf("\n");
    // TODO: mode loop: GameModeLoop(normalMode)
    LogPrintf("Returned from main loop");
    LogPrintf("\n");
  }

  LogPrintf("Deinitializing...\n");
  SysDeinit(normalMode);
  LogPrintf("Successful program termination.\n");
  LogPrintf("close log");
  return 0;
}
