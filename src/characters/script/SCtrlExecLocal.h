// The parameter readers the two halves of the executor share.
#pragma once

#include "characters/script/SCtrl.h"

struct Player;

namespace sctrlexec {

inline const Expr *Slot(const SCtrlElem *c, int n) { return &c->params[n - 1]; }

// Slot n (from 1) as an int (truncation noted) or a float.
inline int I(Player *p, const SCtrlElem *c, int n) { return ExprEvalInt(p, Slot(c, n), 1); }

inline float F(Player *p, const SCtrlElem *c, int n) { return ExprEvalFloat(p, Slot(c, n)); }

// The rest of the executor (variables, targets, binds, clipboard, SuperPause)
// -> result bits; *handled 0 when the type code is not among them.
int ApplyMore(Player *p, const SCtrlElem *c, const PlayerRelatives *rel, int *handled);

}  // namespace sctrlexec
