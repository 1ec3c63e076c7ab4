// The select screen: both sides pick their team modes, characters, palettes and the stage.
#pragma once

// Runs the select screen for game mode (0..8) started by side (0 or 1) -> 1 when the teams and stage are
// set, 0 on Escape or quit.
int SelectRun(int gameMode, int startSide);
