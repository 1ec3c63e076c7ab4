// Reversals of attacks and of projectiles, projectiles hitting players, the
// marked projectile hits taking effect, and projectiles cancelling each other.
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "core/Containers.h"
#include "fight/HitLocal.h"
#include "fight/Proj.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

// Kind 1 picks clsn1 and any other value clsn2. Null comes back when there is no animation or no
// current element, and callers treat that as no contact.
const ClsnList *PlayerBoxes(const Player *p, int kind) {
  const AnimElement *e = p->anim ? p->anim->element : nullptr;
  return e ? (kind == 1 ? e->clsn1 : e->clsn2) : nullptr;
}

const ClsnList *ProjBoxes(const Projectile *q, int kind) {
  const AnimElement *e = q->anim ? q->anim->element : nullptr;
  return e ? (kind == 1 ? e->clsn1 : e->clsn2) : nullptr;
}

int PlayerPosX(const Player *p) { return (int)(p->x + p->drawOffsetX); }
int PlayerPosY(const Player *p) { return (int)(p->y + p->drawOffsetY); }

// A projectile's boxes of one kind against a player's boxes of another.
int ProjOverPlayer(const Projectile *q, int qKind, const Player *p, int pKind) {
  // The last two arguments are the player's position relative to the projectile, so the lists and
  // flip flags must stay in the order projectile, then player. Both positions are cut to whole
  // units before the subtraction.
  const ClsnList *lq = ProjBoxes(q, qKind), *lp = PlayerBoxes(p, pKind);
  if (!lq || !lp) return 0;
  return ClsnListsOverlap(q->facing != 1, p->facing != 1, lq, lp, PlayerPosX(p) - (int)q->x,
                          PlayerPosY(p) - (int)q->y);
}

int Flying(const Projectile *q) { return q->state == PROJ_STATE_FLYING; }

// Whether p's record for from's slot holds this serial, meaning that activation has already struck
// p. A missing record table or a slot out of range counts as not struck.
int SerialIn(const Player *p, const Player *from, int serial) {
  return p->lastHitSerial && from->slot >= 0 && p->slots && from->slot <= p->slots->slotCount &&
         p->lastHitSerial[from->slot] == serial;
}

// The array keeps a single contact record, so a later contact overwrites an earlier one and
// restarts its time at 0.
void SetContact(ProjArray *a, const Projectile *q, int kind) {
  a->contactId = q->id;
  a->contactKind = kind;
  a->contactTime = 0;
}

// q loses a hit against another projectile; at 0 it is cancelled.
void ProjLoseHit(ProjArray *a, Projectile *q) {
  // With 2 hits left the projectile drops to 1 and pauses for its own p1PauseTime; with 1 left it
  // reaches 0, is cancelled and gets no pause.
  q->hitsLeft--;
  if (q->hitsLeft <= 0) {
    q->state = PROJ_STATE_CANCELLED;
    q->stateTicks = 0;
    SetContact(a, q, PROJ_CONTACT_CANCELLED);
  } else {
    q->hitPause = q->hitDef.p1PauseTime;
  }
}

// Applies the hit to d at once but only marks the cost on q. The early returns come before that
// mark, so a hit refused there uses up none of the projectile's hits.
void ProjHitOne(Player *o, Player *d, Projectile *q) {
  LiveHitDef *h = &q->hitDef;
  int ko;
  HitOverrideSlot *ov;
  int guarded = HitDecide(o, d, h, &ko, &ov);
  if (guarded < 0) return;
  TargetEntry *t = nullptr;
  if (!ov) {
    d->sprPriority = h->p2SprPriority;
    t = HitTargetEntry(o, d);
    if (!t) return;
    // An entry with 3 juggle points refuses a hit costing 4, since 3 - 4 is below 0. An override
    // skips this check along with the target entry.
    if (!o->asserts[ASSERT_NOJUGGLECHECK] && t->juggle - h->juggle < 0) return;
  }
  const PlayerGameView *v = PlayerGameViewOf(o);
  ProjArray *arr = o->projectiles;
  // The spark offset is in the owner's units and is converted before it is added. Only the
  // horizontal part is mirrored by the projectile's facing.
  int sx = (int)(CameraViewX(v) + (float)ProjScreenX(arr, q) +
                 PlayerToGameUnits(o, (float)h->sparkX) * (float)q->facing);
  int sy = (int)(CameraViewY(v) + (float)ProjScreenY(arr, q) + PlayerToGameUnits(o, (float)h->sparkY));
  if (guarded) {
    HitApplyGuardDef(d, o, h, q->facing);
    HitAddPower(o, h->getPowerGuard);
    HitSpark(o, h->guardSpark, sx, sy, h->guardSparkOwn, q->facing, 1);
    SetContact(arr, q, PROJ_CONTACT_GUARDED);
  } else {
    // Read before the hit is applied, so juggle points are charged only when d was already falling
    // and not when this hit makes it fall.
    int falling = d->hitVars.fall;
    HitApplyGetHit(ov, d, o, h, q->x, q->y, q->facing, ko);
    HitAddPower(o, h->getPowerHit);
    if (t && falling && !o->asserts[ASSERT_NOJUGGLECHECK] && h->juggle != -1) t->juggle -= h->juggle;
    o->hitCounters[0] += h->hits;
    PlayerSeamCall(o, PLAYER_SEAM_COMBO_ADD_HITS, nullptr, (float)o->side, (float)h->hits);
    SetContact(arr, q, PROJ_CONTACT_HIT);
    // One projectile hit a tick: the others of this tick pass.
    d->hittable[1] = HITATTR_ALL & ~(HITATTR_NP | HITATTR_SP | HITATTR_HP);
    d->hittableTime[1] = 0;
    HitPalFX(d, h);
    HitSpark(o, h->spark, sx, sy, h->sparkOwn, q->facing, 0);
    HitStateChanges(o, d, h, t, ov);
  }
  // hitsLeft stays untouched until ProjHitResolve, so the same projectile can still strike another
  // player before then.
  q->pendingHit = 1;
  // A projectile that outlives this hit gets a pause and a miss time. One on its last hit with
  // removeOnHit gets zeros, as ProjHitResolve ends it.
  if (q->hitsLeft >= 2 || !q->removeOnHit) {
    q->pendingHitPause = h->p1PauseTime;
    q->pendingMissTime = q->missTime;
  } else {
    q->pendingHitPause = q->pendingMissTime = 0;
  }
}

}  // namespace

// r is the reversing player and a the attacker. Both definitions must be active, neither may have
// struck the other with its current serial, and the kind 1 boxes of both must overlap before the
// attributes are compared.
int ReversalTest(Player *r, Player *a) {
  const LiveHitDef *hr = &r->hitDef, *ha = &a->hitDef;
  if (!hr->active || !ha->active || hr->reversalAttr == 0) return 0;
  if (SerialIn(r, a, ha->serial) || SerialIn(a, r, hr->serial)) return 0;
  const ClsnList *lr = PlayerBoxes(r, 1), *la = PlayerBoxes(a, 1);
  if (!lr || !la) return 0;
  if (!ClsnListsOverlap(r->facing != 1, a->facing != 1, lr, la, PlayerPosX(a) - PlayerPosX(r),
                        PlayerPosY(a) - PlayerPosY(r)))
    return 0;
  return HitAttrMatch(ha->attr, hr->reversalAttr);
}

void ReversalApply(Player *r, Player *a) {
  LiveHitDef *h = &r->hitDef;
  // With hitOnce set, the definition reverses one attack only: hasReversed turns away a second
  // call. Without it, repeated reversals pass.
  if (h->hitOnce) {
    if (h->hasReversed) return;
    PlayerDropTargets(r, a);
  }
  h->hasReversed = 1;
  // An override is looked for only when the definition sends the attacker to a state. If one is
  // found, the target entry and HitApplyGetHit are skipped, while pauses, power, counters and the
  // state change still follow.
  HitOverrideSlot *ov = h->p2State != -1 ? HitOverrideFind(a, h->attr) : nullptr;
  TargetEntry *t = nullptr;
  if (!ov) {
    t = HitTargetEntry(r, a);
    if (t) HitTargetMark(t, h->serial);
  }
  r->sprPriority = h->p1SprPriority;
  a->sprPriority = h->p2SprPriority;
  int sx, sy;
  HitSparkPos(r, a, h, &sx, &sy);
  if (!ov) {
    // Worked out before the hit is applied, like in ProjHitOne, but a set low bit in hitFlags also
    // counts as falling. The charge is r's juggleCost, not the definition's juggle value.
    int falling = a->hitVars.fall || (h->hitFlags & 1);
    HitApplyGetHit(nullptr, a, r, h, r->x, r->y, r->facing, 0);
    if (t && falling) t->juggle -= r->juggleCost;
  }
  if (h->p1Turn) r->pendingFacing = -r->facing;
  r->pendingHitPauseTime = h->p1PauseTime;
  a->pendingHitPauseTime = h->p2PauseTime;
  HitAddPower(r, h->getPowerHit);
  a->hittable[0] = a->hittable[1] = HITATTR_ALL;
  a->hittableTime[0] = a->hittableTime[1] = 0;
  a->moveContact = 4;
  a->moveContactTime = 0;
  // One tick longer than r's pause: a pause of 8 gives 9. While this is above 0, ProjHitPlayer
  // leaves the player alone. r gets the same protection only for the throw attributes tested
  // below.
  a->hitImmunity = h->p1PauseTime + 1;
  if (h->attr & (HITATTR_NT | HITATTR_ST | HITATTR_HT)) r->hitImmunity = h->p1PauseTime + 1;
  // The reference is needed to change the counters themselves. A reversal raises all of them, a
  // projectile hit only the first.
  for (int &c : r->hitCounters) c += h->hits;
  r->moveContact = 2;
  r->moveContactTime = 0;
  PlayerSeamCall(r, PLAYER_SEAM_COMBO_ADD_HITS, nullptr, (float)r->side, (float)h->hits);
  HitPalFX(a, h);
  HitSpark(r, h->spark, sx, sy, h->sparkOwn, r->facing, 0);
  HitStateChanges(r, a, h, t, ov);
  // Ends the reversed attack, so ReversalTest fails for it from here on.
  a->hitDef.active = 0;
}

// r's definition needs HITFLAG_P to act on o's projectiles. It is spent on the first one it meets,
// and the loop condition tests active so that a spent definition stops the scan.
void ReversalProjectiles(Player *r, Player *o) {
  LiveHitDef *h = &r->hitDef;
  if (!(h->hitFlags & HITFLAG_P) || r->moveType == MOVETYPE_I || !h->active || !o->projectiles) return;
  SlotTable *tab = o->projectiles->table;
  for (int i = 0; tab && i < tab->capacity && h->active; i++) {
    Projectile *q = (Projectile *)SlotTableAt(tab, i);
    if (!q || !Flying(q) || !HitTeamCovers(h->affectTeam, r->side, q->side)) continue;
    if (q->hitPause > 0 || q->missCountdown > 0 || q->hitsLeft <= 0 || !ProjOverPlayer(q, 2, r, 1)) continue;
    h->active = 0;
    const PlayerGameView *v = PlayerGameViewOf(o);
    float x = CameraViewX(v) + (float)ProjScreenX(o->projectiles, q) +
              PlayerToGameUnits(o, (float)q->hitDef.sparkX) * (float)q->facing;
    HitPlaySound(o, q->hitDef.guardSoundGroup, q->hitDef.guardSoundNumber, q->hitDef.guardSoundCommon, x);
    if (h->p1State != -1) PlayerChangeState(r, h->p1State);
    // Charged at once, unlike the deferred cost in ProjHitOne. A projectile that survives is
    // paused, and the hitPause test above then passes over it.
    q->hitsLeft--;
    if (q->hitsLeft <= 0 && q->removeOnHit) {
      q->state = PROJ_STATE_REMOVING;
      q->stateTicks = 0;
    } else {
      q->hitPause = q->hitDef.p1PauseTime;
    }
  }
}

void ProjHitPlayer(Player *o, Player *d) {
  if (!o->projectiles || !o->projectiles->table) return;
  SlotTable *tab = o->projectiles->table;
  for (int i = 0; i < tab->capacity; i++) {
    // Tested for every slot, so immunity gained from one projectile also stops the later ones.
    if (d->hitImmunity > 0) return;
    Projectile *q = (Projectile *)SlotTableAt(tab, i);
    // A projectile being removed may still strike, provided it has hits left; the hitsLeft test
    // below drops the spent ones.
    if (!q || (q->state != PROJ_STATE_FLYING && q->state != PROJ_STATE_REMOVING) || q->hitPause > 0) continue;
    if (!HitTeamCovers(q->hitDef.affectTeam, q->side, d->side) || !HitAttrTest(d, q->hitDef.attr)) continue;
    if (q->missCountdown > 0 || !ProjOverPlayer(q, 1, d, 2) || !HitFlagTest(d, q->hitDef.hitFlags)) continue;
    if (q->hitsLeft <= 0) continue;
    ProjHitOne(o, d, q);
  }
}

// Settles the hits marked by ProjHitPlayer and so belongs after it has run for all defenders.
// pendingHit is a flag, not a count: striking two players before this call costs one hit.
void ProjHitResolve(Player *o) {
  if (!o->projectiles || !o->projectiles->table) return;
  SlotTable *tab = o->projectiles->table;
  for (int i = 0; i < tab->capacity; i++) {
    Projectile *q = (Projectile *)SlotTableAt(tab, i);
    if (!q || !q->pendingHit) continue;
    q->hitsLeft--;
    q->missCountdown = q->pendingMissTime;
    q->hitPause = q->pendingHitPause;
    q->pendingHit = 0;
    // Without removeOnHit the projectile keeps its state at 0 hits, but ProjHitPlayer no longer
    // lets it strike.
    if (q->hitsLeft <= 0 && q->removeOnHit) {
      q->state = PROJ_STATE_HIT;
      q->stateTicks = 0;
    }
  }
}

// Each projectile of a meets at most one of b's per call, because the inner loop breaks after the
// first clash. It is enough that one of the two may hit the other's side.
void ProjVsProj(Player *a, Player *b) {
  if (!a->projectiles || !b->projectiles || !a->projectiles->table || !b->projectiles->table) return;
  SlotTable *ta = a->projectiles->table, *tb = b->projectiles->table;
  for (int i = 0; i < ta->capacity; i++) {
    Projectile *q = (Projectile *)SlotTableAt(ta, i);
    if (!q || !Flying(q) || !ProjBoxes(q, 2)) continue;
    for (int j = 0; j < tb->capacity; j++) {
      Projectile *r = (Projectile *)SlotTableAt(tb, j);
      if (!r || !Flying(r) || !ProjBoxes(r, 2)) continue;
      if (!HitTeamCovers(q->hitDef.affectTeam, q->side, r->side) &&
          !HitTeamCovers(r->hitDef.affectTeam, r->side, q->side))
        continue;
      if (!ClsnListsOverlap(q->facing != 1, r->facing != 1, ProjBoxes(q, 2), ProjBoxes(r, 2),
                            (int)r->x - (int)q->x, (int)r->y - (int)q->y))
        continue;
      // Copies, so both comparisons use the values from before the clash. At 3 against 3 both lose
      // a hit and both drop to 2; at 2 against 4 only the weaker loses a hit and the stronger
      // drops to 3.
      int pq = q->priority, pr = r->priority;
      int qLost = 0;
      if (pq <= pr) {
        ProjLoseHit(a->projectiles, q);
        qLost = 1;
      }
      if (pr <= pq) {
        q->priority--;
        ProjLoseHit(b->projectiles, r);
      }
      if (qLost) r->priority--;
      break;
    }
  }
}
