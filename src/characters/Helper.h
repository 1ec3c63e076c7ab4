// Helper players: spawning a helper from a Helper controller's block into a
// free helper record, and removing it again.
#pragma once

struct Player;
struct HelperParams;

// Fills the first free helper record (slot 5 on) for parent -> it, or NULL
// when no record is free (nothing is changed then). p2 may be NULL.
Player *HelperSpawn(Player *parent, const HelperParams *b, Player *p2);
// Removes a helper from the fight; a main player is left untouched.
void HelperRemove(Player *p);
