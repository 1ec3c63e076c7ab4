// The controller executor: carries out one compiled controller whose
// triggers held, for a player and its relatives, and tells the state run
// whether the state changed.
#pragma once

#include "characters/script/StateDef.h"

struct Player;
struct SCtrlElem;

// Result bits of a controller.
enum {
  SCTRL_RESULT_CHANGED = 1,    // the state was changed
  SCTRL_RESULT_DESTROYED = 2,  // the player (a helper) was removed
  SCTRL_RESULT_BY_CTRL = 4     // a controller changed the state
};

// Runs c for p with the learner's bookkeeping -> result bits.
int PlayerSCtrlRunElem(Player *p, const SCtrlElem *c, const PlayerRelatives *rel);
// Applies c's effect -> result bits. An unknown type code is fatal.
int PlayerSCtrlApplyElem(Player *p, const SCtrlElem *c, const PlayerRelatives *rel);
// Formats the display text f with c's parameters into out (size bytes,
// terminated, never past it) -> the length written.
int SCtrlFormatClipboard(Player *p, const SCtrlElem *c, char *out, int size);
