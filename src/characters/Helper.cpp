/*
 * Turns an inactive player record into a helper of another player, and takes such a helper out of
 * the fight again. The record is reused and not allocated: spawning hooks it up to the parent's
 * character data, resets it with PlayerReset, and then applies the controller block's values on
 * top. The block's expressions are evaluated on the parent. Activating the slot makes the helper
 * visible to the rest of the fight, and removal clears the links other players hold to it before
 * the slot becomes free.
 */
#include "characters/Helper.h"

#include <climits>
#include <cstdio>
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerInput.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/StateDef.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "graphics/PalFX.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

int Int(Player *p, const Expr *e) { return ExprEvalInt(p, e, 1); }

int AnyMask(const Player *p) {
  for (int m : p->palFXMask)
    if (m) return 1;
  return 0;
}

// A result of INT_MIN leaves the field as it is, which for a helper is the value copied from the
// parent.
void SizeInt(Player *parent, const Expr *e, int32_t *field) {
  int v = Int(parent, e);
  if (v != INT_MIN) *field = v;
}

void SizeFloat(Player *parent, const Expr *e, float *field) {
  float v = ExprEvalFloat(parent, e);
  if (v != SCTRL_FLOAT_NONE) *field = v;
}

// Evaluated on the parent but written to the helper's own constants, so it must run after the
// parent's constants have been copied over them.
void Sizes(Player *parent, const HelperParams *b, CharConstants *c) {
  SizeFloat(parent, &b->xscale, &c->xscale);
  SizeFloat(parent, &b->yscale, &c->yscale);
  SizeInt(parent, &b->groundBack, &c->groundBack);
  SizeInt(parent, &b->groundFront, &c->groundFront);
  SizeInt(parent, &b->airBack, &c->airBack);
  SizeInt(parent, &b->airFront, &c->airFront);
  SizeInt(parent, &b->height, &c->height);
  SizeInt(parent, &b->projDoScale, &c->projDoScale);
  SizeInt(parent, &b->headPos[0], &c->headPosX);
  SizeInt(parent, &b->headPos[1], &c->headPosY);
  SizeInt(parent, &b->midPos[0], &c->midPosX);
  SizeInt(parent, &b->midPos[1], &c->midPosY);
  SizeInt(parent, &b->shadowOffset, &c->shadowOffset);
}

int PalMask(const Player *p, int i) { return p->palFXMask[i]; }

}  // namespace

Player *HelperSpawn(Player *parent, const HelperParams *b, Player *p2) {
  if (!parent || !b || !parent->slots || !parent->slots->players) return nullptr;
  PlayerSlots *s = parent->slots;
  Player *h = nullptr;
  for (int i = PLAYER_MAIN_SLOTS + 1; i <= s->slotCount && !h; i++)
    if (!s->players[i] || !s->players[i]->active) {
      // Records have to be created beforehand, so an empty table entry ends the search.
      if (!s->players[i]) return nullptr;
      h = s->players[i];
    }
  if (!h) return nullptr;
  // The slot is activated last, so that a failure leaves no half-made helper.
  h->def = parent->def;
  // PlayerReset does nothing without a def, so def has to be set before that call.
  h->cmds = parent->def ? &parent->def->cmds : nullptr;
  h->ownStates = parent->ownStates;
  float ownPal = ExprEvalFloat(parent, &b->ownPal);
  if ((int)ownPal != 0) {
    SpriteSet *copy = SprSetCopyInto(h->ownSprites, parent->sprites);
    if (!copy) return nullptr;
    h->ownSprites = copy;
    h->sprites = copy;
  } else {
    h->sprites = parent->sprites;
  }
  h->sprites2 = parent->sprites2;
  AnimSet *anims = parent->def ? parent->def->anims : nullptr;
  if (h->anim) {
    h->anim->anims = anims;
    h->anim->sprites = h->sprites;
  }
  const PlayerFightHooks *hooks = &s->hooks;
  if (h->projectiles && hooks->projArraySetSources)
    hooks->projArraySetSources(h->projectiles, anims, h->sprites2);
  // The effect list is keyed by sprite set, so the record's five masks are taken out and
  // registered again for the new copy.
  if ((int)ownPal != 0 && AnyMask(h)) {
    PalFXListRemove(PalMask(h, 0), PalMask(h, 1), PalMask(h, 2), PalMask(h, 3), PalMask(h, 4));
    PalFXListAddSet(h->sprites, PalMask(h, 0), PalMask(h, 1), PalMask(h, 2), PalMask(h, 3), PalMask(h, 4));
  }
  if (b->name[0])
    snprintf(h->name, sizeof h->name, "%s", b->name);
  else if (snprintf(h->name, sizeof h->name, "%s's helper", parent->name) < 0)
    h->name[0] = 0;
  // A reused record gets a fresh id from the counter PlayerCreate also uses, so an old id does not
  // find the new helper.
  h->id = s->nextId++;
  h->constants = parent->constants;
  Sizes(parent, b, &h->constants);
  h->palNo = parent->palNo;
  // Set before PlayerReset, which restores the chosen palette only for players that are not
  // helpers.
  h->helper = 1;
  // Clears input, facing, pause times, asserts and the hittable fields, so whatever the helper
  // sets of these must come after it.
  PlayerReset(h);
  // PlayerReset keeps the variables from the persist indexes up, and a new helper must not see
  // those of the record's last user.
  memset(h->var, 0, sizeof h->var);
  memset(h->fvar, 0, sizeof h->fvar);
  int stateno = Int(parent, &b->stateno);
  if (stateno < 0) {
    WarnPlayer(parent, "illegal helper stateno");
    stateno = 0;
  }
  PlayerChangeState(h, stateno);
  h->x = parent->x;
  h->y = parent->y;
  h->side = parent->side;
  h->keys = parent->keys;
  if (Int(parent, &b->keyCtrl) == 0) {
    h->skipStateMinus1 = 1;
  } else {
    h->skipStateMinus1 = 0;
    // Copies, not references: from here the helper's input and history are its own.
    h->input = parent->input;
    h->history = parent->history;
  }
  int id = Int(parent, &b->id);
  if (id < 0) {
    WarnPlayer(parent, "negative helper ID");
    id = 0;
  }
  h->helperId = id;
  h->parentId = parent->id;
  h->parent = parent;
  // A helper spawned by a helper gets the root of its parent, so root leads past the whole chain.
  h->root = parent->root ? parent->root : parent;
  h->helperType = b->helperType;
  PlayerRelatives rel{};
  rel.nearestEnemy = p2;
  float ax = 0, ay = 0;
  int facing = 1;
  PosTypeResolve(parent, b->posType, &rel, &ax, &ay, nullptr, nullptr, &facing, nullptr);
  float scale = PlayerCoordScale(parent);
  h->facing = facing;
  // The offset runs along the resolved facing: with ax 100, scale 1 and pos 20, a facing of -1
  // gives x = 80.
  h->x = ax + (float)facing * (scale * ExprEvalFloat(parent, &b->pos[0]));
  h->y = ay + scale * ExprEvalFloat(parent, &b->pos[1]);
  // Flips the resolved facing. It follows the position, so the offset is not mirrored with it.
  if (Int(parent, &b->facing) == -1) h->facing = -h->facing;
  // Needs the final facing, as the copied input may come from a parent that faces the other way.
  InputBufSetFacing(&h->input, h->facing < 0);
  if (h->helperType != HELPER_TYPE_PLAYER)
    h->screenBound = h->cameraFollowX = h->cameraFollowY = h->playerPush = 0;
  int pauseMove = Int(parent, &b->pauseMoveTime);
  if (pauseMove < 0) {
    WarnPlayer(parent, "illegal helper pausemovetime");
    pauseMove = 0;
  }
  int superMove = Int(parent, &b->superMoveTime);
  if (superMove < 0) {
    WarnPlayer(parent, "illegal helper supermovetime");
    superMove = 0;
  }
  h->pauseMoveTime[0] = pauseMove;
  h->pauseMoveTime[1] = superMove;
  h->hittable[0] = 0;
  h->hittableTime[0] = 1;
  memset(h->asserts, 0, sizeof h->asserts);
  PlayerSetActive(s, h->slot, 1);
  // Replaces the null left by PlayerReset.
  h->nearestEnemy = PlayerNearestEnemy(h);
  PlayerFightState *fs = PlayerFightOf(h);
  if (h->slot >= 0 && h->slot < 64) fs->slotAppeared[h->slot] = 1;
  fs->playersAppeared = 1;
  return h;
}

void HelperRemove(Player *p) {
  if (!p || !p->helper) return;
  PlayerSeamCall(p, PLAYER_SEAM_DROP_TARGETS, nullptr);
  PlayerSlots *s = p->slots;
  if (s && s->players)
    for (int i = 1; i <= s->slotCount; i++) {
      Player *q = s->players[i];
      // A binding left behind would point at a record that the next spawn may hand to another
      // helper.
      if (PlayerIsActive(q) && q->bind.to == p && q->bind.time != 0) {
        q->bind.time = 0;
        q->bind.to = nullptr;
      }
    }
  PlayerSeamCall(p, PLAYER_SEAM_ELEM_UNLINK, nullptr);
  if (AnyMask(p))
    for (int i = 0; i < 3; i++)
      PalFXListRemove(PalMask(p, 0), PalMask(p, 1), PalMask(p, 2), PalMask(p, 3), PalMask(p, 4));
  // Only the references are dropped: ownSprites stays with the record for its next use.
  p->sprites = nullptr;
  p->sprites2 = nullptr;
  // Comes last, because an inactive slot counts as free for HelperSpawn.
  if (s) PlayerSetActive(s, p->slot, 0);
}
