// The Explod and ModifyExplod blocks evaluated for the player that runs them.
#include <climits>

#include "characters/script/Expr.h"
#include "characters/script/SCtrlBlock.h"
#include "fight/Elem.h"

namespace {

// The block's markers INT_MIN and -FLT_MAX are the values' unset markers.
int Int(Player *p, const Expr &e) { return ExprEvalInt(p, &e, 1); }
float Float(Player *p, const Expr &e) { return ExprEvalFloat(p, &e); }

}  // namespace

// Fills v for ExplodRun or ModifyExplodRun. Expressions are evaluated with p as the player, while
// fightFx, posType and transKind are copied as they stand. Clearing v first gives every field a
// known value.
void ExplodValuesEval(Player *p, const ExplodParams *b, ExplodValues *v) {
  // The int results go into v untranslated, so the test for a given value works only while both
  // markers are the same number.
  static_assert(EXPLOD_UNSET == INT_MIN, "the blocks' int marker");
  ExplodValuesClear(v);
  v->id = Int(p, b->id);
  v->anim = Int(p, b->anim);
  v->fightFx = b->fightFx;
  v->posType = b->posType;
  for (int k = 0; k < 2; k++) {
    int pos = Int(p, b->pos[k]);
    // The position is evaluated as an int but kept as a float, so its marker must change type too.
    // A plain cast would turn an unset position into an offset of about -2147483648.
    v->pos[k] = pos == INT_MIN ? EXPLOD_UNSET_F : (float)pos;
    v->vel[k] = Float(p, b->vel[k]);
    v->accel[k] = Float(p, b->accel[k]);
    v->random[k] = Int(p, b->random[k]);
    v->scale[k] = Float(p, b->scale[k]);
    v->alpha[k] = Int(p, b->alpha[k]);
  }
  v->superMove = Int(p, b->superMove);
  v->superMoveTime = Int(p, b->superMoveTime);
  v->pauseMoveTime = Int(p, b->pauseMoveTime);
  v->removeTime = Int(p, b->removeTime);
  v->bindTime = Int(p, b->bindTime);
  v->sprPriority = Int(p, b->sprPriority);
  v->onTop = Int(p, b->onTop);
  v->facing = Int(p, b->facing);
  v->vFacing = Int(p, b->vFacing);
  for (int k = 0; k < 3; k++) v->shadow[k] = Int(p, b->shadow[k]);
  v->ownPal = Int(p, b->ownPal);
  v->removeOnGetHit = Int(p, b->removeOnGetHit);
  v->ignoreHitPause = Int(p, b->ignoreHitPause);
  v->trans = b->transKind;
}
