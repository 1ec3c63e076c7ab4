// The fight's frame loop: one pass per frame handles the fight keys, runs one
// fight tick (the game logic) and draws the scene in its fixed layer order.
#pragma once

// Loop kinds while a loop runs (0 outside).
enum GameLoopKind {
  LOOP_KIND_NONE = 0,
  LOOP_KIND_MATCH = 4,
  LOOP_KIND_WIN_SCREEN = 6,
  LOOP_KIND_SURVIVAL_RESULTS = 7
};

// Runs frames until quit (or, in a match, match over) -> 1, 0 when a reload failed.
int GameLoop(int loopKind);
// One tick of game logic -> 1 when the frame must end at once without drawing.
int FightTick(void);
// Reads the frame's keys and carries out the fight's debug and function keys.
void FightHandleKeys(void);
// 1 for the result-screen loop kinds (6, 7 and the unused 8).
int GameLoopIsResultScreen(void);
