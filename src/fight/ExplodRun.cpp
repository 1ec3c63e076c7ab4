// The Explod and ModifyExplod controllers' work on the fight explod list.
#include <cmath>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerInput.h"
#include "characters/script/SCtrl.h"
#include "characters/script/StateDef.h"
#include "core/Log.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// Only the marker counts as not given, so 0 and -1 are real values.
int Given(int v) { return v != EXPLOD_UNSET; }
int GivenF(float v) { return v != EXPLOD_UNSET_F; }

// Where an explod's offsets start from. x and y are a fixed start, bindX and bindY point at
// coordinates to follow and are null for a fixed spot. facing is the sign put on x offsets and
// speeds. screen is 0 when an unbound explod has to be moved into world coordinates.
struct Anchor {
  float x, y;
  const float *bindX, *bindY;
  int facing;
  int screen;
};

// The anchor of a position type: p1 and p2 by the input step's rule, bound to
// the anchor's screen position; the screen sides on the screen itself.
Anchor ResolvePosType(Player *p, int type) {
  // A type that neither branch handles keeps this: the screen's origin, facing 1, nothing to
  // follow.
  Anchor a = {0, 0, nullptr, nullptr, 1, 1};
  FightContext *f = FightContextGet();
  int W = f ? (int)f->gameWidth : 320;
  if (type == POSTYPE_P1 || type == POSTYPE_P2) {
    PlayerRelatives rel{};
    rel.nearestEnemy = p->nearestEnemy;
    float *bx = nullptr, *by = nullptr;
    PosTypeResolve(p, type, &rel, &a.x, &a.y, &bx, &by, &a.facing, &a.screen);
    a.bindX = bx;
    a.bindY = by;
  } else if (type >= POSTYPE_FRONT && type <= POSTYPE_RIGHT) {
    // Front is the edge the player looks at. On a 320 wide screen, front with facing 1 gives x 319
    // and with facing -1 gives x 0; back is the reverse.
    int left = type == POSTYPE_LEFT || (type == POSTYPE_FRONT && p->facing == -1) ||
               (type == POSTYPE_BACK && p->facing == 1);
    // Depends on the order of the position types: front and back must come before left and right.
    // For those last two the facing stays 1, so a positive x offset moves right whichever way the
    // player looks.
    a.facing = type <= POSTYPE_BACK ? p->facing : 1;
    a.x = (float)(left ? 0 : W - 1);
  }
  return a;
}

}  // namespace

void ExplodValuesClear(ExplodValues *v) {
  // The callers in FightHooks.cpp pass an uninitialised block, so an int field added to
  // ExplodValues must be listed here, or it reads as given with a random value.
  int *ints[] = {&v->id,        &v->anim,        &v->ownPal,        &v->posType,        &v->random[0],
                 &v->random[1], &v->superMove,   &v->superMoveTime, &v->pauseMoveTime,  &v->removeTime,
                 &v->bindTime,  &v->sprPriority, &v->onTop,         &v->facing,         &v->vFacing,
                 &v->shadow[0], &v->shadow[1],   &v->shadow[2],     &v->removeOnGetHit, &v->ignoreHitPause,
                 &v->trans,     &v->alpha[0],    &v->alpha[1]};
  for (int *i : ints) *i = EXPLOD_UNSET;
  float *floats[] = {&v->pos[0],   &v->pos[1],   &v->vel[0],   &v->vel[1],
                     &v->accel[0], &v->accel[1], &v->scale[0], &v->scale[1]};
  for (float *x : floats) *x = EXPLOD_UNSET_F;
  // A plain flag without an unset state, so its default is 0 and not the marker.
  v->fightFx = 0;
}

// Writes the values to one element, with modify 0 for a new explod and 1 for a running one. A new
// explod gets defaults for much of what is not given, while a running one mostly keeps its own.
// The exception is a modify that gives a position type: the whole placement is worked out again,
// and missing facing, offsets, speeds and accelerations fall back to their defaults.
void ExplodApplyParams(Elem *e, Player *p, const ExplodValues *v, int modify) {
  FightContext *f = FightContextGet();
  float cs = FightCharScale(p);
  if (!modify) {
    // Without an ID the explod stores -1. A given negative ID becomes 0, so it can't be mixed up
    // with that.
    e->id = Given(v->id) ? v->id : -1;
    if (e->id < 0 && Given(v->id)) {
      WarnPlayer(p, "negative explod ID");
      e->id = 0;
    }
    e->ownerId = p->id;
  }
  if (Given(v->posType) || !modify) {
    int type = Given(v->posType) ? v->posType : 0;
    Anchor a = ResolvePosType(p, type);
    e->posType = type;
    int facing = Given(v->facing) ? v->facing : 1;
    if (facing != 1 && facing != -1) {
      WarnPlayer(p, "explod facing param must be 1 or -1");
      facing = 1;
    }
    // The explod's facing is relative to the anchor's, so two -1 values cancel out and leave it
    // unflipped.
    e->flip = facing * a.facing == -1 ? ELEM_FLIP_H : 0;
    int vFacing = Given(v->vFacing) ? v->vFacing : 1;
    if (vFacing != 1 && vFacing != -1) WarnPlayer(p, "explod vfacing param must be 1 or -1");
    if (vFacing == -1) e->flip |= ELEM_FLIP_V;
    float px = GivenF(v->pos[0]) ? v->pos[0] : 0, py = GivenF(v->pos[1]) ? v->pos[1] : 0;
    // The offset is in the player's units and is scaled before the anchor is added. With pos 10,
    // scale 2, facing -1 and anchor x 100 the result is 10 * 2 * -1 + 100 = 80.
    e->bindOffsetX = (int)(px * cs * a.facing + a.x);
    e->bindOffsetY = (int)(py * cs + a.y);
    for (int k = 0; k < 2; k++) {
      int n = Given(v->random[k]) ? v->random[k] : 0;
      if (n < 0) {
        WarnPlayer(p, "negative explod random param");
        n = 0;
      }
      // Spreads the offset around 0: n = 10 gives 0 to 10 less 5, so -5 to 5, and n = 5 gives 0 to
      // 5 less 3, so -3 to 2. A value is drawn even for n = 0, so each placement takes two from
      // the random stream.
      int add = (int)((FightRandom() % (n + 1) - (n + 1) / 2) * cs);
      (k ? e->bindOffsetY : e->bindOffsetX) += add;
    }
    e->bindX = a.bindX;
    e->bindY = a.bindY;
    float bx = a.bindX ? *a.bindX : 0, by = a.bindY ? *a.bindY : 0;
    e->x = bx + e->bindOffsetX;
    e->y = by + e->bindOffsetY;
    e->world = 0;
    if (modify && Given(v->posType) && e->bindTime == 0) e->bindTime = 1;  // run out: bound again for a tick
    // The new bind time is stored in the element only further down, so the given value has to be
    // tested here as well.
    if (!a.screen && e->bindTime == 0 && !(Given(v->bindTime) && v->bindTime != 0)) {
      // Unbound from the start: the anchor's screen spot goes into the world now.
      e->x += CameraViewX();
      e->y += CameraViewY();
      e->world = 1;
    }
    float vx = GivenF(v->vel[0]) ? v->vel[0] : 0, vy = GivenF(v->vel[1]) ? v->vel[1] : 0;
    float ax = GivenF(v->accel[0]) ? v->accel[0] : 0, ay = GivenF(v->accel[1]) ? v->accel[1] : 0;
    e->velX = vx * cs * a.facing;
    e->velY = vy * cs;
    e->accelX = ax * cs * a.facing;
    e->accelY = ay * cs;
  } else {
    // No anchor is resolved on this path, so the horizontal flip supplies the x sign: 3 at scale 1
    // becomes -3 on a flipped explod.
    if (GivenF(v->vel[0])) e->velX = v->vel[0] * cs * (e->flip & ELEM_FLIP_H ? -1 : 1);
    if (GivenF(v->vel[1])) e->velY = v->vel[1] * cs;
    if (GivenF(v->accel[0])) e->accelX = v->accel[0] * cs * (e->flip & ELEM_FLIP_H ? -1 : 1);
    if (GivenF(v->accel[1])) e->accelY = v->accel[1] * cs;
  }
  // effectScale must already be set on the element. A modify without a scale leaves the present
  // one alone, while a new explod falls through to the defaults below.
  if (GivenF(v->scale[0])) e->scaleX = v->scale[0] * cs * e->effectScale;
  if (GivenF(v->scale[1])) e->scaleY = v->scale[1] * cs * e->effectScale;
  if (!modify && !GivenF(v->scale[0])) e->scaleX = cs * e->effectScale;
  if (!modify && !GivenF(v->scale[1])) e->scaleY = cs * e->effectScale;
  if (Given(v->bindTime)) {
    e->bindTime = v->bindTime;
    if (e->bindTime < -1) {
      WarnPlayer(p, "Illegal posbindtime for explod");
      e->bindTime = -1;
    }
  }
  if (Given(v->onTop)) e->layer = v->onTop ? ELEM_LAYER_TOP : ELEM_LAYER_CHARS;
  if (e->anim) {
    // Only explods in the characters' layer join the priority-sorted list. It is chosen again on
    // each call because the line above may have changed the layer.
    e->anim->drawList = e->layer == ELEM_LAYER_CHARS && f && f->screen && f->screen->explods
                            ? f->screen->explods->drawList
                            : nullptr;
    if (Given(v->sprPriority)) e->anim->drawPriority = v->sprPriority;
  }
  if (Given(v->removeTime)) {
    if (v->removeTime <= -2) {
      if (v->removeTime < -2) WarnPlayer(p, "Illegal removetime for explod");
      const AnimAction *act = e->anim ? AnimPlayerAction(e->anim) : nullptr;
      // The animation's length counts from the explod's birth, so its age is taken off: a total of
      // 40 at age 10 leaves 30. No action or a negative total gives -1.
      e->removeTime = act && act->totalTime >= 0 ? act->totalTime - e->age : -1;
    } else {
      e->removeTime = v->removeTime;
    }
  } else if (!modify) {
    // Not given: the animation's length, as -2 gives.
    const AnimAction *act = e->anim ? AnimPlayerAction(e->anim) : nullptr;
    e->removeTime = act && act->totalTime >= 0 ? act->totalTime - e->age : -1;
  }
  // A nonzero superMoveTime wins. Otherwise superMove decides, with -2 for on and 0 for off, and a
  // lone superMoveTime of 0 gives 0. If neither is given, the element keeps its value.
  int smt = Given(v->superMoveTime) && v->superMoveTime != 0 ? v->superMoveTime : EXPLOD_UNSET;
  if (smt == EXPLOD_UNSET && Given(v->superMove)) smt = v->superMove ? -2 : 0;
  if (smt == EXPLOD_UNSET && Given(v->superMoveTime)) smt = 0;
  // -2 stands for the remove time, so this and the pause time must come after the block that
  // settles e->removeTime.
  if (Given(smt)) e->superMoveTime = smt == -2 ? e->removeTime : smt;
  if (Given(v->pauseMoveTime)) e->pauseMoveTime = v->pauseMoveTime == -2 ? e->removeTime : v->pauseMoveTime;
  if (Given(v->shadow[0]) || Given(v->shadow[1]) || Given(v->shadow[2])) {
    int c[3];
    int bad = 0;
    for (int k = 0; k < 3; k++) {
      // One given component is enough to set the shadow; the others then count as 0.
      c[k] = Given(v->shadow[k]) ? v->shadow[k] : 0;
      if (c[k] < -1 || c[k] > 255) bad = 1;
    }
    if (bad) {
      WarnPlayer(p, "Illegal shadow color");
      e->shadow = -1;
    } else if (c[0] == -1) {
      e->shadow = -1;
    } else {
      e->shadow = PalPack565(c[0], c[1], c[2]);
    }
  }
  if (Given(v->removeOnGetHit)) e->removeOnGetHit = v->removeOnGetHit;
  if (Given(v->ignoreHitPause)) e->ignoreHitPause = v->ignoreHitPause;
  if (Given(v->trans)) e->blend = v->trans;
  for (int k = 0; k < 2; k++) {
    if (!Given(v->alpha[k])) continue;
    // Alpha runs from 0 to 256, both included, so 300 is stored as 256 and -5 as 0.
    int a = v->alpha[k] < 0 ? 0 : v->alpha[k] > 256 ? 256 : v->alpha[k];
    (k ? e->alphaDst : e->alphaSrc) = a;
  }
}

// Adds an explod and returns its slot in the fight's explod list, or -1 when there is no fight
// screen or the element can't be added. A missing or negative animation number becomes 0.
int ExplodRun(Player *p, const ExplodValues *v) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !p || !v) return -1;
  FightScreen *fs = f->screen;
  int anim = Given(v->anim) ? v->anim : 0;
  if (anim < 0) {
    WarnPlayer(p, "illegal explod animno");
    anim = 0;
  }
  int i;
  if (v->fightFx) {
    i = ElemAddAnim(fs->fxSprites, anim, fs->explods, fs->fxAnims, 0);
  } else {
    int own = Given(v->ownPal) && v->ownPal;
    // The player's own sprite set is used only when ownPal is on and such a set exists; otherwise
    // the explod shares the set the player is drawn with.
    SpriteSet *set = own && p->ownSprites ? p->ownSprites : p->sprites;
    i = ElemAddAnim(set, anim, fs->explods, p->def ? p->def->anims : nullptr, own);
  }
  if (i < 0) return -1;
  Elem *e = &fs->explods->slots[i];
  // Fight effects are drawn at the fight screen's scale, given here in the player's units.
  if (v->fightFx)
    e->effectScale = fs->fxScale / FightCharScale(p) * (f->screenScale > 0 ? f->screenScale : 1.0f);
  // Must follow the effectScale line, as the drawn scale is built from it. With fxScale 1, screen
  // scale 1 and a player scale of 0.5, effectScale is 2, and 0.5 * 2 = 1 takes the player's scale
  // out again.
  ExplodApplyParams(e, p, v, 0);
  return i;
}

// Applies the values to each active explod p owns with the given ID. Without an ID, or with -1,
// all of p's active explods change; if none match, nothing happens.
void ModifyExplodRun(Player *p, const ExplodValues *v) {
  FightContext *f = FightContextGet();
  if (!f || !f->screen || !f->screen->explods || !p || !v) return;
  ElemList *list = f->screen->explods;
  int id = Given(v->id) ? v->id : -1;
  for (int i = 0; i < list->capacity; i++) {
    Elem *e = &list->slots[i];
    if (e->active && e->ownerId == p->id && (id == -1 || e->id == id)) ExplodApplyParams(e, p, v, 1);
  }
}
