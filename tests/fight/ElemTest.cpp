/*
 * Exercises the elements of the fight screen: text formatting, the fixed-size slot lists,
 * lifetimes, binding to a moving point, pauses, scaling, and the explods built on top of them.
 * Tests add an element, set its fields directly in the slot and step it with ElemTick, which ages,
 * moves and finally removes it. Functions that take no list find fs.explods or fs.sysElems through
 * the global fight context, so that context has to be set before they are called.
 */
#include <gtest/gtest.h>

#include "characters/Player.h"
#include "core/TxtParse.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightScreen.h"
#include "graphics/Anim.h"
#include "graphics/Sprite.h"
#include "support/AnimBGFixtures.h"

namespace {

// An animation set with action 5 of 30 ticks (three 10-tick elements).
AnimSet *ThirtyTickAction() {
  // The parse file is closed once the actions are built; the returned set lives on and the caller
  // frees it with AnimSetFree.
  TxtParseFile *f = FixtureParseText("[Begin Action 5]\n0,0, 0,0, 10\n0,0, 0,0, 10\n0,0, 0,0, 10\n");
  AnimSet *set = AnimParseActions(f);
  TxtParseClose(f);
  return set;
}

struct ElemFixture : ::testing::Test {
  FightContext ctx{};
  FightScreen fs{};
  void SetUp() override {
    ctx.screen = &fs;
    ctx.gameWidth = 320;
    ctx.gameHeight = 240;
    ctx.screenScale = 1;
    // Four slots are few enough for a test to fill the list.
    fs.explods = ElemListNew(4, nullptr);
    fs.sysElems = ElemListNew(4, nullptr);
    FightContextSet(&ctx);
  }
  void TearDown() override {
    // The context goes first, so nothing global still leads to the lists while they are freed.
    FightContextSet(nullptr);
    ElemListFree(fs.explods);
    ElemListFree(fs.sysElems);
  }
};

// Numbers and names are used up in order, and a conversion with none left writes nothing: with one
// name, "%s & %s" becomes "Avel & ". Conversions other than %i, %s and %% are copied as they
// stand, as is a lone % at the end.
TEST(ElemFormat, SubstitutesOnlyItsOwnConversions) {
  struct Case {
    const char *tmpl;
    const char *want;
  } cases[] = {
      {"Round %i", "Round 3"}, {"100%%", "100%"}, {"%s wins", "Avel wins"}, {"%n%x%d%5i", "%n%x%d%5i"},
      {"%s & %s", "Avel & "},  {"%i%i", "3"},     {"end %", "end %"},
  };
  int n = 3;
  const char *names[] = {"Avel"};
  for (const Case &c : cases) {
    char out[ELEM_TEXT_SIZE];
    ElemFormatText(out, sizeof out, c.tmpl, &n, 1, names, 1);
    EXPECT_STREQ(out, c.want) << c.tmpl;
  }
  // Six bytes hold the five characters of "Avel!" and the terminator; a size of 4 cuts the text to
  // "Ave" and still terminates it.
  char small[6];
  ElemFormatText(small, sizeof small, "%s!", nullptr, 0, names, 1);
  EXPECT_STREQ(small, "Avel!");
  ElemFormatText(small, 4, "%s!", nullptr, 0, names, 1);
  EXPECT_STREQ(small, "Ave");
}

TEST_F(ElemFixture, FullListReturnsMinusOne) {
  for (int i = 0; i < 4; i++) EXPECT_EQ(ElemAddText(fs.explods, "x", nullptr, 0, 1, 256, 256, 256), i);
  EXPECT_EQ(ElemAddText(fs.explods, "x", nullptr, 0, 1, 256, 256, 256), -1);
  EXPECT_EQ(fs.explods->count, 4);
  // Removing slot 2 leaves the others in place, so indices held elsewhere stay valid and the next
  // add gets 2 again.
  ElemRemove(fs.explods, 2);
  EXPECT_EQ(ElemAddText(fs.explods, "y", nullptr, 0, 1, 256, 256, 256), 2);  // first free slot again
}

TEST_F(ElemFixture, RemoveTimeOfTheActionLivesItsLength) {
  AnimSet *anims = ThirtyTickAction();
  ASSERT_NE(anims, nullptr);
  int i = ElemAddAnim(nullptr, 5, fs.explods, anims, 0);
  ASSERT_GE(i, 0);
  EXPECT_EQ(ElemAddAnim(nullptr, 6, fs.explods, anims, 0), -1);  // missing action
  Elem *e = &fs.explods->slots[i];
  e->removeTime = AnimSetFindAction(anims, 5)->totalTime;
  int ticks = 0;
  while (e->active && ticks < 100) {
    ElemTick(i, fs.explods);
    ticks++;
  }
  EXPECT_EQ(ticks - 1, 30);  // the 31st tick removes it
  EXPECT_EQ(fs.explods->count, 0);
  AnimSetFree(anims);
}

// The first tick takes 100 + 5 on the screen and adds the camera's 40, giving 145 in the world.
// After that the bound point no longer counts, so moving px to 200 changes nothing.
TEST_F(ElemFixture, BindTimeOneFollowsForOneTickThenStaysInTheWorld) {
  ctx.camera.x = 40;
  float px = 100, py = 0;
  int i = ElemAddText(fs.explods, "x", nullptr, 0, 1, 256, 256, 256);
  Elem *e = &fs.explods->slots[i];
  e->bindX = &px;
  e->bindY = &py;
  e->bindOffsetX = 5;
  e->removeTime = -1;
  e->bindTime = 1;
  ElemTick(i, fs.explods);
  EXPECT_FLOAT_EQ(e->x, 105 + 40);  // followed, then converted to the world
  EXPECT_EQ(e->world, 1);
  px = 200;
  ElemTick(i, fs.explods);
  EXPECT_FLOAT_EQ(e->x, 145);
}

TEST_F(ElemFixture, SuperMoveTimeZeroFreezesAfterOneTick) {
  int i = ElemAddText(fs.explods, "x", nullptr, 0, 1, 256, 256, 256);
  Elem *e = &fs.explods->slots[i];
  e->velX = 1;
  e->superMoveTime = 0;
  e->pauseMoveTime = -1;
  e->removeTime = -1;
  ctx.pauseKind = FIGHT_PAUSE_SUPER;
  // Five ticks in the super pause age the element once; the three in the plain pause bring it to
  // 4.
  for (int t = 0; t < 5; t++) ElemTick(i, fs.explods);
  EXPECT_EQ(e->age, 1);
  ctx.pauseKind = FIGHT_PAUSE_PAUSE;  // a plain Pause moves it (-1: always)
  for (int t = 0; t < 3; t++) ElemTick(i, fs.explods);
  EXPECT_EQ(e->age, 4);
  // The age is 4 but the travel is 3 at velX 1: one of the ticks counted did not move it.
  EXPECT_FLOAT_EQ(e->x, 3);
}

// Spawning the same definition again while its element is alive returns the same slot without
// restarting it. Code that spawns on each frame therefore still lets the element reach its
// removeTime of 30, here the action's length.
TEST_F(ElemFixture, RespawnedScreenElementKeepsItsAge) {
  AnimSet *anims = ThirtyTickAction();
  SpriteSet *sprites = FixtureSpriteSet({{0, 0, 2, 2, 0, 0, [](int, int) { return 1; }}});
  fs.anims = anims;
  fs.sprites = sprites;
  TxtParseFile *file = FixtureParseText("[Round]\nko.anim = 5\nko.layerno = 2\n");
  TxtParseFindGroupExact("Round", file);
  ElemDef def;
  ElemDefParse("ko", &def, file);
  TxtParseClose(file);
  int first = ElemDefSpawnFight(&def, 10, 20);
  ASSERT_GE(first, 0);
  for (int t = 0; t < 3; t++) {
    EXPECT_EQ(ElemDefSpawnFight(&def, 10, 20), first);
    ElemTick(first, fs.sysElems);
  }
  EXPECT_EQ(fs.sysElems->slots[first].age, 3);
  EXPECT_EQ(fs.sysElems->slots[first].removeTime, 30);
  EXPECT_EQ(fs.sysElems->count, 1);
  // The sets belong to this test, so the fight screen lets go of them before they are freed.
  fs.anims = nullptr;
  fs.sprites = nullptr;
  AnimSetFree(anims);
  SprSetFree(sprites);
}

// Slots 0 and 1 belong to owner 7 with ids 1 and 2, slot 2 to owner 8 with id 1, and an id of -1
// matches any. Mind the argument order: ExplodCount and ElemFindById take the id before the owner,
// ExplodRemoveById the owner before the id.
TEST_F(ElemFixture, ExplodQueriesMatchOwnerAndId) {
  const int owners[] = {7, 7, 8}, ids[] = {1, 2, 1};
  for (int k = 0; k < 3; k++) {
    int i = ElemAddText(fs.explods, "x", nullptr, 0, 1, 256, 256, 256);
    fs.explods->slots[i].ownerId = owners[k];
    fs.explods->slots[i].id = ids[k];
    fs.explods->slots[i].removeOnGetHit = k == 0;
  }
  EXPECT_EQ(ExplodCount(fs.explods, -1, 7), 2);
  EXPECT_EQ(ExplodCount(fs.explods, 1, 8), 1);
  EXPECT_EQ(ElemFindById(fs.explods, 2, 7), 1);
  ExplodSetBindTime(fs.explods, 9, -1, 7);
  EXPECT_EQ(fs.explods->slots[1].bindTime, 9);
  EXPECT_EQ(fs.explods->slots[2].bindTime, 0);
  ExplodRemoveOnGetHit(fs.explods, 7);
  EXPECT_EQ(ExplodCount(fs.explods, -1, 7), 1);
  ExplodRemoveById(fs.explods, 8, -1);
  EXPECT_EQ(fs.explods->count, 1);
}

// Window edges are inclusive, so a far edge is scaled as the pixel after it and then stepped back
// by one: 9 becomes 10 x 2.5 - 1 = 24. Scaling 9 itself would leave the window short of its last
// pixels.
TEST_F(ElemFixture, ScaleRoundsOffsetsAndWidensFarWindowEdges) {
  int i = ElemAddText(fs.sysElems, "x", nullptr, 0, 1, 256, 256, 256);
  Elem *e = &fs.sysElems->slots[i];
  e->bindOffsetX = 3;
  e->windowLeft = 1;
  e->windowTop = 1;
  e->windowRight = 9;
  e->windowBottom = 4;
  ElemScale(i, 2.5f, 1.0f);
  EXPECT_EQ(e->bindOffsetX, 8);    // 7.5 rounds up
  EXPECT_EQ(e->windowLeft, 3);     // 2.5 rounds up
  EXPECT_EQ(e->windowRight, 24);   // 2.5 x 10 - 1
  EXPECT_EQ(e->windowBottom, 12);  // 2.5 x 5 - 1 = 11.5
  EXPECT_FLOAT_EQ(e->scaleX, 2.5f);
}

TEST_F(ElemFixture, ExplodOfAnActionLivesItsLengthAndBindsForItsBindTime) {
  AnimSet *anims = ThirtyTickAction();
  fs.fxAnims = anims;
  fs.fxScale = 1;
  Player p{};
  p.id = 56;
  p.facing = 1;
  p.screenX = 100;
  p.screenY = 200;
  ctx.camera.x = 30;
  ExplodValues v;
  ExplodValuesClear(&v);
  v.anim = 5;
  v.fightFx = 1;
  v.id = 3;
  // A removeTime of -2 asks for the action's own length, which ExplodRun turns into 30.
  v.removeTime = -2;
  v.bindTime = 1;
  v.pos[0] = 4;
  int i = ExplodRun(&p, &v);
  ASSERT_GE(i, 0);
  Elem *e = &fs.explods->slots[i];
  EXPECT_EQ(e->removeTime, 30);
  EXPECT_EQ(e->ownerId, 56);
  ElemTick(i, fs.explods);  // follows this tick, then goes into the world
  EXPECT_FLOAT_EQ(e->x, 104 + 30);
  EXPECT_EQ(e->world, 1);
  p.screenX = 150;
  ElemTick(i, fs.explods);
  EXPECT_FLOAT_EQ(e->x, 134);

  ExplodValues m;  // a ModifyExplod with a postype binds it again for one tick
  ExplodValuesClear(&m);
  m.id = 3;
  m.posType = 0;
  ModifyExplodRun(&p, &m);
  EXPECT_EQ(e->bindTime, 1);
  EXPECT_EQ(e->removeTime, 30);  // not given: unchanged
  ElemTick(i, fs.explods);
  // Screen x 150 plus the camera's 30: the first explod's offset of 4 is no longer in it.
  EXPECT_FLOAT_EQ(e->x, 150 + 30);

  // Three ticks have already run above, so the count starts there; modifying the explod did not
  // restart its life.
  int lived = 3;
  while (e->active && lived < 100) {
    ElemTick(i, fs.explods);
    lived++;
  }
  EXPECT_EQ(lived - 1, 30);

  v.anim = 99;  // a missing action creates nothing
  EXPECT_EQ(ExplodRun(&p, &v), -1);
  fs.fxAnims = nullptr;
  AnimSetFree(anims);
}

}  // namespace
