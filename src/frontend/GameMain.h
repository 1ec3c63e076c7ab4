// The program's main and the start-up and shut-down sequences around it.
#pragma once

#include "frontend/CmdLine.h"
#include "frontend/GameVars.h"

// The program's main: runs start-up, the game and shut-down; 0.
int GameMain(int argc, char **argv);
// Start-up in its fixed order; *normalModeOut = 1 when no second player was
// named (else QuickVsFlag = 1). Returns only on success.
void SysInit(int *normalModeOut, CmdLineArgs args);
// Shut-down in its fixed order; ends with SDL_Quit.
void SysDeinit(int normalMode);
// Loads "font/f-4x6.def", "font/f-6x9.def" and "font/options.def" into the game
// variables: 1, or 0 with ErrorText = the font's file name.
int SystemFontsLoad(void);
// Frees the three (the options font only when it is not the 6x9 font) and clears the fields.
void SystemFontsFree(void);
// Height override of the options font for a game height.
int SystemOptionsFontHeight(int gameHeight);
// Frees the fight-screen resources and both element lists.
void FightDataFree(void);
// Window focus handler of the event layer (gained 1 / lost 0).
void FocusHandler(int gained);
// The current game tick (the music commands' clock).
int GameTickNow(void);
// Sets the window icon (none on this platform).
void WindowSetIcon(void);
// Screen pack from a command-line name: "data/" + folder, and system.def
// unless the name ends in ".def" (any case).
void SysMotifPathSet(GameVars *gv, const char *given);
// Logs the run statistics (nothing when unitsPerSecond is not above 0).
void SysLogRunStats(unsigned frames, int start, int end, int unitsPerSecond);
