#include "fight/Ai.h"

// TODO: the computer player's decisions and messages go here.
void AiTick(Player *) {}
void AiApplyCommands(Player *) {}
void AiAnnounceMove(Player *) {}
int AiBroadcastMessage(Player *, int, int, int) { return 0; }
