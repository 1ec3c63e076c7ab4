// The state run: a player's current state advanced by one tick (its entry
// settings, then its controllers under the persistence and hit-pause rules),
// the special states -3, -2 and -1, and the custom-state binding under which
// a player runs another player's states.
#pragma once

#include "characters/script/StateDef.h"

struct Player;
struct StateOwnerRes;

// PlayerStateRunSpecial flags.
enum {
  STATE_RUN_OWN_TABLE = 1,  // the player's own table even in a custom state
  STATE_RUN_IF_OWN = 2,     // run while the player is in its own states
  STATE_RUN_IF_CUSTOM = 4   // run while the player is in a custom state
};

// Fills out with p's nearest enemy, side leader, partner, parent and root.
void PlayerGetRelatives(PlayerRelatives *out, Player *p);
// The definition of state n in the table p's states run from, or NULL.
StateDef *PlayerStateFind(Player *p, int n);
// One tick of p's current state -> 1 when a controller changed the state.
int PlayerStateRun(Player *p);
// Runs special state n (no entry, no counters) as flags allow.
void PlayerStateRunSpecial(Player *p, int n, int flags);
// p runs the owner's states, commands and animations from now on.
void PlayerStateBindOwner(Player *p, const StateOwnerRes *res);
