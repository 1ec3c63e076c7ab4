// The round flow: how rounds end (KO, double KO, time over, draws past the
// limit), the round-over phase's exits, the win kinds of the win icons, the
// life a team gets back, and the result screens' ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "characters/Player.h"
#include "characters/Team.h"
#include "fight/Elem.h"
#include "fight/Round.h"
#include "frontend/Match.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"
#include "support/MatchWorld.h"
#include "support/TempWorkDir.h"

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// GoogleTest owns and deletes the object; the pointer exists to make the call happen.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_round"));

// Writes the fields directly and goes around PlayerSetLife, so no player hook runs and no win icon
// is recorded by it.
void SetLife(Player *p, int life) {
  p->life = life;
  p->alive = life > 0;
}

class RoundTest : public ::testing::Test {
 protected:
  // Tests that loop over cases call this again to begin each one with a fresh match. Anything
  // changed in the world, such as hooks, limits or flags, has to be set again after that call.
  void SetUp() override {
    ASSERT_TRUE(MatchWorldChar());
    w_.reset();  // the old world unhooks itself first
    w_.reset(new MatchWorld());
    w_->Side(0, TEAM_MODE_SINGLE, {1});
    w_->Side(1, TEAM_MODE_SINGLE, {1});
    MatchSetup();
  }
  std::unique_ptr<MatchWorld> w_;
};

TEST_F(RoundTest, RoundsEndByKODoubleKOOrTimeOver) {
  struct Case {
    const char *name;
    int life1, life2;
    int lifeMax1;  // -p1.life 0 makes the maximum 0
    int timeOver;
    int endKind, winner;
    int kind1, kind2;  // win kinds at index 0
    int wins1, wins2, drawn;
    const char *sound;
  };
  const Case cases[] = {
      {"double KO", 0, 0, 1000, 0, ROUND_END_DKO, 0, -1, -1, 0, 0, 1, "dko"},
      {"KO", 700, 0, 1000, 0, ROUND_END_KO, 1, -1, -1, 1, 0, 0, "ko"},
      {"equal time over", 500, 500, 1000, 1, ROUND_END_TIMEOVER, 0, 4, 4, 0, 0, 1, "to"},
      {"time over", 400, 600, 1000, 1, ROUND_END_TIMEOVER, 2, -1, 4, 0, 1, 0, "to"},
      {"time over, no maximum life", 0, 300, 0, 1, ROUND_END_TIMEOVER, 2, -1, 4, 0, 1, 0, "to"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    w_->ToFight();
    ASSERT_EQ(w_->round.state, ROUND_FIGHT);
    Player *p1 = w_->Member(0, 0), *p2 = w_->Member(1, 0);
    p1->lifeMax = c.lifeMax1;
    SetLife(p1, c.life1);
    // A player with no life would count as knocked out, so the time over cases keep it alive. That
    // lets the row with life 0 and maximum 0 reach the comparison of lives, where it loses to 300.
    p1->alive = c.life1 > 0 || c.timeOver;
    SetLife(p2, c.life2);
    // One count is left, so the next RoundTick runs the clock out.
    if (c.timeOver) w_->round.timer = 1;
    w_->sounds.clear();
    RoundTick();
    EXPECT_EQ(w_->round.state, ROUND_OVER);
    EXPECT_EQ(w_->round.endKind, c.endKind);
    EXPECT_EQ(w_->round.winner, c.winner);
    // The KO rows expect -1 because SetLife bypasses the hooks that record a KO. A time over
    // records its kind for the winner, and for both sides when the lives are equal, although that
    // round gives neither side a win.
    EXPECT_EQ(w_->round.winKind[0][0], c.kind1);
    EXPECT_EQ(w_->round.winKind[1][0], c.kind2);
    // The time over keeps normal speed; a KO slows down.
    EXPECT_EQ(w_->round.slowStep != 0, !c.timeOver);
    // A result below the cap means the round ended by itself and did not run into the limit.
    EXPECT_EQ(w_->TickUntilEnd(2000) < 2000, true);
    EXPECT_EQ(w_->round.wins[0], c.wins1);
    EXPECT_EQ(w_->round.wins[1], c.wins2);
    EXPECT_EQ(w_->round.drawnRounds, c.drawn);
    EXPECT_NE(std::find(w_->sounds.begin(), w_->sounds.end(), c.sound), w_->sounds.end());
    EXPECT_EQ(w_->nextMemberCalls, 1);  // 2 wins are needed: the match goes on
    EXPECT_EQ(w_->round.roundNo, 2);
    EXPECT_EQ(w_->round.state, ROUND_FADE_IN);
  }
}

// The first tick, index 0, is the one that sees the KO and already sets the step to 500. The step
// then falls through 200, 100, 50 and 25 as the slow time of 20 runs down, and the twentieth tick,
// index 19, finds it at 0.
TEST_F(RoundTest, AKOSlowsDownInSteps) {
  w_->ToFight();
  SetLife(w_->Member(1, 0), 0);
  std::vector<int> steps;  // after each round-over tick, slow.time 20
  for (int i = 0; i < 21; i++) {
    for (int s = 0; s < 2; s++) w_->Member(s, 0)->ctrl = 0;  // nobody idle: the round-over phase goes on
    RoundTick();
    steps.push_back(w_->round.slowStep);
  }
  EXPECT_EQ(steps[0], 500);
  EXPECT_EQ(steps[4], 500);
  EXPECT_EQ(steps[5], 200);
  EXPECT_EQ(steps[10], 100);
  EXPECT_EQ(steps[14], 50);
  EXPECT_EQ(steps[18], 25);
  EXPECT_EQ(steps[19], 0);  // the slow motion ran out
}

// Control is not taken away here as in the test above, so the round-over phase can end before the
// slow time has run out. Entering the win poses therefore has to clear the step itself.
TEST_F(RoundTest, TheWinPosesEndTheSlowMotion) {
  w_->ToFight();
  SetLife(w_->Member(1, 0), 0);
  while (w_->round.state != ROUND_WIN_POSES) RoundTick();
  // The tick that enters the win poses is already counted, so the time reads 1 and not 0.
  EXPECT_EQ(w_->round.stateTime, 1);
  EXPECT_EQ(w_->round.slowStep, 0);
}

TEST_F(RoundTest, ATeamTimeOverKeepsItsWinnerThroughTheLifeRefill) {
  // Two resets are needed. In a single one the new world would be built first and the old one
  // destroyed after it, which would undo the new world's hooks.
  w_.reset();
  w_.reset(new MatchWorld());
  w_->Side(0, TEAM_MODE_SINGLE, {1, 1});
  w_->Side(1, TEAM_MODE_SINGLE, {1, 1});
  MatchSetup();
  w_->ToFight();
  w_->Member(0, 0)->life = 600;
  w_->Member(1, 0)->life = 500;
  w_->round.timer = 1;
  w_->TickUntilEnd(2000);
  EXPECT_EQ(w_->round.wins[0], 1);
  EXPECT_EQ(w_->round.wins[1], 0);
  // The loser brings in its next member; the winner goes on with its refilled life.
  EXPECT_EQ(w_->teams.sides[0].currentEntry, 0);
  EXPECT_EQ(w_->teams.sides[1].currentEntry, 1);
  // The refill leaves the winner below the 500 its opponent had when time ran out. The winner must
  // therefore be fixed at the time over; comparing lives again after the refill could turn the
  // result around.
  EXPECT_LT(w_->Member(0, 0)->life, 500);
}

TEST_F(RoundTest, IntroAndFightSoundsAndControl) {
  for (int demo : {0, 1}) {
    SCOPED_TRACE(demo);
    SetUp();
    w_->flow.demo = demo;
    // Drops what was recorded during setup, so the list holds just the sounds of the intro.
    w_->sounds.clear();
    w_->ToFight();
    std::vector<std::string> expect;
    if (!demo) expect = {"round", "fight"};
    EXPECT_EQ(w_->sounds, expect);
    EXPECT_EQ(w_->Member(0, 0)->ctrl, 1);
    EXPECT_EQ(w_->Member(0, 0)->stateno, 0);  // out of the round-start state 5900
  }
}

// The hooks in these tests are lambdas without captures, so they record into variables at
// namespace level. Those outlive a test, and each test that reads one clears it first.
int gRemoved;

// The skip jumps from the fade-in straight to the fight, so it has to do the work of the phases it
// passes over: the players go from state 5900 to 0 and the projectile hook is called twice,
// matching the two players. The request is cleared once it has been used.
TEST_F(RoundTest, AnIntroSkipStartsTheFight) {
  gRemoved = 0;
  w_->flow.hooks.projRemoveAll = [](Player *) { gRemoved++; };
  RoundTick();
  ASSERT_EQ(w_->round.state, ROUND_FADE_IN);
  w_->round.introSkip = 1;
  RoundTick();
  EXPECT_EQ(w_->round.state, ROUND_FIGHT);
  EXPECT_EQ(w_->round.stateTime, 0);
  EXPECT_EQ(w_->round.introSkip, 0);
  EXPECT_EQ(w_->Member(1, 0)->stateno, 0);
  EXPECT_EQ(w_->Member(1, 0)->prevStateno, 5900);
  EXPECT_EQ(gRemoved, 2);
  // A request after the intro is dropped.
  w_->round.introSkip = 1;
  RoundTick();
  EXPECT_EQ(w_->round.introSkip, 0);
}

// A KO is looked for on each tick of the fight and not just when the life reaches zero. The player
// with no life stays in the fight for 50 ticks, and the first tick without the flag ends the
// round.
TEST_F(RoundTest, NoKOHoldsTheFight) {
  w_->ToFight();
  SetLife(w_->Member(1, 0), 0);
  w_->flow.assertNoKO = 1;
  w_->Ticks(50);
  EXPECT_EQ(w_->round.state, ROUND_FIGHT);
  w_->flow.assertNoKO = 0;
  RoundTick();
  EXPECT_EQ(w_->round.state, ROUND_OVER);
}

TEST_F(RoundTest, RoundOverEndsWhenAllAreIdleOrAtTick900) {
  struct Case {
    int idle;
    int endsAt;  // round-state time of the tick that enters the win poses
  } cases[] = {{1, 10}, {0, 900}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.idle);
    SetUp();
    w_->ToFight();
    SetLife(w_->Member(1, 0), 0);
    RoundTick();
    ASSERT_EQ(w_->round.state, ROUND_OVER);
    int at = -1;
    for (int i = 0; i < 2000 && at < 0; i++) {
      // Control is written before every tick because it stands for being idle here: with 1 the
      // phase ends at time 10, with 0 it waits until 900.
      for (int s = 0; s < 2; s++) w_->Member(s, 0)->ctrl = c.idle;
      // Read before the tick, since entering the win poses starts the time afresh.
      int t = w_->round.stateTime;
      RoundTick();
      if (w_->round.state == ROUND_WIN_POSES) at = t;
    }
    EXPECT_EQ(at, c.endsAt);
    // Holds for the idle case too, where control was 1 just before the tick: the win poses take it
    // away.
    EXPECT_EQ(w_->Member(0, 0)->ctrl, 0);
  }
}

// Each side is judged by its own limit. One drawn round is past a limit of 0 but not past 1, so
// limits of 0 and 1 give side 1 a win and side 2 none. The draw itself is counted in every case.
TEST_F(RoundTest, DrawsPastTheLimitAreWins) {
  struct Case {
    int maxDraws1, maxDraws2;
    int wins1, wins2;
  } cases[] = {{1, 1, 0, 0}, {0, 0, 1, 1}, {0, 1, 1, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.maxDraws1 << " " << c.maxDraws2);
    SetUp();
    w_->teams.sides[0].maxDraws = c.maxDraws1;
    w_->teams.sides[1].maxDraws = c.maxDraws2;
    w_->ToFight();
    SetLife(w_->Member(0, 0), 0);
    SetLife(w_->Member(1, 0), 0);
    w_->TickUntilEnd(2000);
    EXPECT_EQ(w_->round.drawnRounds, 1);
    EXPECT_EQ(w_->round.wins[0], c.wins1);
    EXPECT_EQ(w_->round.wins[1], c.wins2);
  }
}

TEST_F(RoundTest, MatchOverWhenTheWinsAreReached) {
  w_->teams.sides[0].roundsToWin = 1;
  w_->ToFight();
  SetLife(w_->Member(1, 0), 0);
  w_->TickUntilEnd(2000);
  EXPECT_EQ(w_->round.matchOver, 1);
  // The winner is a side number from 1, while the arrays are indexed from 0. No next member is
  // asked for, since the match is over.
  EXPECT_EQ(w_->round.matchWinner, 1);
  EXPECT_EQ(w_->nextMemberCalls, 0);
}

// A kind of -1 is worked out from the attribute bits, and a throw goes before a special: 0x50
// holds both 0x40 and 0x10 and gives the throw. A kind that is passed in is used as it stands. The
// icon's index is the side's win count, so three earlier wins put it at index 3.
TEST_F(RoundTest, WinKinds) {
  struct Case {
    int kind, side, attr;
    int damaged;  // the side's player lost life
    int wins;     // the side's win count
    int state;
    int index, expectKind, expectPerfect;
  } cases[] = {
      {-1, 1, 0x1000, 0, 0, ROUND_FIGHT, 0, WINICON_NORMAL, WINICON_PERFECT},
      {-1, 1, 0x40, 1, 0, ROUND_FIGHT, 0, WINICON_THROW, -1},
      {-1, 2, 0x10, 0, 3, ROUND_FIGHT, 3, WINICON_SPECIAL, WINICON_PERFECT},
      {-1, 2, 0x20, 0, 0, ROUND_FIGHT, 0, WINICON_HYPER, WINICON_PERFECT},
      {-1, 1, 0x50, 0, 0, ROUND_FIGHT, 0, WINICON_THROW, WINICON_PERFECT},
      {WINICON_CHIP, 1, 0, 0, 9, ROUND_FIGHT, 9, WINICON_CHIP, WINICON_PERFECT},
      {WINICON_CHIP, 1, 0, 0, 10, ROUND_FIGHT, -1, -1, -1},  // ten wins: no more icons
      {WINICON_CHIP, 1, 0, 0, 0, ROUND_OVER, 0, -1, -1},     // refused once the round is over
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.attr << " " << c.wins);
    SetUp();
    w_->round.state = c.state;
    w_->round.wins[c.side - 1] = c.wins;
    // A life of 10 is below the maximum, which is enough to lose the perfect mark while the kind
    // is still recorded.
    if (c.damaged) w_->Member(c.side - 1, 0)->life = 10;
    WinIconSet(c.kind, c.side, c.attr);
    // Goes through the whole row, so an icon written to a wrong place shows up as well as a
    // missing one.
    for (int i = 0; i < ROUND_WIN_ICONS; i++) {
      EXPECT_EQ(w_->round.winKind[c.side - 1][i], i == c.index ? c.expectKind : -1) << i;
      EXPECT_EQ(w_->round.perfect[c.side - 1][i], i == c.index ? c.expectPerfect : -1) << i;
    }
  }
}

TEST_F(RoundTest, ASelfKOGivesTheOtherSideTheTeammateKind) {
  w_->round.state = ROUND_FIGHT;
  w_->round.wins[1] = 2;
  // The first argument is the side that was knocked out, the second the side that did it. Side 1
  // beaten by its own side gives the icon to side 2, at index 2 for its two wins, and the throw
  // bit is passed over.
  WinIconRecord(1, 1, 0x40);
  EXPECT_EQ(w_->round.winKind[1][2], WINICON_TEAMMATE);
  EXPECT_EQ(w_->round.winKind[0][0], -1);
  // Side 2 beaten by side 1 is the ordinary case, so the attribute decides the kind.
  WinIconRecord(2, 1, 0x40);
  EXPECT_EQ(w_->round.winKind[0][0], WINICON_THROW);
}

TEST_F(RoundTest, AKOThroughThePlayersRecordsTheWinKind) {
  struct Case {
    int attackerSide;  // the KO'd player is on side 2
    int attr;
    int side, kind;  // where the icon goes
  } cases[] = {{1, 0x40, 1, WINICON_THROW}, {1, 0x20, 1, WINICON_HYPER}, {2, 0x10, 1, WINICON_TEAMMATE}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.attr);
    SetUp();
    // Each SetUp builds a new world, so the hooks are installed again for its player slots.
    // Without them PlayerSetLife would record no win kind.
    RoundInstallPlayerHooks(&w_->slots);
    w_->ToFight();
    Player *ko = w_->Member(1, 0);
    // The attacker and attribute must be in place before the life is set, because the icon is
    // recorded during that call; no round tick follows before the checks.
    ko->hitVars.attacker = w_->Member(c.attackerSide - 1, 0);
    ko->hitVars.attr = c.attr;
    PlayerSetLife(ko, 0);
    EXPECT_EQ(w_->round.winKind[c.side - 1][0], c.kind);
    EXPECT_EQ(w_->round.winKind[2 - c.side][0], -1);
  }
}

// The bonus part mixes the other side's average life with a fixed share of 1 - 0.6 = 0.4 and loses
// a hundredth for each second fought. At the start that is 0.7 x 275 = 192.5, and with the base
// 317.5, returned as 317. After 100 seconds the bonus stays at zero and does not go negative.
TEST_F(RoundTest, SurvivalLifeFraction) {
  struct Case {
    int fightingTime, framesPerCount;
    float otherAverage;
    int expect;
  } cases[] = {
      {0, 60, 0.5f, 317},     // (0.5 x 0.6 + 0.4) x 275 + 125
      {1200, 60, 0.5f, 279},  // 20 seconds gone: x 0.8
      {7000, 60, 1.0f, 125},  // past 100 seconds only the base is left
      {1200, 0, 0.5f, 125},   // a zero count speed counts every tick as a second
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.fightingTime);
    TeamSide *s = &w_->teams.sides[0];
    s->lifeRefillBase = 125;
    s->lifeRefillBonus = 275.0f;
    s->lifeRefillWeight = 0.6f;
    w_->teams.sides[1].avgLifeRatio = c.otherAverage;
    w_->round.fightingTime = c.fightingTime;
    w_->flow.framesPerCount = c.framesPerCount;
    EXPECT_EQ(SurvivalLifeFraction(0), c.expect);
  }
}

std::vector<std::string> gSpawned;
std::vector<int> gBright;

TEST_F(RoundTest, SurvivalResultsFadeAndShowTheWins) {
  ElemDef text{};
  // Copied through a "%s" format so that the percent signs in the text arrive as they are.
  snprintf(text.text, sizeof text.text, "%s", "%i won %d %s%");
  gSpawned.clear();
  gBright.clear();
  w_->flow.result = RoundResultScreen{2, 1, 2, 0, 0, &text, 0};
  w_->flow.hooks.spawnMotifText = [](const ElemDef *d) { gSpawned.push_back(d->text); };
  w_->flow.hooks.setBrightness = [](int b) { gBright.push_back(b); };
  w_->flow.humanSide = 2;
  // The count comes from the human side, side 2, whose wins are at index 1.
  w_->round.wins[1] = 7;
  for (int i = 0; i < 8; i++) SurvivalResultsTick();
  ASSERT_FALSE(gSpawned.empty());
  // The %i becomes the win count and the %s leaves nothing here, while %d and the lone percent
  // sign at the end pass through.
  EXPECT_EQ(gSpawned[0], "7 won %d %");
  // The counts are filled into a copy, so the element can be used again with its placeholders.
  EXPECT_STREQ(text.text, "%i won %d %s%");
  // Two ticks of rise, one at full brightness and two of fall make five values. The remaining
  // three of the eight ticks set nothing more.
  EXPECT_EQ(gBright, (std::vector<int>{0, 128, 256, 128, 0}));
  EXPECT_EQ(w_->flow.result.done, 1);
}

TEST_F(RoundTest, TheWinScreenDarkensTheFightsPalettes) {
  PalFXList *list = PalFXListCreate();
  ASSERT_TRUE(list);
  uint8_t colours[4 * 2] = {};
  Palette fight{}, other{};
  ASSERT_TRUE(PaletteInit(&fight, 2, colours, 1));
  ASSERT_TRUE(PaletteInit(&other, 2, colours, 1));
  // The two palettes differ in the flags they are added with. The one added with 1, 0 is darkened,
  // from 256 to 128 to 64 in two ticks, and the other keeps 256.
  PalFXListAdd(&fight, 1, 0, 0, 0, 0);
  PalFXListAdd(&other, 0, 1, 0, 0, 0);
  w_->flow.result = RoundResultScreen{10, 10, 10, 0, 0, nullptr, 0};
  WinScreenTick();
  WinScreenTick();
  EXPECT_EQ(fight.effect.mulR, 64);  // halved every tick
  EXPECT_NE(fight.flags & PalFlagDirty, 0);
  EXPECT_EQ(other.effect.mulR, 256);
  // The list goes first, while the palettes added to it still exist.
  PalFXListFree(list);
  PaletteFree(&fight);
  PaletteFree(&other);
}

TEST_F(RoundTest, TheDemoFightFadesOutAndEnds) {
  gBright.clear();
  w_->flow.hooks.setBrightness = [](int b) { gBright.push_back(b); };
  w_->flow.demo = 1;
  w_->flow.fightEndTime = 200;
  w_->flow.demoFightLimit = 2;
  w_->flow.demoFightCount = 1;
  w_->flow.demoTitleFlag = 1;
  w_->round.state = ROUND_FIGHT;
  int ended = 0, tick = 0;
  for (; tick < 300 && !ended; tick++) ended = DemoFightEndTick();
  // The loop adds to tick after the call that ends it, so 201 is the number of calls made, one
  // more than the end time of 200.
  EXPECT_EQ(tick, 201);
  // The fade runs over the last 120 ticks, and both ends set a brightness, hence 121 values. Half
  // way, at index 60, it stands at 128.
  ASSERT_EQ(gBright.size(), 121u);
  EXPECT_EQ(gBright[0], 256);
  EXPECT_EQ(gBright[60], 128);
  EXPECT_EQ(gBright[120], 0);
  EXPECT_EQ(w_->flow.demoFightCount, 0);  // the limit was reached
  EXPECT_EQ(w_->flow.demoTitleFlag, 0);
}

std::vector<std::string> gPrecache;

// What is queued depends on who lost and on whether the match goes on, and the start call comes
// last in each case. The whole list is compared, so a team queued again on a later tick of the
// phase would fail too.
TEST_F(RoundTest, PrecachingAtOverHitTime) {
  struct Case {
    int entries1, humanSide, koSide;
    std::vector<std::string> expect;
  } cases[] = {
      {2, 0, 1, {"team 0 1", "start"}},   // the losing side has a next entry
      {1, 1, 2, {"opponents", "start"}},  // the human side 1 takes the match: the next opponents
      {1, 2, 2, {"start"}},               // the human side loses a round it does not need to
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.entries1 << " " << c.humanSide);
    w_.reset();
    w_.reset(new MatchWorld());
    w_->Side(0, TEAM_MODE_SINGLE, std::vector<int>(c.entries1, 1));
    w_->Side(1, TEAM_MODE_SINGLE, {1});
    MatchSetup();
    w_->teams.sides[0].roundsToWin = w_->teams.sides[1].roundsToWin = 1;
    gPrecache.clear();
    w_->flow.precacheOn = 1;
    w_->flow.humanSide = c.humanSide;
    // The side and entry passed here count from 0: "team 0 1" is the second member of side 1.
    w_->flow.hooks.precacheQueueTeam = [](int s, int e) {
      gPrecache.push_back("team " + std::to_string(s) + " " + std::to_string(e));
    };
    w_->flow.hooks.precacheQueueNextOpponents = [] { gPrecache.push_back("opponents"); };
    w_->flow.hooks.precacheStart = [] { gPrecache.push_back("start"); };
    w_->ToFight();
    SetLife(w_->Member(c.koSide - 1, 0), 0);
    while (w_->round.state != ROUND_WIN_POSES) {
      for (int s = 0; s < 2; s++) w_->Member(s, 0)->ctrl = 0;  // round over past over.hittime
      RoundTick();
    }
    EXPECT_EQ(gPrecache, c.expect);
  }
}

// With all three times at zero and no text there is no step to fade over, yet the screen still has
// to finish: within four ticks it is done and the last brightness set is 0.
TEST_F(RoundTest, ResultScreensWithoutFadeTimes) {
  gBright.clear();
  w_->flow.result = RoundResultScreen{0, 0, 0, 0, 0, nullptr, 0};
  w_->flow.hooks.setBrightness = [](int b) { gBright.push_back(b); };
  for (int i = 0; i < 4; i++) WinScreenTick();
  EXPECT_EQ(w_->flow.result.done, 1);
  EXPECT_EQ(gBright.back(), 0);
}

}  // namespace
