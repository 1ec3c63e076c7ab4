// Match set-up, the round start and the match result: the sides' match
// values for the team layouts, the round timer, the start positions and
// facings, the life carried over, the next team member, and who won.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "characters/Player.h"
#include "characters/Team.h"
#include "fight/Round.h"
#include "frontend/Match.h"
#include "support/MatchWorld.h"
#include "support/TempWorkDir.h"

namespace {

// Registered while globals are initialised, so it is in place before the first test. GoogleTest
// takes ownership of the environment; nothing here may delete it.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_match"));

// {1, 1, 1} is a side of three entries with one member each; {2} is one entry with two members.
struct SideSpec {
  int mode;
  std::vector<int> members;  // per entry
};

class MatchTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(MatchWorldChar()); }
  // The returned world belongs to w_ and is destroyed by the next call, so pointers into it must
  // not outlive one case.
  MatchWorld *New(const SideSpec &a, const SideSpec &b) {
    w_.reset();  // the old world unhooks itself first
    w_.reset(new MatchWorld());
    w_->Side(0, a.mode, a.members);
    w_->Side(1, b.mode, b.members);
    return w_.get();
  }
  std::unique_ptr<MatchWorld> w_;
};

TEST_F(MatchTest, MatchValuesOfTheTeamLayouts) {
  const SideSpec single{TEAM_MODE_SINGLE, {1}}, pair{TEAM_MODE_SIMUL, {2}},
      turns3{TEAM_MODE_SINGLE, {1, 1, 1}};  // entries in turns carry mode 0
  struct Case {
    const char *name;
    SideSpec a, b;
    int matchWins, team1VS2Life, survival, quick;
    float ratio1, ratio2;
    int toWin1, toWin2;
    int base1;
    float bonus1;
    int refill, maxDraws;
    int lifeMax1;  // side 1's first member, life constant 1000
  };
  // With team1VS2Life at 150 the simul side's ratio is 1 / 1.5, so a member gets 1000 / 1.5 = 667
  // life; 0 or a quick match leaves the ratio at 1. Against three entries side 2 needs 3 wins,
  // although matchWins is 2. In survival side 1's target is 999999, and side 2 needs one win per
  // entry of side 1. A matchWins of 0 is raised to 1.
  const Case cases[] = {
      {"single against single", single, single, 2, 100, 0, 0, 1.0f, 1.0f, 2, 2, 0, 0.0f, 1, 1, 1000},
      {"simul against single", pair, single, 2, 150, 0, 0, 1 / 1.5f, 1.0f, 2, 2, 0, 0.0f, 1, 1, 667},
      {"turns 3 against single", turns3, single, 2, 100, 0, 0, 1 / 1.5f, 1.0f, 2, 3, 125, 275.0f, 0, 0, 667},
      {"survival of one", single, single, 2, 100, 1, 0, 1.0f, 1.0f, 999999, 1, 0, 0.0f, 1, 1, 1000},
      {"survival of three", turns3, single, 2, 100, 1, 0, 0.8f, 1.0f, 999999, 3, 41, 110.0f, 0, 0, 800},
      {"quick simul against single", pair, single, 2, 150, 0, 1, 1.0f, 1.0f, 2, 2, 0, 0.0f, 1, 1, 1000},
      {"1VS2Life 0", pair, pair, 2, 0, 0, 0, 1.0f, 1.0f, 2, 2, 0, 0.0f, 1, 1, 1000},
      {"1VS2Life 0 against single", pair, single, 2, 0, 0, 0, 1.0f, 1.0f, 2, 2, 0, 0.0f, 1, 1, 1000},
      {"match.wins 0", single, single, 0, 100, 0, 0, 1.0f, 1.0f, 1, 1, 0, 0.0f, 1, 1, 1000},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MatchWorld *w = New(c.a, c.b);
    w->screen->round.matchWins = c.matchWins;
    w->env.optTeam1VS2Life = c.team1VS2Life;
    w->env.survivalSide = c.survival;
    w->env.quickMatch = c.quick;
    MatchSetup();
    const TeamSide &s1 = w->teams.sides[0], &s2 = w->teams.sides[1];
    EXPECT_FLOAT_EQ(s1.lifeRatio, c.ratio1);
    EXPECT_FLOAT_EQ(s2.lifeRatio, c.ratio2);
    EXPECT_EQ(s1.roundsToWin, c.toWin1);
    EXPECT_EQ(s2.roundsToWin, c.toWin2);
    EXPECT_EQ(s1.lifeRefillBase, c.base1);
    EXPECT_FLOAT_EQ(s1.lifeRefillBonus, c.bonus1);
    EXPECT_EQ(s1.refillEachRound, c.refill);
    EXPECT_EQ(s2.maxDraws, c.maxDraws);
    EXPECT_EQ(w->Member(0, 0)->lifeMax, c.lifeMax1);
    EXPECT_EQ(w->Member(0, 0)->life, c.lifeMax1);
    EXPECT_EQ(w->round.roundNo, 1);
    EXPECT_EQ(w->round.winKind[0][0], -1);
  }
}

// A time of 99 at 60 frames per count starts at 99 * 60 + 59 = 5999, so the first count also lasts
// 60 frames, 5999 down to 5940. A framesPerCount of 0 acts as 1 and gives 99. The timer is -1 when
// the time option is -1, for mode class 3, in the demo and in survival.
TEST_F(MatchTest, RoundTimer) {
  struct Case {
    int time, framesPerCount, modeClass, demo, survival;
    int expect;
  } cases[] = {
      {99, 60, 0, 0, 0, 5999}, {99, 60, 3, 0, 0, -1}, {99, 60, 0, 1, 0, -1},
      {99, 60, 0, 0, 1, -1},   {-1, 60, 0, 0, 0, -1}, {99, 0, 0, 0, 0, 99},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.time << " " << c.framesPerCount << " " << c.modeClass);
    MatchWorld *w = New({TEAM_MODE_SINGLE, {1}}, {TEAM_MODE_SINGLE, {1}});
    w->env.optTime = c.time;
    w->screen->time.framesPerCount = c.framesPerCount;
    w->env.modeClass = c.modeClass;
    w->env.demo = c.demo;
    w->env.survivalSide = c.survival;
    MatchSetup();
    EXPECT_EQ(w->round.timer, c.expect);
    EXPECT_EQ(w->round.state, ROUND_FADE_IN);
    EXPECT_EQ(w->round.fadeOutEnd, w->screen->round.overTime);
  }
}

TEST_F(MatchTest, RoundStartPlacesAndTurnsThePlayers) {
  MatchWorld *w = New({TEAM_MODE_SINGLE, {1}}, {TEAM_MODE_SINGLE, {1}});
  w->stage.settings.toGame.xScale = 2.0f;
  // Index 1 is the second player. The height is scaled to game units during set-up: 5 * 2.0 gives
  // the 10 expected below.
  w->stage.settings.playerStartY[1] = 5;
  MatchSetup();
  Player *p1 = w->Member(0, 0), *p2 = w->Member(1, 0);
  EXPECT_EQ(p1->facing, 1);
  EXPECT_EQ(p2->facing, -1);
  // The player itself faces left, yet its input facing is still 1 right after set-up.
  EXPECT_EQ(p2->input.facing, 1);
  EXPECT_FLOAT_EQ(p1->x, -140.0f);
  EXPECT_FLOAT_EQ(p2->x, 140.0f);
  EXPECT_FLOAT_EQ(p2->y, 10.0f);
  EXPECT_EQ(p1->stateno, 5900);
  EXPECT_EQ(p1->ctrl, 0);
}

TEST_F(MatchTest, CommandLineLifeAndPower) {
  MatchWorld *w = New({TEAM_MODE_SINGLE, {1}}, {TEAM_MODE_SINGLE, {1}});
  // Zero counts as a given value here, so the set-up must not take it for "no override".
  w->env.overrideLife[0] = 0;
  w->env.overridePower[1] = 2000;
  w->env.overrideAi[1] = 0;
  MatchSetup();
  Player *p1 = w->Member(0, 0), *p2 = w->Member(1, 0);
  EXPECT_EQ(p1->life, 0);
  EXPECT_EQ(p1->lifeMax, 0);
  EXPECT_EQ(*p2->power, 2000);
  EXPECT_EQ(p2->aiControlled, 0);
}

// 2000000000 * 300 / 100 is 6000000000, above the int32 maximum of 2147483647, so the life has to
// be clamped instead of wrapping.
TEST_F(MatchTest, TeamLifeOfAHugeLifeConstantSaturates) {
  MatchWorld *w = New({TEAM_MODE_SINGLE, {1}}, {TEAM_MODE_SINGLE, {1}});
  MatchSetup();
  w->env.optLife = 300;
  w->Member(0, 0)->constants.life = 2000000000;
  TeamSetLife(&w->teams.sides[0], 1);
  EXPECT_EQ(w->Member(0, 0)->lifeMax, INT32_MAX);
  EXPECT_EQ(w->Member(0, 0)->life, INT32_MAX);
}

TEST_F(MatchTest, NextTeamMemberAndLifeCarriedOver) {
  MatchWorld *w = New({TEAM_MODE_SINGLE, {1, 1, 1}}, {TEAM_MODE_SINGLE, {1}});
  MatchSetup();
  // Written after MatchSetup, which fills both lives; the two low values then show which side is
  // refilled.
  w->Member(0, 0)->life = 100;
  w->Member(1, 0)->life = 300;
  // round.winner counts from 1, so 2 means sides[1], and sides[0] moves on to its next entry.
  w->round.winner = 2;
  MatchNextTeamMember();
  EXPECT_EQ(w->round.roundNo, 2);
  EXPECT_EQ(w->teams.sides[0].currentEntry, 1);
  EXPECT_EQ(w->teams.sides[1].currentEntry, 0);
  EXPECT_EQ(w->Member(0, 0)->life, w->Member(0, 0)->lifeMax);  // the next member starts full
  EXPECT_EQ(w->Member(1, 0)->life, 300);                       // the winner's life carries over
  EXPECT_EQ(w->round.state, ROUND_FADE_IN);
}

// Until the round has ended, the pending winner is added to the wins: 1 + 1 reaches the 2 needed.
// With ended set, it is already in the wins and must not count twice. A winner of 0 is a draw and
// gives both sides a win; if both then reach 2, the result goes against the human side, or to side
// 1 when there is none.
TEST_F(MatchTest, MatchResult) {
  struct Case {
    const char *name;
    int state, stateTime, wins1, wins2, winner, ended, humanSide;
    int expect;
  } cases[] = {
      {"fighting", ROUND_FIGHT, 100, 1, 0, 1, 0, 0, 0},
      {"before over.hittime", ROUND_OVER, 11, 1, 0, 1, 0, 0, 0},
      {"at over.hittime the pending win counts", ROUND_OVER, 12, 1, 0, 1, 0, 0, 1},
      {"counted once the round ended", ROUND_WIN_POSES, 20, 1, 0, 1, 1, 0, 0},
      {"side 1", ROUND_WIN_POSES, 20, 2, 1, 0, 1, 0, 1},
      {"side 2 only", ROUND_WIN_POSES, 20, 0, 2, 0, 1, 0, 2},
      {"both done, no human side", ROUND_OVER, 12, 1, 1, 0, 0, 0, 1},
      {"both done, human side 1", ROUND_OVER, 12, 1, 1, 0, 0, 1, 2},
      {"both done, human side 2", ROUND_OVER, 12, 1, 1, 0, 0, 2, 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    MatchWorld *w = New({TEAM_MODE_SINGLE, {1, 1}}, {TEAM_MODE_SINGLE, {1, 1}});
    w->env.humanSide = c.humanSide;
    MatchSetup();  // a team match: 2 wins each, no draws
    w->round.state = c.state;
    w->round.stateTime = c.stateTime;
    w->round.wins[0] = c.wins1;
    w->round.wins[1] = c.wins2;
    w->round.winner = c.winner;
    w->round.ended = c.ended;
    EXPECT_EQ(MatchGetResult(), c.expect);
  }
}

}  // namespace
