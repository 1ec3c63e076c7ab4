// The round state machine: fade-in, intro, fight, round over and win poses,
// judged every tick by KO, double KO or time over.
#include "characters/Player.h"
#include "characters/Team.h"
#include "core/Log.h"
#include "fight/Elem.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/RoundLocal.h"
#include "graphics/Palette.h"

namespace {

// Shared through RoundFlowGet, so the win icon and result screen functions see the same round as
// RoundTick. It is borrowed, and while it is null RoundTick returns 0.
RoundFlow *gFlow;

bool MainActive(const Player *p) { return PlayerIsActive(p) && !p->helper; }

void Sound(RoundFlow *f, const int sound[2]) {
  if (f->hooks.playSound && sound[0] >= 0) f->hooks.playSound(sound);
}

int MatchResult(RoundFlow *f) { return f->hooks.matchGetResult ? f->hooks.matchGetResult() : 0; }

void ResetPositions(RoundFlow *f) {
  if (f->hooks.resetPositions) f->hooks.resetPositions();
}

void EndKindSound(RoundFlow *f) {
  const RoundBlock *r = f->round;
  switch (r->endKind) {
    case ROUND_END_NONE:
      break;
    case ROUND_END_KO:
      Sound(f, f->def->koSnd);
      break;
    case ROUND_END_DKO:
      Sound(f, f->def->dkoSnd);
      break;
    case ROUND_END_TIMEOVER:
      Sound(f, f->def->toSnd);
      break;
    default:
      LogPrintf("round flow: unknown end kind %i\n", r->endKind);
      break;
  }
}

// Every active main player.
template <typename F>
void EachMain(RoundFlow *f, F fn) {
  PlayerSlots *s = f->players;
  for (int i = 1; i <= s->slotCount; i++)
    if (MainActive(s->players[i])) fn(s->players[i]);
}

struct SideJudge {
  int counts;   // a member is an active main player
  int down;     // none alive
  int average;  // time-over average
};

// A side starts as down until one member keeps it alive. A bad entry index returns with counts at
// 0, on which Judge gives no verdict.
SideJudge JudgeSide(RoundFlow *f, int s) {
  SideJudge j = {0, 1, 0};
  const TeamSide *side = &f->teams->sides[s];
  if (side->currentEntry < 0 || side->currentEntry >= TEAM_MAX_ENTRIES) return j;
  const TeamEntry *e = &side->entries[side->currentEntry];
  int n = e->memberCount < 0 ? 0 : (e->memberCount > TEAM_MAX_MEMBERS ? TEAM_MAX_MEMBERS : e->memberCount);
  int sum = 0;
  for (int m = 0; m < n; m++) {
    const TeamMember *tm = &e->members[m];
    if (tm->slot < 1 || tm->slot > f->players->slotCount) continue;
    const Player *p = f->players->players[tm->slot];
    if (!p) continue;
    // Life in thousandths plus 1 for being alive, so a living player whose share rounds down to 0
    // still beats a dead one: life 1 of 2000 gives 0 + 1, life 500 of 1000 gives 501.
    sum += (p->alive ? 1 : 0) + (p->lifeMax > 0 ? p->life * 1000 / p->lifeMax : 0);
    if (!MainActive(p)) continue;
    j.counts = 1;
    int keepsAlive = p->alive;
    // A computer partner behind a human one keeps a Simul side up only under Team.LoseOnKO.
    if (e->mode == TEAM_MODE_SIMUL && m > 0 && tm->ai && !e->members[m - 1].ai && !f->teamLoseOnKO)
      keepsAlive = 0;
    if (keepsAlive) j.down = 0;
  }
  // Skipped slots still count in the divisor: 501 and 0 average to 250.
  j.average = n > 0 ? sum / n : 0;
  return j;
}

// Runs at the start of each tick and again from Fight when the clock reaches 0. While both sides
// stand and time remains, the earlier verdict is kept; a KO can still become a double KO until the
// wins are counted.
void Judge(RoundFlow *f) {
  RoundBlock *r = f->round;
  // Once the wins are counted the result stands: the life refill must not turn a time over around.
  if (r->ended) return;
  SideJudge a = JudgeSide(f, 0), b = JudgeSide(f, 1);
  if (!a.counts || !b.counts) return;
  if (a.down && b.down) {
    r->endKind = ROUND_END_DKO;
    r->winner = 0;
  } else if (a.down || b.down) {
    r->endKind = ROUND_END_KO;
    r->winner = a.down ? 2 : 1;
  } else if (r->timer == 0) {
    // The icons go in once, when the clock runs out, not again at the next win count.
    bool first = r->endKind != ROUND_END_TIMEOVER;
    r->endKind = ROUND_END_TIMEOVER;
    r->winner = a.average == b.average ? 0 : (a.average > b.average ? 1 : 2);
    for (int s = 1; s <= TEAM_SIDES && first; s++)
      if (r->winner == 0 || r->winner == s) WinIconSet(WINICON_TIMEOVER, s, 0);
  }
  if (f->noKO) r->endKind = ROUND_END_NONE;
}

// RoundTick runs the new state within the same tick, so its first pass sees a state time of 0.
void EnterState(RoundBlock *r, int state) {
  r->state = state;
  r->stateTime = 0;
}

// A skip request is dropped outside the fade-in and intro, and stays pending while a wipe is
// running.
void IntroSkip(RoundFlow *f) {
  RoundBlock *r = f->round;
  if (r->state != ROUND_FADE_IN && r->state != ROUND_INTRO) r->introSkip = 0;
  if (!r->introSkip || (f->hooks.wipeRunning && f->hooks.wipeRunning())) return;
  r->introSkip = 0;
  r->state = ROUND_FIGHT;
  ResetPositions(f);
  RoundBrightness(f, 256);
  // Fight still runs once in this tick, at -1. RoundTick then raises it to 0, so events timed at 0
  // are met on the next tick.
  r->stateTime = -1;
  if (f->hooks.wipeStart) f->hooks.wipeStart();
  EachMain(f, [](Player *p) {
    p->prevStateno = p->stateno;
    p->stateno = 0;
    p->stateTime = 0;
  });
  PlayerSlots *s = f->players;
  for (int i = 1; i <= s->slotCount; i++)
    if (s->players[i]) s->players[i]->frozen = 0;
  EachMain(f, [f](Player *p) {
    if (f->hooks.projRemoveAll) f->hooks.projRemoveAll(p);
  });
  for (int i = 1; i <= s->slotCount; i++) {
    Player *p = s->players[i];
    if (PlayerIsActive(p) && p->helper && f->hooks.helperRemove) f->hooks.helperRemove(p);
  }
  for (ElemList *l : f->elemLists)
    if (l) ElemListClear(l);
}

// Brightness is 0 up to tick 2, 128 at tick 10 and 256 from tick 18. The start wait time can cut
// the fade short, so full brightness is set before leaving.
void FadeIn(RoundFlow *f) {
  RoundBlock *r = f->round;
  r->hitsEnabled = 0;
  RoundBrightness(f, (r->stateTime - 2) * 16);
  if (r->stateTime >= f->def->startWaitTime) {
    RoundBrightness(f, 256);
    EnterState(r, ROUND_INTRO);
  }
}

void Intro(RoundFlow *f) {
  RoundBlock *r = f->round;
  const FightRoundDef *d = f->def;
  if (r->roundNo == 1) {
    if (r->stateTime < 0)
      f->assertIntro = 1;
    else
      EachMain(f, [](Player *p) { p->frozen = 0; });
  }
  // An asserted intro resets the counter every tick, so the round sound and the intro time are
  // measured from the end of the assertion.
  if (f->assertIntro) r->introCounter = 0;
  if (r->introCounter == d->roundSndTime + 1 && r->roundNo >= 1 && r->roundNo < 10 && !f->demo)
    Sound(f, d->roundSnd[r->roundNo - 1]);
  if (r->introCounter < d->introTime) {
    r->introCounter++;
  } else {
    EnterState(r, ROUND_FIGHT);
    ResetPositions(f);
  }
}

void Fight(RoundFlow *f) {
  RoundBlock *r = f->round;
  const FightRoundDef *d = f->def;
  // The clock starts with control and stands still during a pause or slow motion.
  if (!f->pauseActive && r->slowDuration <= 0 && r->stateTime >= d->ctrlTime && r->timer > 0) {
    if (!f->assertTimerFreeze) r->timer--;
    if (r->timer == 0) {
      // Judged here while still fighting: the round-over state refuses win icons.
      Judge(f);
      // Entered whatever Judge found, so the clock ends the round even with noKO set.
      EnterState(r, ROUND_OVER);
      return;
    }
  }
  if (r->stateTime == d->fightSndTime && !f->demo) Sound(f, d->fightSnd);
  if (r->stateTime == d->ctrlTime) {
    EachMain(f, [](Player *p) {
      p->ctrl = 1;
      if (p->stateno != 0) {
        PlayerStateUnbindOwner(p);
        p->prevStateno = p->stateno;
        p->stateno = 0;
        p->stateTime = 0;
      }
    });
  }
  // An end found at or before ctrlTime is acted on after it at the earliest. fightingTime counts
  // the ticks that stay in the fight, and SurvivalLifeFraction lowers the refill by it.
  if (r->endKind == ROUND_END_NONE || f->assertNoKO || r->stateTime <= d->ctrlTime) {
    r->fightingTime++;
    return;
  }
  EnterState(r, ROUND_OVER);
  if (r->endKind != ROUND_END_TIMEOVER && !f->assertNoKOSlow) {
    r->slowDuration = d->slowTime;
    r->slowStep = 500;
    r->slowCounter = 500;
  }
}

bool Idle(const Player *p) {
  return (p->ctrl && p->stateType == STATETYPE_S && p->moveType == MOVETYPE_I) ||
         (p->stateno == 5150 && p->stateTime >= 1);
}

// On a draw, winner 0, both sides are looked at. 2 - h is the index of the side facing the human
// one: h 1 gives 1, h 2 gives 0.
void PrecacheAtHitTime(RoundFlow *f) {
  const RoundBlock *r = f->round;
  int h = f->humanSide;
  for (int i = 0; i < TEAM_SIDES; i++) {
    if (r->winner == i + 1) continue;
    const TeamSide *side = &f->teams->sides[i];
    if (side->currentEntry + 1 < side->entryCount) {
      LogPrintf("start pre-caching team %i next %i\n", i + 1, side->currentEntry + 1);
      if (f->hooks.precacheQueueTeam) f->hooks.precacheQueueTeam(i, side->currentEntry + 1);
    } else if (2 - h == i && MatchResult(f) == h) {
      if (f->hooks.precacheQueueNextOpponents) f->hooks.precacheQueueNextOpponents();
    } else if (h == i && MatchResult(f) == i + 1) {
      if (f->hooks.precacheQueueTeam) f->hooks.precacheQueueTeam(i, 0);
    }
  }
  if (f->hooks.precacheStart) f->hooks.precacheStart();
}

void SetSlow(RoundBlock *r, int step) {
  r->slowStep = step;
  r->slowCounter = step;
}

void Over(RoundFlow *f) {
  RoundBlock *r = f->round;
  const FightRoundDef *d = f->def;
  int t = r->stateTime;
  r->overTimeCopy = t;
  if (t == d->koSndTime) EndKindSound(f);
  if (r->endKind != ROUND_END_TIMEOVER) {
    // With slowTime 60 the step falls to 200 at tick 5, 100 at 30, 50 at 42 and 25 at 54. When
    // half is 5 or less the 200 is left out, since the step for half is due by then.
    int half = d->slowTime * 5 / 10;
    if (t == 5 && 5 < half) SetSlow(r, 200);
    if (t == half) SetSlow(r, 100);
    if (t == d->slowTime * 7 / 10) SetSlow(r, 50);
    if (t == d->slowTime * 9 / 10) SetSlow(r, 25);
  }
  if (t == d->overWaitTime || (t == 0 && r->timer == 0)) {
    PlayerSlots *s = f->players;
    for (int i = 1; i <= s->slotCount; i++)
      if (PlayerIsActive(s->players[i])) s->players[i]->commandInputOff = 1;
  }
  if (t == d->overHitTime && f->precacheOn) PrecacheAtHitTime(f);
  // RoundTick turns hits back on before every state pass, so this has to be repeated each tick.
  if (t >= d->overWaitTime + 180) r->hitsEnabled = 0;
  if (t < d->overWaitTime) return;
  bool allIdle = true;
  EachMain(f, [&allIdle](Player *p) {
    if (!Idle(p)) allIdle = false;
  });
  // From tick 900 the win poses start even if a player is not idle, so one stuck in a move cannot
  // hold the round open for ever.
  if (t < 900 && !allIdle) return;
  EachMain(f, [](Player *p) { p->ctrl = 0; });
  EnterState(r, ROUND_WIN_POSES);
  r->slowDuration = 0;
}

// The side is 1 or 2 here, while the arrays and SurvivalLifeFraction take 0 or 1. Life is given
// back only if the match is still undecided after this win.
void CountWin(RoundFlow *f, int side) {
  RoundBlock *r = f->round;
  r->wins[side - 1]++;
  // Counted now, so that the match result does not count this round's win again.
  r->ended = 1;
  if (MatchResult(f) != 0) return;
  const TeamSide *ts = &f->teams->sides[side - 1];
  // With life refilled every round the fraction (0 in a plain match) would only empty the winners' bars.
  if (ts->refillEachRound || ts->currentEntry < 0 || ts->currentEntry >= TEAM_MAX_ENTRIES) return;
  const TeamEntry *e = &ts->entries[ts->currentEntry];
  int fraction = SurvivalLifeFraction(side - 1);
  for (int m = 0; m < e->memberCount && m < TEAM_MAX_MEMBERS; m++) {
    int slot = e->members[m].slot;
    if (slot < 1 || slot > f->players->slotCount) continue;
    Player *p = f->players->players[slot];
    // The fraction is in thousandths: 250 with a lifeMax of 1200 gives 300. The product is made in
    // 64 bits so that it cannot overflow an int.
    if (p) PlayerSetLife(p, (int)((int64_t)fraction * p->lifeMax / 1000));
  }
}

// Living players go to state 180 if their side won, 170 if it lost and 175 on a draw; the dead
// keep their state.
void WinTime(RoundFlow *f) {
  RoundBlock *r = f->round;
  int w = r->winner;
  EachMain(f, [f, w](Player *p) {
    if (p->side == w) p->commandInputOff = 0;
    if (!p->alive) return;
    int n = w == 0 ? 175 : (p->side == w ? 180 : 170);
    PlayerChangeState(p, n);
  });
  int winners[2] = {0, 0};
  if (w == 0) {
    // A draw gives a side a win once the draws exceed its limit: with maxDraws 1 the first gives
    // nothing and the second a win, possibly to both sides.
    r->drawnRounds++;
    for (int s = 0; s < TEAM_SIDES; s++)
      if (r->drawnRounds > f->teams->sides[s].maxDraws) winners[s] = 1;
  } else {
    winners[w - 1] = 1;
  }
  for (int s = 0; s < TEAM_SIDES; s++)
    if (winners[s]) CountWin(f, s + 1);
  // Set also when no win was counted, so that Judge stops after a plain draw.
  r->ended = 1;
}

int WinPoses(RoundFlow *f) {
  RoundBlock *r = f->round;
  const FightRoundDef *d = f->def;
  r->hitsEnabled = 0;
  if (d->overWaitTime + r->stateTime == d->koSndTime) EndKindSound(f);
  if (r->stateTime == d->overWinTime) WinTime(f);
  // Keeps the end 19 ticks away, outside the 16 tick fade, so the screen stays bright until the
  // assertion ends or the poses are skipped.
  if (f->assertRoundNotOver && !r->winPoseSkip) r->fadeOutEnd = r->stateTime + 19;
  int left = r->fadeOutEnd - r->stateTime;
  if (left < 16) RoundBrightness(f, left * 16);
  if (r->stateTime < r->fadeOutEnd) return 0;
  // Both ways out return 1, so matchOver is what tells a finished match from a next round.
  int result = MatchResult(f);
  if (result == 1 || result == 2) {
    r->matchWinner = result;
    r->matchWinnerTeam = f->teams->sides[result - 1].entries[0].mode;
    r->matchOver = 1;
    return 1;
  }
  if (f->hooks.matchLogWriteRound) f->hooks.matchLogWriteRound();
  EachMain(f, [](Player *p) { p->roundsExisted++; });
  if (f->hooks.precacheWait) f->hooks.precacheWait();
  if (f->hooks.screenClearPresent) f->hooks.screenClearPresent();
  if (f->hooks.matchNextTeamMember) f->hooks.matchNextTeamMember();
  return 1;
}

int RunState(RoundFlow *f) {
  switch (f->round->state) {
    case ROUND_FADE_IN:
      FadeIn(f);
      return 0;
    case ROUND_INTRO:
      Intro(f);
      return 0;
    case ROUND_FIGHT:
      Fight(f);
      return 0;
    case ROUND_OVER:
      Over(f);
      return 0;
    case ROUND_WIN_POSES:
      return WinPoses(f);
    default:
      LogPrintf("round flow: unknown round state %i\n", f->round->state);
      // The changed state makes RoundTick's loop go round again, so Fight runs in this same tick
      // with the state time left as it was.
      f->round->state = ROUND_FIGHT;
      return 0;
  }
}

void SyncPlayers(RoundFlow *f) {
  f->players->roundState = f->round->state;
  f->players->roundStateTime = f->round->stateTime;
  f->players->overHitTime = f->def->overHitTime;
}

}  // namespace

void RoundBrightness(RoundFlow *f, int level) {
  if (level < 0) level = 0;
  if (level > 256) level = 256;
  if (f->hooks.setBrightness)
    f->hooks.setBrightness(level);
  else
    PalGlobalEffectSetMul(level, level, level);
}

// Clears the whole flow, so hooks and options must be set after this call. Without a screen, def
// stays null and RoundTick does nothing.
void RoundFlowInit(RoundFlow *flow, RoundBlock *round, FightScreen *screen, PlayerSlots *players,
                   TeamSides *teams) {
  if (!flow) return;
  *flow = RoundFlow{};
  flow->round = round;
  flow->players = players;
  flow->teams = teams;
  flow->framesPerCount = 1;
  if (!screen) return;
  flow->def = &screen->round;
  flow->framesPerCount = screen->time.framesPerCount;
  flow->elemLists[0] = screen->explods;
  flow->elemLists[1] = screen->sysElems;
}

void RoundFlowSet(RoundFlow *flow) { gFlow = flow; }

RoundFlow *RoundFlowGet(void) { return gFlow; }

// Judging comes before the state runs, so Fight can act on a KO in the tick that finds it. Returns
// 1 on the tick the win poses finish, otherwise 0.
int RoundTick(void) {
  RoundFlow *f = gFlow;
  if (!f || !f->round || !f->def || !f->players || !f->teams) return 0;
  RoundBlock *r = f->round;
  SyncPlayers(f);
  Judge(f);
  IntroSkip(f);
  int last = 0;
  // Repeats while the state changes, so a new state runs without losing a tick. The bound stops
  // states that keep switching from looping for ever.
  for (int guard = 0; guard < ROUND_STATE_KIND_COUNT + 1; guard++) {
    // On by default for each pass; the fade-in, the late round-over state and the win poses turn
    // it off.
    r->hitsEnabled = 1;
    int before = r->state;
    last = RunState(f);
    if (last || r->state == before) break;
  }
  // A duration run out, or cut to 0 by the win poses, ends the slow motion.
  if (r->slowDuration > 0) r->slowDuration--;
  if (r->slowDuration == 0 && r->slowStep) {
    r->slowStep = 0;
    r->slowCounter = 0;
  }
  r->stateTime++;
  SyncPlayers(f);
  return last;
}
