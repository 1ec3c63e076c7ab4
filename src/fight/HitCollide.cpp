// The collision pass: the collide list, the push-apart, the hit tests and
// decisions of every pair, and the order in which decided hits are applied.
#include "fight/Hit.h"
#include "fight/HitLocal.h"

#include <cmath>

#include "characters/Player.h"
#include "characters/PlayerLookup.h"
#include "characters/PlayerTick.h"
#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "core/Containers.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// Static storage starts zeroed, so each hook is NULL until the fight fills it in.
HitHooks gHooks;

const AnimElement *Element(const Player *p) { return p && p->anim ? p->anim->element : nullptr; }

int IntPosX(const Player *p) { return (int)(p->x + p->drawOffsetX); }
int IntPosY(const Player *p) { return (int)(p->y + p->drawOffsetY); }

// 1 when a's boxes of one kind overlap b's boxes of another (1 attack, 2 body).
int BoxesOverlap(const Player *a, int kindA, const Player *b, int kindB) {
  // A player without an element, or without the boxes asked for, overlaps nothing.
  const AnimElement *ea = Element(a), *eb = Element(b);
  if (!ea || !eb) return 0;
  const ClsnList *la = kindA == 1 ? ea->clsn1 : ea->clsn2;
  const ClsnList *lb = kindB == 1 ? eb->clsn1 : eb->clsn2;
  if (!la || !lb) return 0;
  return ClsnListsOverlap(a->facing != 1, b->facing != 1, la, lb, IntPosX(b) - IntPosX(a),
                          IntPosY(b) - IntPosY(a));
}

int Priority(const Player *p) { return p->hitDef.priority; }

// A strikes D, given both hit tests.
int Strikes(Player *d, Player *a) {
  // If both attacks reach, the higher priority strikes alone. At equal priority a strikes only
  // with the HIT type and if d's type is not DODGE, so two HIT attacks trade. HitTest also updates
  // the attacker's juggle cost and attribute.
  if (!HitTest(d, a)) return 0;
  if (!HitTest(a, d)) return 1;
  if (Priority(a) > Priority(d)) return 1;
  return Priority(a) == Priority(d) && a->hitDef.priorityType == HIT_PRIORITY_HIT &&
         d->hitDef.priorityType != HIT_PRIORITY_DODGE;
}

int RoundHalfUpF(float v) { return (int)floorf(v + 0.5f); }

// The width of p's side towards the other player: front when it faces that way.
int SideWidth(const Player *p, int towardsRight) {
  int front = (p->facing == 1) == (towardsRight != 0);
  int air = p->stateType == STATETYPE_A;
  float w = (float)(front ? (air ? p->constants.airFront : p->constants.groundFront)
                          : (air ? p->constants.airBack : p->constants.groundBack));
  w += (float)(front ? p->widthPlayerFront : p->widthPlayerBack);
  return RoundHalfUpF(w * PlayerOwnScale(p));
}

int Attacks(const Player *p) { return p->moveType == MOVETYPE_A || p->stateType == STATETYPE_A; }

// s stands and o is higher above it than s is tall.
int AboveStanding(const Player *s, const Player *o) {
  // Up is negative: with s at 0, o at -80 and a scaled height of 60, the gap of 80 clears s and
  // the two are not pushed.
  if (s->stateType == STATETYPE_A) return 0;
  return s->y - o->y > (float)s->constants.height * PlayerOwnScale(s);
}

void PushAll(Player **list, int n) {
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++)
      if (list[i]->side && list[j]->side && list[i]->side != list[j]->side) PlayerPushPair(list[i], list[j]);
}

}  // namespace

HitHooks *HitHooksGet(void) { return &gHooks; }

int HitTeamCovers(int affectTeam, int ownSide, int side) {
  // Makes the mask relative to the attacker's side: bit 2 means the other side, bit 1 its own. For
  // side 2 the bits are swapped, so a mask of 2 becomes 1 and reaches side 1.
  int team = ownSide == 2 ? ((affectTeam & 1) << 1) | ((affectTeam >> 1) & 1) : affectTeam;
  return (team & side) != 0;
}

int FloatSign(float x) { return x > 0 ? 1 : (x < 0 ? -1 : 0); }

int HitAttrMatch(int a, int b) {
  int m = a & b;
  return (m & HITATTR_ALL_STATES) && (m & ~HITATTR_ALL_STATES);
}

int HitAttrTest(const Player *p, int attr) {
  return HitAttrMatch(attr, p->hittable[0]) && HitAttrMatch(attr, p->hittable[1]);
}

void HitSetAttrState(Player *p) {
  int bits;
  switch (p->stateType) {
    case STATETYPE_S:
      bits = HITATTR_S;
      break;
    case STATETYPE_C:
      bits = HITATTR_C;
      break;
    case STATETYPE_A:
      bits = HITATTR_A;
      break;
    default:
      bits = 0;
      break;
  }
  // A lying player gets no state bit, so its attribute then fails every HitAttrMatch.
  p->hitDef.attr = (p->hitDef.attr & ~HITATTR_ALL_STATES) | bits;
}

int HitFlagTest(const Player *p, int flags) {
  if (p->stateType == STATETYPE_L && !(flags & HITFLAG_D)) return 0;
  // A defender in a get-hit move type needs the BASE flag. PLUS refuses one that is guarding and
  // also one that is not in get-hit at all.
  if (p->moveType == MOVETYPE_H) {
    if (!(flags & HITFLAG_BASE)) return 0;
    if (p->guarding && (flags & HITFLAG_PLUS)) return 0;
  } else if (flags & HITFLAG_PLUS) {
    return 0;
  }
  if (p->hitVars.fall && !(flags & HITFLAG_F)) return 0;
  switch (p->stateType) {
    case STATETYPE_S:
      return (flags & HITFLAG_H) != 0;
    case STATETYPE_C:
      return (flags & HITFLAG_L) != 0;
    case STATETYPE_A:
      return (flags & HITFLAG_A) != 0;
    case STATETYPE_L:
      return (flags & HITFLAG_D) != 0;
    default:
      return 0;
  }
}

int HitTest(Player *d, Player *a) {
  const LiveHitDef *h = &a->hitDef;
  // Reversal definitions do not strike here; ReversalTest handles them.
  if (!h->active || a->moveType == MOVETYPE_I || h->reversalAttr != 0) return 0;
  if (d->hitImmunity != 0 || !(d->hittable[0] & d->hittable[1])) return 0;
  if (!HitTeamCovers(h->affectTeam, a->side, d->side)) return 0;
  // A chained attack hits only a defender whose last recorded hit came from this attacker with
  // that id. The noChainId test below is the opposite: it refuses such a defender.
  if (h->chainId != -1 && (d->hitVars.chainId != h->chainId || d->hitVars.attacker != a)) return 0;
  if (h->noChainId[0] != -1 && d->hitVars.attacker == a &&
      (d->hitVars.chainId == h->noChainId[0] ||
       (h->noChainId[1] != -1 && d->hitVars.chainId == h->noChainId[1])))
    return 0;
  TargetEntry *t = TargetFind(a->targets, d);
  if (t && t->hitId == h->serial) return 0;
  // Catches a repeated hit even when the attacker's target entry has gone.
  if (d->lastHitSerial && d->slots && a->slot >= 0 && a->slot <= d->slots->slotCount &&
      d->lastHitSerial[a->slot] == h->serial)
    return 0;
  if (!BoxesOverlap(a, 1, d, 2)) return 0;
  if (!a->asserts[ASSERT_NOJUGGLECHECK]) {
    // A target with 3 points left refuses a cost of 4. A defender not yet a target is not checked,
    // as its entry is made only when the hit is applied.
    if (t && h->juggle != -1 && t->juggle - h->juggle < 0) return 0;
    a->juggleCost = h->juggle;
  }
  if (!HitFlagTest(d, h->hitFlags)) return 0;
  // The attacker may have changed stance since the definition was set, so its state bits are
  // renewed before the masks are tested.
  HitSetAttrState(a);
  return HitAttrTest(d, h->attr);
}

void FightCollide(PlayerSlots *slots) {
  if (!slots || !slots->players) return;
  Player *list[FIGHT_COLLIDE_MAX + 1];
  int n = 0;
  for (int s = slots->lowestActive; s >= 1 && s <= slots->highestActive && s <= slots->slotCount; s++) {
    Player *p = slots->players[s];
    // The decision rows are indexed by slot: a player must sit in its own slot.
    if (!PlayerIsActive(p) || p->slot != s || !Element(p) || n >= FIGHT_COLLIDE_MAX) continue;
    list[n++] = p;
    // Lowered before the tests, so an immunity of 1 is already over in this pass.
    if (p->hitImmunity > 0) p->hitImmunity--;
    p->juggleCost = 0;
  }
  list[n] = nullptr;

  // Bodies are separated first so that the hit tests see the corrected positions. The same push
  // runs again at the end, because hits may have changed states and positions.
  PushAll(list, n);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      Player *p = list[i], *q = list[j];
      if (!p->side || !q->side || p->side == q->side) continue;
      if (ReversalTest(p, q)) ReversalApply(p, q);
      if (ReversalTest(q, p)) ReversalApply(q, p);
    }
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      Player *p = list[i], *q = list[j];
      // Every decision is stored before any hit is applied; otherwise the first hit of a trade
      // would change the state the second is judged by. The row is the defender's, the index the
      // attacker's slot.
      q->slotHitWords[p->slot] = Strikes(q, p);
      p->slotHitWords[q->slot] = Strikes(p, q);
    }
  int tick = (slots->view ? slots->view : PlayerGameViewDefault())->gameTick;
  for (int k = 0; k < n; k++) {
    // Odd ticks go through the defenders in list order, even ticks in reverse, so neither end of
    // the list is always served first.
    Player *d = list[(tick & 1) ? k : n - 1 - k];
    for (int i = 0; i < n; i++) {
      Player *a = list[i];
      if (a == d || !d->slotHitWords[a->slot]) continue;
      d->slotHitWords[a->slot] = 0;
      HitApply(a, d);
    }
  }
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      // Reversals act on the projectiles before these are tested against players.
      ReversalProjectiles(list[i], list[j]);
      ReversalProjectiles(list[j], list[i]);
    }
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) {
      if (list[j]->hittable[0] & list[j]->hittable[1]) ProjHitPlayer(list[i], list[j]);
      if (list[i]->hittable[0] & list[i]->hittable[1]) ProjHitPlayer(list[j], list[i]);
    }
  // Runs once all pairs are tested, since the loop above only marks the hits.
  for (int i = 0; i < n; i++) ProjHitResolve(list[i]);
  for (int i = 0; i < n; i++)
    for (int j = i + 1; j < n; j++) ProjVsProj(list[i], list[j]);
  PushAll(list, n);
}

void PlayerPushPair(Player *p, Player *q) {
  if (!p->playerPush || !q->playerPush || !BoxesOverlap(p, 2, q, 2)) return;
  const PlayerGameView *v = PlayerGameViewOf(p);
  // In game type 1 a pair with a dead player is not pushed, but both are still kept within bounds.
  if ((p->alive && q->alive) || v->gameType != 1) PlayerPushApart(p, q);
  PlayerClampToStage(p);
  PlayerClampToStage(q);
  if (p->screenBound) PlayerClampToScreen(p);
  if (q->screenBound) PlayerClampToScreen(q);
}

void PlayerPushApart(Player *p, Player *q) {
  if (AboveStanding(p, q) || AboveStanding(q, p)) return;
  Player *left, *right;
  // At equal x, opposite facings put the one facing right on the left, so they face each other.
  // With equal facings the attacking player goes behind the other: left when both face right,
  // right when both face left.
  if (p->x != q->x) {
    left = p->x < q->x ? p : q;
  } else if (p->facing != q->facing) {
    left = p->facing == 1 ? p : q;
  } else if (p->facing == 1) {
    left = Attacks(q) ? q : p;
  } else {
    left = Attacks(p) ? q : p;
  }
  right = left == p ? q : p;
  int wl = SideWidth(left, 1);
  int wr = SideWidth(right, 0);
  float d = right->x - left->x;
  int gw = p->slots ? p->slots->gameWidth : 320;
  if (d < (float)gw * 10.0f / 320.0f) {
    float mid = (left->x + right->x) * 0.5f;
    left->x = mid - (float)gw * 5.0f / 320.0f;
    right->x = mid + (float)gw * 5.0f / 320.0f;
  }
  // Widths of 16 and 16 with a gap of 20 overlap by 12, so each player moves 6.
  if ((float)(wl + wr) > d) {
    float half = ((float)(wl + wr) - d) * 0.5f;
    left->x -= half;
    right->x += half;
  }
}

void PlayerDropTargets(Player *p, Player *keep) {
  if (!p || !p->targets) return;
  for (int i = 0; i < p->targets->capacity; i++) {
    TargetEntry *e = (TargetEntry *)SlotTableAt(p->targets, i);
    if (!e || (keep && e->target == keep)) continue;
    // Taken out first, because the entry is removed before the target is used.
    Player *t = e->target;
    SlotTableRemove(p->targets, i);
    // Only a target still held in this player's states is released, into state 5050. Its previous
    // state number is put back, so the forced change does not show there.
    if (t && !t->helper && t->owner.ownerSlot == p->slot && t->owner.ownerSlot >= 0) {
      PlayerStateUnbindOwner(t);
      int prev = t->prevStateno;
      PlayerChangeState(t, 5050);
      t->prevStateno = prev;
    }
  }
}
