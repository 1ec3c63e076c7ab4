// Evaluating a Projectile block: the new projectile's values with their
// substitutes, its position from the position type, its bounds and its hit.
#include <cmath>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlSeams.h"
#include "characters/script/StateDef.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "core/Video.h"

namespace {

int I(Player *p, const Expr &e) { return ExprEvalInt(p, &e, 1); }

float F(Player *p, const Expr &e) { return ExprEvalFloat(p, &e); }

// Offsets, velocities, accelerations and bounds go through this conversion; velocity multipliers
// do not, as they are plain factors.
float Units(const Player *p, float v) { return PlayerToGameUnits(p, v); }

// Any component of -1 selects the stage's shadow colour, so -1, 0, 0 gives -1. A component outside
// -1 to 255 is warned about and also gives -1.
int ShadowColour(Player *p, const ProjectileParams *b) {
  int rgb[3];
  int none = 0;
  for (int i = 0; i < 3; i++) {
    rgb[i] = I(p, b->shadow[i]);
    if (rgb[i] < -1 || rgb[i] > 255) {
      WarnPlayer(p, "illegal shadowcolor");
      return -1;
    }
    // The loop goes on after a -1, so a later illegal component is still reported.
    none |= rgb[i] == -1;
  }
  return none ? -1 : (int)VideoMapRGB(rgb[0], rgb[1], rgb[2]);
}

// The base position of a position type.
void BasePosition(Player *p, const PlayerRelatives *rel, int posType, int width, float *x, float *y) {
  *x = p->x;
  *y = p->y;
  // The screen edges in stage coordinates, with right being the last column inside the view: a
  // width of 320 and a camera at 0 give -160 and 159.
  float left = SCtrlCameraViewX() - (float)(width / 2);
  float right = left + (float)width - 1.0f;
  switch (posType) {
    case POSTYPE_P1:
      break;
    case POSTYPE_P2:
      if (rel && rel->nearestEnemy) {
        *x = rel->nearestEnemy->x;
        *y = rel->nearestEnemy->y;
      } else {
        // The position stays at p's own, which was stored before the switch.
        WarnPlayer(p, "tried to use relative pos of non-existent p2");
      }
      break;
    // Front and back swap edges with the facing. The four screen-edge types measure height from 0
    // instead of from the player.
    case POSTYPE_FRONT:
      *x = p->facing > 0 ? right : left;
      *y = 0.0f;
      break;
    case POSTYPE_BACK:
      *x = p->facing > 0 ? left : right;
      *y = 0.0f;
      break;
    case POSTYPE_LEFT:
      *x = left;
      *y = 0.0f;
      break;
    case POSTYPE_RIGHT:
      *x = right;
      *y = 0.0f;
      break;
    default:
      LogPrintf("Warning: unknown projectile postype %i\n", posType);
      break;
  }
}

}  // namespace

// Everything is collected in a local, zeroed record and only handed to the projectile table at the
// end. Expressions, unit conversion and facing come from p, even when another player owns the
// table.
int SCtrlEvalProjectile(Player *p, const ProjectileParams *b, const PlayerRelatives *rel, Player *owner) {
  Projectile pr{};
  int width = SCtrlGameWidth();
  pr.id = I(p, b->projId);
  if (pr.id < 0) {
    WarnPlayer(p, "negative projectile ID");
    pr.id = 0;
  }
  pr.side = p->side;
  pr.removeOnHit = I(p, b->remove) != 0;
  pr.removeTime = I(p, b->removeTime);
  // -1 is legal, but anything lower becomes 1, so -5 does not turn into -1.
  if (pr.removeTime < -1) {
    WarnPlayer(p, "illegal projremovetime");
    pr.removeTime = 1;
  }
  pr.shadowColour = ShadowColour(p, b);
  pr.missTime = I(p, b->missTime);
  if (pr.missTime < 0) {
    WarnPlayer(p, "negative projectile miss time");
    pr.missTime = 2;
  }
  pr.hitsLeft = I(p, b->hits);
  // Zero hits is accepted; only a negative count is replaced by 1.
  if (pr.hitsLeft < 0) {
    WarnPlayer(p, "negative # of projectile hits");
    pr.hitsLeft = 1;
  }
  pr.priority = I(p, b->priority);
  pr.hitAction = I(p, b->hitAction);
  if (pr.hitAction < -1) {
    WarnPlayer(p, "illegal projhit actionid");
    pr.hitAction = -1;
  }
  pr.removeAction = I(p, b->removeAction);
  if (pr.removeAction < -1) WarnPlayer(p, "illegal projremove actionid");
  pr.cancelAction = I(p, b->cancelAction);
  if (pr.cancelAction < -1) WarnPlayer(p, "illegal projcancel actionid");
  pr.velX = Units(p, F(p, b->velocity[0]));
  pr.velY = Units(p, F(p, b->velocity[1]));
  pr.velMulX = F(p, b->velMul[0]);
  pr.velMulY = F(p, b->velMul[1]);
  pr.remVelX = Units(p, F(p, b->remVelocity[0]));
  pr.remVelY = Units(p, F(p, b->remVelocity[1]));
  pr.accelX = Units(p, F(p, b->accel[0]));
  pr.accelY = Units(p, F(p, b->accel[1]));
  pr.scaleX = F(p, b->scale[0]);
  pr.scaleY = F(p, b->scale[1]);
  // With projDoScale set, the character's own scale constants apply, and the coordinate map's
  // horizontal scale is used for both axes. Otherwise the sprite is scaled only by the size of one
  // player unit.
  if (p->constants.projDoScale) {
    // A missing definition or a scale that is not positive falls back to 1, which keeps the
    // projectile from shrinking to nothing or flipping.
    float own = p->def && p->def->coordMap.xScale > 0.0f ? p->def->coordMap.xScale : 1.0f;
    pr.scaleX *= p->constants.xscale * own;
    pr.scaleY *= p->constants.yscale * own;
  } else {
    pr.scaleX *= Units(p, 1.0f);
    pr.scaleY *= Units(p, 1.0f);
  }
  SCtrlEvalHitDef(&b->hit, &pr.hitDef, p);
  // SCtrlEvalHitDef leaves serial and active to its caller. A projectile takes no number from the
  // game-wide serials, and its hit is active only if it has an attribute.
  pr.hitDef.serial = -1;
  pr.hitDef.active = pr.hitDef.attr != 0;
  // Not given means the character's projectile attack distance, where an activated HitDef would
  // keep the player's previous one.
  if (pr.hitDef.guardDist == -1) pr.hitDef.guardDist = p->constants.projAttackDist;
  pr.state = PROJ_STATE_FLYING;
  pr.facing = p->facing;
  float x = 0.0f, y = 0.0f;
  BasePosition(p, rel, b->posType, width, &x, &y);
  // The horizontal offset is mirrored by facing: 20 becomes -20 for a player facing left. The
  // vertical offset is not.
  pr.x = x + Units(p, (float)(ExprEvalInt(p, &b->offset[0], 0) * p->facing));
  pr.y = y + Units(p, (float)ExprEvalInt(p, &b->offset[1], 0));
  // Horizontal motion is given relative to the facing and is turned into stage direction here.
  // velMulX stays unmirrored, since a negative factor would reverse the motion each time it is
  // applied.
  pr.velX *= (float)p->facing;
  pr.remVelX *= (float)p->facing;
  pr.accelX *= (float)p->facing;
  pr.sprPriority = I(p, b->sprPriority);
  float s = Units(p, (float)I(p, b->stageBound));
  int h = width / 2;
  float left = 0.0f, right = 0.0f, stageScale = 1.0f;
  SCtrlStageBounds(&left, &right, &stageScale);
  // The stage limits are widened by half a screen plus the stage bound. With limits -100 and 100,
  // stage scale 1, a bound of 40 and width 320, the result is -300 and 300.
  pr.boundLeft = TruncToIntSat(left * stageScale - s - (float)h);
  pr.boundRight = TruncToIntSat((float)h + s + right * stageScale);
  pr.edgeBound = TruncToIntSat(Units(p, (float)I(p, b->edgeBound)));
  pr.boundTop = TruncToIntSat(Units(p, (float)I(p, b->heightBound[0])));
  pr.boundBottom = TruncToIntSat(Units(p, (float)I(p, b->heightBound[1])));
  int action = I(p, b->action);
  // -1 is passed on unchanged; only lower numbers are replaced by action 0.
  if (action < -1) {
    WarnPlayer(p, "illegal projanim");
    action = 0;
  }
  pr.pauseMoveTime = TruncToIntSat(F(p, b->pauseMoveTime));
  pr.superMoveTime = TruncToIntSat(F(p, b->superMoveTime));
  // Without an owner the projectile goes into p's own table.
  Player *into = owner ? owner : p;
  int slot = SCtrlProjCreate(into->projectiles, into, &pr, action);
  // A negative slot means no projectile was stored, so no trail buffer is taken.
  if (slot >= 0 && b->afterImage) {
    // The trail follows the stored projectile's own animation and goes with it.
    const PlayerFightHooks *h = into->slots ? &into->slots->hooks : nullptr;
    // The local record is not the stored one, so the stored projectile is looked up through the
    // fight hooks, which may be absent.
    Projectile *made = h && h->projAt ? h->projAt(into->projectiles, slot) : nullptr;
    // Without a buffer the projectile simply flies without a trail, and its slot is still
    // returned.
    AfterImageBuffer *buffer = SCtrlAfterImageTake();
    if (buffer) {
      SCtrlEvalAfterImage(b->afterImage, buffer, made ? made->anim : pr.anim, p);
      if (made) made->afterImage = buffer;
    }
  }
  return slot;
}
