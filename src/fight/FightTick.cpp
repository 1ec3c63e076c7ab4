// The fight tick: one tick of game logic in a fixed order of phases (input,
// computer players, round flow, state machines, binds, shake, animations,
// projectiles, afterimages, collisions, camera, elements).
#include <cmath>

#include "characters/Player.h"
#include "characters/PlayerFight.h"
#include "characters/PlayerInput.h"
#include "characters/PlayerLookup.h"
#include "characters/PlayerTick.h"
#include "core/Clock.h"
#include "core/Containers.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/StrUtil.h"
#include "fight/AfterImage.h"
#include "fight/Ai.h"
#include "fight/AiLearn.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/GameLoop.h"
#include "fight/GameLoopLocal.h"
#include "fight/Hit.h"
#include "fight/Lifebar.h"
#include "fight/Proj.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"
#include "graphics/scene/DrawList.h"

namespace {

// RELEASE_BIT marks the code of a key being let go; the two button values are what the low four
// bits of an event are compared with.
enum { RELEASE_BIT = 0x1000, LEFT_BUTTON = 4, RIGHT_BUTTON = 2 };

Player *At(const PlayerSlots *s, int i) { return s->players[i]; }

// An index past the end of the vector reads as not flagged, so asking before Size has run does no
// harm.
int Flag(const GameLoopState *s, int i) { return i < (int)s->active.size() ? s->active[i] : 0; }

// The flagged player of slot i; a helper removed earlier in this tick no longer counts.
Player *Flagged(const GameLoopState *s, const PlayerSlots *ps, int i) {
  Player *p = Flag(s, i) ? ps->players[i] : nullptr;
  return PlayerIsActive(p) ? p : nullptr;
}

// The flag has two copies, the loop's vector and slotTickActive in the fight state. Going through
// this function keeps them equal; the second copy has room for slots 0 to 63, hence the bound.
void SetFlag(GameLoopState *s, PlayerFightState *fs, int i, int v) {
  if (i < (int)s->active.size()) s->active[i] = v;
  if (fs && i >= 0 && i < 64) fs->slotTickActive[i] = v;
}

// The per-slot vectors follow the slot table's size.
void Size(GameLoopState *s, int n) {
  // Slots count from 1, so n slots need n + 1 entries and index 0 stays unused. A change of size
  // wipes every vector, prevEnemy included; at an unchanged size prevEnemy carries over from tick
  // to tick.
  if ((int)s->active.size() == n + 1) return;
  s->active.assign(n + 1, 0);
  s->startX.assign(n + 1, 0);
  s->existed.assign(n + 1, 0);
  s->prevEnemy.assign(n + 1, nullptr);
  s->ticked.assign(n + 1, 0);
}

int IsRoot(const Player *p) { return p && !p->helper && !p->parent; }

// Left and right exchange for a player facing left.
int FacingButton(const Player *p, int ev) {
  if (p->facing != -1) return ev;
  // The low four bits hold the button and the rest is kept as it is, release mark included. With
  // facing -1, 0x1004 splits into 4 and 0x1000 and comes back as 0x1002.
  int b = ev & 0x0F, rest = ev & ~0x0F;
  if (b == LEFT_BUTTON) return rest | RIGHT_BUTTON;
  if (b == RIGHT_BUTTON) return rest | LEFT_BUTTON;
  return ev;
}

// Empties the key ring into the input buffers of the human players. A code is offered to each
// player's own key map, so two players sharing a key both get the event.
void KeyEvents(GameLoopState *s, PlayerSlots *ps) {
  int code;
  while (IntRingPop(&s->fightKeys, &code)) {
    if (code == 0) break;
    // While paused, presses are dropped but releases still go through; otherwise a key let go
    // during the pause would count as held afterwards.
    if (s->paused && !(code & RELEASE_BIT)) continue;
    for (int i = 1; i <= ps->slotCount; i++) {
      Player *p = At(ps, i);
      if (!p || !p->active || p->aiControlled || !p->keys) continue;
      int ev = KeyToButton(code, p->keys);
      if (!ev) continue;
      // The exchange uses the facing at this moment, before AutoTurn runs later in the same tick.
      ev = FacingButton(p, ev);
      if (p->input.locked) continue;
      InputBufPush(&p->input, ev);  // keeps the held state too
    }
  }
}

// elementIndex counts from 0, so an animation of 5 elements is at its last one from index 4.
// Without an animation or action the answer is 0.
int AtLastElement(const Player *p) {
  const AnimAction *a = p->anim ? AnimPlayerAction(p->anim) : nullptr;
  return a && p->anim->elementIndex >= a->elementCount - 1;
}

// State 52 qualifies just when its animation has reached the last element; the other listed states
// qualify throughout.
int InAutoTurnState(const Player *p) {
  switch (p->stateno) {
    case 0:
    case 11:
    case 20:
    case 40:
      return 1;
    case 52:
      return AtLastElement(p);
    default:
      return 0;
  }
}

void AutoTurn(GameLoopState *s, PlayerSlots *ps, const PlayerFightState *fs) {
  const Stage *stage = s->fight ? s->fight->stage : nullptr;
  // A loaded stage's own setting decides; the fight state's value is used just when there is no
  // stage.
  int allowed = stage ? stage->settings.autoTurn : fs->autoTurn;
  if (s->loopKind != LOOP_KIND_MATCH || !allowed) return;
  const RoundBlock *r = s->fight ? s->fight->round : nullptr;
  int over = r && r->state >= ROUND_OVER;
  for (int i = 1; i <= ps->slotCount; i++) {
    Player *p = At(ps, i);
    if (!Flagged(s, ps, i) || !IsRoot(p)) continue;
    // Once the round is over the player turns to the remembered root enemy instead of the nearest
    // one, which is worked out anew each tick. The remembered one must still be active too.
    Player *enemy = over ? s->prevEnemy[i] : p->nearestEnemy;
    if (!PlayerIsActive(enemy) || !InAutoTurnState(p)) continue;
    PlayerAutoTurn(p, enemy);
  }
}

// The state machines: attackers first, then everyone else, then the helpers made meanwhile.
void StateMachines(GameLoopState *s, PlayerSlots *ps, PlayerFightState *fs) {
  for (int i = 0; i <= ps->slotCount; i++) s->ticked[i] = 0;
  // Both appearance marks are cleared before the first tick, so whatever is set afterwards was
  // raised while the state machines ran. Slot 0 is not used and the array ends at 63.
  for (int i = 1; i < 64; i++) fs->slotAppeared[i] = 0;
  fs->playersAppeared = 0;
  // The mark is set before PlayerTick runs, so a player gets at most one tick here even if its
  // moveType changes midway or its slot shows up as appeared.
  auto tick = [&](int i) {
    s->ticked[i] = 1;
    PlayerTick(At(ps, i));
  };
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i) && At(ps, i)->moveType == MOVETYPE_A) tick(i);
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i) && !s->ticked[i]) tick(i);
  // A new helper's own tick may create further helpers, so the scan repeats while arrivals are
  // reported. The guard limits it to slotCount rounds.
  for (int guard = 0; fs->playersAppeared && guard < ps->slotCount; guard++) {
    // Cleared before the scan, so that just the helpers made during this round ask for another
    // one.
    fs->playersAppeared = 0;
    for (int i = 1; i <= ps->slotCount; i++) {
      Player *p = At(ps, i);
      int appeared = i < 64 && fs->slotAppeared[i];
      if (!appeared || !PlayerIsActive(p) || s->ticked[i]) continue;
      // The flags were set before this helper existed. Setting it now lets the later phases, such
      // as binds, animation and afterimages, include the helper in the same tick.
      SetFlag(s, fs, i, 1);
      tick(i);
    }
  }
}

void Shake(GameLoopState *s, PlayerFightState *fs, const RoundBlock *r) {
  ShakeRecord *sh = &fs->shake;
  if (sh->time <= 0 || s->paused || (r && r->slowCounter != 0) || !s->fight) return;
  float ss = FightStageScale();
  if (ss == 0) ss = 1;
  // The angle is in degrees until the final factor. With freq 60, phase 0, ampl -4 and stage scale
  // 1, counter 1 gives sin(60) * -4 = -3.46, which rounds to a shakeY of -3.
  double a = ((double)sh->freq * sh->counter + sh->phase) * M_PI / 180.0;
  s->fight->camera.shakeY = (int)floor(sin(a) * sh->ampl / ss + 0.5);
  CameraUpdateY();
  sh->counter++;
  // The last step puts the offset back to 0 and updates the camera again, so the view does not
  // stay displaced once the shake has ended.
  if (sh->counter >= sh->time) {
    sh->time = 0;
    s->fight->camera.shakeY = 0;
    CameraUpdateY();
  }
}

// A result of 1 makes FightTick return at once, so the frame ends without the remaining phases and
// without drawing.
int HookResult(GameLoopState *s) {
  RoundFlow *flow = s->flow;
  switch (s->loopKind) {
    case LOOP_KIND_MATCH:
      if (!s->paused && RoundTick()) return 1;
      if (GameLoopDemo(s) && DemoFightEndTick()) return 1;
      return 0;
    case LOOP_KIND_WIN_SCREEN:
      return WinScreenTick();
    case LOOP_KIND_SURVIVAL_RESULTS:
      return SurvivalResultsTick();
    default:
      LogPrintf("FightTick: unknown loop kind %d\n", s->loopKind);
      return 0;
  }
}

// AssertSpecial's global flags are read by the round flow this tick; the fight keeps them per tick.
void CopyAssertsToFlow(RoundFlow *flow, const PlayerFightState *fs) {
  if (!flow) return;
  flow->assertIntro = fs->globalAsserts[GASSERT_INTRO];
  flow->assertRoundNotOver = fs->globalAsserts[GASSERT_ROUNDNOTOVER];
  flow->assertNoKO = fs->globalAsserts[GASSERT_NOKO];
  flow->assertNoKOSlow = fs->globalAsserts[GASSERT_NOKOSLOW];
  flow->assertTimerFreeze = fs->globalAsserts[GASSERT_TIMERFREEZE];
}

}  // namespace

// The result is also the index into pauseTime and pauseMoveTime, so it must be tested for -1
// before it is used as one.
int GameLoopPauseActiveKind(const PlayerFightState *fs) {
  switch (fs->pauseKind) {
    case PAUSE_SUPER:
      return 1;
    case PAUSE_PAUSE:
      return 0;
    default:
      return -1;
  }
}

// Without an active pause everyone may move; during one, just a player with move time left for
// that kind.
int GameLoopMayMove(const Player *p, int kind) {
  if (kind < 0) return 1;
  return p->pauseMoveTime[kind] > 0;
}

// The per-slot flag decides who takes part: it is set for active players, taken from those held by
// a pause or frozen, and given to helpers born in this tick. Later phases test it through Flagged,
// so the order of the phases matters.
int FightTick(void) {
  GameLoopState *s = GameLoopGet();
  if (!s || !s->players) return 0;
  PlayerSlots *ps = s->players;
  PlayerFightState *fs = ps->fight ? ps->fight : PlayerFightDefault();
  RoundFlow *flow = s->flow;
  RoundBlock *r = s->fight ? s->fight->round : nullptr;
  Size(s, ps->slotCount);

  // 1: no KO in training and in the demo
  int noKO = s->modeClass == 3 || GameLoopDemo(s);
  ps->noKO = noKO;
  if (flow) flow->noKO = noKO;

  // 2-3
  for (int i = 1; i <= ps->slotCount; i++) SetFlag(s, fs, i, PlayerIsActive(At(ps, i)));
  for (int i = 1; i <= ps->slotCount; i++) {
    Player *p = At(ps, i);
    // Phase 21 needs this: a helper made later in the tick has no start position of its own, and
    // startX may still hold that of the slot's former player.
    s->existed[i] = p != nullptr;
    if (!p) continue;
    s->startX[i] = (int)p->x;
    if (!p->active) continue;
    // Must come before nearestEnemy is replaced on the next line. A helper or an inactive enemy is
    // not stored, so the last good root enemy stays remembered.
    if (PlayerIsActive(p->nearestEnemy) && IsRoot(p->nearestEnemy)) s->prevEnemy[i] = p->nearestEnemy;
    p->nearestEnemy = PlayerNearestEnemy(p);
  }

  // 4
  int kind = GameLoopPauseActiveKind(fs);
  // A player held by the pause loses its flag here and so skips input, state machine, binds and
  // animation in this tick.
  if (kind >= 0)
    for (int i = 1; i <= ps->slotCount; i++)
      if (Flagged(s, ps, i) && !GameLoopMayMove(At(ps, i), kind)) SetFlag(s, fs, i, 0);

  // 5-6
  KeyEvents(s, ps);
  // Keys are handled before this return so that events are not lost on held frames. The result 0
  // still lets the frame be drawn.
  if (s->paused || (r && r->slowCounter > 0)) return 0;

  // 7: computer players: the move-over notices, every active player's tick, the message queues emptied
  AiTickAll(ps);

  // 8
  if (flow) flow->pauseActive = kind >= 0;
  // Copied before phase 12 clears the flags, so the round flow sees what was asserted since the
  // previous clearing.
  CopyAssertsToFlow(flow, fs);
  int ended = HookResult(s);
  if (flow) fs->globalAsserts[GASSERT_INTRO] = (uint8_t)flow->assertIntro;  // an intro skip asserts it
  if (ended) return 1;

  // 9-11
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i) && At(ps, i)->frozen) SetFlag(s, fs, i, 0);
  // Runs after frozen players have lost their flags, so they do not turn, and before the input
  // tick, which therefore works with the new facing.
  AutoTurn(s, ps, fs);
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i)) PlayerInputTick(At(ps, i));

  // 12
  for (int k = 0; k < PLAYER_GLOBAL_ASSERTS; k++) fs->globalAsserts[k] = 0;
  // Cleared ahead of the state machines, which can then assert them afresh. A player held by a
  // pause or frozen keeps its flags, since it gets no tick to set them again.
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i))
      for (int k = 0; k < PLAYER_ASSERT_FLAGS; k++) At(ps, i)->asserts[k] = 0;

  // 13-14
  StateMachines(s, ps, fs);
  // Binds get a pass of their own after the state machines, when the positions those set are
  // complete.
  for (int i = 1; i <= ps->slotCount; i++)
    if (Flagged(s, ps, i)) PlayerBindTick(At(ps, i));

  // 15
  Shake(s, fs, r);

  // 16: animations
  for (int i = 1; i <= ps->slotCount; i++) {
    Player *p = Flagged(s, ps, i);
    // A player in hit pause keeps its current frame. The counter goes down further below, so a
    // value of 1 still holds the animation in this tick.
    if (!p || !p->anim || p->hitPauseTime > 0) continue;
    AnimPlayerStep(p->anim);
  }

  // 17-19, last slot first
  for (int i = ps->slotCount; i >= 1; i--)
    if (Flagged(s, ps, i)) ProjTick(At(ps, i)->projectiles);
  // Unflagged owners are included: their projectiles stand still, but still need a place on the
  // screen.
  for (int i = ps->slotCount; i >= 1; i--)
    if (PlayerIsActive(At(ps, i))) ProjScreenPos(At(ps, i)->projectiles);
  for (int i = ps->slotCount; i >= 1; i--) {
    if (!Flagged(s, ps, i)) continue;
    AfterImageCapturePlayer(At(ps, i));
    AfterImageCaptureProjs(At(ps, i)->projectiles);
  }
  // Counted down after animation and capture have read it and before phase 20. A value of 3 set
  // there holds the animation for the next three ticks.
  for (int i = ps->slotCount; i >= 1; i--)
    if (Flagged(s, ps, i) && At(ps, i)->hitPauseTime > 0) At(ps, i)->hitPauseTime--;

  // 20
  if (!r || r->hitsEnabled) FightCollide(ps);

  // 21: dust under moving players
  if (kind < 0)
    for (int i = ps->slotCount; i >= 1; i--) {
      Player *p = At(ps, i);
      // Positions are compared as integers: moving from 10.2 to 10.9 raises no dust, moving from
      // 10.9 to 11.0 does.
      if (PlayerIsActive(p) && s->existed[i] && (int)p->x != s->startX[i]) DustSpawn(p);
    }

  // 22
  for (int i = ps->slotCount; i >= 1; i--) {
    Player *p = At(ps, i);
    if (PlayerIsActive(p) && !p->frozen) AiObserveTick(p, Flag(s, i));
  }

  // 23
  CameraUpdate();
  CameraSetView();
  // Needs the view set just above; with the old one the players would lag a tick behind the
  // camera.
  for (int i = 1; i <= ps->slotCount; i++)
    if (PlayerIsActive(At(ps, i))) PlayerScreenPos(At(ps, i));

  // 24
  if (s->animObjects) AnimObjectListStep(s->animObjects);
  for (int i = 1; i <= ps->slotCount; i++)
    if (PlayerIsActive(At(ps, i))) ComboCheckAlive(At(ps, i));
  if (s->explods) ElemListTick(s->explods);
  return 0;
}

void AfterImageCapturePlayer(Player *p) {
  if (!p || p->frozen || !p->afterImage) return;
  float cs = FightCharScale(p);
  // A scale of 0 in the constants counts as 1, which keeps the trail from collapsing to nothing.
  float xs = p->constants.xscale != 0 ? p->constants.xscale : 1.0f;
  float ys = p->constants.yscale != 0 ? p->constants.yscale : 1.0f;
  float ax = p->angleDraw ? p->angleScaleX : 1.0f, ay = p->angleDraw ? p->angleScaleY : 1.0f;
  float sx = cs * xs * ax, sy = cs * ys * ay;
  int flags = p->facing != 1 ? 1 : 0;
  // Adding the camera view turns the screen position into one that does not depend on the camera,
  // and drawing subtracts the view again. Captured at 100 with view 40, the image is stored at 140
  // and drawn at 90 once the view is 50.
  if (!AfterImageAdd(p->afterImage, flags, p->screenX + CameraViewX(), p->screenY + CameraViewY(), sx, sy,
                     p->angleDraw ? p->angle : 0.0f, p->hitPauseTime <= 0)) {
    // A result of 0 means the trail is finished. The buffer is marked unused first and the
    // player's pointer dropped last, because the marking goes through that pointer.
    p->afterImage->source = nullptr;
    p->afterImage->active = 0;
    p->afterImage = nullptr;
  }
}

void AfterImageCaptureProj(Projectile *q) {
  if (!q || q->frozen || !q->afterImage) return;
  // Projectiles have no angle here, so just their own scale and the screen scale count.
  float sx = q->scaleX * q->screenScale, sy = q->scaleY * q->screenScale;
  int flags = q->facing != 1 ? 1 : 0;
  if (!AfterImageAdd(q->afterImage, flags, q->screenX + CameraViewX(), q->screenY + CameraViewY(), sx, sy,
                     0.0f, q->hitPause <= 0)) {
    q->afterImage->source = nullptr;
    q->afterImage->active = 0;
    q->afterImage = nullptr;
  }
}

void AfterImageCaptureProjs(ProjArray *table) {
  if (!table || !table->table) return;
  // Runs over the capacity rather than a count of used entries; the callee ignores null entries.
  for (int i = 0; i < table->table->capacity; i++) AfterImageCaptureProj(ProjAt(table, i));
}

void AfterImageDrawProjs(ProjArray *table) {
  if (!table || !table->table) return;
  int dx = -RoundHalfUp(CameraViewX()), dy = -RoundHalfUp(CameraViewY());
  for (int i = 0; i < table->table->capacity; i++) {
    Projectile *q = ProjAt(table, i);
    // Frozen projectiles are drawn as well: freezing stops the capture of new images, not the
    // display of those already stored.
    if (q && q->afterImage) AfterImageDraw(q->afterImage, dx, dy, q->sprPriority);
  }
}
