#include "fight/GameLoop.h"

// TODO: the frame loop, the fight tick and the fight keys go here.
int GameLoop(int) { return 1; }
int FightTick(void) { return 0; }
void FightHandleKeys(void) {}
int GameLoopIsResultScreen(void) { return 0; }
