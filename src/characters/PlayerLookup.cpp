// Lookups over the active slot range, the distance measures and the unit,
// camera and screen-edge helpers. Scans run from the lowest to the highest
// active slot, so ties go to the lower slot; nothing here allocates.
#include "characters/PlayerLookup.h"

#include <cmath>

#include "characters/script/Projectile.h"
#include "core/Containers.h"
#include "core/StrUtil.h"
#include "graphics/Anim.h"

namespace {

// The values are positional and must follow the field order of PlayerGameView: 480 is gameHeight,
// the first 1.0f after the camera and view offsets is stageScale, and 60 is ticksPerSecond. The
// two shake fields have no value here and so start at 0.
const PlayerGameView kDefaultView = {
    0, 480.0f, 0.0f, 0.0f, 0, 0, 1.0f, 0, 0, 0, nullptr, nullptr, nullptr, 0, 60, 0, 0, 0, 0,
};

enum { HELPER_TYPE_PLAYER = 1, STATE_LYING_DOWN = 5150 };

int Active(const Player *p) { return p && p->active; }

// The active player in a slot, or NULL.
Player *SlotPlayer(const PlayerSlots *slots, int slot) {
  // Slots count from 1 and slotCount itself is a valid slot, so the players array needs slotCount
  // + 1 entries.
  if (!slots || !slots->players || slot < 1 || slot > slots->slotCount) return nullptr;
  Player *p = slots->players[slot];
  return Active(p) ? p : nullptr;
}

// A missing def, or a scale of 0 or below, reads as 1. The unit conversions divide by this result,
// so it must stay above 0.
float DefScale(const CharDef *def) {
  float s = def ? def->coordMap.xScale : 1.0f;
  return s > 0.0f ? s : 1.0f;
}

// Tells whether c may be the nearest enemy of p. Side 0 on either part rules it out, and of the
// helpers only those of the player type count.
int IsNearestEnemyCandidate(const Player *p, const Player *c) {
  if (!Active(c) || c == p) return 0;
  // A player in state 5150 still counts while its stateTime is 0 and drops out from the next tick
  // on.
  if (c->stateno == STATE_LYING_DOWN && c->stateTime != 0) return 0;
  // A helper is judged by the side of its root, not by its own side field.
  int side = p->root ? p->root->side : p->side;
  if (side == 0 || c->side == 0 || c->side == side) return 0;
  return !c->helper || c->helperType == HELPER_TYPE_PLAYER;
}

// Picks the air or ground widths by the current state type and scales them by the player's own
// character, even while it runs borrowed states.
void BodyWidths(const Player *p, float *front, float *back) {
  float s = DefScale(p->def);
  int air = p->stateType == STATETYPE_A;
  *front = (float)(air ? p->constants.airFront : p->constants.groundFront) * s;
  *back = (float)(air ? p->constants.airBack : p->constants.groundBack) * s;
}

int IsPartner(const Player *p, const Player *c) {
  return Active(c) && !c->helper && c->side == p->side && c != p && c != p->root;
}

int IsEnemy(const Player *p, const Player *c) {
  return Active(c) && !c->helper && p->side != 0 && c->side != 0 && c->side != p->side;
}

// If p is itself a helper, the helpers of its root count too, which includes p. An id of 0 matches
// every helper id.
int IsHelperOf(const Player *p, const Player *h, int id) {
  if (!Active(h) || !h->helper || !h->root) return 0;
  if (h->root != p && (!p->root || h->root != p->root)) return 0;
  return id == 0 || h->helperId == id;
}

// The n-th (from 0) active player in slot order that fits, or NULL.
template <typename Fits>
Player *NthActive(const Player *p, int n, Fits fits) {
  if (!p || !p->slots || n < 0) return nullptr;
  const PlayerSlots *s = p->slots;
  for (int slot = s->lowestActive; slot <= s->highestActive; slot++) {
    Player *c = SlotPlayer(s, slot);
    // The && chain lowers n only on a player that fits: with n = 1 the first match is passed over
    // and the second is returned.
    if (c && fits(c) && n-- == 0) return c;
  }
  return nullptr;
}

template <typename Fits>
int CountActive(const Player *p, Fits fits) {
  if (!p || !p->slots) return 0;
  int n = 0;
  const PlayerSlots *s = p->slots;
  for (int slot = s->lowestActive; slot <= s->highestActive; slot++) {
    Player *c = SlotPlayer(s, slot);
    // The && turns the result into 0 or 1, so a predicate that returns another non-zero value
    // still counts once.
    n += c && fits(c);
  }
  return n;
}

}  // namespace

const PlayerGameView *PlayerGameViewDefault(void) { return &kDefaultView; }

const PlayerGameView *PlayerGameViewOf(const Player *p) {
  return p && p->slots && p->slots->view ? p->slots->view : &kDefaultView;
}

// ---- lookups ----

Player *PlayerNearestEnemy(Player *p) {
  if (!p) return nullptr;
  Player *best = nullptr;
  float bestDist = 0.0f;
  // While p attacks, a valid target wins over a closer player who is not a target. If no target
  // passes the test, the search falls through to the scan of all slots.
  if (p->moveType == MOVETYPE_A && p->targets) {
    for (int i = 0; i < p->targets->capacity; i++) {
      TargetEntry *t = (TargetEntry *)SlotTableAt(p->targets, i);
      if (!t || !IsNearestEnemyCandidate(p, t->target)) continue;
      // The distance runs from edge to edge and turns negative when the bodies overlap, hence the
      // absolute value: an overlap of 30 ranks behind a gap of 10.
      float d = fabsf(PlayerFrontDistTo(p, t->target));
      if (!best || d < bestDist) best = t->target, bestDist = d;
    }
    if (best) return best;
  }
  const PlayerSlots *s = p->slots;
  if (!s) return nullptr;
  for (int slot = s->lowestActive; slot <= s->highestActive; slot++) {
    Player *c = SlotPlayer(s, slot);
    if (!c || !IsNearestEnemyCandidate(p, c)) continue;
    float d = fabsf(PlayerFrontDistTo(p, c));
    // The strict comparison keeps the earlier find on equal distances, which is what gives ties to
    // the lower slot.
    if (!best || d < bestDist) best = c, bestDist = d;
  }
  return best;
}

Player *PlayerPartnerByIndex(Player *p, int n) {
  return NthActive(p, n, [p](const Player *c) { return IsPartner(p, c); });
}

int PlayerNumPartners(Player *p) {
  return CountActive(p, [p](const Player *c) { return IsPartner(p, c); });
}

Player *PlayerEnemyByIndex(Player *p, int n) {
  return NthActive(p, n, [p](const Player *c) { return IsEnemy(p, c); });
}

int PlayerNumEnemies(Player *p) {
  return CountActive(p, [p](const Player *c) { return IsEnemy(p, c); });
}

// Relies on the main players' slot layout: side 1 faces slots 2 and 4, side 2 faces slots 1 and 3.
Player *PlayerOpponentNearFar(Player *p, int which) {
  if (!p || !p->slots || which < 0 || which >= 2) return nullptr;
  if (p->side != 1 && p->side != 2) return nullptr;
  int first = p->side == 1 ? 2 : 1;
  Player *a = SlotPlayer(p->slots, first);
  Player *b = SlotPlayer(p->slots, first + 2);
  // A single remaining opponent is the nearer one, and there is then no farther one.
  if (!a || !b) {
    Player *only = a ? a : b;
    return which == 0 ? only : nullptr;
  }
  // On equal distances the nearer is b, the higher slot, and the farther is a, so the two answers
  // still name different players.
  float da = fabsf(PlayerXDistTo(p, a)), db = fabsf(PlayerXDistTo(p, b));
  if (which == 0) return da < db ? a : b;
  return db > da ? b : a;
}

Player *PlayerById(const PlayerSlots *s, int id) {
  if (!s) return nullptr;
  for (int slot = s->lowestActive; slot <= s->highestActive; slot++) {
    Player *c = SlotPlayer(s, slot);
    if (c && c->id == id) return c;
  }
  return nullptr;
}

int TrigNumHelper(Player *p, int id) {
  return CountActive(p, [p, id](const Player *c) { return IsHelperOf(p, c, id); });
}

Player *TrigHelperById(Player *p, int id) {
  return NthActive(p, 0, [p, id](const Player *c) { return IsHelperOf(p, c, id); });
}

TargetEntry *TargetFind(SlotTable *targets, const Player *target) {
  if (!targets) return nullptr;
  for (int i = 0; i < targets->capacity; i++) {
    TargetEntry *t = (TargetEntry *)SlotTableAt(targets, i);
    if (t && t->target == target) return t;
  }
  return nullptr;
}

// Matches on the chainId kept by the target, not on anything in the entry. Entries without a
// target are passed over, even for -1.
TargetEntry *TargetFindById(SlotTable *targets, int hitId) {
  if (!targets) return nullptr;
  for (int i = 0; i < targets->capacity; i++) {
    TargetEntry *t = (TargetEntry *)SlotTableAt(targets, i);
    if (t && t->target && (hitId == -1 || t->target->hitVars.chainId == hitId)) return t;
  }
  return nullptr;
}

int TargetCountById(SlotTable *targets, int hitId) {
  if (!targets) return 0;
  int n = 0;
  for (int i = 0; i < targets->capacity; i++) {
    TargetEntry *t = (TargetEntry *)SlotTableAt(targets, i);
    if (t && t->target && (hitId == -1 || t->target->hitVars.chainId == hitId)) n++;
  }
  return n;
}

// ---- measures ----

float PlayerXDistTo(const Player *p, const Player *other) { return (other->x - p->x) * (float)p->facing; }

// Example: p at 100 facing right with front 15 has its edge at 115. The other at 200 facing left
// with front 16 has its near edge at 184, so the result is 69. Overlap or an opponent behind p
// gives a negative value.
float PlayerFrontDistTo(const Player *p, const Player *other) {
  float pf, pb, of, ob;
  BodyWidths(p, &pf, &pb);
  BodyWidths(other, &of, &ob);
  float front = p->x + (float)p->facing * pf;
  float near;
  // True when p stands on the side the other faces, so the other's front edge is the near one.
  // Otherwise, and at equal x, its back edge is used.
  if ((p->x - other->x) * (float)other->facing > 0.0f)
    near = other->x + (float)other->facing * of;
  else
    near = other->x - (float)other->facing * ob;
  return (float)p->facing * (near - front);
}

// Reads the edges stored by the last PlayerScreenEdges call, so the answer is only as fresh as
// that call.
int PlayerNearEdge(const Player *p) {
  return fabsf(p->x - (float)p->screenLeft) < 5.0f || fabsf(p->x - (float)p->screenRight) < 5.0f;
}

int PlayerAttackReaches(const Player *attacker, const Player *defender) {
  if (!attacker || !defender) return 0;
  float scale = DefScale(attacker->def);
  // The attacker's own HitDef counts only during an attack move, while flying projectiles below
  // count whatever the attacker is doing.
  if (attacker->moveType == MOVETYPE_A) {
    float d = (defender->x - attacker->x) * (float)attacker->facing;
    // The range includes 0 and excludes the guard distance itself. A defender behind the attacker
    // gives a negative d and is not reached.
    if (d >= 0.0f && d < (float)attacker->hitDef.guardDist * scale) return 1;
  }
  const PlayerSlots *s = attacker->slots;
  if (!s || !s->hooks.projAt || !attacker->projectiles) return 0;
  for (int i = 0; i < s->projectileCapacity; i++) {
    const Projectile *q = s->hooks.projAt(attacker->projectiles, i);
    if (!q || q->state != PROJ_STATE_FLYING) continue;
    // Measured from the projectile along its own facing, which may differ from its owner's.
    float d = (defender->x - q->x) * (float)q->facing;
    if (d >= 0.0f && d < (float)q->hitDef.guardDist * scale) return 1;
  }
  return 0;
}

// Turns the question round: each active player of another non-zero side, helpers included, is
// asked whether it reaches p, and the first yes ends the scan.
int PlayerInGuardDist(Player *p) {
  if (!p || !p->slots) return 0;
  const PlayerSlots *s = p->slots;
  for (int slot = s->lowestActive; slot <= s->highestActive; slot++) {
    Player *c = SlotPlayer(s, slot);
    if (!c || c == p || c->side == 0 || c->side == p->side) continue;
    if (PlayerAttackReaches(c, p)) return 1;
  }
  return 0;
}

int HitAffectTeamSide2(const LiveHitDef *hd, int side) {
  int bits = hd->affectTeam;
  // Example: affectteam 1 becomes 2 and so matches side 2 but not side 1, while 3 stays 3 and
  // matches both. Side 0 matches nothing.
  int swapped = (bits & ~3) | ((bits & 1) << 1) | ((bits & 2) >> 1);
  return (swapped & side) != 0;
}

int PlayerSelfAnimExists(int action, Player *p) {
  // The player's own set, whichever set its animation player shows now.
  return p && p->def && AnimSetFindAction(p->def->anims, action) != nullptr;
}

int DamageScale(const Player *p, int amount) {
  double v = floor((double)amount * (double)p->attackMul + 0.5);
  int r = TruncToIntSat(v);
  // Keeps weak hits from vanishing: 5 x 0.05 = 0.25 rounds to 0 and is raised to 1.
  if (amount > 0 && r == 0 && p->attackMul != 0.0f) return 1;
  return r;
}

// ---- units, camera and screen ----

float PlayerOwnScale(const Player *p) { return DefScale(p ? p->def : nullptr); }

float PlayerCoordScale(const Player *p) {
  if (!p) return 1.0f;
  const StateOwnerRes *o = &p->owner;
  if (o->states && o->ownerSlot != -1 && p->slots && p->slots->players && o->ownerSlot >= 1 &&
      o->ownerSlot <= p->slots->slotCount) {
    // The slot is read directly and not through SlotPlayer, so an owner that is no longer active
    // still supplies the scale of its states.
    const Player *owner = p->slots->players[o->ownerSlot];
    if (owner && owner->def) return DefScale(owner->def);
  }
  return DefScale(p->def);
}

float PlayerToGameUnits(const Player *p, float value) { return value * PlayerCoordScale(p); }

float GameToPlayerUnits(const Player *p, float value) { return value / PlayerCoordScale(p); }

// Example: a width of 640 turns 4 into 8. Without a slot table the width is 0, and so is the
// result.
float ScreenScaleWidth(const PlayerSlots *slots, float value) {
  int width = slots ? slots->gameWidth : 0;
  return (float)width * value / 320.0f;
}

float CameraViewX(const PlayerGameView *view) {
  return view->cameraX + (float)view->viewOffsetX * view->stageScale;
}

float CameraViewY(const PlayerGameView *view) {
  return view->cameraY + (float)view->viewOffsetY * view->stageScale;
}

int GameLoopIsResultScreen(const PlayerGameView *view) { return view->loopKind >= 6 && view->loopKind <= 8; }

void PlayerScreenEdges(Player *p) {
  if (!p) return;
  const PlayerGameView *v = PlayerGameViewOf(p);
  // The draw scale is set when the player is first placed on screen.
  float drawScale = p->drawScale > 0.0f && std::isfinite(p->drawScale) ? p->drawScale : 1.0f;
  // Integer division: an odd width loses half a unit on both sides.
  int half = (p->slots ? p->slots->gameWidth : 0) / 2;
  // Example: camera at 0, margins of 15, both scales 1 and a width of 320 give a left edge of -145
  // and a right edge of 145.
  double left = (double)v->cameraX + (double)v->stageScreenLeft * v->stageScale / drawScale - half;
  double right = (double)v->cameraX - (double)v->stageScreenRight * v->stageScale / drawScale + half;
  p->screenLeft = TruncToIntSat(left);
  p->screenRight = TruncToIntSat(right);
}
