// The five decision-state handlers and the move planner: what a computer
// player presses in each state.
#include <cstdint>

#include "characters/PlayerLookup.h"
#include "core/StrUtil.h"
#include "fight/AiLocal.h"

namespace {

int Trunc(double v) { return TruncToIntSat(v); }

// Doesn't check p->ai; each handler here needs a player that has AI data.
AiDecision *D(Player *p) { return &p->ai->decide; }

// Goes to the decision's own pending buffer, whereas AiPress writes to the player's input at once.
void QueuePending(Player *p, int b) { InputBufPush(&D(p)->pending, b); }

// The hit attribute bits NA, SA, NT, ST, NP and SP.
const int kAttrAttacks = 0x6D8;

// -> 1 when the guard decision ends the tick's free play.
int FreePlayGuard(Player *p, Player *t, int level, int dist) {
  // Builds a chance in percent. At level 8, state time 0, distance 20 and an attack that reaches:
  // 30 + 5 + 10 + 10 = 55, and 55 * 14 / 14 stays 55. If the attack doesn't reach, 55 / 5 leaves
  // 11.
  int st = p->stateTime;
  int e = st < 2 ? level / 2 + 26 : 10;
  if (st < 5) e += 5;
  if (st > 10) e -= 5;
  if (dist < 30) {
    e += level / 2 + 6;
    if (st < 2) e += 10;
  }
  if (dist > 160) e /= 2;
  if (!PlayerAttackReaches(t, p)) e /= 5;
  if (AiRand(100) >= e * (level + 6) / 14) return 0;
  if (p->guarding) {
    // An existing guard is left alone on most ticks; the height is corrected on draws below 30.
    if (AiRand(100) >= 30) return 1;
    int g = t->hitDef.guardFlags;
    // Flag 8 without 4 calls for crouching, 4 without 8 for standing. With both or neither, the
    // present height is kept.
    if ((g & 8) && !(g & 4))
      AiPress(p, BUTTON_DOWN);
    else if ((g & 4) && !(g & 8))
      AiRelease(p, BUTTON_DOWN);
    return 1;
  }
  // Right and left are relative to the facing: left is held to move away, so right must be let go
  // first.
  AiRelease(p, BUTTON_UP);
  AiRelease(p, BUTTON_RIGHT);
  AiPress(p, BUTTON_LEFT);
  if (AiRand(100) < (t->stateType == STATETYPE_C ? 75 : 25))
    AiPress(p, BUTTON_DOWN);
  else
    AiRelease(p, BUTTON_DOWN);
  return 1;
}

// Builds a chance in thousandths that grows as the target gets nearer. At level 8, not attacking,
// distance 40: 100 + 50 + 75 + 145 + 144 = 514, and 14 * 514 / 14 is 514. While the player is
// being hit, a tenth remains.
void FreePlayAttack(Player *p, int level, int dist, int b) {
  int sum;
  if (p->moveType != MOVETYPE_A)
    sum = 100;
  else if (p->moveContact == 2)
    sum = (level + 12) * 350 / 20 + 150;
  else
    sum = 150;
  if (dist < 150) sum += 50;
  if (dist < 100) sum += 75;
  if (dist < 60) sum += 5 * level + 105;
  if (dist < 45) sum += 3 * level + 120;
  if (dist < 30) sum += 3 * level + 120;
  int chance = (level + 6) * sum / 14;
  if (p->moveType == MOVETYPE_H) chance /= 10;
  if (AiRand(1000) >= chance) return;
  // The share of plain button presses. After a contact of 2 it falls to 250 or 500, which leaves
  // more room for commands below.
  int n = 750;
  if (p->moveContact == 2) n = (p->hitDef.attr & kAttrAttacks) ? 250 : 500;
  if (AiRand(1000) < n) {
    // Picks one of six consecutive attack buttons and toggles it, so a held button is let go
    // before it can be pressed again.
    int k = BUTTON_A + AiRand(6);
    if (AiHeld(p, k))
      AiRelease(p, k);
    else
      AiPress(p, k);
    return;
  }
  AiReleaseDirections(p);
  // The number is drawn before AiCheat is asked, so turning cheating on or off doesn't change how
  // many draws this test uses.
  if (AiRand(1000) < 30 * level + 550 && AiCheat()) {
    const CmdSet *set = p->cmds ? p->cmds : p->def ? &p->def->cmds : nullptr;
    int count = set ? set->count : 0;
    // No commands, nothing to name (and no modulo by 0).
    if (count > 0) IntListAppend(D(p)->cmds, AiRand(count));
  }
  // b of 0 means no button. Otherwise press and release are queued together, so the button can't
  // stay held.
  if (b) {
    QueuePending(p, b);
    QueuePending(p, b + INPUTBUF_RELEASE);
  }
}

// The two draws are independent, so both can succeed in one tick; the second then starts by
// releasing the directions.
void FreePlayStep(Player *p, int dist) {
  if (AiRand(1000) < 62 && dist > 125 && !AiHeld(p, BUTTON_RIGHT)) {
    AiReleaseDirections(p);
    if (AiRand(1000) < 150) AiPress(p, BUTTON_UP);
    if (AiRand(1000) < 750) AiPress(p, BUTTON_RIGHT);
  }
  if (AiRand(1000) < 62) {
    AiReleaseDirections(p);
    // The repeats are weights: forward alone fills 6 of the 19 rows, back alone 4, a forward jump
    // 3. A 0 means no second button.
    static const int kPress[19][2] = {
        {BUTTON_UP, BUTTON_LEFT},  {BUTTON_UP, 0},    {BUTTON_UP, BUTTON_RIGHT},  {BUTTON_UP, BUTTON_RIGHT},
        {BUTTON_UP, BUTTON_RIGHT}, {BUTTON_RIGHT, 0}, {BUTTON_RIGHT, 0},          {BUTTON_RIGHT, 0},
        {BUTTON_RIGHT, 0},         {BUTTON_RIGHT, 0}, {BUTTON_RIGHT, 0},          {BUTTON_LEFT, 0},
        {BUTTON_LEFT, 0},          {BUTTON_LEFT, 0},  {BUTTON_LEFT, 0},           {BUTTON_DOWN, BUTTON_LEFT},
        {BUTTON_DOWN, 0},          {BUTTON_DOWN, 0},  {BUTTON_DOWN, BUTTON_RIGHT}};
    const int *pick = kPress[AiRand(19)];
    for (int i = 0; i < 2; i++)
      if (pick[i]) AiPress(p, pick[i]);
  }
}

// The chance is 20 near the ground and 2 higher up, plus 8 while vertical speed is small: y of -10
// with velY 1 gives 28 in 100, y of -100 with velY 5 gives 2.
void Recover(Player *p) {
  if (p->moveType != MOVETYPE_H || !p->hitVars.fallRecover) return;
  int chance = p->y > -20.0f ? 20 : 2;
  if (p->velY > -1.0f && p->velY < 3.0f) chance += 8;
  if (AiRand(100) >= chance) return;
  if (AiRand(100) >= 50) {
    QueuePending(p, BUTTON_X);
    QueuePending(p, BUTTON_Y);
  } else {
    QueuePending(p, BUTTON_A);
    QueuePending(p, BUTTON_B);
  }
}

}  // namespace

int AiStateNeutral(Player *p) {
  AiDecision *d = D(p);
  // Buttons left from free play are dropped once, on entry. After a performed move or a defence
  // the directions are released on later ticks instead, but kept while an attack still reaches, so
  // a guard isn't lost.
  if (d->stateTicks == 0) {
    if (d->prevState == AI_STATE_FREE_PLAY) AiReleaseAllHeld(p);
  } else if ((d->prevState == AI_STATE_PERFORM || d->prevState == AI_STATE_DEFEND) && !d->attackReaches) {
    AiReleaseDirections(p);
  }
  return 0;
}

void AiPlanMove(Player *p, float targetY, float targetX) {
  AiDecision *d = D(p);
  d->waypoint = 0;
  // Cleared first, so a plan with one step doesn't run into the second step of an older plan.
  d->waypoints[1].kind = AI_WAYPOINT_NONE;
  int tx = Trunc(targetX), ty = Trunc(targetY);
  if (ty == 0) {
    d->waypoints[0] = AiWaypoint{AI_WAYPOINT_WALK, tx, 0};
    return;
  }
  const CharConstants &k = p->constants;
  int e = Trunc(((double)targetX - p->x) * p->facing);
  // The -2 makes vy * vx / g the length of a whole jump. With jumpY -8, yaccel 0.5 and jumpFwdX 2,
  // vx is -4, len is 64 and apex is -64, as up is negative.
  double vx = -2.0 * (e < 0 ? k.jumpBackX : k.jumpFwdX), vy = k.jumpY, g = k.yaccel;
  // Without a vertical acceleration the jump has no arc to plan: jump straight for the point.
  if (g == 0) {
    d->waypoints[0] = AiWaypoint{AI_WAYPOINT_JUMP, tx, ty};
    return;
  }
  int apex = Trunc(-vy * vy / (2.0 * g));
  int len = Trunc(vy * vx / g);
  // A target nearer than one jump length is jumped at from here: with len 64, a target 40 ahead
  // needs no walk, one 100 ahead does.
  if (e < 0 ? len < e : e < len) {
    d->waypoints[0] = AiWaypoint{AI_WAYPOINT_JUMP, tx, ty};
    return;
  }
  int launch;
  // A point below the peak moves the launch closer in proportion: ty -32, apex -64 and len 64 give
  // 32, so for tx 200 facing 1 the walk ends at 168. Otherwise half the length is used, which puts
  // the peak over the target. The 64-bit product avoids overflow.
  if (apex < ty && apex != 0)
    launch = Trunc((double)tx - (double)((int64_t)ty * len / apex) * p->facing);
  else
    launch = Trunc(tx - len * 0.5 * p->facing);
  d->waypoints[0] = AiWaypoint{AI_WAYPOINT_WALK, launch, 0};
  d->waypoints[1] = AiWaypoint{AI_WAYPOINT_JUMP, tx, ty};
}

// Which side counts as across depends on where the move began, with one pixel to spare: from 100
// towards 200, x of 199 is enough. Without horizontal speed, passing the point's height while
// rising or falling also counts.
int AiReachedWaypoint(int index, Player *p) {
  AiDecision *d = D(p);
  if (index < 0 || index > 1) return 0;
  const AiWaypoint &w = d->waypoints[index];
  int across;
  if (w.x > d->moveStartX)
    across = p->x >= (float)(w.x - 1);
  else if (w.x < d->moveStartX)
    across = p->x <= (float)(w.x + 1);
  else
    across = 1;
  if (across && (p->velX != 0 || d->moveKind == AI_WAYPOINT_WALK)) return 1;
  if (p->velX == 0 && ((p->velY < 0 && (float)w.y >= p->y) || (p->velY > 0 && (float)w.y <= p->y))) return 1;
  return 0;
}

int AiStateMove(Player *p) {
  AiDecision *d = D(p);
  if (d->stateTicks == 0) d->step = 0;
  // Step 0 is excluded because moveStartX still belongs to the previous waypoint until it is set
  // below.
  if (d->step != 0 && d->waypoint == 0 && d->waypoints[1].kind != AI_WAYPOINT_NONE &&
      AiReachedWaypoint(0, p)) {
    d->waypoint = 1;
    d->step = 0;
  }
  const AiWaypoint &w = d->waypoints[d->waypoint > 0 ? 1 : 0];
  int a = Trunc(((double)w.x - p->x) * p->facing), dy = Trunc((double)w.y - p->y);
  if (d->step == 0) {
    // Start and kind are fixed on the first step; AiReachedWaypoint compares against them for the
    // rest of the waypoint.
    d->moveStartX = Trunc(p->x);
    d->moveStartY = Trunc(p->y);
    d->moveKind = w.kind;
  }
  const CharConstants &k = p->constants;
  if (d->moveKind == AI_WAYPOINT_WALK) {
    int want = a > 0 ? BUTTON_RIGHT : a < 0 ? BUTTON_LEFT : BUTTON_NONE;
    AiReleaseDirectionsExcept(p, want);
    if (want) AiPress(p, want);
  } else if (d->moveKind == AI_WAYPOINT_JUMP && p->stateType != STATETYPE_A) {
    int want = BUTTON_NONE;
    // Compares two slopes by cross-multiplying, so a small distance is never a divisor. With jumpY
    // -8, jumpFwdX 2 and dy -60, a of 40 gives -320 < -120 and jumps forward; a of 10 gives -80
    // and goes straight up.
    if (a > 0 && a * k.jumpY < k.jumpFwdX * dy)
      want = BUTTON_RIGHT;
    else if (a < 0 && dy * k.jumpBackX < a * k.jumpY)
      want = BUTTON_LEFT;
    for (int b = BUTTON_RIGHT; b <= BUTTON_LEFT; b++)
      if (b != want) AiRelease(p, b);
    if (want) AiPress(p, want);
    AiPress(p, BUTTON_UP);
  }
  d->step++;
  return 0;
}

int AiStatePerformMove(Player *p) {
  AiDecision *d = D(p);
  const AiLearnRecord *r = d->chosen;
  if (!r) return AiSetState(p, AI_STATE_NEUTRAL);
  if (d->stateTicks == 0) {
    int n = r->entryCount < AI_ENTRY_SLOTS ? r->entryCount : AI_ENTRY_SLOTS;
    d->requiredType = r->entries[0].stateType;
    // If one of the known ways into the move matches the present posture, that posture is kept;
    // otherwise the first entry decides.
    for (int i = 0; i < n; i++)
      if (r->entries[i].stateType == p->stateType) {
        d->requiredType = p->stateType;
        break;
      }
  }
  if (!d->issued) {
    if (d->requiredType && d->requiredType != p->stateType) {
      switch (d->requiredType) {
        case STATETYPE_C:
          AiRelease(p, BUTTON_UP);
          AiPress(p, BUTTON_DOWN);
          break;
        case STATETYPE_S:
          AiRelease(p, BUTTON_UP);
          AiRelease(p, BUTTON_DOWN);
          break;
        case STATETYPE_A:
          AiRelease(p, BUTTON_DOWN);
          AiPress(p, BUTTON_UP);
          break;
        default:
          break;  // lying or unknown: no posture to take
      }
    }
    // Waits for the posture, but not for ever: from tick 5 on the command is issued anyway. The
    // issued flag keeps it from being appended again.
    if (d->requiredType == p->stateType || d->stateTicks > 4) {
      IntListAppend(d->cmds, r->cmds[0]);
      d->issued = 1;
    }
    return 0;
  }
  // Leaves once the player is idle after the command, whether the move has finished or never
  // started.
  if (p->moveType == MOVETYPE_I && d->stateTicks > 0) return AiSetState(p, AI_STATE_NEUTRAL);
  return 0;
}

int AiStateDefend(Player *p) {
  AiDecision *d = D(p);
  if (!d->target) return AiSetState(p, AI_STATE_NEUTRAL);
  // Nothing is pressed or released while no attack reaches or the player can't act, so held
  // buttons stay as they are.
  if (!d->attackReaches || !AiIdleWithCtrl(p)) return 0;
  AiRelease(p, BUTTON_UP);
  AiRelease(p, BUTTON_RIGHT);
  AiPress(p, BUTTON_LEFT);
  if (d->guardLow)
    AiPress(p, BUTTON_DOWN);
  else
    AiRelease(p, BUTTON_DOWN);
  return 0;
}

int AiStateFreePlay(Player *p, Player *target, int level) {
  if (!target) return AiSetState(p, AI_STATE_NEUTRAL);
  AiDecision *d = D(p);
  int dist = AiDist(p, target);
  int u = BUTTON_A + AiRand(6);
  int b = BUTTON_A + AiRand(6);
  AiMessage m;
  // The top level also reacts to the end of the target's move and consumes that message; a started
  // move is just looked at. Either one returns to neutral.
  int found = level == AI_LEVEL_TOP && AiTakeMessage(&m, target, p, AI_MSG_MOVE_OVER);
  if (!found) found = AiPeekMessage(&m, target, p, AI_MSG_MOVE_STARTED);
  if (found) return AiSetState(p, AI_STATE_NEUTRAL);

  // r of 0 compares b with 11, which no attack button is.
  int r = AiRand(100);
  // Apart from the r of 0 case, b is dropped when it equals u, and a survivor needs a 0 out of
  // eight. That lets b through on about one tick in ten: 5/6 * 1/8.
  if (b == (r == 0 ? 11 : u) || AiRand(8) != 0) b = 0;

  // A successful guard ends the tick here, before the steps and attacks below could release its
  // buttons.
  if (((d->attackReaches && AiIdleWithCtrl(p)) || p->moveType == MOVETYPE_H) &&
      FreePlayGuard(p, target, level, dist))
    return 0;
  // Left is also the guard button, so it is let go when no attack reaches; otherwise the player
  // would keep backing away.
  if (!d->attackReaches) AiRelease(p, BUTTON_LEFT);
  if (AiRand(100) < 58) {
    FreePlayStep(p, dist);
    FreePlayAttack(p, level, dist, b);
  }
  Recover(p);
  return 0;
}
