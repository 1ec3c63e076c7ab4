// What the computer player's decision files share.
#pragma once

#include "characters/Player.h"
#include "fight/Ai.h"

// The next match random value modulo n; n of 0 or less gives 0 without a draw.
int AiRand(int n);
// |trunc(p x - q x)|.
int AiDist(const Player *p, const Player *q);
// Every state change: the previous state, the new one, its ticks from 0 -> 1.
int AiSetState(Player *p, int state);
// A Pause or SuperPause is running.
int AiPauseRunning(const Player *p);

// Presses b unless it is held; releases b when it is held.
void AiPress(Player *p, int b);
void AiRelease(Player *p, int b);
inline int AiHeld(const Player *p, int b) { return p->input.held[b] != 0; }
inline int AiIdleWithCtrl(const Player *p) { return p->moveType == MOVETYPE_I && p->ctrl; }
