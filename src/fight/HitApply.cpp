// Applying a decided hit: guard or hit, damage and power, the defender's
// get-hit or guard state, the attacker's pause, contact and counters,
// targets and juggle points, sparks, sounds and the win kinds.
#include <cmath>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "fight/HitLocal.h"

namespace {

// Marks a velocity or acceleration the definition did not set. It is the lowest finite float, so 0
// and negative speeds still count as given. The comparison is exact, so test a value before
// scaling it.
const float kNotGiven = -3.4028235e38f;

int Given(float v) { return v != kNotGiven; }

// Halves go up: 2.5 gives 3 and -2.5 gives -2, where a plain cast would cut both towards zero.
int RoundHalfUpF(float v) { return (int)floorf(v + 0.5f); }

int InPause(const Player *p) { return PlayerFightOf(p)->pauseKind != PAUSE_NONE; }

// A defender not already in a get-hit move type since last tick starts a new combo: its displayed-life
// marks become its life (and, for a hit, its received-hit count 0).
void ComboStart(Player *d, int resetCount) {
  // Both callers must run this before they set moveType to MOVETYPE_H, or the test could not pass
  // and the marks would keep the old combo's life.
  if (d->moveType != MOVETYPE_H && d->ticksSinceHit > 1) {
    d->lifeBeforeHit[0] = d->lifeBeforeHit[1] = d->life;
    if (resetCount) d->hitVars.hitCount = 0;
  }
}

// Leaves on the defender what HitTest reads later: attacker and chainId for the chain rules, and
// the serial so that one definition does not strike the same defender twice.
void RecordAttacker(Player *d, Player *a, const LiveHitDef *h) {
  d->hitVars.attacker = a;
  d->hitVars.attr = h->attr;
  // Slots count from 1, so an index equal to slotCount is still valid. A serial of -1 is not
  // remembered.
  if (h->serial != -1 && d->lastHitSerial && a->slot >= 0 && d->slots && a->slot <= d->slots->slotCount)
    d->lastHitSerial[a->slot] = h->serial;
  d->hitVars.chainId = h->id;
}

// The edge push-back of the attacker when the defender stands at a screen edge.
void EdgePush(Player *a, Player *d) {
  // Reads the cornerPush that HitApplyGuardDef or HitApplyGetHit has just stored on the defender,
  // already in game units, so it has to run after them.
  if (!PlayerNearEdge(d)) return;
  a->slideX = d->cornerPush * (float)a->facing;
  a->slideY = 0.0f;
  a->slideMulX = a->slideMulY = 0.7f;
  a->slideMin = 1.0f;
  a->slideTime = -1;
}

// A KO's extra speed: faster along x, upwards at least to the cap.
void KOVelocity(Player *d, float *vx, float *vy, float cap) {
  const PlayerSlots *s = d->slots;
  if (*vx != 0) *vx += (float)FloatSign(*vx) * ScreenScaleWidth(s, 2.5f);
  // Negative y is up. With a scale of 1 and a cap of -6, a vy of -3 becomes -5 and is then raised
  // to -6, while -5 becomes -7 and stays. A downward speed is left alone.
  if (*vy <= 0) {
    *vy -= ScreenScaleWidth(s, 2.0f);
    float top = ScreenScaleWidth(s, cap);
    if (*vy > top) *vy = top;
  }
}

}  // namespace

int HitGameTick(const Player *p) { return PlayerGameViewOf(p)->gameTick; }

// A player without slots counts as being in a running round.
int HitRoundState(const Player *p) { return p && p->slots ? p->slots->roundState : ROUND_STATE_FIGHT; }

void HitAddPower(Player *p, int amount) {
  if (p && p->power) PlayerSetPower(p, *p->power + amount);
}

void HitPalFX(Player *p, const LiveHitDef *h) {
  // A time of 0 leaves the defender's present palette effect running. Otherwise the whole record
  // is replaced and its counter reset, so the new effect starts from its beginning.
  if (h->palFX.time > 0 || h->palFX.time == -1) {
    p->palFX = h->palFX;
    p->palFX.counter = 0;
  }
}

// Takes x from the defender's body edge and y from the attacker. With scales of 1, sparkX -10 and
// a front width of 16, opposite facings give 16 - 10 = 6 units ahead of the defender's axis. With
// equal facings and a back width of 14 it is 10 - 14 = -4, behind the axis.
void HitSparkPos(const Player *a, const Player *d, const LiveHitDef *h, int *x, int *y) {
  int air = d->stateType == STATETYPE_A;
  float scale = PlayerOwnScale(d);
  float offset;
  if (d->facing != a->facing) {
    float front = (float)(air ? d->constants.airFront : d->constants.groundFront);
    offset = (float)RoundHalfUpF(front * scale) + PlayerToGameUnits(a, (float)h->sparkX);
  } else {
    float back = (float)(air ? d->constants.airBack : d->constants.groundBack);
    offset = PlayerToGameUnits(a, (float)-h->sparkX) - (float)RoundHalfUpF(back * scale);
  }
  // Cut to whole game units before the screen scale is applied; cutting only at the end would give
  // other pixels on a scaled screen.
  offset = (float)(int)offset;
  const PlayerGameView *v = PlayerGameViewOf(d);
  *x = (int)((offset - d->drawOffsetX) * (float)d->facing * d->drawScale + d->screenX + CameraViewX(v));
  *y = (int)(((float)h->sparkY * PlayerCoordScale(a) - a->drawOffsetY) * a->drawScale + a->screenY +
             CameraViewY(v));
}

void HitPlaySound(Player *owner, int group, int number, int common, float x) {
  if (group < 0) return;
  HitHooks *hk = HitHooksGet();
  // The fight screen gets the first try at a common sound. If it has no hook or did not play it,
  // the sound goes on to the player seam at volume 100.
  if (common && hk->fightFxSound && hk->fightFxSound(group, number, x)) return;
  float vol = common ? 100.0f : (float)(owner->def ? owner->def->volumeScale : 100.0);
  PlayerSeamCall(owner, PLAYER_SEAM_SND_PLAY_AT, nullptr, (float)group, (float)number, (float)common, x, vol);
}

void HitSpark(Player *owner, int anim, int x, int y, int own, int facing, int guard) {
  if (anim < 0) return;
  PlayerSeamCall(owner, PLAYER_SEAM_SPARK_SPAWN, nullptr, (float)anim, (float)x, (float)y, (float)!own,
                 (float)(facing == -1), (float)guard);
}

// Finds the defender among the attacker's targets or adds it with the attacker's full airJuggle
// points. NULL means there is no table or the insert failed, and HitApply then drops the hit.
TargetEntry *HitTargetEntry(Player *a, Player *d) {
  TargetEntry *t = TargetFind(a->targets, d);
  if (t || !a->targets) return t;
  TargetEntry e{};
  e.target = d;
  e.juggle = a->constants.airJuggle;
  int slot = SlotTableInsert(a->targets, &e, d->id, 0);
  return slot < 0 ? nullptr : (TargetEntry *)SlotTableAt(a->targets, slot);
}

// Clears any earlier binding, so it must come before HitStateChanges sets a new one. The stored
// serial makes HitTest refuse this definition against the same target.
void HitTargetMark(TargetEntry *t, int serial) {
  t->bindX = t->bindY = t->bindTime = 0;
  t->hitId = serial;
}

// The first active slot that matches wins, so the order of the slots matters.
HitOverrideSlot *HitOverrideFind(Player *p, int attr) {
  for (HitOverrideSlot &o : p->hitOverrides)
    if (o.active && HitAttrMatch(o.attr, attr)) return &o;
  return nullptr;
}

// Returns 1 for a guarded hit, 0 for a plain hit and -1 when the hit must be dropped. It changes
// no life; ko and override tell HitApply how to go on.
int HitDecide(Player *a, Player *d, const LiveHitDef *h, int *ko, HitOverrideSlot **override) {
  int guarded = 0;
  *ko = 0;
  if (HitFlagTest(d, h->guardFlags) && d->guarding && !a->asserts[ASSERT_UNGUARDABLE]) {
    // Damage already pending this tick counts too. With life 50, 30 pending and a killing guard
    // damage of 20, nothing is left, so the guard fails and the hit lands as a KO.
    if (d->life - d->hitVars.damage - HitDamageAmount(d, h->damageGuard, h->guardKill) > 0) {
      guarded = 1;
    } else {
      *ko = 1;
      HitHooks *hk = HitHooksGet();
      int wins = hk->sideRoundWins ? hk->sideRoundWins(a->side) : 0;
      if (HitRoundState(a) != ROUND_STATE_OVER && wins < HIT_CHIP_WIN_LIMIT && a->slots &&
          a->slots->hooks.winIconSet)
        a->slots->hooks.winIconSet(HIT_WIN_CHIP, a->side, h->attr);
    }
  } else if (d->life - d->hitVars.damage - HitDamageAmount(d, h->damageHit, h->kill) <= 0 && !d->helper) {
    *ko = 1;
    // A helper's fatal hit does not come here, so it sets no ko and records no win.
    if (a->slots && a->slots->hooks.winIconRecord) a->slots->hooks.winIconRecord(a->side, d->side, h->attr);
  }
  // Takes back only the KO: a guard that failed above still lands as an unguarded hit.
  if (d->slots && d->slots->noKO) *ko = 0;
  *override = HitOverrideFind(d, h->attr);
  // An override turns even a guarded hit into a plain one without a KO. If the definition would
  // also move the attacker to a state or lend its states to the defender, the hit is refused.
  if (*override) {
    *ko = 0;
    return h->p2GetP1State || h->p1State != -1 ? -1 : 0;
  }
  return guarded;
}

// Runs after the get-hit state is set, so a p2State replaces it. With an override only the
// override's own state is entered, and the definition's states are skipped.
void HitStateChanges(Player *a, Player *d, const LiveHitDef *h, TargetEntry *t, const HitOverrideSlot *o) {
  if (o) {
    if (o->stateno != -1) PlayerChangeState(d, o->stateno);
    return;
  }
  if (h->p1State != -1) PlayerChangeState(a, h->p1State);
  // The binding comes before the p2State change below, so that state is entered with the
  // definition's owner in place.
  if (h->p2GetP1State) {
    PlayerStateBindOwner(d, &h->owner);
    d->moveType = MOVETYPE_H;
  }
  if (h->p2State != -1) {
    PlayerDropTargets(d, nullptr);
    PlayerSeamCall(d, PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT, nullptr);
    PlayerChangeState(d, h->p2State);
    // Cleared after the change, so the defender ends without control whatever entering the state
    // did.
    d->ctrl = 0;
    if (t) {
      t->bindTime = h->p2BindTime;
      t->bindX = (int)PlayerToGameUnits(a, (float)h->maxDistX);
      t->bindY = (int)PlayerToGameUnits(a, (float)h->maxDistY);
    }
  }
}

int HitDamageAmount(Player *p, int damage, int kill) {
  int pending = p->hitVars.damage;
  int n = (int)(p->defenceMul * (float)damage + 0.5f) + pending;
  // A hit that the defence factor rounds away still costs a point: 1 * 0.3 + 0.5 is cut to 0 and
  // becomes 1.
  if (damage >= 1 && n == 0) n = 1;
  // With nothing pending, life 50 and a scaled damage of 60, n is lowered to 49, which leaves one
  // point.
  if (!kill && p->life - pending - n < 1 && p->alive) n = p->life - pending - 1;
  return n - pending;
}

void HitDamageLife(Player *p, int damage, int kill, int absolute) {
  int change = -damage;
  // Negative damage, which adds life, skips the defence factor, as does absolute damage.
  if (!absolute && damage > 0) {
    // Rounds away from zero at the half: 5 damage at a factor of 0.5 gives -3.0, so 3 points. The
    // next line keeps the loss at one point or more.
    change = (int)(p->defenceMul * (float)-damage - 0.5f);
    if (change > -1) change = -1;
  }
  int life = p->life + change;
  if (life < 1 && !kill) life = 1;
  PlayerSetLife(p, life);
}

int HitApplyGuard(Player *d, Player *a, int f) { return HitApplyGuardDef(d, a, &a->hitDef, f); }

// f is the attacker's facing. Taking the definition as an argument lets a caller guard against one
// other than the attacker's live hitDef.
int HitApplyGuardDef(Player *d, Player *a, const LiveHitDef *h, int f) {
  d->cornerPush = 0.0f;
  HitPlaySound(a, h->guardSoundGroup, h->guardSoundNumber, h->guardSoundCommon, d->screenX);
  RecordAttacker(d, a, h);
  d->velX = d->velY = 0.0f;
  d->hitVars.guarded = 1;
  // Ends any hold on the defender's states before the guard state is entered.
  PlayerStateUnbindOwner(d);
  int state;
  // Standing, crouching and airborne defenders have a guard state each; any other type, such as
  // lying, ends in ErrExit.
  switch (d->stateType) {
    case STATETYPE_S:
      state = 150;
      break;
    case STATETYPE_C:
      state = 152;
      break;
    case STATETYPE_A:
      state = 154;
      break;
    default:
      ErrExit("Guard state error: wrong move type");
  }
  PlayerChangeState(d, state);
  d->hitVars.hitShakeTime = h->guardP2PauseTime;
  // A guard can open a new combo for the life marks but leaves the received-hit count as it is. It
  // has to precede the moveType change below.
  ComboStart(d, 0);
  d->guarding = 1;
  d->moveType = MOVETYPE_H;
  d->stateTime = 0;
  d->ctrl = 0;
  d->hitPauseTime = d->pendingHitPauseTime = 0;
  if (d->stateType != STATETYPE_A) {
    d->hitVars.hitTime = h->guardHitTime;
    d->hitVars.slideTime = h->guardSlideTime;
    // Definition speeds are negative for away from the attacker: guardVel -5 with the attacker
    // facing 1 gives +5, along its facing.
    d->hitVars.xVel = PlayerToGameUnits(a, h->guardVel) * (float)-f;
    d->hitVars.ctrlTime = h->guardCtrlTime;
    d->cornerPush = PlayerToGameUnits(a, h->guardCornerPush);
  } else {
    // An air guard sets no hitTime or slideTime; both keep their earlier values.
    d->hitVars.xVel = PlayerToGameUnits(a, h->airGuardVelX) * (float)-f;
    d->hitVars.yVel = PlayerToGameUnits(a, h->airGuardVelY);
    d->hitVars.ctrlTime = h->airGuardCtrlTime;
    d->cornerPush = PlayerToGameUnits(a, h->airGuardCornerPush);
  }
  // Damage is added up here and not taken from life, so HitDecide has to subtract it when it
  // judges later hits.
  d->hitVars.damage += HitDamageAmount(d, h->damageGuard, h->guardKill);
  int rs = HitRoundState(d);
  if ((!d->helper || d->helperType == 1) && rs != ROUND_STATE_OVER && rs != ROUND_STATE_END)
    HitAddPower(d, h->givePowerGuard);
  return 1;
}

// Works in two parts: the defender's state type picks the get-hit state, speeds and times, then
// the shared fall data, state change, distances and damage follow. A return of 0 comes after the
// attacker record, hit types and speeds were already written.
int HitApplyGetHit(HitOverrideSlot *o, Player *d, Player *a, const LiveHitDef *h, float ax, float ay, int f,
                   int ko) {
  const PlayerSlots *s = d->slots;
  // The sign for all x speeds: a definition value of -4 against an attacker facing 1 gives +4,
  // away from it.
  int c = -f;
  d->cornerPush = 0.0f;
  // Sends the defender through the air branch below, whatever state it was in.
  if (o && o->forceAir) d->stateType = STATETYPE_A;
  HitPlaySound(a, h->hitSoundGroup, h->hitSoundNumber, h->hitSoundCommon, d->screenX);
  // With p2Facing 1 the defender turns when it faces the same way as the attacker, with -1 when it
  // faces the opposite way. With 0 the product, 1 or -1, cannot match. The turn is only queued.
  if (c * d->facing == -h->p2Facing) d->pendingFacing = -d->facing;
  RecordAttacker(d, a, h);
  d->hitVars.xVel = d->hitVars.yVel = 0.0f;
  d->hitVars.xOffset = d->hitVars.yOffset = 0.0f;
  d->hitVars.groundType = h->groundType;
  d->hitVars.airType = h->airType;
  // If none of these cases applies, a fall already under way goes on.
  int fallFlag = (h->hitFlags & 1) != 0;
  if (fallFlag || ko)
    d->hitVars.fall = 1;
  else if (h->forceNoFall)
    d->hitVars.fall = 0;
  d->hitVars.animType = d->hitVars.fall ? h->fallAnimType : h->animType;

  // A reversal definition picks no get-hit state and leaves the speeds at 0, but still fills in
  // the fall data.
  int reversal = h->reversalAttr != 0;
  int state = -1;
  float vx = 0, vy = 0;
  if (d->stateType == STATETYPE_S || d->stateType == STATETYPE_C) {
    if (h->groundType != HIT_TYPE_NONE && !reversal) {
      d->prevStateno = d->stateno;
      // Comes before the state choice, so a crouching defender forced up gets 5000 and not 5010.
      if (h->forceStand || ko) d->stateType = STATETYPE_S;
      state = d->stateType == STATETYPE_C ? 5010 : 5000;
      if (h->groundType == HIT_TYPE_TRIP) state = 5070;
      // A speed that was not given keeps the defender's own, which already has its world direction
      // and so is not multiplied by c.
      vx = Given(h->groundVelX) ? PlayerToGameUnits(a, h->groundVelX) * (float)c : d->velX;
      vy = Given(h->groundVelY) ? PlayerToGameUnits(a, h->groundVelY) : d->velY;
      d->cornerPush = PlayerToGameUnits(a, h->groundCornerPush);
      if (ko) {
        // For a KO without lift, at a scale of 1, vx 5 becomes 3.3 and then 5.8, and vy goes from
        // 0 to -2 and on to the cap of -6.
        if (h->groundVelY == 0) vx *= 0.66f;
        KOVelocity(d, &vx, &vy, -6.0f);
      }
      // A tiny lift makes a falling hit count as airborne in the next test, so it gets the air hit
      // time.
      if (d->hitVars.fall && vy == 0) vy = -0.001f;
      if (vy != 0) {
        d->hitVars.hitTime = h->airHitTime;
      } else {
        d->hitVars.hitTime = h->groundHitTime;
        d->hitVars.slideTime = h->groundSlideTime;
        if (d->hitVars.animType == HIT_ANIM_BACK) d->hitVars.animType = HIT_ANIM_HARD;
      }
    }
  } else if (d->stateType == STATETYPE_L && d->y == 0) {
    // Only for a defender lying at y 0; one lying above it takes the air branch.
    if (h->groundType != HIT_TYPE_NONE && !reversal) {
      state = 5080;
      vx = PlayerToGameUnits(a, h->downVelX) * (float)c;
      vy = PlayerToGameUnits(a, h->downVelY);
      d->cornerPush = PlayerToGameUnits(a, h->downCornerPush);
      if (vy != 0) {
        d->hitVars.yOffset += ScreenScaleWidth(s, 15.0f);
        d->hitVars.hitTime = h->airHitTime;
      } else {
        d->hitVars.hitTime = h->downHitTime;
      }
    }
  } else {
    if (h->airType != HIT_TYPE_NONE && !reversal) {
      state = h->airType == HIT_TYPE_TRIP ? 5070 : 5020;
      vx = PlayerToGameUnits(a, h->airVelX) * (float)c;
      vy = PlayerToGameUnits(a, h->airVelY);
      d->cornerPush = PlayerToGameUnits(a, h->airCornerPush);
      d->hitVars.hitTime = h->airHitTime;
      if (h->airFall) d->hitVars.fall = 1;
      // Chosen again because airFall may just have set fall.
      d->hitVars.animType = d->hitVars.fall ? h->fallAnimType : h->airAnimType;
      if (ko) KOVelocity(d, &vx, &vy, -3.0f);
    }
  }
  d->hitVars.xVel = vx;
  d->hitVars.yVel = vy;
  // A queued turn counts as done. The height swap below is for a defender struck from behind: with
  // the attacker facing 1 and p2Facing 0, that is a defender also facing 1.
  int facing = d->pendingFacing ? d->pendingFacing : d->facing;
  int towards = h->p2Facing == -1 ? -c : c;
  if (facing != towards && d->hitVars.animType >= HIT_ANIM_LIGHT && d->hitVars.animType <= HIT_ANIM_HARD) {
    if (d->hitVars.groundType == HIT_TYPE_HIGH)
      d->hitVars.groundType = HIT_TYPE_LOW;
    else if (d->hitVars.groundType == HIT_TYPE_LOW)
      d->hitVars.groundType = HIT_TYPE_HIGH;
    if (d->hitVars.airType == HIT_TYPE_HIGH)
      d->hitVars.airType = HIT_TYPE_LOW;
    else if (d->hitVars.airType == HIT_TYPE_LOW)
      d->hitVars.airType = HIT_TYPE_HIGH;
  }
  if (state == -1 && !reversal) return 0;

  int gw = s ? s->gameWidth : 320;
  // Without a given value the fall acceleration is 0.35 at a game width of 320, and 0.7 at 640.
  d->hitVars.yAccel = Given(h->yaccel) ? PlayerToGameUnits(a, h->yaccel) : 0.35f * (float)gw / 320.0f;
  if (h->envShake.time != 0) PlayerFightOf(d)->shake = h->envShake;
  int bounce = h->downBounce;
  // Keeps the marker when no x speed was given, so that it can still be told from a speed of 0.
  d->hitVars.fallXVel = Given(h->fallXVel) && bounce ? PlayerToGameUnits(a, h->fallXVel) : kNotGiven;
  d->hitVars.fallYVel = bounce ? h->fallYVel * PlayerCoordScale(a) : 0.0f;
  d->hitVars.fallRecover = h->fallRecover;
  d->hitVars.fallTime = 0;
  d->hitVars.fallRecoverTime = h->fallRecoverTime;
  d->hitVars.fallKill = h->fallKill;
  d->hitVars.fallEnvShakeTime = h->fallEnvShake.time;
  d->hitVars.fallEnvShakeDir = h->fallEnvShake.dir;
  d->hitVars.fallEnvShakeFreq = h->fallEnvShake.freq;
  d->hitVars.fallEnvShakeAmpl = h->fallEnvShake.ampl;
  d->hitVars.fallEnvShakePhase = h->fallEnvShake.phase;
  d->hitVars.fallDamage = h->fallDamage;
  // A reversal stops here: no state change, damage, power or hit count.
  if (reversal) return 1;

  PlayerDropTargets(d, nullptr);
  PlayerSeamCall(d, PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT, nullptr);
  PlayerSeamCall(d, PLAYER_SEAM_SND_STOP, nullptr, 0.0f);  // channel 0: owner id slot + 1000
  PlayerStateUnbindOwner(d);
  // Needs the old moveType, so it stands before the change below; a new combo's count goes to 0
  // and then to 1.
  ComboStart(d, 1);
  d->hitVars.hitCount++;
  d->guarding = 0;
  d->moveType = MOVETYPE_H;
  PlayerChangeState(d, state);
  d->stateTime = 0;
  d->ctrl = 0;
  d->hitVars.hitShakeTime = h->p2PauseTime;
  // During a pause the defender's move time is raised to at least the shake time, so the pause
  // does not hold it back while it shakes.
  if (InPause(d)) {
    int kind = PlayerFightOf(d)->pauseKind == PAUSE_SUPER ? 1 : 0;
    if (d->pauseMoveTime[kind] < d->hitVars.hitShakeTime) d->pauseMoveTime[kind] = d->hitVars.hitShakeTime;
  }
  d->hitPauseTime = d->pendingHitPauseTime = 0;

  // Measures how far the defender stands ahead of the attacker. With the attacker at 100 facing 1,
  // the defender at 110 and a minimum of 30, the offset is 100 + 30 - 110 = 20. The defender is
  // not moved here.
  if (h->minDistX != HIT_DIST_NOT_GIVEN) {
    float k = PlayerToGameUnits(a, (float)h->minDistX);
    if ((d->x - ax) * (float)-c < k) d->hitVars.xOffset = ax - k * (float)c - d->x;
  }
  if (h->maxDistX != HIT_DIST_NOT_GIVEN) {
    float k = PlayerToGameUnits(a, (float)h->maxDistX);
    if ((d->x - ax) * (float)-c > k) d->hitVars.xOffset = ax - k * (float)c - d->x;
  }
  if (h->minDistY != HIT_DIST_NOT_GIVEN) {
    float k = PlayerToGameUnits(a, (float)h->minDistY);
    if (d->y < ay + k) d->hitVars.yOffset = ay + k - d->y;
  }
  if (h->maxDistY != HIT_DIST_NOT_GIVEN) {
    float k = PlayerToGameUnits(a, (float)h->maxDistY);
    if (d->y > ay + k) d->hitVars.yOffset = ay + k - d->y;
  }
  // A KO fills the pending damage up to the whole life: life 40 with 10 pending adds 30.
  d->hitVars.damage += ko ? d->life - d->hitVars.damage : HitDamageAmount(d, h->damageHit, h->kill);
  if (!d->helper || d->helperType == 1) HitAddPower(d, h->givePowerHit);
  return 1;
}

void HitApply(Player *a, Player *d) {
  // Tested again because a hit applied earlier in the same pass may have made the defender immune
  // after HitTest had accepted this one.
  if (d->hitImmunity > 0) return;
  LiveHitDef *h = &a->hitDef;
  // Several defenders can be decided in one tick, but the first hit applied clears active, so the
  // rest stop here.
  if (h->hitOnce) {
    if (!h->active) return;
    PlayerDropTargets(a, d);
  }
  int ko;
  HitOverrideSlot *o;
  int guarded = HitDecide(a, d, h, &ko, &o);
  if (guarded < 0) return;
  TargetEntry *t = nullptr;
  if (!o) {
    t = HitTargetEntry(a, d);
    if (!t) return;
    HitTargetMark(t, h->serial);
    a->sprPriority = h->p1SprPriority;
    d->sprPriority = h->p2SprPriority;
  }
  int sx, sy;
  // Worked out before the states change, since it depends on both facings and the defender's state
  // type.
  HitSparkPos(a, d, h, &sx, &sy);
  int tick = HitGameTick(a);
  int registered;
  if (guarded) {
    a->pendingHitPauseTime = h->guardP1PauseTime;
    a->moveContact = 1;
    a->moveContactTime = 0;
    registered = HitApplyGuard(d, a, a->facing);
    HitAddPower(a, h->getPowerGuard);
    HitSpark(a, h->guardSpark, sx, sy, h->guardSparkOwn, a->facing, 1);
  } else {
    // Read before HitApplyGetHit changes fall and the state type. Only a falling defender costs
    // juggle points; the cost was noted by HitTest, and clearing h->juggle makes later hits of
    // this definition free.
    int falling = d->hitVars.fall || (h->hitFlags & 1) || (h->airFall && d->stateType == STATETYPE_A);
    if (!o && t && falling) {
      t->juggle -= a->juggleCost;
      h->juggle = 0;
    }
    if (h->p1Turn) a->pendingFacing = -a->facing;
    if (h->p1GetP2Facing == 1 && a->facing != d->facing) a->pendingFacing = -a->facing;
    if (h->p1GetP2Facing == -1 && a->facing == d->facing) a->pendingFacing = -a->facing;
    // The defender is thrown relative to the facing the attacker is about to take.
    int facing = a->pendingFacing ? a->pendingFacing : a->facing;
    registered = HitApplyGetHit(o, d, a, h, a->x, a->y, facing, ko);
    // An override counts as contact even if no get-hit state was found.
    if (registered || o) {
      a->pendingHitPauseTime = h->p1PauseTime;
      HitAddPower(a, h->getPowerHit);
      a->hitCounters[0] += h->hits;
      a->hitCounters[2] += h->hits;
      // Counts once per tick however many defenders are hit, which is why lastHitTick is written
      // only at the end.
      if (a->lastHitTick < tick) a->hitCounters[1] += h->hits;
      a->moveContact = 2;
      a->moveContactTime = 0;
      PlayerSeamCall(a, PLAYER_SEAM_COMBO_ADD_HITS, nullptr, (float)a->side, (float)h->hits);
      if (!o) {
        HitPalFX(d, h);
        if (h->attr & (HITATTR_NT | HITATTR_ST | HITATTR_HT))
          a->hitImmunity = d->hitImmunity = h->p1PauseTime + 1;
      }
      HitSpark(a, h->spark, sx, sy, h->sparkOwn, a->facing, 0);
    }
    HitStateChanges(a, d, h, t, o);
  }
  if (registered) EdgePush(a, d);
  a->lastHitTick = tick;
  if (h->hitOnce) h->active = 0;
}
