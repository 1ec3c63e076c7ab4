// The reset that begins every round and the players' start positions.
#include <cstring>

#include "characters/Player.h"
#include "characters/Team.h"
#include "core/Containers.h"
#include "fight/AfterImage.h"
#include "fight/Camera.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "frontend/Match.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"
#include "graphics/scene/BG.h"
#include "graphics/scene/DrawList.h"

namespace {

enum { STATE_ROUND_START = 5900 };

void ResetRoundBlock(MatchEnv *m) {
  RoundBlock *r = m->round;
  const FightRoundDef *d = &m->screen->round;
  r->ended = 0;
  r->winPoseSkip = 0;
  r->fadeOutEnd = d->overTime;
  r->slowDuration = r->slowStep = r->slowCounter = 0;
  r->introCounter = 0;
  r->overTimeCopy = 0;
  r->state = ROUND_FADE_IN;
  r->winner = 0;
  r->endKind = ROUND_END_NONE;
  r->stateTime = 0;
  r->fightingTime = 0;
  // A count of at least 1 keeps the timer product from becoming zero or negative through the fight
  // screen's setting.
  int perCount = m->screen->time.framesPerCount >= 1 ? m->screen->time.framesPerCount : 1;
  bool noTimer = m->modeClass == 3 || m->demo || m->survivalSide != 0 || m->optTime == -1;
  // The extra count less one frame makes the first count last its full time: 99 at 60 frames per
  // count gives 100 * 60 - 1 = 5999, and 5999 / 60 is still 99. A timer of -1 means the round has
  // no time limit.
  r->timer = noTimer ? -1 : (m->optTime + 1) * perCount - 1;
}

void ResetMainPlayer(MatchEnv *m, Player *p) {
  // PlayerReset may overwrite these three, so they are kept aside. Control and power always go
  // back; life goes back only on a side that does not refill between rounds.
  int ai = p->aiControlled, life = p->life, power = p->ownPower;
  PlayerReset(p);
  PlayerChangeState(p, STATE_ROUND_START);
  InputBufPoll(&p->input, p->keys);
  p->aiControlled = ai;
  p->ownPower = p->displayedPower = power;
  // Demo players start with full power. The limit is read through powerMax when that pointer is
  // set, else from the player's own maximum.
  if (m->demo) {
    int max = p->powerMax ? *p->powerMax : p->ownPowerMax;
    p->ownPower = p->displayedPower = p->lastPowerLevel = max;
  }
  const TeamSide *side = p->side == 1 || p->side == 2 ? &m->teams->sides[p->side - 1] : nullptr;
  if (side && side->refillEachRound == 0) p->life = life;
  // Copied last, after life has its final value, so the bars start level with it.
  p->displayedLife = p->redLife = p->life;
}

float AverageLifeRatio(const TeamEntry *e, const PlayerSlots *ps) {
  int n = e->memberCount < TEAM_MAX_MEMBERS ? e->memberCount : TEAM_MAX_MEMBERS;
  if (n <= 0) return 0.0f;
  float sum = 0;
  for (int i = 0; i < n; i++) {
    int slot = e->members[i].slot;
    // A missing player adds nothing to the sum but still counts in n: one member at 500 of 1000
    // beside an empty slot gives 0.5 / 2 = 0.25.
    if (slot < 1 || slot > ps->slotCount || !ps->players[slot]) continue;
    const Player *p = ps->players[slot];
    if (p->lifeMax > 0) sum += (float)p->life / (float)p->lifeMax;
  }
  return sum / n;
}

void ApplyOverrides(MatchEnv *m, PlayerSlots *ps) {
  for (int n = 1; n <= PLAYER_MAIN_SLOTS && n <= ps->slotCount; n++) {
    Player *p = ps->players[n];
    if (!p) continue;
    // A negative override means "leave as it is", so 0 is a real value here and in the two cases
    // below.
    if (m->overrideAi[n - 1] >= 0) p->aiControlled = m->overrideAi[n - 1];
    int life = m->overrideLife[n - 1];
    // The maximum is set along with the life, so an overridden player begins with a full bar.
    if (life >= 0) p->life = p->lifeMax = p->displayedLife = p->redLife = life;
    int power = m->overridePower[n - 1];
    if (power >= 0) {
      if (p->power) *p->power = power;
      p->displayedPower = p->lastPowerLevel = power;
    }
  }
}

void ResetCamera(MatchEnv *m) {
  FightContext *f = m->fight;
  if (!f || !f->stage) return;
  CameraBlock *c = &f->camera;
  c->x = c->targetX = (float)f->stage->settings.startX;
  c->y = c->targetY = (float)f->stage->settings.startY;
  c->intX = (int)c->x;
  c->intY = (int)c->y;
  c->shakeY = 0;
  // The call names no context, so it is made only while m's fight is the one FightContextGet
  // returns.
  if (FightContextGet() == f) CameraUpdateY();
}

// The screen starts black; the round's fade-in brings it up.
void DarkenGlobalEffect(void) {
  const PalGlobalEffect *g = PalGlobalEffectGet();
  if (!g) return;
  const PalEffect &e = g->current;
  if (e.addR || e.addG || e.addB) PalGlobalEffectSetAdd(0, 0, 0);
  if (e.mulR || e.mulG || e.mulB) PalGlobalEffectSetMul(0, 0, 0);
}

void PalFXRoundOff(PalFX *fx) {
  if (!fx) return;
  PalFXOff(fx);
  fx->resetPending = 1;
}

}  // namespace

// Resets the round block first, then the players, their positions, the overrides, the camera and
// finally the effects and pauses. It does nothing at all when the round, screen, teams or slots
// are absent; the fight context, stage and hooks may be missing, and their steps are skipped.
void RoundStartReset(void) {
  MatchEnv *m = MatchEnvGet();
  if (!m || !m->round || !m->screen || !m->teams || !m->teams->slots) return;
  PlayerSlots *ps = m->teams->slots;
  if (m->hooks.soundHaltAll) m->hooks.soundHaltAll();
  ResetRoundBlock(m);
  for (int i = 1; i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (!p) continue;
    // Main players are reset in place, while active helpers are switched off and remain in their
    // slots.
    if (!p->helper)
      ResetMainPlayer(m, p);
    else if (p->active)
      PlayerSetActive(ps, i, 0);
  }
  TeamSetLife(&m->teams->sides[0], 0);
  TeamSetLife(&m->teams->sides[1], 0);
  RoundResetPositions();
  for (int s = 0; s < TEAM_SIDES; s++)
    m->teams->sides[s].avgLifeRatio = AverageLifeRatio(&m->teams->matchEntry[s], ps);
  // Control is taken after the resets and state changes, so none of them can leave a player able
  // to act at the start.
  for (int i = 1; i <= ps->slotCount; i++)
    if (ps->players[i]) ps->players[i]->ctrl = 0;
  // Has to follow ResetMainPlayer, which writes life, power and the displayed values itself.
  ApplyOverrides(m, ps);
  ResetCamera(m);
  FightContext *f = m->fight;
  if (f && f->drawList) DrawListClear(f->drawList);
  DarkenGlobalEffect();
  if (m->globalAsserts) memset(m->globalAsserts, 0, (size_t)m->globalAssertCount);
  if (f && f->stage && f->stage->settings.resetBg && f->stage->bg) BGReset(f->stage->bg);
  PalFXRoundOff(m->stagePalFX);
  PalFXRoundOff(m->screenPalFX);
  PalFXResetAll();
  // The records stay in the table while it is walked; each is only marked idle and loses its
  // source pointer.
  for (void *rec = m->afterImages ? SlotTableFirst(m->afterImages) : nullptr; rec;
       rec = SlotTableNext(m->afterImages)) {
    AfterImageBuffer *b = (AfterImageBuffer *)rec;
    b->active = 0;
    b->source = nullptr;
  }
  for (ElemList *l : m->elemLists)
    if (l) ElemListClear(l);
  if (m->hooks.pausesClear) m->hooks.pausesClear();
  if (f) {
    f->pauseKind = FIGHT_PAUSE_NONE;
    memset(f->combo, 0, sizeof f->combo);
    f->paused = 0;
  }
  if (m->hooks.inputPauseToggleClear) m->hooks.inputPauseToggleClear();
}

void RoundResetPositions(void) {
  MatchEnv *m = MatchEnvGet();
  if (!m || !m->teams || !m->teams->slots) return;
  PlayerSlots *ps = m->teams->slots;
  const Stage *stage = m->fight ? m->fight->stage : nullptr;
  // Helpers live above the main slots and have no start position in the stage settings, so they
  // are not moved.
  int n = ps->slotCount < PLAYER_MAIN_SLOTS ? ps->slotCount : PLAYER_MAIN_SLOTS;
  for (int i = 1; i <= n; i++)
    if (ps->players[i]) ps->players[i]->velX = ps->players[i]->velY = 0;
  // Without a stage the velocities are still cleared, but positions and facing stay as they were.
  if (!stage) return;
  const StageSettings *st = &stage->settings;
  float scale = st->toGame.xScale;
  for (int i = 1; i <= n; i++) {
    Player *p = ps->players[i];
    if (!p) continue;
    // Facing is 1 or -1, so a difference is settled by negating it. The input buffer is told at
    // the same time, as it keeps its own record of the direction.
    if (p->facing != st->playerFacing[i - 1]) {
      p->facing = -p->facing;
      InputBufSetFacing(&p->input, p->facing == -1);
    }
    // Stage units are turned into game units: a start of -70 at a scale of 2 puts the player at
    // -140.
    p->x = st->playerStartX[i - 1] * scale;
    p->y = st->playerStartY[i - 1] * scale;
  }
}
