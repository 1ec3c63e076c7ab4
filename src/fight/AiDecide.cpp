// The computer player's tick: the decision machine's transitions, the choice
// of counter moves from the learned records and the box test behind them.
#include <cstring>

#include "characters/PlayerLookup.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "fight/AiLearn.h"
#include "fight/AiLocal.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

const AnimElement *Frame(const Player *p) { return p && p->anim ? p->anim->element : nullptr; }

int Trunc(float v) { return TruncToIntSat((double)v); }

// A learned box as a one-box list; 0 when the box is empty.
struct OneBox {
  // list points at box in the same struct, so a OneBox must outlive each use of its list and must
  // not be copied.
  ClsnBox box;
  ClsnList list;
};

int MakeOneBox(const AiBox *b, OneBox *out) {
  if (AiBoxIsEmpty(b)) return 0;
  out->box = ClsnBox{0, Trunc(b->left.mean), Trunc(b->top.mean), Trunc(b->right.mean), Trunc(b->bottom.mean)};
  out->list = ClsnList{1, 1, &out->box, 1, 0};
  return 1;
}

// The contact kind the watched opponent's move has made so far (0 when unknown).
int WatchedContact(const AiDecision *d) {
  const Player *w = d->watched;
  if (!w || !w->ai) return 0;
  // The result indexes lastAttack and ctrlRegained, so an out-of-range kind becomes 0.
  int k = w->ai->obs.contact;
  return k >= 0 && k < AI_CONTACT_KINDS ? k : 0;
}

// Needs a non-empty counters list: both callers test AiCollectCounterMoves for a positive count
// right before.
int CounterMove(Player *p) {
  AiDecision *d = &p->ai->decide;
  d->chosen = d->counters[AiRand(d->counterCount)];
  d->requiredType = 0;
  d->issued = 0;
  return AiSetState(p, AI_STATE_PERFORM);
}

// The defend state's own transitions (step 8 of the choice).
int ChooseInDefence(Player *p, Player *t, int level, int dist) {
  AiDecision *d = &p->ai->decide;
  const AiLearnRecord *copy = &d->watchedMove;
  if (!d->known || !d->watched || !d->watched->active) return AiSetState(p, AI_STATE_NEUTRAL);
  AiMessage m;
  // Only peeked, so the message stays queued for AiChooseState to take.
  if (AiPeekMessage(&m, t, p, AI_MSG_MOVE_STARTED)) return AiSetState(p, AI_STATE_NEUTRAL);

  int w = d->knownTicks;
  float first = copy->firstAttack.ticks.mean;
  if (0 < w && (float)w < first) {
    int e = 0;
    // Percent chance to counter before the first attack tick, shrinking as that tick nears: w 2
    // and first 8 give 5 - 6/6 = 4, w 2 and first 3 give 5 - 6 = -1, which no draw can meet. At
    // the top level it stays 0.
    if (level != AI_LEVEL_TOP) e = Trunc((float)((w < 3 ? 5 : 2) + w / 4) - 6.0f / (first - (float)w));
    if (AiRand(100) < e && AiCollectCounterMoves(p) > 0) return CounterMove(p);
  }
  if (d->stateTicks == 0 && copy->guardFlags != -1) {
    // Bit 8 alone guards low, bit 4 alone high, and with both the present stance is kept. A value
    // of -1 marks blended records that disagreed, so guardLow is left alone.
    int g = copy->guardFlags;
    d->guardLow = (g & 4) && (g & 8) ? p->stateType == STATETYPE_C : (g & 8) != 0;
  }
  int k = WatchedContact(d);
  // Kind 1, or a kind 0 with no learned last attack, uses kind 1's timing when there is one and
  // kind 2's otherwise.
  if ((k == 0 && Trunc(copy->lastAttack[0].ticks.mean) == 0) || k == 1)
    k = Trunc(copy->lastAttack[1].ticks.mean) != 0 ? 1 : 2;
  int over = AiTakeMessage(&m, t, p, AI_MSG_MOVE_OVER);
  // Defence holds while the learned last attack is still ahead and no move-over has come, and in
  // any case until p has control.
  if ((!over && (float)w < copy->lastAttack[k].ticks.mean) || !p->ctrl) return 0;

  // Level 4 at distance 90 gives 20 + 10 = 30 percent; at distance 250 it is halved twice, to 5.
  int h = level * 5;
  if (dist > 200) h /= 2;
  int chance = dist <= 150 ? h : h / 2;
  if (dist < 100) chance += 10;
  if (dist < 75) chance += 10;
  if (dist < 50) chance += 10;
  // The draw stands before the level test, so the match stream advances equally at the top level.
  if ((AiRand(100) < chance || level == AI_LEVEL_TOP) && AiCollectCounterMoves(p) > 0) return CounterMove(p);
  return AiSetState(p, AI_STATE_NEUTRAL);
}

int RunHandler(Player *p, int level) {
  AiDecision *d = &p->ai->decide;
  switch (d->state) {
    case AI_STATE_NEUTRAL:
      return AiStateNeutral(p);
    case AI_STATE_MOVE:
      return AiStateMove(p);
    case AI_STATE_PERFORM:
      return AiStatePerformMove(p);
    case AI_STATE_DEFEND:
      return AiStateDefend(p);
    case AI_STATE_FREE_PLAY:
      return AiStateFreePlay(p, d->target, level);
    default:
      WarnPlayer(p, "Unknown computer-player state; back to neutral");
      return AiSetState(p, AI_STATE_NEUTRAL);
  }
}

}  // namespace

// The steps run in a fixed order and each sees the state left by the one before, so a single call
// can go from neutral to free play and on to defence.
int AiChooseState(Player *p, int level) {
  AiDecision *d = &p->ai->decide;
  Player *t = d->target;
  if (!t) return 0;
  int changed = 0, dist = AiDist(p, t);
  AiMessage m;

  if (d->state == AI_STATE_NEUTRAL && AiHeld(t, BUTTON_START)) {
    // The goal lies 40 short of the target while p faces it: facing 1 and a target at x 100 give
    // 60.
    AiPlanMove(p, t->y, t->x - (float)p->facing * 40.0f);
    changed = AiSetState(p, AI_STATE_MOVE);
  }
  if (d->state == AI_STATE_MOVE) {
    // The plan ends at waypoint 1, or at waypoint 0 when no second one is set.
    int last = d->waypoint >= 1 || d->waypoints[1].kind == AI_WAYPOINT_NONE;
    if (last && AiReachedWaypoint(d->waypoint, p)) {
      AiReleaseDirections(p);
      changed = AiSetState(p, AI_STATE_NEUTRAL);
    }
  }
  // Must come before the start message is taken below; otherwise a move starting in the tick the
  // old one ended would be forgotten at once.
  if (AiPeekMessage(&m, t, p, AI_MSG_MOVE_OVER) || t->moveType == MOVETYPE_I || t->moveType == MOVETYPE_H) {
    d->known = 0;
    d->knownTicks = 0;
  }
  if (d->state == AI_STATE_NEUTRAL && level < AI_LEVEL_TOP) {
    // Free play starts when u reaches 0, and each integer halving doubles the draws that do so: 1
    // in 60 plain, 2 in 60 after one halving, 8 in 60 after three.
    int u = AiRand(60);
    if (d->stateTicks > 150) u /= 2;
    if (dist < 100) u /= 2;
    if (dist < 50) u /= 2;
    if (p->moveType == MOVETYPE_H) {
      if (p->hitVars.hitCount > 2) u /= 2;
      if (p->stateType == STATETYPE_L) u /= 2;
    }
    if (u == 0 || (d->stateTicks > 0 && p->hitCounters[1] != 0)) changed = AiSetState(p, AI_STATE_FREE_PLAY);
  }
  if (AiTakeMessage(&m, t, p, AI_MSG_MOVE_STARTED)) {
    // One roll per message, as it is consumed either way: level 4 notices 7 of 12 moves, level 9
    // and above all of them.
    if (AiRand(12) < level + 3 && m.value2 != 0 && t->ai && t->ai->current) {
      // A copy, so later blending into the opponent's own record does not change what p is
      // reacting to.
      d->watchedMove = *t->ai->current;
      d->known = 1;
      d->knownTicks = 0;
      d->watched = t;
    }
  }
  int open = d->state == AI_STATE_NEUTRAL || d->state == AI_STATE_MOVE || d->state == AI_STATE_FREE_PLAY;
  if (open && d->known && d->cooldown == 0 && p->ctrl) {
    float first = d->watchedMove.firstAttack.ticks.mean;
    // A first attack mean of 0 means no tick was learned, and the move then counts as still to
    // come.
    if ((first > (float)d->knownTicks || first == 0) && AiAttackWouldHit(p, t, &d->watchedMove) > 0) {
      // Set before the roll below, so a failed reaction is not rolled again on the next pass.
      // Level 0 passes that roll for draws 0 to 11 of 20, level 8 for all.
      d->cooldown = 5;
      if (level >= 1 && level <= 3) d->cooldown += AiRand(4 - level);
      if (level + 11 >= AiRand(20)) changed = AiSetState(p, AI_STATE_DEFEND);
    }
  }
  if (d->state == AI_STATE_DEFEND && ChooseInDefence(p, t, level, dist)) changed = 1;
  return changed;
}

void AiDecide(Player *p, int level) {
  AiDecision *d = &p->ai->decide;
  // A changed state gets its handler and transitions within the same tick; the limit stops states
  // that keep handing over to each other.
  for (int pass = 0; pass < 100; pass++) {
    int chose = AiChooseState(p, level);
    int handled = RunHandler(p, level);
    if (!chose && !handled) break;
  }
  d->stateTicks += 1;
  if (d->cooldown > 0) d->cooldown--;
  if (d->known) {
    // Stands still in frozen and paused ticks, because it is compared with the learned tick means.
    if (d->watched && !d->watched->frozen && !AiPauseRunning(p)) d->knownTicks++;
    d->sinceAttack = 0;
  } else if (d->watched && d->watched->moveType == MOVETYPE_A) {
    d->sinceAttack = 0;
  } else {
    d->sinceAttack++;
  }
}

void AiTick(Player *p) {
  if (!p || !p->ai) return;
  // Normally sent before any player's tick (AiTickAll); a fight tick that skips it still tells.
  AiNoticeMoveOver(p);
  AiDecision *d = &p->ai->decide;
  Player *t = p->nearestEnemy;
  if (p->aiControlled && PlayerIsActive(t)) {
    d->target = t;
    // Emptied before the checks below, so a tick that skips the decisions names no command.
    d->cmds[0] = -1;
    if (!p->slots || p->slots->roundState != ROUND_STATE_FIGHT) {
      AiReleaseAllHeld(p);
    } else {
      if (AiHeld(p, BUTTON_RIGHT) && AiHeld(p, BUTTON_LEFT))
        AiRelease(p, p->guarding ? BUTTON_RIGHT : BUTTON_LEFT);
      if (AiHeld(p, BUTTON_UP) && AiHeld(p, BUTTON_DOWN)) AiRelease(p, BUTTON_UP);
      // Pending events go out one per tick, and no decision is made until they have run out.
      int event = InputBufPop(&d->pending);
      if (event) {
        InputBufPush(&p->input, event);
      } else {
        // Must be set before the branch below, as the training dummy's guard reads it.
        d->attackReaches = AiEnemyAttackReaches(p);
        if (PlayerGameViewOf(p)->modeClass != 3 || !AiDummyBehaviour(&p->training))
          AiDecide(p, p->aiLevel);
        else
          AiTrainingDummy(t, p);
      }
    }
  }
  // Messages live one tick: whatever came for this tick has been read.
  AiClearMessages(p);
}

int AiAttackWouldHit(Player *defender, Player *attacker, const AiLearnRecord *record) {
  const AnimElement *de = Frame(defender), *ae = Frame(attacker);
  if (!de || !ae) return 0;
  const ClsnList *body = de->clsn2, *reach = ae->clsn1;
  OneBox bodyBox, reachBox;
  if (defender->ai) {
    // In a base state the learned box replaces the frame's hurt boxes; an empty one leaves them in
    // use.
    int base = AiBaseBoxIndex(defender->stateno);
    AiBox b;
    if (base >= 0) {
      AiLearnedBoxGet(&defender->ai->tables, base, &b);
      if (MakeOneBox(&b, &bodyBox)) body = &bodyBox.list;
    } else if (defender->ai->current && MakeOneBox(&defender->ai->current->attackReach, &bodyBox)) {
      body = &bodyBox.list;
    }
  }
  if (!record && attacker->ai) record = attacker->ai->current;
  if (record && MakeOneBox(&record->attackReach, &reachBox)) reach = &reachBox.list;
  int hit =
      ClsnListsOverlap(defender->facing != 1, attacker->facing != 1, body, reach,
                       Trunc(attacker->x) - Trunc(defender->x), Trunc(attacker->y) - Trunc(defender->y));
  return hit ? 100 : 0;
}

int AiCollectCounterMoves(Player *p) {
  AiDecision *d = &p->ai->decide;
  d->counterCount = 0;
  d->counters[0] = nullptr;
  Player *foe = d->watched;
  SlotTable *table = AiTableFor(&p->ai->tables, p->stateType);
  if (!d->known || !foe || !foe->active || !table) return 0;
  const AiLearnRecord *copy = &d->watchedMove;
  int c = d->knownTicks;
  float first = copy->firstAttack.ticks.mean;
  // reach is the number of ticks p has: until the first attack, or once that has passed, until the
  // opponent regains control. First 12 at tick 5 leaves 7; control at 30 seen from tick 20 leaves
  // 10.
  int toCome = first > (float)c, reach;
  if (toCome) {
    reach = Trunc(first - (float)c);
  } else {
    float regained = copy->ctrlRegained[WatchedContact(d)].ticks.mean;
    if (regained == 0) return 0;
    reach = Trunc(regained - (float)c);
  }
  for (AiLearnRecord *f = (AiLearnRecord *)SlotTableFirst(table); f && d->counterCount < AI_COUNTER_SLOTS;
       f = (AiLearnRecord *)SlotTableNext(table)) {
    // A move starts at 100 if it attacks within reach, and every objection below takes off 100, so
    // a single one rules it out.
    int s = f->firstAttack.ticks.mean < (float)reach ? 100 : 0;
    if (AiAttackWouldHit(foe, p, f) == 0) s -= 100;
    if (f->reversalAttr != 0) {
      if (toCome) {
        int s2 = Trunc(f->lastAttack[0].ticks.mean) < reach ? s - 100 : s;
        // A reversal must share with the watched attr a bit among the low three and one above
        // them: 9 (1 + 8) passes, 8 alone does not.
        int m = f->reversalAttr & copy->attr;
        s = !(m & 7) || !(m & ~7) ? s2 - 100 : s2;
      } else {
        s -= 100;
      }
    }
    // The same two-part match the other way round: the watched move would reverse f.
    if (toCome && copy->reversalAttr != 0) {
      int m = copy->reversalAttr & f->attr;
      if ((m & 7) && (m & ~7)) s -= 100;
    }
    if (!p->ctrl) s -= 100;
    if (s > 0) d->counters[d->counterCount++] = f;
  }
  // The null end mark needs one element beyond AI_COUNTER_SLOTS when the list is full.
  d->counters[d->counterCount] = nullptr;
  return d->counterCount;
}
