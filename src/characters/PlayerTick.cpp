/*
 * Runs one player through a game tick, and separately applies position binds and the screen and
 * stage limits. PlayerTick settles hit pause and the per-tick defaults, runs the special states
 * -3, -2 and -1, and hands over to RunAndMove. That loops over the current state, the engine's
 * rules, movement and physics until nothing asks for a rerun, then handles knockout and timers.
 * State code can deactivate the player, so active is tested again after it runs. Placement, bound
 * targets and the lastTick stamp come last, and targets that tick later depend on that stamp.
 */
#include "characters/PlayerTick.h"

#include <cmath>
#include <cstring>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrlSeams.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"

namespace {

enum { KEY_ESCAPE = 27, KO_SOUND_GROUP = 11 };

// A player without a def counts as old.
int OldChar(const Player *p) { return !p->def || p->def->version < CHAR_VERSION_1_0; }

// Turns a defence percentage into a damage factor: 125 gives 0.8 and 50 gives 2. A defence of 0
// would divide by zero and reads as 1.
float BaseDefenceMul(const Player *p) {
  return p->constants.defence != 0 ? 100.0f / (float)p->constants.defence : 1.0f;
}

void ClearHitSource(Player *p) {
  p->hitVars.chainId = 0;
  p->hitVars.attacker = nullptr;
  p->hitVars.attr = 0;
}

// Without an animation the length is 0, which lets state 140 end at once.
int AnimTotalTime(Player *p) {
  const AnimAction *a = p->anim ? AnimPlayerAction(p->anim) : nullptr;
  return a ? a->totalTime : 0;
}

void PlayKO(Player *p, float volumeFactor) {
  float vol = (float)(p->def ? p->def->volumeScale : 100.0) * volumeFactor;
  PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, (float)KO_SOUND_GROUP, 0, 0, p->screenX, vol);
}

// The engine's rules of the common states -> 1 when the state must run again.
int EngineRules(Player *p) {
  // stateTime rises only near the end of the tick, so it is still 0 throughout the first pass of a
  // state.
  int entry = p->stateTime == 0;
  switch (p->stateno) {
    case 40:
      if (entry) p->airJumpsLeft = p->constants.airJumpNum;
      return 0;
    case 120:
    case 150:
    case 151:
    case 152:
    case 153:
    case 154:
    case 155:
      p->guarding = 1;
      return 0;
    case 130:
    case 131:
    case 132:
      p->guarding = 1;
      p->defenceMul = BaseDefenceMul(p);
      return 0;
    case 140:
      p->guarding = 1;
      p->defenceMul = BaseDefenceMul(p);
      // The end of a guard lasts as long as its animation; then the state type decides between
      // standing, crouching and falling.
      if (p->stateTime < AnimTotalTime(p)) return 0;
      if (p->stateType == STATETYPE_S || p->stateType == STATETYPE_L) {
        p->prevStateno = 140;
        p->stateno = 0;
        p->stateTime = 0;
      } else if (p->stateType == STATETYPE_C) {
        PlayerChangeState(p, 11);
      } else if (p->stateType == STATETYPE_A) {
        PlayerChangeState(p, 51);
      }
      ClearHitSource(p);
      return 1;
    case 5070:
      if (entry) {
        p->hitVars.fallCount++;
        p->defenceMul *= p->constants.fallDefenceMul;
      }
      return 0;
    case 5100:
      if (entry) {
        // Must be tested before the count goes up: the first fall keeps the full recovery time and
        // later ones halve it, for example 60 to 30.
        if (p->hitVars.fallCount > 0) p->hitVars.recoverTime >>= 1;
        p->hitVars.fallCount++;
        p->defenceMul *= p->constants.fallDefenceMul;
      }
      if (p->hitVars.recoverTime < 11) {
        p->hittable[0] = 0;
        // The negative time keeps the timer loop in RunAndMove from restoring hittable[0] by
        // itself.
        p->hittableTime[0] = -1;
      }
      return 0;
    case 5110:
      if (p->hitVars.recoverTime > 0) {
        p->hitVars.recoverTime--;
      } else if (p->alive && p->stateTime >= 1) {
        p->hitVars.recoverTime = p->constants.liedownTime;
        PlayerChangeState(p, 5120);
        return 1;
      }
      return 0;
    case 5120:
      // Drops the fall factors that states 5070 and 5100 multiplied in.
      if (entry) p->defenceMul = BaseDefenceMul(p);
      ClearHitSource(p);
      return 0;
    case 5200:
    case 5210:
      if (entry) p->defenceMul = BaseDefenceMul(p);
      return 0;
    default:
      return 0;
  }
}

// Moves first and slows afterwards, so the full speed counts on the first tick. A negative time is
// not counted down, and the minimum speed is tested on x alone.
void Slide(Player *p) {
  p->x += p->slideX;
  p->y += p->slideY;
  p->slideX *= p->slideMulX;
  p->slideY *= p->slideMulY;
  if (p->slideTime > 0) p->slideTime--;
  if (std::fabs(p->slideX) < p->slideMin) p->slideTime = 0;
}

// Physics -> 1 when the player landed and must run its new state.
int Physics(Player *p) {
  switch (p->physics) {
    case PHYSICS_S: {
      p->velX *= p->constants.standFriction;
      int width = p->slots ? p->slots->gameWidth : 320;
      // Stops slow drifting: at a width of 640 any speed below 2 becomes 0.
      if (std::fabs(p->velX) < (float)width / 320.0f) p->velX = 0;
      return 0;
    }
    case PHYSICS_C:
      p->velX *= p->constants.crouchFriction;
      return 0;
    case PHYSICS_A:
      p->velY += p->constants.yaccel * PlayerOwnScale(p);
      // y grows downwards and the ground is at 0, so landing needs a falling player at or below
      // it. State 105 is exempt.
      if (p->stateno != 105 && p->velY > 0 && p->y >= 0) {
        p->prevStateno = p->stateno;
        int prev = p->stateno;
        // The switch happens even if state 52 is missing; the lookup below only adds the warning.
        p->stateno = 52;
        p->stateTime = 0;
        if (!PlayerStateFind(p, 52))
          WarnPlayerf(p, "changed to invalid state %i (from state %i)\n", 52, prev);
        if (OldChar(p)) p->drawOffsetX = 0;
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

Player *TeamPartner(Player *p) {
  // Indexed by slot, with entry 0 unused: slots 1 and 3 are partners, as are 2 and 4.
  static const int kPartner[PLAYER_MAIN_SLOTS + 1] = {0, 3, 4, 1, 2};
  const PlayerSlots *s = p->slots;
  if (p->helper || !s || p->slot < 1 || p->slot > PLAYER_MAIN_SLOTS || kPartner[p->slot] > s->slotCount)
    return nullptr;
  return s->players[kPartner[p->slot]];
}

void KnockOut(Player *p, PlayerFightState *fs) {
  // Clearing alive below makes this block run once per knockout. Under GASSERT_NOKO the player
  // stays alive even at 0 life.
  if (p->life < 1 && p->alive && !fs->globalAsserts[GASSERT_NOKO]) {
    if (!fs->globalAsserts[GASSERT_NOKOSND]) {
      PlayerSeamCall(p, PLAYER_SEAM_SND_STOP, nullptr, 0);
      PlayKO(p, 1.0f);
    }
    p->alive = 0;
    p->ticksSinceKO = 0;
    p->ctrl = 0;
    // A player already being hit keeps the velocity of that hit. Any other is thrown into a fall,
    // at a width of 640 with -5.6 and -7.
    if (p->moveType != MOVETYPE_H) {
      PlayerChangeState(p, 5030);
      float w = (float)(p->slots ? p->slots->gameWidth : 320) / 320.0f;
      p->hitVars.xVel = -2.8f * w;
      p->hitVars.yVel = -3.5f * w;
      p->hitVars.fall = 1;
    }
    PlayerSeamCall(p, PLAYER_SEAM_DROP_TARGETS, nullptr);
    PlayerSeamCall(p, PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT, nullptr);
  }
  if (p->alive) return;
  p->ticksSinceKO++;
  if (p->constants.koEcho && !fs->globalAsserts[GASSERT_NOKOSND]) {
    // Two echoes follow the first sound, at half and at quarter volume.
    if (p->ticksSinceKO == 20) PlayKO(p, 0.5f);
    if (p->ticksSinceKO == 50) PlayKO(p, 0.25f);
  }
  // With a partner the fight may go on, so the body stops pushing and later lets go of screen and
  // camera. PlayerTick sets these flags anew, so they are cleared here on each tick.
  if (TeamPartner(p)) {
    p->playerPush = 0;
    if (p->stateno == 5150 && p->stateTime >= 10) p->screenBound = p->cameraFollowX = p->cameraFollowY = 0;
  }
}

// Flickers faster, then more faintly: 4 ticks on and 4 off from 60, 2 and 2 from 90, one tick in 4
// from 120, one in 8 from 150, and hidden from 180.
void Blink(Player *p) {
  int t = p->stateTime;
  if (t >= 180)
    p->visible = 0;
  else if (t >= 150)
    p->visible = t % 8 == 1;
  else if (t >= 120)
    p->visible = t % 4 == 1;
  else if (t >= 90)
    p->visible = (t >> 1) & 1;
  else if (t >= 60)
    p->visible = (t >> 2) & 1;
}

void BoundTargets(Player *p) {
  SlotTable *t = p->targets;
  if (!t) return;
  for (int i = 0; i < t->capacity; i++) {
    TargetEntry *e = (TargetEntry *)SlotTableAt(t, i);
    if (!e) continue;
    e->bindTimeStart = e->bindTime;
    Player *q = e->target;
    // A bind time of 0 means no bind; a negative one never runs down.
    if (!q || q->moveType != MOVETYPE_H || e->bindTime == 0) continue;
    q->x = p->x + (float)(p->facing * e->bindX);
    q->y = p->y + (float)e->bindY;
    q->velX = p->velX;
    q->velY = p->velY;
    // Pending offsets would push the target off its bound place on its next tick, and posFreeze
    // below stops its velocity from doing the same.
    q->hitVars.xOffset = q->hitVars.yOffset = 0;
    q->hitVars.boundBy = p;
    if (q->posFreeze < 1) q->posFreeze = 1;
    if (e->bindTime > 0) e->bindTime--;
  }
}

void PlaceOnScreen(Player *p) {
  // The clamp can change x, so it comes before the camera and screen position calls.
  PlayerClampToStage(p);
  PlayerSeamCall(p, PLAYER_SEAM_CAMERA_UPDATE, nullptr);
  PlayerSeamCall(p, PLAYER_SEAM_SCREEN_POS, nullptr);
}

// Steps 7 to 25 of the tick; steps 7 on run again after a rerun.
void RunAndMove(Player *p, PlayerFightState *fs, const PlayerGameView *view) {
  // Counts state, engine-rule and landing reruns together, so a loop that passes through several
  // of them still hits the limit.
  int reruns = 0;
  for (;;) {
    // the current state, with its reruns
    while (PlayerStateRun(p)) {
      if (!p->active) return;
      if (reruns > PLAYER_TICK_MAX_RERUNS)
        ErrExitf(
            "State machine stuck in loop (stopped after %i loops): %i for %s\n"
            "Check your states for infinite ChangeState loops.",
            (int)PLAYER_TICK_MAX_RERUNS, p->stateno, p->name);
      reruns++;
      // Leaves the loop on quit or Escape, so that endlessly changing states cannot hold the
      // program.
      if (InputQuitFlag() || InputRawKeyDown(KEY_ESCAPE)) break;
    }
    if (!p->active) return;
    // New characters are hidden before the hit pause return and so also during the pause; old ones
    // are hidden only after it.
    if (!OldChar(p) && p->asserts[ASSERT_INVISIBLE]) p->visible = 0;
    // A hit pause skips movement, knockout and all the timers below, stateTime included.
    if (p->inHitPause) return;
    if (p->moveType == MOVETYPE_H) {
      p->x += p->hitVars.xOffset;
      p->y += p->hitVars.yOffset;
      // Offsets and damage are cleared once used, so a rerun in the same tick does not apply them
      // twice.
      p->hitVars.xOffset = p->hitVars.yOffset = 0;
      if (p->hitVars.hitShakeTime > 0) p->hitVars.hitShakeTime--;
      if (p->hitVars.damage) {
        int life = p->life - p->hitVars.damage;
        p->life = life < 0 ? 0 : life > p->lifeMax ? p->lifeMax : life;
        if (p->slots && p->slots->noKO && p->life == 0) p->life = 1;
        p->hitVars.damage = 0;
      }
    } else {
      // Outside a hit the record of the last one is wiped on each pass, so nothing of it carries
      // into the next hit.
      p->hitVars.damage = 0;
      ClearHitSource(p);
      p->hitVars.fall = 0;
      p->hitVars.fallCount = 0;
      p->hitVars.hitShakeTime = 0;
      p->hitVars.fallEnvShakeTime = 0;
      p->hitVars.recoverTime = p->constants.liedownTime;
      p->hitVars.fallKill = 1;
      p->defenceMul = BaseDefenceMul(p);
    }
    if (p->pendingFacing && p->pendingFacing != p->facing) PlayerTurn(p);
    p->pendingFacing = 0;
    if (OldChar(p) && p->asserts[ASSERT_INVISIBLE]) p->visible = 0;
    if (EngineRules(p)) {
      reruns++;
      continue;
    }
    if (p->posFreeze < 1) {
      p->x += p->velX;
      p->y += p->velY;
    } else {
      p->posFreeze--;
    }
    if (p->slideTime != 0 && fs->pauseKind != PAUSE_SUPER) Slide(p);
    if (Physics(p)) {
      reruns++;
      continue;
    }
    break;
  }
  KnockOut(p, fs);
  for (int i = 0; i < 2; i++) {
    // A time of 2 counts to 1, then 0, and the third pass restores full hittability. Negative
    // times last until something else changes them.
    if (p->hittableTime[i] == 0)
      p->hittable[i] = PLAYER_HITTABLE_ALL;
    else if (p->hittableTime[i] > 0)
      p->hittableTime[i]--;
  }
  if (view->gameType == 1 && p->stateno == 5150) Blink(p);
  p->stateTime++;
  p->idleTicks = p->moveType == MOVETYPE_I ? p->idleTicks + 1 : 0;
  // In this mode a player who has lain in state 5150 for 90 ticks gets up alive with full life.
  // Power refills after more than 30 idle ticks, life after more than 60.
  if (view->modeClass == 3) {
    if (p->stateno == 5150 && p->stateTime > 89) {
      p->stateno = 5120;
      p->stateTime = -1;
      p->life = p->lifeMax;
      p->alive = 1;
      p->hitVars.xVelAdd = p->hitVars.yVelAdd = 0;
    }
    if (p->idleTicks > 30 && p->power && p->powerMax) *p->power = *p->powerMax;
    if (p->idleTicks > 60) p->life = p->lifeMax;
  }
  if (p->moveContact) p->moveContactTime++;
  // Hit time waits for the shake to end and stops at -1.
  if (p->hitVars.hitTime >= 0 && p->hitVars.hitShakeTime == 0) p->hitVars.hitTime--;
  if (p->moveType == MOVETYPE_H && p->hitVars.fall) p->hitVars.fallTime++;
  p->ticksSinceHit = p->moveType == MOVETYPE_H ? 0 : p->ticksSinceHit + 1;
  if (fs->pauseKind == PAUSE_NONE) {
    if (p->moveType == MOVETYPE_H) p->pauseMoveTime[0] = p->pauseMoveTime[1] = 0;
  } else {
    // Index 1 holds the move time for a super pause, index 0 for the other kind; only the running
    // pause uses up its time.
    int kind = fs->pauseKind == PAUSE_SUPER ? 1 : 0;
    if (p->pauseMoveTime[kind] > 0) p->pauseMoveTime[kind]--;
  }
}

}  // namespace

void PlayerTick(Player *p) {
  if (!p || p->frozen) return;
  PlayerFightState *fs = PlayerFightOf(p);
  const PlayerGameView *view = PlayerGameViewOf(p);
  // The shake of being hit replaces a pause, so both the running and the pending one are dropped.
  if (p->hitVars.hitShakeTime > 0) p->hitPauseTime = p->pendingHitPauseTime = 0;
  if (p->pendingHitPauseTime > 0) {
    p->hitPauseTime = p->pendingHitPauseTime;
    p->pendingHitPauseTime = 0;
  }
  p->inHitPause = p->hitPauseTime > 0;
  for (HitOverrideSlot &o : p->hitOverrides)
    if (o.active && o.time != -1 && --o.time <= 1) o.active = 0;
  Player *by = p->hitVars.boundBy;
  if (by) {
    TargetEntry *e = by->targets ? TargetFind(by->targets, p) : nullptr;
    // The bind holds only if the binder has already finished its tick in this game tick and still
    // lists this player with time left.
    if (!by->active || by->lastTick != view->gameTick || !e || e->bindTime == 0) p->hitVars.boundBy = nullptr;
  }
  // Old characters keep last tick's drawing values in a hit pause. The same flag guards the draw
  // offset further down, which would otherwise be added again to the kept value.
  int resets = !(OldChar(p) && p->inHitPause);
  if (resets) {
    p->angleScaleX = p->angleScaleY = 1.0f;
    // Helpers of other types than 1 start each tick without screen limit, camera follow or
    // pushing.
    int flag = !p->helper || p->helperType == 1;
    p->screenBound = p->cameraFollowX = p->cameraFollowY = p->playerPush = flag;
    p->angleDraw = 0;
    p->trans = -1;
    p->alphaSrc = 256;
    p->alphaDst = 0;
    p->widthEdgeFront = p->widthEdgeBack = p->widthPlayerFront = p->widthPlayerBack = 0;
    p->drawOffsetX = p->drawOffsetY = 0;
    p->visible = 1;
  }
  p->prevX = p->x;
  p->prevY = p->y;
  // A helper that removes itself stops its tick there.
  if (!p->helper || p->helperType == 1) {
    PlayerStateRunSpecial(p, -3, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN);
    if (!p->active) return;
    PlayerStateRunSpecial(p, -2, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN | STATE_RUN_IF_CUSTOM);
    if (!p->active) return;
  }
  if (!p->skipStateMinus1) {
    PlayerStateRunSpecial(p, -1, STATE_RUN_OWN_TABLE | STATE_RUN_IF_OWN);
    if (!p->active) return;
  }
  RunAndMove(p, fs, view);
  if (!p->active) return;
  if (resets) {
    float scale = PlayerCoordScale(p);
    p->drawOffsetX += (float)p->facing * scale * (float)p->constants.drawOffsetX;
    p->drawOffsetY += scale * (float)p->constants.drawOffsetY;
  }
  PlaceOnScreen(p);
  BoundTargets(p);
  p->lastTick = view->gameTick;
}

void PlayerBindTick(Player *p) {
  if (!p || p->bind.time == 0) return;
  // The bind reads facing and position through pointers, so it follows current values. Without a
  // facing pointer the player's own direction is used.
  int f = p->bind.facing ? *p->bind.facing : p->facing;
  // Mode 1 copies the direction, -1 opposes it and 0 leaves it alone.
  if (p->bind.facingMode != 0) p->facing = p->bind.facingMode * f;
  // The x offset is mirrored by the direction read above. An axis without a pointer is not moved.
  if (p->bind.x) p->x = p->bind.offsetX * (float)f + *p->bind.x;
  if (p->bind.y) p->y = p->bind.offsetY + *p->bind.y;
  if (p->bind.time > 0) p->bind.time--;
  PlaceOnScreen(p);
}

void PlayerClampToScreen(Player *p) {
  if (!p || (PlayerGameViewOf(p)->gameType == 1 && !p->alive)) return;
  float scale = PlayerOwnScale(p);
  int back = (int)std::floor((float)p->widthEdgeBack * scale + 0.5f);
  int front = (int)std::floor((float)p->widthEdgeFront * scale + 0.5f);
  // Front and back swap when facing left: a front width of 30 then keeps the player 30 from the
  // left edge.
  int left = p->facing < 0 ? front : back;
  int right = p->facing < 0 ? back : front;
  // Refreshes the stored edges from the current camera before they are used as limits.
  PlayerScreenEdges(p);
  float lo = (float)(p->screenLeft + left), hi = (float)(p->screenRight - right);
  if (p->x < lo) p->x = lo;
  // Comes second, so the right limit wins if the margins leave no room between the two.
  if (p->x > hi) p->x = hi;
}

void PlayerClampToStage(Player *p) {
  if (!p || (PlayerGameViewOf(p)->gameType == 1 && !p->alive)) return;
  float left = 0, right = 0, scale = 1;
  SCtrlStageBounds(&left, &right, &scale);
  // The bounds are multiplied by the stage's scale before they are compared with x.
  if (p->x < left * scale) p->x = left * scale;
  if (p->x > right * scale) p->x = right * scale;
}
