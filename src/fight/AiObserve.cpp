// Watching a player's move tick by tick, from the command that started it to
// the return of control, and storing what was seen in the player's tables.
#include <cstring>

#include "characters/PlayerFight.h"
#include "core/Containers.h"
#include "core/StrUtil.h"
#include "fight/AiLearn.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

int PauseRunning(const Player *p) { return PlayerFightOf(p)->pauseKind != PAUSE_NONE; }

// The player's projectiles with the id still in flight (ProjCountID through the fight's hook).
int ProjectilesFlying(const Player *p, int id) {
  // Without slots, the hook or projectiles the count is 0, which AiObserveTick reads as no
  // projectile in flight.
  if (!p->slots || !p->slots->hooks.projCount || !p->projectiles) return 0;
  return p->slots->hooks.projCount(p->projectiles, id);
}

const AnimElement *Frame(const Player *p) { return p->anim ? p->anim->element : nullptr; }

int HasBoxes(const ClsnList *l) { return l && l->count > 0 && l->boxes; }

// Ticks, forward and vertical distance of now, in the move's frame.
struct Now {
  int ticks, forward, up;
};

// Forward is positive in the direction faced at the start, even after a turn: started at 100
// facing -1 and now at 70 gives (70 - 100) * -1 = 30.
Now NowOf(const Player *p, const AiObservation *o) {
  return Now{o->ticks, TruncToIntSat(((double)p->x - o->startX) * o->startFacing),
             TruncToIntSat((double)p->y - o->startY)};
}

void SetTriple(AiTriple *t, Now n) { AiTripleSet(t, n.ticks, n.forward, n.up); }

// Every box of the list, relative to the move's start position and facing.
void WidenMoveBox(AiBox *b, const ClsnList *l, const Player *p, const AiObservation *o) {
  if (!HasBoxes(l)) return;
  for (int i = 0; i < l->count; i++) {
    const ClsnBox &c = l->boxes[i];
    // The box is placed with the current facing, then measured along the starting one. Start and
    // position 100, both facings -1, box 10 to 40: the result is 10 to 40. After a turn to facing
    // 1 it is -10 to -40, which is why the edges are ordered below.
    double ax = ((double)p->x + (double)p->facing * c.x1 - o->startX) * o->startFacing;
    double bx = ((double)p->x + (double)p->facing * c.x2 - o->startX) * o->startFacing;
    int left = TruncToIntSat(ax < bx ? ax : bx), right = TruncToIntSat(ax < bx ? bx : ax);
    int top = TruncToIntSat((double)p->y + c.y1 - o->startY);
    int bottom = TruncToIntSat((double)p->y + c.y2 - o->startY);
    AiBoxWiden(b, left, top, right, bottom);
  }
}

// An active hit definition isn't enough: the current frame must also have attack boxes.
int HitDefShowing(const Player *p) {
  const AnimElement *e = Frame(p);
  return p->hitDef.active && e && HasBoxes(e->clsn1);
}

// The observed move is stored under its key: blended into the record there,
// or added as a new one while the table has room.
void StoreRecord(AiPlayerData *ai) {
  AiLearnRecord *r = &ai->obs.record;
  // The state type is the one recorded at the start, so a move that leaves the ground is still
  // filed where AiObserveMoveStart looks it up.
  SlotTable *table = AiTableFor(&ai->tables, r->stateType);
  if (!table) return;
  AiLearnRecord *known = (AiLearnRecord *)SlotTableGet(r->stateno, 0, table);
  if (known)
    AiMergeRecord(known, r, ai->obs.contact);
  else
    SlotTableInsert(table, r, r->stateno, 0);
}

}  // namespace

void AiObserveMoveStart(Player *p) {
  if (!p || !p->ai) return;
  AiPlayerData *ai = p->ai;
  SlotTable *table = AiTableFor(&ai->tables, p->stateType);
  // Whatever is already known of this move becomes current; null means it hasn't been learned or
  // its state type has no table.
  ai->current = table ? (AiLearnRecord *)SlotTableGet(p->stateno, 0, table) : nullptr;

  AiObservation *o = &ai->obs;
  memset(o, 0, sizeof *o);
  o->state = AI_OBSERVE_STARTED;
  o->startStateType = p->stateType;
  o->startFacing = p->facing < 0 ? -1 : 1;
  o->startX = TruncToIntSat(p->x);
  o->startY = TruncToIntSat(p->y);
  // Zero could be a real serial or projectile id, so "none yet" is set to -1 after the memset.
  o->lastHitId = -1;
  o->projId = -1;
  AiLearnRecord *r = &o->record;
  r->stateno = p->stateno;
  r->stateType = p->stateType;
  // A single observation knows one way into the move, the state before it; entries from other runs
  // come together in AiMergeRecord.
  r->entries[0] = ai->prevState;
  r->entryCount = 1;
  IntListCopy(ai->moveCmds, r->cmds);
  // Both boxes must start empty because later ticks only widen them.
  AiBoxSetEmpty(&r->attackReach);
  AiBoxSetEmpty(&r->hurtExtent);
}

void AiEndObservation(Player *p) {
  if (!p || !p->ai) return;
  memset(&p->ai->obs, 0, sizeof p->ai->obs);
  p->ai->obs.projId = -1;
}

// The caller must have checked p->ai. The box is decoded, widened and written back each time, and
// its coordinates stay as the animation gives them, without position or facing.
void AiLearnBaseBoxes(Player *p) {
  int i = AiBaseBoxIndex(p->stateno);
  const AnimElement *e = Frame(p);
  if (i < 0 || !e || !HasBoxes(e->clsn2)) return;
  AiBox box;
  AiLearnedBoxGet(&p->ai->tables, i, &box);
  for (int k = 0; k < e->clsn2->count; k++) {
    const ClsnBox &c = e->clsn2->boxes[k];
    AiBoxWiden(&box, c.x1, c.y1, c.x2, c.y2);
  }
  AiLearnedBoxPut(&p->ai->tables, i, &box);
}

void AiLearnMoveBoxes(Player *p) {
  const AnimElement *e = Frame(p);
  if (!p->ai || !e) return;
  AiObservation *o = &p->ai->obs;
  WidenMoveBox(&o->record.attackReach, e->clsn1, p, o);
  WidenMoveBox(&o->record.hurtExtent, e->clsn2, p, o);
}

// Called once per tick. Base boxes are learned even with no move under observation; the rest runs
// from AiObserveMoveStart until the move ends.
void AiObserveTick(Player *p, int counting) {
  if (!p || !p->ai) return;
  AiPlayerData *ai = p->ai;
  AiObservation *o = &ai->obs;
  if (ai->learning) AiLearnBaseBoxes(p);
  if (!ai->learning || o->state == AI_OBSERVE_NONE || !Frame(p)) return;
  AiLearnRecord *r = &o->record;

  int idleWithCtrl = p->moveType == MOVETYPE_I && p->ctrl;
  // Just one of these endings keeps the record: idle with control after an attack was seen. A move
  // broken off by a hit or by owner.states is discarded, as its timings would be incomplete.
  if (idleWithCtrl || p->moveType == MOVETYPE_H || p->owner.states) {
    ai->current = nullptr;
    if (o->state == AI_OBSERVE_ATTACKED && idleWithCtrl) {
      Now n = NowOf(p, o);
      SetTriple(&r->moveOver[o->contact], n);
      // Control and the end of the move came together, so both get the same values.
      if (AiTripleIsEmpty(&r->ctrlRegained[o->contact])) SetTriple(&r->ctrlRegained[o->contact], n);
      StoreRecord(ai);
    }
    AiEndObservation(p);
    return;
  }

  // The first contact seen is kept for the whole move. It indexes the per-contact arrays, so it
  // must stay 0, 1 or 2.
  if (o->contact == 0 && (p->moveContact == 1 || p->moveContact == 2)) o->contact = p->moveContact;
  // Frozen and paused ticks aren't counted, so the stored timings are in the move's own time.
  int stepping = counting && !p->frozen && !PauseRunning(p);
  if (stepping) AiLearnMoveBoxes(p);
  Now n = NowOf(p, o);

  // A fired projectile counts as an attack just like a hit definition, but leaves the flags and
  // attributes at 0 when it comes alone.
  if (o->state == AI_OBSERVE_STARTED) {
    int hitDef = HitDefShowing(p);
    int fired = ai->firedProjId != -1;
    if (hitDef || fired) {
      SetTriple(&r->firstAttack, n);
      SetTriple(&r->lastAttack[o->contact], n);
      if (hitDef) {
        r->hitFlags = p->hitDef.hitFlags;
        r->guardFlags = p->hitDef.guardFlags;
        r->attr = p->hitDef.attr;
        r->reversalAttr = p->hitDef.reversalAttr;
      }
      if (fired) {
        o->projId = ai->firedProjId;
        // Cleared once taken, so a later move doesn't claim the same projectile.
        ai->firedProjId = -1;
      }
      o->state = AI_OBSERVE_ATTACKED;
    }
  }
  // Not an else: the tick that begins the attack falls through, so its damage is counted too.
  if (o->state == AI_OBSERVE_ATTACKED) {
    int hitDef = HitDefShowing(p);
    if (hitDef || (o->projId != -1 && ProjectilesFlying(p, o->projId) > 0)) {
      SetTriple(&r->lastAttack[o->contact], n);
      // One hit definition can show for many ticks; comparing serials adds its damage once. Hits
      // of 30 and then 20 bring the total to 50.
      if (hitDef && p->hitDef.serial != o->lastHitId) {
        o->lastHitId = p->hitDef.serial;
        AiStatSet(&r->damage, r->damage.mean + (float)p->hitDef.damageHit);
      }
    }
    if (AiTripleIsEmpty(&r->ctrlRegained[o->contact]) && p->ctrl) SetTriple(&r->ctrlRegained[o->contact], n);
  }
  // Raised last, so the first observed tick is tick 0.
  if (stepping) o->ticks++;
}

// The index is also the box's place in the saved block, so renumbering would give stored boxes to
// the wrong states.
int AiBaseBoxIndex(int stateno) {
  switch (stateno) {
    case 0:
      return 0;
    case 20:
      return 1;
    case 11:
      return 2;
    case 50:
      return 3;
    default:
      return -1;
  }
}
