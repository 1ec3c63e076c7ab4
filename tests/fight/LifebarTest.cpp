/*
 * Drives the fight screen's life, power and combo displays one tick at a time and checks the
 * numbers they reach, then draws one layer and reads back pixels. The functions under test find
 * their data through a global context, which the fixture points at its own zeroed members before
 * each test and clears afterwards. The combo calls take a side counted from 1 and work on the
 * entry one below it. The drawing test also sets a global round flow and builds sprites, which it
 * has to release itself.
 */
#include <gtest/gtest.h>

#include "characters/Player.h"
#include "characters/Team.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "fight/Lifebar.h"
#include "fight/Round.h"
#include "graphics/Sprite.h"
#include "support/AnimBGFixtures.h"

namespace {

struct LifebarFixture : ::testing::Test {
  FightContext ctx{};
  FightScreen fs{};
  RoundBlock round{};
  void SetUp() override {
    ctx.screen = &fs;
    ctx.round = &round;
    ctx.gameWidth = 320;
    fs.combo[0].posX = 10;
    fs.combo[0].startX = -40;
    fs.combo[0].displayTime = 90;
    // The context keeps plain pointers into this fixture, so TearDown must clear it before these
    // members are destroyed.
    FightContextSet(&ctx);
  }
  void TearDown() override { FightContextSet(nullptr); }
};

TEST_F(LifebarFixture, LifeDrainsFrontFirstThenRedOnceTheHitIsOver) {
  Player p{};
  p.lifeMax = 1000;
  p.displayedLife = p.redLife = 1000;
  p.life = 0;
  p.moveType = MOVETYPE_H;
  LifebarLifeTick(&p);
  // The gap is 1000, so the step is 1000 / 10 + 9 = 109 and 1000 - 109 = 891. The constant 9 keeps
  // the bar moving once a tenth of the gap rounds down to nothing.
  EXPECT_EQ(p.displayedLife, 891);  // a tenth of the gap and 9
  int ticks = 1;
  while (p.displayedLife > 0 && ticks < 100) {
    LifebarLifeTick(&p);
    ticks++;
  }
  EXPECT_EQ(p.displayedLife, 0);
  EXPECT_LT(ticks, 40);
  EXPECT_EQ(p.redLife, 1000);  // waits while being hit
  p.moveType = MOVETYPE_I;
  LifebarLifeTick(&p);
  // The red bar's first step is a plain tenth of its gap of 1000, without the extra 9.
  EXPECT_EQ(p.redLife, 900);
  for (int t = 0; t < 200; t++) LifebarLifeTick(&p);
  EXPECT_EQ(p.redLife, 0);
  round.slowCounter = 5;  // no step in slow motion
  p.life = 500;
  LifebarLifeTick(&p);
  EXPECT_EQ(p.displayedLife, 0);
}

TEST_F(LifebarFixture, ComboCountsFromTwoHitsAndShowsAtMost999) {
  ComboAddHits(1, 1);
  EXPECT_EQ(ctx.combo[0].shown, 0);  // a single hit shows nothing
  EXPECT_EQ(ctx.combo[0].displayTimer, 0);
  ComboAddHits(1, 999);
  EXPECT_EQ(ctx.combo[0].shown, 999);
  EXPECT_EQ(ctx.combo[0].total, 1000);
  EXPECT_EQ(ctx.combo[0].x, -40);
  EXPECT_EQ(ctx.combo[0].displayTimer, 90);
}

TEST_F(LifebarFixture, ComboSlidesInEndsWhenNotRenewedAndSlidesOut) {
  ComboAddHits(1, 2);
  // The flag counts as renewal for one ComboSlide call, so the second call below finds the combo
  // over.
  ctx.combo[0].alive = 1;
  ComboSlide(1);
  // The way from -40 to 10 is 50, so the first step is 50 / 8 + 1 = 7 and x becomes -33.
  EXPECT_EQ(ctx.combo[0].x, -40 + 50 / 8 + 1);
  EXPECT_EQ(ctx.combo[0].total, 2);
  ComboSlide(1);  // not renewed: the combo is over
  EXPECT_EQ(ctx.combo[0].total, 0);
  for (int t = 0; t < 200; t++) ComboSlide(1);
  EXPECT_EQ(ctx.combo[0].x, -40);
  EXPECT_EQ(ctx.combo[0].shown, 0);
}

TEST_F(LifebarFixture, PowerRisesByAStepAndFallsAtOnce) {
  Player p{};
  int power = 3000, powerMax = 3000;
  p.power = &power;
  p.powerMax = &powerMax;
  LifebarPowerTick(&p);
  EXPECT_EQ(p.displayedPower, 3000 / 20 + 15);
  // The level follows the real power of 3000, not the 165 on display.
  EXPECT_EQ(p.lastPowerLevel, 3);
  power = 100;
  LifebarPowerTick(&p);
  EXPECT_EQ(p.displayedPower, 100);
}

}  // namespace

namespace {

TEST_F(LifebarFixture, AWaitingReversalDefKeepsTheComboAlive) {
  const struct { int active, reversalAttr, alive; } cases[] = {{1, 0x7, 1}, {0, 0x7, 0}, {1, 0, 0}};
  for (const auto &c : cases) {
    Player p{};
    p.side = 1;
    p.hitCounters[2] = 4;
    p.hitDef.active = c.active;
    p.hitDef.reversalAttr = c.reversalAttr;
    ctx.combo[0].alive = 0;
    ComboCheckAlive(&p);
    EXPECT_EQ(ctx.combo[0].alive, c.alive) << c.active << " " << c.reversalAttr;
    // A combo that is not kept alive also zeroes the hit counter.
    EXPECT_EQ(p.hitCounters[2], c.alive ? 4 : 0);
  }
}

}  // namespace

namespace {

// A sprite element of the group's 2x2 sprite on layer 0.
ElemDef SpriteDef(int group) {
  ElemDef d{};
  d.kind = ELEMDEF_SPRITE;
  d.number = group;
  d.displayTime = 1;
  d.scaleX = d.scaleY = 1;
  d.windowX1 = d.windowX2 = d.windowY1 = d.windowY2 = -1;
  d.uniqueId = 900 + group;
  return d;
}

// Every pixel holds the same index, so a pixel read from the target tells which sprite was drawn
// last. The caller frees the set.
SpriteSet *Square(int group, uint8_t index) {
  return FixtureSpriteSet({{group, 0, 2, 2, 0, 0, [index](int, int) { return index; }}});
}

TEST_F(LifebarFixture, TurnsTeammatesShowTheWaitingFacesAndTheBeatenOnesKOMarks) {
  TeamSides teams{};
  RoundFlow flow{};
  flow.teams = &teams;
  RoundFlowSet(&flow);
  fs.sysElems = ElemListNew(8, nullptr);
  fs.sprites = Square(8, 9);  // the KO mark
  fs.turnsFace[1].teammateFace = SpriteDef(7);
  fs.turnsFace[1].teammateKo = SpriteDef(8);
  fs.turnsFace[1].teammatePosX = 20;
  fs.turnsFace[1].teammatePosY = 10;
  // Slots lie at 20, 50 and 80. The fighting member takes none, so entry 2 moves up to 50 and 80
  // stays empty.
  fs.turnsFace[1].teammateSpacingX = 30;
  teams.turnsFaces[1][0] = Square(7, 5);
  teams.turnsFaces[1][1] = Square(7, 6);
  teams.turnsFaces[1][2] = Square(7, 7);
  teams.sides[1].entryCount = 3;  // read from the team side, not the context's copies
  teams.sides[1].currentEntry = 1;
  ctx.screenScale = 1;
  const struct {
    int survivalSide;
    uint16_t atFirst, atSecond;
  } cases[] = {{0, 9, 7}, {1, 9, 0}, {2, 9, 7}};
  for (const auto &c : cases) {
    ctx.survivalSide = c.survivalSide;
    FixtureTarget target(100, 30);
    target.Fill(0);
    LifebarDrawLayer(0);
    EXPECT_EQ(target.Pixel(20, 10), c.atFirst) << c.survivalSide;   // entry 0 beaten: its mark over its face
    EXPECT_EQ(target.Pixel(50, 10), c.atSecond) << c.survivalSide;  // entry 2 waits; entry 1 fights
    EXPECT_EQ(target.Pixel(80, 10), 0);
  }
  // The flow and teams are locals, so the global pointer is dropped before they go out of scope.
  RoundFlowSet(nullptr);
  ElemListFree(fs.sysElems);
  fs.sysElems = nullptr;
  SprSetFree(fs.sprites);
  for (SpriteSet *s : teams.turnsFaces[1]) SprSetFree(s);
}

}  // namespace
