/*
 * Turns one tick of a player's input into command buffers and basic movement, and resolves
 * position types for callers that place things. PlayerInputTick takes one button event and lets it
 * skip intros, win poses or result screens. It then ages the command buffers, matches commands and
 * derives one action from the held directions, which Guard may replace before Act changes the
 * state. That order matters, because each step reads what the earlier ones left in the history,
 * the buffers and the chosen action.
 */
#include "characters/PlayerInput.h"

#include <cstring>

#include "characters/Cmd.h"
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/SCtrl.h"
#include "characters/script/StateDef.h"
#include "core/Input.h"
#include "core/Log.h"
#include "graphics/Palette.h"

namespace {

enum { BTN_U = 1, BTN_F = 2, BTN_D = 3, BTN_B = 4, BTN_A = 5, BTN_Z = 10 };
enum { ACT_NONE = 0, ACT_WALK = 1, ACT_JUMP = 7, ACT_AIRJUMP = 10, ACT_CROUCH = 11, ACT_GUARD = 40 };
enum { ROUND_STATE_INTRO = 1, LOOP_RESULT_FIRST = 6, LOOP_RESULT_LAST = 8 };

int AttackPress(int event) { return event >= BTN_A && event <= BTN_Z; }

void Skips(Player *p, int event, PlayerFightState *fs, const PlayerGameView *view) {
  const PlayerSlots *s = p->slots;
  int roundState = s ? s->roundState : 0, roundTime = s ? s->roundStateTime : 0;
  int result = view->loopKind >= LOOP_RESULT_FIRST && view->loopKind <= LOOP_RESULT_LAST;
  if (!AttackPress(event)) return;
  if (!result) {
    if ((roundState == ROUND_STATE_INTRO || (roundState == 0 && roundTime > 2)) &&
        fs->introCounter <= fs->roundTime + 2 && !fs->introSkip) {
      fs->introSkip = 1;
      fs->letterboxOn = 1;
      fs->letterboxHeight = 0;
      // Multiplied before the integer division: a height of 480 gives 480 * 10 / 240 = 20 in round
      // 1 and 40 in later rounds.
      fs->letterboxSpeed = fs->configHeight * 10 / 240 * (fs->roundNo > 1 ? 2 : 1);
    }
    // The jump only goes forward: with fadeOutEnd 200, a press at tick 150 moves the clock to 183,
    // and from 183 on a press does nothing.
    if (roundState == ROUND_STATE_END && roundTime > fs->overWinTime && roundTime < fs->fadeOutEnd - 17 &&
        s) {
      PalGlobalEffectSetMul(256, 256, 256);
      p->slots->roundStateTime = fs->fadeOutEnd - 17;
      fs->winPoseSkip = 1;
    }
  } else if (view->loopKind <= 7 && fs->resultPhase == 1) {
    fs->resultPhase = 2;
    fs->resultTicks = 0;
  }
}

// Gives 2 only while a pause holds this player still and its time left is below the
// end-command-buffer time, such as 3 left of 5; otherwise 0, which lets the buffers run out.
int BufferFloor(const Player *p, const PlayerFightState *fs) {
  if (fs->pauseKind == PAUSE_NONE) return 0;
  int k = fs->pauseKind == PAUSE_SUPER ? 1 : 0;
  return p->pauseMoveTime[k] == 0 && fs->pauseTime[k] < fs->pauseEndCmdBufTime[k] ? 2 : 0;
}

// Needs back held without up. An enemy that attacks or has a projectile in flight sets guarding,
// but the action becomes a guard only when PlayerAttackReaches agrees, so backing off from a
// distant attack stays a walk.
void Guard(Player *p, int *action, const PlayerGameView *view) {
  p->guarding = 0;
  const int *h = p->input.held;
  if (view->gameType != 0 || !h[BTN_B] || h[BTN_U]) return;
  int able = (p->moveType == MOVETYPE_I && (p->ctrl || p->stateno == 52)) || p->stateno == 151 ||
             p->stateno == 153 || p->stateno == 155;
  if (!able) return;
  int flag = p->stateType == STATETYPE_S   ? ASSERT_NOSTANDGUARD
             : p->stateType == STATETYPE_C ? ASSERT_NOCROUCHGUARD
             : p->stateType == STATETYPE_A ? ASSERT_NOAIRGUARD
                                           : -1;
  if (flag >= 0 && p->asserts[flag]) return;
  const PlayerSlots *s = p->slots;
  if (!s || !s->players) return;
  for (int i = 1; i <= s->slotCount; i++) {
    Player *q = s->players[i];
    if (!PlayerIsActive(q) || q == p || q->side == p->side || q->side == 0) continue;
    int flying = s->hooks.projCount && q->projectiles && s->hooks.projCount(q->projectiles, -1) > 0;
    if (q->moveType != MOVETYPE_A && !flying) continue;
    p->guarding = 1;
    if (PlayerAttackReaches(q, p)) *action = ACT_GUARD;
  }
}

// Writes the state fields directly, without the state entry of PlayerChangeState.
void StopWalking(Player *p) {
  p->prevStateno = 20;
  p->stateno = 0;
  p->stateTime = 0;
}

void Act(Player *p, int action, int crouchHeld) {
  const PlayerSlots *s = p->slots;
  switch (action) {
    case ACT_WALK:
      if (p->ctrl && !p->asserts[ASSERT_NOWALK] && p->stateno != 20) PlayerChangeState(p, 20);
      return;
    case ACT_JUMP:
      if (p->ctrl && !(s && s->roundState == ROUND_STATE_OVER)) PlayerChangeState(p, 40);
      return;
    case ACT_AIRJUMP:
      // Up is negative y: with airJumpHeight 35 the player must be above -35, so -40 passes and
      // -30 does not.
      if (p->ctrl && p->airJumpsLeft > 0 && p->y < -(float)p->constants.airJumpHeight) {
        PlayerChangeState(p, 45);
        p->airJumpsLeft--;
      }
      return;
    case ACT_CROUCH:
      if (!p->ctrl) return;
      if (p->stateno != 100) p->velX = 0;
      // Down is held over many ticks; without this test state 10 would be entered afresh on each
      // of them.
      if (p->stateno != 10 && p->stateno != 11) PlayerChangeState(p, 10);
      return;
    case ACT_GUARD: {
      if (p->moveType != MOVETYPE_I || !p->ctrl) return;
      int n = p->stateno;
      if (n != 120 && n != 130 && n != 131 && n != 132 && n != 140) {
        if (p->stateType != STATETYPE_A && n != 100) p->velX = 0;
        PlayerChangeState(p, 120);
      }
      p->guarding = 1;
      return;
    }
    default:
      if (p->stateno == 20) StopWalking(p);
      // A crouch with down still held arrives here as ACT_NONE, and crouchHeld is what keeps it
      // from standing up.
      if (p->stateType == STATETYPE_C && p->ctrl && !crouchHeld) PlayerChangeState(p, 12);
      return;
  }
}

}  // namespace

void PlayerInputTick(Player *p) {
  if (!p) return;
  PlayerFightState *fs = PlayerFightOf(p);
  const PlayerGameView *view = PlayerGameViewOf(p);
  // Taken before the early returns, so a frozen player still uses up its queued events.
  int event = InputBufPop(&p->input);
  if (!p->aiControlled) Skips(p, event, fs, view);
  if (p->frozen) return;
  if (p->root && p->skipStateMinus1) return;
  // While the skip lasts, held keys are cleared and the event is dropped; inputResume makes the
  // first tick afterwards poll the keys again.
  if (p->skipStateMinus1) {
    InputBufClearHeld(&p->input);
    p->inputResume = 1;
    event = 0;
  } else if (p->inputResume) {
    if (p->keys) InputBufPoll(&p->input, p->keys);
    p->inputResume = 0;
  }
  if (!fs->fightInput) return;
  InputHistory &hist = p->history;
  if (p->hitPauseTime > 0) hist.hold = 1;
  hist.heldBits = p->skipStateMinus1 ? 0 : InputStateToBits(&p->input);
  int floor = BufferFloor(p, fs);
  if (!hist.hold)
    for (uint8_t &r : p->cmdBuffer.remaining) {
      // The test keeps an unsigned 0 from wrapping to 255.
      if (r > 0) r--;
      if (r < floor) r = (uint8_t)floor;
    }
  int tick = view->gameTick;
  // A helper of a computer-controlled root matches commands on a copy of the root's history, but
  // keeps its own hold flag because its hit pause is its own.
  if (p->root && p->root->aiControlled) {
    int hold = hist.hold;
    hist = p->root->history;
    hist.hold = hold;
  } else {
    InputRecordKey(event, &hist, &p->input, tick);
  }
  // Both command sets must examine the same new entries, so the cursor is put back before the
  // second pass; otherwise that pass would start where the first one stopped.
  int cursor = hist.cursor;
  if (p->cmds) CommandsUpdate(p->cmds, &p->cmdBuffer, &hist, tick, 1);
  if (p->def) {
    hist.cursor = cursor;
    CommandsUpdate(&p->def->cmds, &p->cmdBuffer, &hist, tick, 2);
  }
  PlayerSeamCall(p, PLAYER_SEAM_AI_APPLY_CMDS, nullptr);
  int slot = p->slot >= 0 && p->slot < 64 ? p->slot : 0;
  // Released only after the ageing step above, so the first tick after a hit pause still leaves
  // the buffers untouched.
  if (p->hitPauseTime == 0 && fs->slotTickActive[slot] && hist.hold) hist.hold = 0;

  const int *h = p->input.held;
  int action = ACT_NONE, crouchHeld = 0;
  // Later tests win: up beats down, and down beats walking. In the air only a fresh press of up
  // counts, so holding it from the ground jump spends no air jump.
  if (p->stateType == STATETYPE_S) {
    if (h[BTN_F] != h[BTN_B]) action = ACT_WALK;
    if (h[BTN_D]) action = ACT_CROUCH;
    if (h[BTN_U]) action = ACT_JUMP;
  } else if (p->stateType == STATETYPE_C) {
    if (h[BTN_D]) crouchHeld = 1;
  } else if (p->stateType == STATETYPE_A) {
    if (event == BTN_U) action = ACT_AIRJUMP;
  }
  Guard(p, &action, view);
  // Forward and back together cancel whatever was chosen, including a jump, a crouch or a guard.
  if (h[BTN_F] && h[BTN_B]) action = ACT_NONE;
  if (p->commandInputOff) {
    memset(p->cmdBuffer.remaining, 0, sizeof p->cmdBuffer.remaining);
    action = ACT_NONE;
    crouchHeld = 0;
  }
  Act(p, action, crouchHeld);
  // Any button event shortens the recovery of a player being hit, by a quarter when lying and a
  // tenth when falling, rounded down: lying, 20 becomes 15, then 11.
  if (event != 0 && p->moveType == MOVETYPE_H) {
    int &rt = p->hitVars.recoverTime;
    if (p->stateType == STATETYPE_L)
      rt = (int)((float)rt * 0.75f);
    else if (p->hitVars.fallCount > 0)
      rt = (int)((float)rt * 0.9f);
  }
}

// With both bind pointers given, they receive live coordinates to follow and x, y hold the offset
// from them; otherwise x, y are a position taken now. Each output may be null. An unlisted type
// yields zeros, facing 1 and screen 1, and leaves the bind pointers unwritten.
void PosTypeResolve(Player *p, int type, const PlayerRelatives *rel, float *x, float *y, float **bindX,
                    float **bindY, int *facing, int *screen) {
  float ox = 0, oy = 0;
  int of = 1, os = 1;
  const PlayerGameView *view = PlayerGameViewOf(p);
  int both = bindX && bindY;
  switch (type) {
    case POSTYPE_P1:
    case POSTYPE_P2: {
      Player *a = p;
      if (type == POSTYPE_P2) {
        a = rel ? rel->nearestEnemy : nullptr;
        if (!a) {
          WarnPlayer(p, "tried to use relative pos of non-existent p2");
          // Without an enemy the player itself serves as the reference, so the outputs stay
          // usable.
          a = p;
        }
      }
      of = a->facing;
      os = 0;
      if (both) {
        *bindX = &a->screenX;
        *bindY = &a->screenY;
      } else {
        ox = a->x;
        oy = a->y;
      }
      break;
    }
    case POSTYPE_FRONT:
    case POSTYPE_BACK:
    case POSTYPE_LEFT:
    case POSTYPE_RIGHT: {
      int w = p->slots ? p->slots->gameWidth : 320;
      int left = type == POSTYPE_LEFT || (type == POSTYPE_FRONT && p->facing < 0) ||
                 (type == POSTYPE_BACK && p->facing > 0);
      of = type == POSTYPE_FRONT || type == POSTYPE_BACK ? p->facing : 1;
      if (both) {
        // Bound to the camera itself: the shake is not carried along.
        *bindX = const_cast<float *>(&view->cameraX);
        *bindY = const_cast<float *>(&view->cameraY);
        ox = (float)(view->viewOffsetX - view->shakeX) * view->stageScale;
        oy = (float)(view->viewOffsetY - view->shakeY) * view->stageScale;
      } else {
        // From the view's centre to its left edge: at width 320 and view x 0 this is -160, and the
        // right edge below becomes 159.
        ox = CameraViewX(view) - (float)(w / 2);
        oy = 0;
      }
      if (!left) ox += (float)(w - 1);
      break;
    }
    default:
      break;
  }
  if (x) *x = ox;
  if (y) *y = oy;
  if (facing) *facing = of;
  if (screen) *screen = os;
}
