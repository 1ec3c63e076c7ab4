/*
 * Checks timed colour effects and the list that says which palettes they reach. Each list entry
 * pairs a palette with five mask words; stepping an effect changes the palettes whose masks match,
 * or the global effect when asked to. The list and the global effect are shared by the whole
 * process, so the fixture builds them anew for each test. A frame resets the listed palettes first
 * and then steps the effects, which add to one another, and the colour tables are rebuilt from the
 * sum afterwards.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/Containers.h"
#include "graphics/PalFX.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"

namespace {

// Globals because the hooks are lambdas without captures, which can't reach the fixture's members.
int gPaused = 0;
int gSlow = 0;

class PalFXTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Shutting down first discards a global effect left over from an earlier test, so that the
    // init starts from neutral values.
    PalGlobalEffectShutdown();
    ASSERT_TRUE(PalGlobalEffectInit());
    ASSERT_NE(PalFXListCreate(), nullptr);
    gPaused = gSlow = 0;
    PalFXSetGameHooks([] { return gPaused; }, [] { return gSlow; });
    // Every byte is 128, so each palette entry starts as the same mid grey and expected table
    // values can be worked out by hand.
    colours.assign(256 * 4, 128);
    for (Palette &p : pals) ASSERT_TRUE(PaletteInit(&p, 256, colours.data(), 0));
  }
  void TearDown() override {
    // The list points at the palettes, so it is freed before them.
    PalFXListFree(PalFXListGet());
    PalFXSetGameHooks(nullptr, nullptr);
    for (Palette &p : pals) PaletteFree(&p);
    PalGlobalEffectShutdown();
  }
  // The game loop's frame: every listed palette back to identity, then the effect.
  void Tick(PalFX *fx, int mask0, int toGlobal = 0, int countTick = 1) {
    // The reset has to come first because a step adds to what the palette already holds: an
    // endless effect adding 30 would otherwise show 60 on its second frame.
    PalFXResetAll();
    PalFXStep(fx, mask0, 0, 0, 0, 0, toGlobal, countTick);
  }
  static PalFX Fx(int time, int add, int mul) {
    PalFX fx;
    // Puts the fields not set below at rest. For the arguments, 256 is the neutral multiplier and
    // a time of -1 never ends.
    PalFXOff(&fx);
    fx.time = time;
    fx.addR = fx.addG = fx.addB = add;
    fx.mulR = fx.mulG = fx.mulB = mul;
    return fx;
  }
  std::vector<uint8_t> colours;
  Palette pals[3];
};

}  // namespace

// An entry matches when any of its words shares a bit with the given word at the same place. 6 and
// 4 share a bit, 256 and 512 don't, and a 4 in word 0 doesn't meet a 4 in word 1. The INT32_MIN
// case makes sure that a shared sign bit, a negative result, counts as a match, and an entry
// without bits is never reached.
TEST_F(PalFXTest, MasksMatchPerWord) {
  struct Case {
    int entry[5];
    int given[5];
    int match;
  } cases[] = {
      {{0, 6, 0, 0, 0}, {0, 4, 0, 0, 0}, 1},          {{4, 0, 0, 0, 0}, {0, 4, 0, 0, 0}, 0},
      {{0, 0, 0, 0, INT32_MIN}, {0, 0, 0, 0, -1}, 1}, {{256, 0, 0, 0, 0}, {512, 0, 0, 0, 0}, 0},
      {{0, 0, 0, 0, 0}, {-1, -1, -1, -1, -1}, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.entry[1]);
    PalFXListClear();
    Palette &p = pals[0];
    ASSERT_TRUE(PalFXListAdd(&p, k.entry[0], k.entry[1], k.entry[2], k.entry[3], k.entry[4]));
    PalFXAdd(k.given, 10, 0, 0);
    EXPECT_EQ(p.effect.addR, k.match ? 10 : 0);
    EXPECT_EQ((p.flags & PalFlagIdentity) == 0, k.match != 0);
  }
}

TEST_F(PalFXTest, ListAddsOncePerMasksAndRemovesByMasks) {
  EXPECT_FALSE(PalFXListAdd(nullptr, 1, 0, 0, 0, 0));
  EXPECT_TRUE(PalFXListAdd(&pals[0], 1, 0, 0, 0, 0));
  EXPECT_TRUE(PalFXListAdd(&pals[0], 1, 0, 0, 0, 0));  // same masks: once
  EXPECT_TRUE(PalFXListAdd(&pals[0], 3, 0, 0, 0, 0));  // other masks: listed again
  EXPECT_TRUE(PalFXListAdd(&pals[1], 2, 0, 0, 0, 0));
  EXPECT_TRUE(PalFXListAdd(&pals[2], 1, 0, 0, 0, 0));
  EXPECT_EQ(PalFXListGet()->count, 4);

  // Touched once per matching entry.
  const int m[5] = {1, 0, 0, 0, 0};
  // The first palette is listed with masks 1 and 3, which both contain bit 1, so it gets 5 twice.
  // The second, with mask 2, gets nothing.
  PalFXAdd(m, 5, 6, 7);
  EXPECT_EQ(pals[0].effect.addR, 10);
  EXPECT_EQ(pals[1].effect.addR, 0);
  EXPECT_EQ(pals[2].effect.addB, 7);

  PalFXListRemove(1, 0, 0, 0, 0);  // exact masks only, order kept
  PalFXList *l = PalFXListGet();
  ASSERT_EQ(l->count, 2);
  EXPECT_EQ(l->entries[0].palette, &pals[0]);
  EXPECT_EQ(l->entries[0].mask[0], 3);
  EXPECT_EQ(l->entries[1].palette, &pals[1]);

  // Growing past the first 64 entries.
  std::vector<Palette> many(100);
  for (Palette &p : many) {
    ASSERT_TRUE(PaletteInit(&p, 1, colours.data(), 0));
    ASSERT_TRUE(PalFXListAdd(&p, 8, 0, 0, 0, 0));
  }
  // The two entries left plus 100 new ones. The list pointer taken before the growth is still used
  // here, so growing may move the entries but not the list object.
  EXPECT_EQ(l->count, 102);
  EXPECT_GE(l->capacity, 102);

  // Clearing resets what the list touched.
  PalFXListClear();
  // The clear also drops the pointers into the local vector, which is destroyed before the
  // teardown frees the list.
  EXPECT_EQ(l->count, 0);
  EXPECT_TRUE(pals[0].flags & PalFlagIdentity);
  EXPECT_EQ(pals[0].effect.addR, 0);
}

// Multipliers combine as a * b / 256, so red goes 256, 128, 64 while blue stays at 512. Invert
// toggles: 1 switches it on and the following 5 switches it off again.
TEST_F(PalFXTest, OperationsOnOwnEffects) {
  PalFXListAdd(&pals[0], 1, 0, 0, 0, 0);
  const int m[5] = {1, 0, 0, 0, 0};
  PalFXMul(m, 128, 256, 512);
  PalFXMul(m, 128, 256, 256);
  PalFXColor(m, 128);
  PalFXInvert(m, 1);
  EXPECT_EQ(pals[0].effect.mulR, 64);
  EXPECT_EQ(pals[0].effect.mulG, 256);
  EXPECT_EQ(pals[0].effect.mulB, 512);
  EXPECT_EQ(pals[0].effect.colour, 128);
  EXPECT_EQ(pals[0].effect.invert, 1);
  PalFXInvert(m, 5);
  EXPECT_EQ(pals[0].effect.invert, 0);

  // Neutral values leave a clean palette untouched.
  PalFXReset(m);
  // Set to exactly this flag so that whatever a neutral call might add to the word would show.
  pals[0].flags = PalFlagIdentity;
  PalFXAdd(m, 0, 0, 0);
  PalFXMul(m, 256, 256, 256);
  PalFXColor(m, 256);
  PalFXInvert(m, 0);
  EXPECT_EQ(pals[0].flags, PalFlagIdentity);
}

// With time 1 the first step applies the effect and counts to 1. The second finds the time used
// up, applies nothing, sets the time to 0 and leaves a reset pending, which the third carries out.
TEST_F(PalFXTest, TimeOneAppliesOnceThenEndsThenResets) {
  PalFXListAdd(&pals[0], 1, 0, 0, 0, 0);
  PalFX fx = Fx(1, 30, 200);
  Tick(&fx, 1);
  EXPECT_EQ(pals[0].effect.addR, 30);
  EXPECT_EQ(pals[0].effect.mulG, 200);
  EXPECT_EQ(fx.counter, 1);
  Tick(&fx, 1);  // ends: not applied
  EXPECT_EQ(pals[0].effect.addR, 0);
  EXPECT_EQ(fx.time, 0);
  EXPECT_EQ(fx.resetPending, 1);
  pals[0].effect.addR = 99;  // something else touched it; the pending reset clears it
  pals[0].flags &= ~PalFlagIdentity;
  // Called without Tick's own reset, so the cleared 99 can come only from the pending one.
  PalFXStep(&fx, 1, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(pals[0].effect.addR, 0);
  EXPECT_EQ(fx.resetPending, 0);

  // On the global effect: the last values stay for the ending step, then reset.
  PalFX g = Fx(1, 0, 128);
  g.invertAll = 1;
  g.colour = 0;
  PalFXStep(&g, 0, 0, 0, 0, 0, 1, 1);
  PalGlobalEffect *ge = PalGlobalEffectGet();
  EXPECT_EQ(ge->current.mulB, 128);
  EXPECT_EQ(ge->current.invert, 1);
  EXPECT_EQ(ge->current.colour, 0);
  EXPECT_FALSE(ge->identity);
  EXPECT_TRUE(ge->changed);
  // The global effect gets no reset each frame, so the ending step still shows 128 and the neutral
  // 256 returns one step later.
  PalFXStep(&g, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(ge->current.mulB, 128);
  PalFXStep(&g, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(ge->current.mulB, 256);
  EXPECT_TRUE(ge->identity);
}

// With period 60, counter 15 is a quarter wave, so red is 100 * 1 + 10 = 110, and at 45 it is -100
// + 10 = -90. Green has the opposite sign, and blue has no sine part and stays at 10.
TEST_F(PalFXTest, SineAddAndEndlessTime) {
  PalFX fx = Fx(-1, 10, 256);
  fx.period = 60;
  fx.sinAddR = 100;
  fx.sinAddG = -100;
  // s x sinAdd + add is truncated, so values near a whole number may land one below.
  struct Sample {
    int counter;
    int lowR, highR, lowG, highG;
  } samples[] = {
      {0, 10, 10, 10, 10},      {15, 109, 110, -90, -89}, {30, 9, 10, 9, 10},
      {45, -90, -89, 109, 110}, {60, 9, 10, 9, 10},
  };
  PalGlobalEffect *g = PalGlobalEffectGet();
  for (const Sample &s : samples) {
    SCOPED_TRACE(s.counter);
    fx.counter = s.counter;
    PalFXStep(&fx, 0, 0, 0, 0, 0, 1, 0);
    EXPECT_GE(g->current.addR, s.lowR);
    EXPECT_LE(g->current.addR, s.highR);
    EXPECT_GE(g->current.addG, s.lowG);
    EXPECT_LE(g->current.addG, s.highG);
    EXPECT_EQ(g->current.addB, 10);
    EXPECT_EQ(fx.counter, s.counter);  // countTick 0
  }
  fx.counter = 0;
  // With time -1 the counter runs far past the period and the effect doesn't end.
  for (int i = 0; i < 5000; i++) PalFXStep(&fx, 0, 0, 0, 0, 0, 1, 1);
  EXPECT_EQ(fx.counter, 5000);
  EXPECT_EQ(fx.time, -1);
}

// A pause stops both the effect and its counter. Slow motion still applies the colours each frame
// but holds the counter, so an effect of time 2 outlasts it and then gets its two counted frames
// before the third ends it.
TEST_F(PalFXTest, PauseFreezesAndSlowMotionHoldsTheCounter) {
  PalFXListAdd(&pals[0], 1, 0, 0, 0, 0);
  PalFX fx = Fx(2, 40, 256);
  gPaused = 1;
  for (int i = 0; i < 10; i++) Tick(&fx, 1);
  EXPECT_EQ(fx.counter, 0);
  EXPECT_EQ(fx.time, 2);
  EXPECT_EQ(pals[0].effect.addR, 0);

  gPaused = 0;
  gSlow = 3;
  for (int i = 0; i < 4; i++) {
    Tick(&fx, 1);
    EXPECT_EQ(pals[0].effect.addR, 40);
  }
  EXPECT_EQ(fx.counter, 0);
  gSlow = 0;
  Tick(&fx, 1);
  Tick(&fx, 1);
  EXPECT_EQ(fx.counter, 2);
  Tick(&fx, 1);
  EXPECT_EQ(fx.time, 0);
  EXPECT_EQ(pals[0].effect.addR, 0);
}

// Effect a reaches both palettes through mask 3 and b only the first through mask 1. The first
// ends with 20 - 5 = 15 and 128 * 128 / 256 = 64. Three frames give the same sums as one because
// each begins with a reset.
TEST_F(PalFXTest, EffectsOnOnePaletteAccumulate) {
  PalFXListAdd(&pals[0], 1, 0, 0, 0, 0);
  PalFXListAdd(&pals[1], 2, 0, 0, 0, 0);
  PalFX a = Fx(-1, 20, 128);
  PalFX b = Fx(-1, -5, 128);
  a.invertAll = b.invertAll = 1;
  a.colour = 128;
  for (int frame = 0; frame < 3; frame++) {
    PalFXResetAll();
    PalFXStep(&a, 3, 0, 0, 0, 0, 0, 1);
    PalFXStep(&b, 1, 0, 0, 0, 0, 0, 1);
    PaletteApplyEffect(&pals[0]);
    PaletteApplyEffect(&pals[1]);
  }
  const PalEffect &e = pals[0].effect;
  EXPECT_EQ(e.addR, 15);
  EXPECT_EQ(e.mulG, 64);
  EXPECT_EQ(e.colour, 128);
  EXPECT_EQ(e.invert, 0);  // two inverts cancel
  EXPECT_EQ(pals[1].effect.addR, 20);
  EXPECT_EQ(pals[1].effect.invert, 1);
  // The tables follow: colour 128 everywhere, so grey mixing keeps 128.
  EXPECT_EQ(pals[0].rgb565[5], PalPack565((128 + 15) * 64 >> 8, (128 + 15) * 64 >> 8, (128 + 15) * 64 >> 8));
  // The steps run in the order invert, add, multiply: 255 - 128 = 127, plus 20 is 147, and half of
  // that is 73. For the first palette it is 143 * 64 / 256, cut to 35.
  EXPECT_EQ(pals[1].rgb565[5], PalPack565((127 + 20) / 2, (127 + 20) / 2, (127 + 20) / 2));
}

TEST_F(PalFXTest, BuildUsesTheSources) {
  // Static so that the source callback, a lambda without captures, can reach it.
  static Palette *stage;
  stage = &pals[2];
  PalFXListSetSources([] { PalFXListAdd(stage, 256, 0, 0, 0, 0); });
  PalFXListAdd(&pals[0], 1, 0, 0, 0, 0);
  const int m[5] = {1, 0, 0, 0, 0};
  PalFXAdd(m, 9, 9, 9);
  PalFXListBuild();
  // The source callback is shared state, so it is removed before another test builds a list.
  PalFXListSetSources(nullptr);
  PalFXList *l = PalFXListGet();
  ASSERT_EQ(l->count, 1);
  EXPECT_EQ(l->entries[0].palette, &pals[2]);
  EXPECT_GE(l->capacity, PalFXListStartCapacity);
  EXPECT_EQ(pals[0].effect.addR, 0);  // the old list was reset on the way
}

// Removing slot 1 leaves a gap, and the walk has to skip it and still reach slot 2. Adding the
// same set twice lists nothing twice, and a null set adds nothing.
TEST_F(PalFXTest, AddSetListsEveryPaletteOfTheTable) {
  SpriteSet set = {};
  set.palettes = SlotTableCreate(4, (int)sizeof(Palette));
  ASSERT_NE(set.palettes, nullptr);
  for (int i = 0; i < 3; i++) ASSERT_GE(SlotTableInsert(set.palettes, &pals[i], 1, i + 1), 0);
  SlotTableRemove(set.palettes, 1);
  PalFXListAddSet(&set, 0, 0, 16, 0, 0);
  PalFXListAddSet(&set, 0, 0, 16, 0, 0);
  PalFXListAddSet(nullptr, 1, 0, 0, 0, 0);
  PalFXList *l = PalFXListGet();
  ASSERT_EQ(l->count, 2);
  EXPECT_EQ(l->entries[0].palette, SlotTableAt(set.palettes, 0));
  EXPECT_EQ(l->entries[1].palette, SlotTableAt(set.palettes, 2));
  // The entries point into the table, so they are dropped before it is freed; the list itself
  // lives until the teardown.
  PalFXListClear();
  SlotTableFree(set.palettes);
}
