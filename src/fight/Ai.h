// Computer-player decisions: each tick a computer player pushes presses and
// releases into its button buffer like a human, and names the commands it
// means; players tell each other about their moves through small queues.
#pragma once

struct Player;

// One tick of p's computer control (the fight tick calls it for every active player).
void AiTick(Player *p);
// Marks the commands of the root's command list of this tick as performed, when the root is AI-controlled.
void AiApplyCommands(Player *p);
// Sets p's announced flag and broadcasts its move start.
void AiAnnounceMove(Player *p);
// Appends the message to every other active AI-controlled player with room -> the number of receivers.
int AiBroadcastMessage(Player *sender, int key, int value, int value2);
