// Match set-up and result: each side's match values (rounds to win, draws,
// the life handicap of unequal teams, the life refill between rounds, the
// survival rules), the next team member between rounds, and who won.
#include "frontend/Match.h"

#include <cstdint>
#include <cstring>

#include "characters/Player.h"
#include "characters/Team.h"
#include "core/Clock.h"
#include "core/Random.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "frontend/GameVars.h"
#include "graphics/render/Draw.h"
#include "graphics/render/ScreenBuffer.h"
#include "graphics/scene/BG.h"

namespace {

// Borrowed, not owned: MatchEnvSet stores the pointer without a copy, so the record must outlive
// its use here or be replaced by NULL first.
MatchEnv *gMatch;

void Reload(MatchEnv *m, int s) {
  if (m->hooks.sideReload)
    m->hooks.sideReload(m->teams, s);
  else
    SideReload(m->teams, s);
}

// The base values for both sides. MatchSetup runs this first, since TeamMatchValues overwrites
// some of these fields and leaves lifeRatio and roundsToWin as set here.
void PlainValues(TeamSide *t, const FightRoundDef *d) {
  t->lifeRefillBase = 0;
  t->lifeRefillBonus = 0.0f;
  t->lifeRefillWeight = 0.0f;
  t->refillEachRound = 1;
  t->lifeRatio = 1.0f;
  // The life share divides by it.
  t->roundsToWin = d->matchWins >= 1 ? d->matchWins : 1;
  t->maxDraws = d->matchMaxDrawGames;
}

// With maxDraws at 0 the first drawn round already counts as a win for both sides in
// MatchGetResult, because 0 < 0 + 1.
void TeamMatchValues(TeamSide *t) {
  t->lifeRefillBase = 125;
  t->lifeRefillBonus = 275.0f;
  t->lifeRefillWeight = 0.6f;
  t->refillEachRound = 0;
  t->maxDraws = 0;
}

// Members of the first entry per round the side must win; the larger share is the stronger side.
// Needs roundsToWin to be final.
float LifeShare(const TeamSide *t, int team1VS2Life) {
  const TeamEntry *e = &t->entries[0];
  float s = (float)e->memberCount / (float)(t->roundsToWin >= 1 ? t->roundsToWin : 1);
  // A simultaneous team is weighted by the option: at 100 its share is halved, at 200 it stays
  // whole.
  if (e->mode == TEAM_MODE_SIMUL) s = team1VS2Life * s / 200;
  return s;
}

// -> the ratio written, or NULL when both stay at 1.0.
float *LifeHandicap(TeamSide *a, TeamSide *b, int team1VS2Life) {
  float s1 = LifeShare(a, team1VS2Life), s2 = LifeShare(b, team1VS2Life);
  // A share of 0 (Team.1VS2Life 0, an empty entry) would give a ratio of 0 or NaN.
  if (!(s1 > 0) || !(s2 > 0)) return nullptr;
  // The stronger side is scaled down, the weaker one is never raised. With two rounds to win, a
  // pair at option 150 has 2 / 2 * 150 / 200 = 0.75 and a single fighter 1 / 2 = 0.5, so d = 1.5
  // and the pair's ratio becomes about 0.667.
  float d = s1 / s2;
  if (d >= 1) {
    a->lifeRatio = 1 / d;
    return &a->lifeRatio;
  }
  b->lifeRatio = 1 / (1 / d);
  return &b->lifeRatio;
}

// A black screen while the next member loads.
void ScreenClearPresent(void) {
  if (!gGameVars || !gGameVars->screen) return;
  DrawClear(0);
  FrameResetPacing();
  ScreenBufferPresent(gGameVars->screen);
}

}  // namespace

void MatchEnvFromGameVars(MatchEnv *env) {
  const GameVars *g = gGameVars;
  if (!env || !g) return;
  env->modeClass = g->modeClass;
  env->quickMatch = g->QuickVsFlag;
  env->optLife = g->options.life;
  env->optTime = g->options.time;
  env->optTeam1VS2Life = g->options.team1VS2Life;
  env->seed = g->cmd.seed;
  for (int i = 0; i < 4; i++) {
    env->overrideAi[i] = g->cmd.ai[i];
    env->overrideLife[i] = g->cmd.life[i];
    env->overridePower[i] = g->cmd.power[i];
  }
  env->afterImages = g->afterImages;
  // Without a fight screen, env keeps the screen and lists it had; MatchSetup and MatchGetResult
  // return early while env->screen is NULL.
  if (g->fightScreen) {
    env->screen = g->fightScreen;
    env->elemLists[0] = g->fightScreen->explods;
    env->elemLists[1] = g->fightScreen->sysElems;
  }
  // The match runner (MatchFightRefresh) sets the teams, round block, fight context, sides and demo flag.
}

void MatchEnvSet(MatchEnv *env) { gMatch = env; }

MatchEnv *MatchEnvGet(void) { return gMatch; }

// The hooks take no match argument: the result and next-member functions look up gMatch at each
// call, so the flow can be wired before MatchEnvSet runs.
void RoundFlowInstallMatch(RoundFlow *flow) {
  if (!flow) return;
  flow->hooks.resetPositions = RoundResetPositions;
  flow->hooks.matchGetResult = MatchGetResult;
  flow->hooks.matchNextTeamMember = MatchNextTeamMember;
}

void MatchSetup(void) {
  MatchEnv *m = gMatch;
  if (!m || !m->teams || !m->round || !m->screen) return;
  TeamSides *teams = m->teams;
  TeamSide *side = teams->sides;
  RandSeedMatch(m->seed);
  // The human side's saved variables survive from match to match; 2 - humanSide is the opponent's
  // index (side 1 gives 1, side 2 gives 0). With no human side both are cleared.
  if (m->humanSide == 1 || m->humanSide == 2) {
    SideClearSavedVars(teams, 2 - m->humanSide);
  } else {
    SideClearSavedVars(teams, 0);
    SideClearSavedVars(teams, 1);
  }
  SideRotateOrder(teams, 0);
  SideRotateOrder(teams, 1);
  Reload(m, 0);
  Reload(m, 1);

  const FightRoundDef *d = &m->screen->round;
  PlainValues(&side[0], d);
  PlainValues(&side[1], d);
  // One side with several entries is enough to put both on team values. A side must then win one
  // round per opposing entry: with three entries against one, side[1] needs 3 wins while side[0]
  // keeps matchWins.
  if (side[0].entryCount >= 2 || side[1].entryCount >= 2) {
    TeamMatchValues(&side[0]);
    TeamMatchValues(&side[1]);
    if (side[1].entryCount >= 2) side[0].roundsToWin = side[1].entryCount;
    if (side[0].entryCount >= 2) side[1].roundsToWin = side[0].entryCount;
  }
  // Must come after roundsToWin is settled and before the survival block, whose 999999 would
  // shrink that side's share to almost nothing.
  float *lastRatio = LifeHandicap(&side[0], &side[1], m->optTeam1VS2Life);
  if (m->survivalSide == 1 || m->survivalSide == 2) {
    TeamSide *s = &side[m->survivalSide - 1];
    s->roundsToWin = 999999;
    int f = s->entryCount;
    if (f >= 2) {
      // Larger survival teams get less life and smaller refills. Three entries give a ratio of
      // 0.8, a base of 125 / 3 = 41 after truncation and a bonus of 275 / 2.5 = 110.
      s->lifeRatio = 1 - (f - 1) * 0.1f;
      s->lifeRefillBase = (int)(s->lifeRefillBase / f);
      s->lifeRefillBonus = s->lifeRefillBonus / (f - 0.5f);
      lastRatio = &s->lifeRatio;
    } else {
      // A lone survivor is out after one loss; for larger teams the opponent's target is already
      // the entry count.
      side[2 - m->survivalSide].roundsToWin = 1;
    }
  }
  if (m->quickMatch && lastRatio) *lastRatio = 1.0f;

  PlayerSlots *ps = teams->slots;
  // Slots count from 1 up to and including slotCount.
  for (int i = 1; ps && i <= ps->slotCount; i++) {
    Player *p = ps->players[i];
    if (!p) continue;
    p->ownPower = 0;
    p->displayedPower = 0;
    p->roundsExisted = 0;
  }
  RoundStartReset();

  RoundBlock *r = m->round;
  r->matchOver = 0;
  r->introSkip = 0;
  r->roundNo = 1;
  r->wins[0] = r->wins[1] = 0;
  r->drawnRounds = 0;
  for (int s = 0; s < 2; s++)
    for (int i = 0; i < ROUND_WIN_ICONS; i++) r->winKind[s][i] = r->perfect[s][i] = -1;
  if (m->hooks.pausesClear) m->hooks.pausesClear();
  if (m->hitDefCounter) *m->hitDefCounter = 0;
  if (m->fight && m->fight->stage && m->fight->stage->bg) BGReset(m->fight->stage->bg);
  if (m->victoryQuote) m->victoryQuote[0] = '\0';
  for (int s = 0; s < TEAM_SIDES; s++)
    for (int e = 0; e < TEAM_MAX_ENTRIES; e++)
      for (int i = 0; i < TEAM_MAX_MEMBERS; i++) side[s].saved[e][i].quote = -1;
}

void TeamSetLife(TeamSide *side, int refill) {
  MatchEnv *m = gMatch;
  if (!m || !side || !m->teams || !m->teams->slots) return;
  if (side->currentEntry < 0 || side->currentEntry >= TEAM_MAX_ENTRIES) return;
  PlayerSlots *ps = m->teams->slots;
  const TeamEntry *e = &side->entries[side->currentEntry];
  for (int i = 0; i < e->memberCount && i < TEAM_MAX_MEMBERS; i++) {
    int slot = e->members[i].slot;
    if (slot < 1 || slot > ps->slotCount || !ps->players[slot]) continue;
    Player *p = ps->players[slot];
    double max = (double)p->constants.life * side->lifeRatio * m->optLife / 100 + 0.5;
    // Clamped before the cast, since converting an out-of-range double to int is undefined. Life
    // 1000 at ratio 0.667 and option 100 gives 667.
    p->lifeMax = max >= INT32_MAX ? INT32_MAX : max <= 0 ? 0 : (int)max;
    // Without refill, life is touched only when it exceeds the new maximum.
    if (p->life > p->lifeMax || refill == 1) p->life = p->displayedLife = p->redLife = p->lifeMax;
  }
}

void MatchNextTeamMember(void) {
  MatchEnv *m = gMatch;
  if (!m || !m->teams || !m->round) return;
  RoundBlock *r = m->round;
  r->roundNo++;
  for (int i = 0; i < TEAM_SIDES; i++) {
    // winner is a side number, i an index. After a draw (winner 0) both sides go through the loop.
    if (r->winner == i + 1) continue;
    TeamSide *side = &m->teams->sides[i];
    if (side->currentEntry + 1 < side->entryCount) {
      if (m->hooks.screenClearPresent)
        m->hooks.screenClearPresent();
      else
        ScreenClearPresent();
      side->currentEntry++;
      SideRotateOrder(m->teams, i);
      Reload(m, i);
    }
    // Follows the reload because it reads the slots' current players and their life constants. A
    // side with no entry left keeps its member, refilled.
    TeamSetLife(side, 1);
  }
  if (m->survivalSide == 1 || m->survivalSide == 2) {
    if (m->hooks.clearMatchSeeded) m->hooks.clearMatchSeeded();
    int other = 2 - m->survivalSide;
    if (m->hooks.setupRandomTeams) m->hooks.setupRandomTeams(&m->teams->sides[other], other, 0);
    RandSeedMatch(m->seed);
  }
  RoundStartReset();
  if (m->hooks.framePacingReset)
    m->hooks.framePacingReset();
  else
    FrameResetPacing();
}

int MatchGetResult(void) {
  MatchEnv *m = gMatch;
  if (!m || !m->round || !m->teams || !m->screen) return 0;
  const RoundBlock *r = m->round;
  // The result stays open until overHitTime has passed, so the round's winner can still change
  // before it counts.
  if (r->state < ROUND_OVER || (r->state == ROUND_OVER && r->stateTime < m->screen->round.overHitTime))
    return 0;
  const TeamSide *side = m->teams->sides;
  int w1 = r->wins[0], w2 = r->wins[1];
  // Until the round is marked ended, its outcome is added to local copies, so asking repeatedly
  // changes nothing. With maxDraws 2, the third draw (drawnRounds 2) gives that side a win.
  if (!r->ended) {
    if (r->winner == 1) w1++;
    if (r->winner == 2) w2++;
    if (r->winner == 0) {
      if (side[0].maxDraws < r->drawnRounds + 1) w1++;
      if (side[1].maxDraws < r->drawnRounds + 1) w2++;
    }
  }
  if (w2 < side[1].roundsToWin) return w1 >= side[0].roundsToWin ? 1 : 0;
  if (w1 < side[0].roundsToWin) return 2;
  // Both sides reached their target, as when a counted draw lands at 1-1 with two wins needed. The
  // human side loses such a tie; without one, side 1 wins.
  return m->humanSide == 1 || m->humanSide == 2 ? 3 - m->humanSide : 1;
}
