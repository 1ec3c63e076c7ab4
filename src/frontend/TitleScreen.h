// The title screen with its scrolling mode menu, and the options screen.
#pragma once

// Runs the title screen: sets the game mode (0..8, 10 exit) and the starting side in the game variables
// -> the game mode.
int TitleRun(void);
// Runs the options screen until "Return to Main Menu".
void OptionsRun(void);
// Prints a multi-line tagged text at (x, y).
void TaggedTextPrint(const char *text, int x, int y);
