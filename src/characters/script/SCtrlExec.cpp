#include "characters/script/SCtrlExec.h"
#include "characters/script/SCtrlExecLocal.h"

#include <cfloat>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "characters/Helper.h"
#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/HitDef.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrl.h"
#include "characters/script/SCtrlBlock.h"
#include "characters/script/SCtrlSeams.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/StrUtil.h"

namespace {

using sctrlexec::F;
using sctrlexec::I;

float Units(const Player *p, float v) { return PlayerToGameUnits(p, v); }

// Shared by ChangeState (self 0) and SelfState (self 1). The target state is read while the old
// state still holds, but slots 2 and 3 are read after PlayerChangeState, so their expressions see
// the player in the new state. The changed bits are returned on every path, even when a negative
// state number was replaced by 0.
int ChangeStateCommon(Player *p, const SCtrlElem *c, const PlayerRelatives *rel, int self) {
  int value = I(p, c, 1);
  // The owner is unbound after slot 1 is evaluated and before the change, so PlayerChangeState
  // already works with the player released from a borrowed owner.
  if (self) PlayerStateUnbindOwner(p);
  if (value < 0) {
    WarnPlayer(p, self ? "attempted to selfstate to negative state" : "attempted change to negative state");
    value = 0;
  }
  PlayerChangeState(p, value);
  // The turn uses the control flag and state type as PlayerChangeState left them. It has to stay
  // ahead of the slot 2 read below, which may take control away and would then suppress the turn.
  if (!self && !p->helper && p->ctrl && (p->stateType == STATETYPE_S || p->stateType == STATETYPE_C) &&
      PlayerFightOf(p)->autoTurn && !GameLoopIsResultScreen(PlayerGameViewOf(p)) &&
      PlayerIsActive(rel->nearestEnemy))
    PlayerAutoTurn(p, rel->nearestEnemy);
  int ctrl = I(p, c, 2);
  // -1 leaves control as it is; other values are reduced to 0 or 1.
  if (ctrl != -1) p->ctrl = ctrl != 0;
  int anim = I(p, c, 3);
  // -1 keeps the current animation. Anything lower is an error and plays animation 0, so -5 warns
  // and becomes 0.
  if (anim != -1) {
    if (anim < 0) {
      WarnPlayer(p, "attempted change to negative anim");
      anim = 0;
    }
    PlayerChangeAnim(p, anim);
  }
  return SCTRL_RESULT_CHANGED | SCTRL_RESULT_BY_CTRL;
}

// Element 0 selects the plain change and a positive element the variant that starts at that
// element. A negative element is reset to 0 first, so it also ends in the plain change. The flag
// two picks the Anim2 pair of calls.
void ChangeAnimCommon(Player *p, const SCtrlElem *c, int two) {
  int elem = I(p, c, 2);
  if (elem < 0) {
    WarnPlayer(p, "changed to negative animelem");
    elem = 0;
  }
  int value = I(p, c, 1);
  if (value < 0) {
    WarnPlayer(p, "attempted change to negative anim");
    value = 0;
  }
  if (two)
    elem ? PlayerChangeAnim2Elem(p, value, elem) : PlayerChangeAnim2(p, value);
  else
    elem ? PlayerChangeAnimElem(p, value, elem) : PlayerChangeAnim(p, value);
}

// x and y of the PosSet family: slots 4 and 5, given when marks 1 and 2 are set.
void Motion(Player *p, const SCtrlElem *c, float *x, float *y, int mode) {
  // Mode 0 sets, mode 1 adds and any other mode multiplies. Set and add convert to game units and
  // mirror x by facing: with facing -1, a value of 3 moves x by Units(-3). A multiplier is a bare
  // ratio, so it gets neither conversion nor mirroring. An axis whose mark is 0 is left alone and
  // its value is not evaluated.
  if (I(p, c, 1)) {
    float v = F(p, c, 4);
    switch (mode) {
      case 0:
        *x = Units(p, v * (float)p->facing);
        break;
      case 1:
        *x += Units(p, v * (float)p->facing);
        break;
      default:
        *x *= v;
        break;
    }
  }
  if (I(p, c, 2)) {
    float v = F(p, c, 5);
    switch (mode) {
      case 0:
        *y = Units(p, v);
        break;
      case 1:
        *y += Units(p, v);
        break;
      default:
        *y *= v;
        break;
    }
  }
}

// Keeps a blend weight within 0 to 256, both ends included: -5 gives 0 and 300 gives 256.
int ClampAlpha(int v) { return v < 0 ? 0 : v > 256 ? 256 : v; }

// Each of the three slots is independent, and -1 in a slot keeps that field's present value.
int StateTypeSet(Player *p, const SCtrlElem *c) {
  int v = I(p, c, 1);
  if (v != -1) p->stateType = v;
  v = I(p, c, 2);
  if (v != -1) p->moveType = v;
  v = I(p, c, 3);
  if (v != -1) p->physics = v;
  return 0;
}

// Reads up to three flags in pairs: slot 1 + i holds the flag and slot 4 + i its scope, so the
// second flag comes from slots 2 and 5. A negative flag marks an unused pair. Flags are only
// switched on here, and one past the end of its array is skipped without a warning.
void AssertSpecial(Player *p, const SCtrlElem *c) {
  PlayerFightState *fs = PlayerFightOf(p);
  for (int i = 0; i < 3; i++) {
    int bit = I(p, c, 1 + i);
    if (bit < 0) continue;
    if (I(p, c, 4 + i) == SCTRL_ASSERT_GAME) {
      if (bit < PLAYER_GLOBAL_ASSERTS) fs->globalAsserts[bit] = 1;
    } else if (bit < PLAYER_ASSERT_FLAGS) {
      p->asserts[bit] = 1;
    }
  }
}

// The changed bits are returned even when there is no partner or when stateno is negative and the
// player stays in its state. The facing test runs after the player's own change, so the partner is
// matched to the facing the player has by then.
int TagIn(Player *p, const SCtrlElem *c, const PlayerRelatives *rel) {
  Player *partner = rel->partner;
  if (!partner) return SCTRL_RESULT_CHANGED | SCTRL_RESULT_BY_CTRL;
  int stateno = I(p, c, 1);
  if (stateno >= 0) PlayerChangeState(p, stateno);
  if (partner->facing != p->facing) PlayerTurn(partner);
  // -1 is the default: the partner is left in its state.
  int pstate = I(p, c, 2);
  if (pstate < -1) {
    WarnPlayer(p, "attempted change to negative anim");
  } else if (pstate >= 0) {
    PlayerChangeState(partner, pstate);
    // Standby ends only together with a state change of the partner; with the default -1 the
    // partner keeps its standby flag.
    partner->standby = 0;
  }
  return SCTRL_RESULT_CHANGED | SCTRL_RESULT_BY_CTRL;
}

void Width(Player *p, const SCtrlElem *c) {
  p->widthEdgeFront = I(p, c, 1);
  p->widthEdgeBack = I(p, c, 2);
  p->widthPlayerFront = I(p, c, 3);
  p->widthPlayerBack = I(p, c, 4);
}

void HitBy(Player *p, const SCtrlElem *c) {
  // Two hit filters exist side by side, each with its own time. Slot 3 picks one, and any nonzero
  // value means the second, so the index stays within the arrays.
  int which = I(p, c, 3) ? 1 : 0;
  p->hittable[which] = I(p, c, 1);
  p->hittableTime[which] = I(p, c, 2);
}

void SndPan(Player *p, const SCtrlElem *c) {
  int channel = I(p, c, 1);
  if (channel < 0 || channel > 31) {
    WarnPlayerf(p, "attemted to pan illegal channel number %i", channel);
    return;
  }
  // The offset is mirrored by facing. When slot 3 is 0 it is also taken relative to the player's
  // place on screen: with x 120, cameraX 100 and a mirrored offset of -10, the pan is 120 - 100 -
  // 10 = 10. With slot 3 nonzero the offset of -10 is sent as it is.
  int pan = TruncToIntSat(Units(p, (float)I(p, c, 2)) * (float)p->facing);
  if (!I(p, c, 3)) pan = TruncToIntSat(p->x - PlayerGameViewOf(p)->cameraX + (float)pan);
  PlayerSeamCall(p, PLAYER_SEAM_SND_PAN, nullptr, (float)channel, (float)pan);
}

void EnvColor(Player *p, const SCtrlElem *c) {
  int time = I(p, c, 2);
  if (time < -1) {
    WarnPlayer(p, "set illegal envcolortime");
    time = 1;
  }
  // -1 passes through unchanged, while other times grow by one: 5 is sent as 6, and an illegal -3
  // first becomes 1 and is sent as 2.
  if (time != -1) time += 1;
  PlayerSeamCall(p, PLAYER_SEAM_ENV_COLOR, nullptr, (float)I(p, c, 4), (float)I(p, c, 5), (float)I(p, c, 6),
                 (float)time, (float)(I(p, c, 3) != 0));
}

void GameMakeAnim(Player *p, const SCtrlElem *c) {
  // This call has to come before screenX and screenY are read for the position below.
  PlayerSeamCall(p, PLAYER_SEAM_SCREEN_POS, nullptr);
  int value = I(p, c, 1);
  if (value < 0) {
    WarnPlayer(p, "made negative gameanim");
    value = 0;
  }
  const PlayerGameView *v = PlayerGameViewOf(p);
  float x = Units(p, F(p, c, 4)) * (float)p->facing + p->screenX + CameraViewX(v);
  float y = Units(p, F(p, c, 5)) + p->screenY + CameraViewY(v);
  int ix = TruncToIntSat(x), iy = TruncToIntSat(y);
  int random = I(p, c, 3);
  if (random > 0) {
    // For a non-negative draw the spread is centred on the position: random 10 gives -5 to 4. The
    // x part is mirrored by facing, and each axis takes its own draw. Random 0 skips this branch,
    // which also avoids a modulo by zero.
    ix += (RandNext() % random - random / 2) * p->facing;
    iy += RandNext() % random - random / 2;
  } else if (random < 0) {
    WarnPlayer(p, "negative random param for GameMakeAnim");
  }
  PlayerSeamCall(p, PLAYER_SEAM_GAME_MAKE_ANIM, nullptr, (float)value, (float)ix, (float)iy,
                 (float)(I(p, c, 2) ? 2 : 1), (float)(p->facing == -1));
}

void MakeDust(Player *p, const SCtrlElem *c) {
  int spacing = I(p, c, 3);
  // Spacing is a divisor in the tick test below, so it must be at least 1. With spacing 3, dust
  // appears when roundStateTime is 0, 3, 6 and so on.
  if (spacing < 1) {
    WarnPlayer(p, "makedust spacing <= 0");
    spacing = 1;
  }
  if (!p->slots || p->slots->roundStateTime % spacing != 0) return;
  PlayerSeamCall(p, PLAYER_SEAM_SCREEN_POS, nullptr);
  const PlayerGameView *v = PlayerGameViewOf(p);
  for (int which = 0; which < 2; which++) {
    // The second puff is optional: slot 6 says whether slots 4 and 5 hold a position for it. The
    // first puff takes its position from slots 1 and 2 as ints.
    if (which == 1 && F(p, c, 6) == 0.0f) break;
    float px = which ? F(p, c, 4) : (float)I(p, c, 1);
    float py = which ? F(p, c, 5) : (float)I(p, c, 2);
    // Each axis gets its own jitter of -1, 0 or 1 for a non-negative draw, so repeated puffs do
    // not land on exactly the same spot.
    float x = Units(p, px) * (float)p->facing + p->screenX + CameraViewX(v) + (float)(RandNext() % 3 - 1);
    float y = Units(p, py) + p->screenY + CameraViewY(v) + (float)(RandNext() % 3 - 1);
    PlayerSeamCall(p, PLAYER_SEAM_MAKE_DUST, nullptr, (float)TruncToIntSat(x), (float)TruncToIntSat(y));
  }
}

void PalFXRun(Player *p, const SCtrlElem *c) {
  const PalFXParams *b = (const PalFXParams *)c->block;
  if (!b) return;
  // The player kind writes to the effect stored in the player itself; other kinds are looked up by
  // SCtrlPalFXTarget, and a null result means nothing is changed.
  PalFX *target = b->kind == PALFX_KIND_PLAYER ? &p->palFX : SCtrlPalFXTarget(b->kind);
  if (target) SCtrlEvalPalFX(b, target, p);
}

// Kind is 0 for Pause and 1 for SuperPause and doubles as the index into the time arrays, so the
// two pauses keep separate times. The last one run decides pauseKind. SuperPauseRest later reads
// entry 1 of pauseTime and pauseMoveTime, which must be filled by then.
void Pause(Player *p, const void *block, int kind) {
  PauseSettings s{};
  SCtrlEvalPause((const PauseParams *)block, kind, &s, p);
  PlayerFightState *fs = PlayerFightOf(p);
  fs->pauseKind = kind == 0 ? PAUSE_PAUSE : PAUSE_SUPER;
  fs->pauseTime[kind] = s.time;
  fs->pauseEndCmdBufTime[kind] = s.endCmdBufTime;
  p->pauseMoveTime[kind] = s.moveTime;
}

void Projectile_(Player *p, const SCtrlElem *c, const PlayerRelatives *rel) {
  const ProjectileParams *b = (const ProjectileParams *)c->block;
  if (!b) return;
  int slot = SCtrlEvalProjectile(p, b, rel, rel->root);
  if (slot < 0) return;
  // The stored record's id: checked once, and not drawn again from a random expression.
  Player *into = rel->root ? rel->root : p;
  const PlayerFightHooks *h = into->slots ? &into->slots->hooks : nullptr;
  const Projectile *made = h && h->projAt ? h->projAt(into->projectiles, slot) : nullptr;
  p->lastProjId = made ? made->id : ExprEvalInt(p, &b->projId, 1);
}

void AfterImage(Player *p, const SCtrlElem *c) {
  // The record is taken on first use and kept on the player, so later AfterImage controllers
  // refill the same one. If none can be had, the controller does nothing.
  if (!p->afterImage) p->afterImage = SCtrlAfterImageTake();
  if (p->afterImage && c->block)
    SCtrlEvalAfterImage((const AfterImageParams *)c->block, p->afterImage, p->anim, p);
}

void AfterImageTime(Player *p, const SCtrlElem *c) {
  if (!p->afterImage) return;
  int time = I(p, c, 1);
  if (time < -1) {
    WarnPlayer(p, "set illegal afterimagetime");
    time = 1;
  }
  PlayerSeamCall(p, PLAYER_SEAM_AFTERIMAGE_TIME, p->afterImage, (float)time);
}

void RemapPal(Player *p, const SCtrlElem *c) {
  int s1 = I(p, c, 1), s2 = I(p, c, 2), d1 = I(p, c, 4), d2 = I(p, c, 5);
  // Both sprite sets receive the same mapping, and each reports its own failure, so one bad
  // mapping can warn twice.
  for (int copy = 0; copy < 2; copy++) {
    SpriteSet *set = copy ? p->ownSprites2 : p->ownSprites;
    if (!PlayerSeamCall(p, PLAYER_SEAM_REMAP_PAL, set, (float)s1, (float)s2, (float)d1, (float)d2))
      WarnPlayerf(p, "can't map palette %i,%i to %i,%i", s1, s2, d1, d2);
  }
}

void RemoveExplod(Player *p, const SCtrlElem *c) {
  int id = I(p, c, 1);
  if (id < -1) {
    WarnPlayer(p, "removal of illegal explod ID");
    id = -1;
  }
  PlayerSeamCall(p, PLAYER_SEAM_EXPLOD_REMOVE, nullptr, (float)p->id, (float)id);
}

void ExplodBindTime(Player *p, const SCtrlElem *c) {
  int id = I(p, c, 1);
  if (id < -1) {
    WarnPlayer(p, "illegal ID to explodbindtime");
    id = -1;
  }
  int time = I(p, c, 2);
  if (time < -1) {
    WarnPlayer(p, "illegal explodbindtime");
    time = -1;
  }
  PlayerSeamCall(p, PLAYER_SEAM_EXPLOD_BIND_TIME, nullptr, (float)id, (float)time);
}

void HitFallSet(Player *p, const SCtrlElem *c) {
  if (I(p, c, 1) != -1) p->hitVars.fall = I(p, c, 1);
  // SCTRL_FLOAT_NONE marks an axis that was not given, which leaves 0 free as a real velocity.
  float x = F(p, c, 4), y = F(p, c, 5);
  if (x != SCTRL_FLOAT_NONE) p->hitVars.fallXVel = x;
  if (y != SCTRL_FLOAT_NONE) p->hitVars.fallYVel = y;
}

// The stored x fall velocity is relative to facing and is mirrored here: with facing -1, a stored
// 2 gives velX -2. An axis marked SCTRL_FLOAT_NONE keeps its current velocity.
void HitFallVel(Player *p) {
  if (p->hitVars.fallXVel != SCTRL_FLOAT_NONE) p->velX = (float)p->facing * p->hitVars.fallXVel;
  if (p->hitVars.fallYVel != SCTRL_FLOAT_NONE) p->velY = p->hitVars.fallYVel;
}

void FallEnvShake(Player *p) {
  // The stored shake is used once: its time is cleared at the end, so a second FallEnvShake does
  // nothing until a new time is set. Starting it overwrites the shake shared by the whole fight
  // and restarts its counter.
  if (p->hitVars.fallEnvShakeTime <= 0) return;
  ShakeRecord &s = PlayerFightOf(p)->shake;
  s.time = p->hitVars.fallEnvShakeTime;
  s.ampl = p->hitVars.fallEnvShakeAmpl;
  s.freq = p->hitVars.fallEnvShakeFreq;
  s.phase = p->hitVars.fallEnvShakePhase;
  s.dir = p->hitVars.fallEnvShakeDir;
  s.counter = 0;
  p->hitVars.fallEnvShakeTime = 0;
}

}  // namespace

int PlayerSCtrlRunElem(Player *p, const SCtrlElem *c, const PlayerRelatives *rel) {
  // The snapshot must be taken before the controller runs, since the effect may overwrite these
  // same fields.
  if (p->ai) {
    p->ai->prevState.stateno = p->stateno;
    p->ai->prevState.stateType = p->stateType;
    p->ai->prevState.moveType = p->moveType;
    p->ai->prevState.ctrl = p->ctrl;
  }
  int customBefore = p->owner.states != nullptr;
  int r = PlayerSCtrlApplyElem(p, c, rel);
  // A move is recorded for the learner only if a controller changed the state, the player used its
  // own states both before and after, and commands were given this tick. A list whose first entry
  // is -1 is empty. customBefore is needed because SelfState clears the owner during the call,
  // which would otherwise make a borrowed state look like the player's own choice.
  if (p->active && (r & SCTRL_RESULT_BY_CTRL) && !customBefore && !p->owner.states && p->ai &&
      p->ai->tickCmds[0] != -1) {
    IntListCopy(p->ai->tickCmds, p->ai->moveCmds);
    p->ai->moveStartTick = PlayerGameViewOf(p)->gameTick;
    PlayerSeamCall(p, PLAYER_SEAM_AI_MOVE_START, nullptr);
    PlayerSeamCall(p, PLAYER_SEAM_AI_ANNOUNCE, nullptr);
  }
  return r;
}

// Returns 0 for effects that leave the state alone, and result bits for state changes, tags and
// the removal of a helper. Controllers whose parameters sit in a block skip their work, or pass
// the block on, according to each case.
int PlayerSCtrlApplyElem(Player *p, const SCtrlElem *c, const PlayerRelatives *rel) {
  switch (c->type) {
    case SCTRL_NONE:
      return 0;
    case 1000:
      return 0;
    case SCTRL_CHANGESTATE:
      return ChangeStateCommon(p, c, rel, 0);
    case SCTRL_SELFSTATE:
      return ChangeStateCommon(p, c, rel, 1);
    case SCTRL_TURN:
      PlayerTurn(p);
      return 0;
    case SCTRL_LIFESET:
      PlayerSetLife(p, I(p, c, 1));
      return 0;
    case SCTRL_LIFEADD:
      // The seam takes damage rather than gained life, hence the minus sign: a LifeAdd of -50 is
      // sent as 50 damage.
      PlayerSeamCall(p, PLAYER_SEAM_HIT_DAMAGE_LIFE, nullptr, (float)-I(p, c, 1), (float)I(p, c, 2),
                     (float)I(p, c, 3));
      return 0;
    case SCTRL_POWERSET:
      PlayerSetPower(p, I(p, c, 1));
      return 0;
    case SCTRL_POWERADD:
      // The power value is reached through a pointer that may be null, and then counts as 0.
      PlayerSetPower(p, (p->power ? *p->power : 0) + I(p, c, 1));
      return 0;
    case SCTRL_CTRLSET:
      p->ctrl = I(p, c, 1) != 0;
      return 0;
    case SCTRL_POSSET:
      // x is measured from the camera and, unlike the values handled by Motion, is not mirrored by
      // facing.
      if (I(p, c, 1)) p->x = Units(p, F(p, c, 4)) + PlayerGameViewOf(p)->cameraX;
      if (I(p, c, 2)) p->y = Units(p, F(p, c, 5));
      return 0;
    case SCTRL_POSADD:
      Motion(p, c, &p->x, &p->y, 1);
      return 0;
    case SCTRL_POSFREEZE:
      p->posFreeze = I(p, c, 1);
      return 0;
    case SCTRL_VELSET:
      Motion(p, c, &p->velX, &p->velY, 0);
      return 0;
    case SCTRL_VELADD:
      Motion(p, c, &p->velX, &p->velY, 1);
      return 0;
    case SCTRL_VELMUL:
      Motion(p, c, &p->velX, &p->velY, 2);
      return 0;
    case SCTRL_GRAVITY:
      p->velY += p->constants.yaccel * PlayerOwnScale(p);
      return 0;
    case SCTRL_OFFSET:
      if (I(p, c, 1)) p->drawOffsetX = Units(p, F(p, c, 4));
      if (I(p, c, 2)) p->drawOffsetY = Units(p, F(p, c, 5));
      return 0;
    case SCTRL_HITBY:
      HitBy(p, c);
      return 0;
    case SCTRL_CHANGEANIM:
      ChangeAnimCommon(p, c, 0);
      return 0;
    case SCTRL_CHANGEANIM2:
      ChangeAnimCommon(p, c, 1);
      return 0;
    case SCTRL_PLAYSND:
      if (c->block) SCtrlEvalPlaySnd((const PlaySndParams *)c->block, p);
      return 0;
    case SCTRL_STOPSND: {
      int channel = I(p, c, 1);
      // Valid channels are 0 to 31, and -1 is also let through to the seam.
      if (channel < -1 || channel > 31)
        WarnPlayerf(p, "stopped illegal channel number %i", channel);
      else
        PlayerSeamCall(p, PLAYER_SEAM_SND_STOP, nullptr, (float)channel);
      return 0;
    }
    case SCTRL_SNDPAN:
      SndPan(p, c);
      return 0;
    case SCTRL_HITDEF:
    case SCTRL_REVERSALDEF:
      if (c->block) SCtrlActivateHitDef((const HitDefParams *)c->block, p, c->type == SCTRL_REVERSALDEF);
      return 0;
    case SCTRL_PROJECTILE:
      Projectile_(p, c, rel);
      return 0;
    case SCTRL_WIDTH:
      Width(p, c);
      return 0;
    case SCTRL_SCREENBOUND:
      p->screenBound = I(p, c, 1) != 0;
      p->cameraFollowX = I(p, c, 2) != 0;
      p->cameraFollowY = I(p, c, 3) != 0;
      return 0;
    case SCTRL_SPRPRIORITY:
      p->sprPriority = I(p, c, 1);
      return 0;
    case SCTRL_ANGLEDRAW: {
      p->angleDraw = 1;
      float v = F(p, c, 4);
      if (v != SCTRL_FLOAT_NONE) p->angle = v;
      // Scales multiply into the present ones, so two AngleDraw controllers with 2 and 1.5 give a
      // factor of 3 until the scale is set anew. The angle is replaced instead, and only when it
      // was given.
      p->angleScaleX *= F(p, c, 5);
      p->angleScaleY *= F(p, c, 6);
      return 0;
    }
    case SCTRL_ANGLESET:
      p->angle = F(p, c, 4);
      return 0;
    case SCTRL_ANGLEADD:
      p->angle += F(p, c, 4);
      return 0;
    case SCTRL_ANGLEMUL:
      p->angle *= F(p, c, 4);
      return 0;
    case SCTRL_TRANS:
      p->trans = I(p, c, 1);
      p->alphaSrc = ClampAlpha(I(p, c, 2));
      p->alphaDst = ClampAlpha(I(p, c, 3));
      return 0;
    case SCTRL_ATTACKDIST:
      p->hitDef.guardDist = I(p, c, 1);
      return 0;
    case SCTRL_PLAYERPUSH:
      p->playerPush = I(p, c, 1) != 0;
      return 0;
    case SCTRL_HITFALLSET:
      HitFallSet(p, c);
      return 0;
    case SCTRL_HITVELSET:
      if (I(p, c, 1)) p->velX = (float)p->hitVars.xVelAdd + p->hitVars.xVel;
      if (I(p, c, 2)) p->velY = (float)p->hitVars.yVelAdd + p->hitVars.yVel;
      return 0;
    case SCTRL_HITFALLDAMAGE:
      // The damage is cleared once applied, so running the controller again takes no more life.
      PlayerSetLife(p, p->life - p->hitVars.fallDamage);
      p->hitVars.fallDamage = 0;
      return 0;
    case SCTRL_HITFALLVEL:
      HitFallVel(p);
      return 0;
    case SCTRL_HITADD: {
      int v = I(p, c, 1);
      for (int &h : p->hitCounters) h += v;
      PlayerSeamCall(p, PLAYER_SEAM_COMBO_ADD_HITS, nullptr, (float)p->side, (float)v);
      return 0;
    }
    case SCTRL_ATTACKMULSET:
      // The attack constant is a percentage: a value of 1.5 with attack 120 gives 1.8.
      p->attackMul = F(p, c, 4) * (float)p->constants.attack / 100.0f;
      return 0;
    case SCTRL_DEFENCEMULSET:
      // Defence divides, so a higher constant lowers the result: value 1 with defence 200 gives
      // 0.5. A constant of 0 would divide by zero, and the old multiplier is kept.
      if (p->constants.defence != 0) p->defenceMul = F(p, c, 4) * 100.0f / (float)p->constants.defence;
      return 0;
    case SCTRL_STATETYPESET:
      return StateTypeSet(p, c);
    case SCTRL_HITOVERRIDE: {
      int slot = I(p, c, 1);
      if (slot < 0 || slot >= PLAYER_HIT_OVERRIDES) {
        WarnPlayer(p, "illegal override slot: 0 assumed");
        slot = 0;
      }
      if (c->block) SCtrlEvalHitOverride((const HitOverrideParams *)c->block, &p->hitOverrides[slot], p);
      return 0;
    }
    case SCTRL_MOVEHITRESET:
      p->moveContact = 0;
      return 0;
    case SCTRL_VICTORYQUOTE:
      if (!p->helper) PlayerSeamCall(p, PLAYER_SEAM_VICTORY_QUOTE, nullptr, (float)I(p, c, 1));
      return 0;
    case SCTRL_ASSERTSPECIAL:
      AssertSpecial(p, c);
      return 0;
    case SCTRL_ENVSHAKE:
      if (c->block) SCtrlEvalEnvShake((const EnvShakeParams *)c->block, &PlayerFightOf(p)->shake, p);
      return 0;
    case SCTRL_FALLENVSHAKE:
      FallEnvShake(p);
      return 0;
    case SCTRL_ENVCOLOR:
      EnvColor(p, c);
      return 0;
    case SCTRL_GAMEMAKEANIM:
      GameMakeAnim(p, c);
      return 0;
    case SCTRL_AFTERIMAGE:
      AfterImage(p, c);
      return 0;
    case SCTRL_AFTERIMAGETIME:
      AfterImageTime(p, c);
      return 0;
    case SCTRL_PAUSE:
      Pause(p, c->block, 0);
      return 0;
    case SCTRL_MAKEDUST:
      MakeDust(p, c);
      return 0;
    case SCTRL_PALFX:
      PalFXRun(p, c);
      return 0;
    case SCTRL_REMAPPAL:
      RemapPal(p, c);
      return 0;
    case SCTRL_EXPLOD:
      PlayerSeamCall(p, PLAYER_SEAM_EXPLOD_RUN, c->block);
      return 0;
    case SCTRL_MODIFYEXPLOD:
      PlayerSeamCall(p, PLAYER_SEAM_MODIFY_EXPLOD_RUN, c->block);
      return 0;
    case SCTRL_REMOVEEXPLOD:
      RemoveExplod(p, c);
      return 0;
    case SCTRL_EXPLODBINDTIME:
      ExplodBindTime(p, c);
      return 0;
    case SCTRL_HELPER:
      if (c->block) HelperSpawn(p, (const HelperParams *)c->block, rel->nearestEnemy);
      return 0;
    case SCTRL_DESTROYSELF:
      if (!p->helper) {
        WarnPlayer(p, "destroyself called for non-helper");
        return 0;
      }
      HelperRemove(p);
      // Tells the caller that the helper has been removed. The changed bits are not set, so
      // PlayerSCtrlRunElem records no move for it.
      return SCTRL_RESULT_DESTROYED;
    case SCTRL_TAGIN:
      return TagIn(p, c, rel);
    case SCTRL_TAGOUT:
      p->standby = 1;
      return SCTRL_RESULT_CHANGED | SCTRL_RESULT_BY_CTRL;
    case SCTRL_SUPERPAUSE:
      // The times must be stored before ApplyMore runs, because SuperPauseRest checks the move
      // time against the pause time and derives the hit immunity from it.
      Pause(p, c->block, 1);
      break;  // the rest below
    default:
      break;
  }
  // Reached by SuperPause and by types without a case above. ApplyMore clears handled for a code
  // it does not know either.
  int handled = 0;
  int r = sctrlexec::ApplyMore(p, c, rel, &handled);
  if (!handled) {
    ErrorTextSet("PlayerSCtrlApplyElem not recognised");
    ErrExit();
  }
  return r;
}
