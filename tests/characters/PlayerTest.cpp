// Players: creation from the test character, the round reset, the slot
// bookkeeping and the setters of life, power, state, animation and facing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "characters/Player.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/Palette.h"
#include "graphics/Sprite.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// The pointer exists so that its initializer registers the environment before main runs the tests.
// GoogleTest takes ownership of the object, so nothing here may delete it.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_player"));

// Writes the test character to disk and loads it back; null means that either step failed. The two
// variants use separate folders so that one does not overwrite the other's files. The caller owns
// the result and gives it to CharFreeDef.
CharDef *LoadTestChar(bool v101 = false) {
  TestCharFiles c = TestCharDefault();
  if (v101) c.files[kTestCharSprite] = TestCharSprites(true);
  std::string dir = v101 ? "chars/tamsk101" : "chars/tamsk";
  if (!TestCharWrite(c, dir)) return nullptr;
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  return CharLoad(&g, dir.c_str(), kTestCharDef);
}

// The slot table of a fight with two helpers, players created on demand.
class PlayerTest : public ::testing::Test {
 protected:
  // One loaded character serves the whole suite, so a test must leave it as it found it. Each
  // test's players are freed in TearDown, before the character their sprite copies refer to.
  static void SetUpTestSuite() { def_ = LoadTestChar(); }
  static void TearDownTestSuite() {
    CharFreeDef(def_);
    def_ = nullptr;
  }
  void SetUp() override {
    // A fatal failure here skips the test body, so the tests can use the character and the slot
    // table without checking them again.
    ASSERT_TRUE(def_) << ErrorTextGet();
    ASSERT_TRUE(PlayerSlotsInit(&slots_, 2));
    slots_.gameWidth = 640;
    slots_.lifePercent = 100;
    slots_.paletteCapacity = 16;
    slots_.roundState = ROUND_STATE_FIGHT;
    clip_ = ClipboardCreate(32);
    // Warnings from the player code land in this clipboard, where Clip reads them back.
    DebugClipboardSet(clip_);
  }
  void TearDown() override {
    // Slots run from 0 to slotCount inclusive, and those a test did not fill go through PlayerFree
    // too. The players must go before PlayerSlotsFree takes away the table they are read from.
    for (int s = 0; s <= slots_.slotCount; s++) PlayerFree(slots_.players[s]);
    PlayerSlotsFree(&slots_);
    // The shared pointer is cleared before the clipboard is freed, so that it does not point at
    // freed memory between tests.
    DebugClipboardSet(nullptr);
    ClipboardFree(clip_);
  }
  // A player of the test character in slot (side by the slot's parity).
  Player *Place(int slot, CharDef *def = nullptr) {
    Player *p = PlayerCreate(&slots_, def ? def : def_);
    // The method returns a value, so the ASSERT macros, which return without one, cannot be used.
    // The caller has to check for null.
    EXPECT_TRUE(p) << ErrorTextGet();
    if (!p) return nullptr;
    p->slot = slot;
    // Odd main slots are side 1 and even ones side 2: slot 3 gives 2 - 1 = 1 and slot 4 gives 2 -
    // 0 = 2. Helper slots, above PLAYER_MAIN_SLOTS, are put on side 1.
    p->side = slot <= PLAYER_MAIN_SLOTS ? 2 - slot % 2 : 1;
    slots_.players[slot] = p;
    // The reset comes last, when slot, side and table entry are set, so it works on a player that
    // is already in its place.
    PlayerReset(p);
    return p;
  }
  // Everything the debug clipboard holds, its lines joined.
  std::string Clip() const {
    // The lines are joined with no separator, so expected texts that span two lines run straight
    // on, as in the check of required sprites.
    std::string s;
    for (int i = 0; i < ClipboardLineCount(clip_); i++) s += ClipboardLine(clip_, i);
    return s;
  }

  static CharDef *def_;
  PlayerSlots slots_{};
  Clipboard *clip_ = nullptr;
};
CharDef *PlayerTest::def_ = nullptr;

TEST_F(PlayerTest, CreateAndReset) {
  // Both values have to be set before Place: creating the player takes the id and moves nextId on
  // to 8, and the life percentage goes into the maximum.
  slots_.nextId = 7;
  slots_.lifePercent = 150;
  Player *p = Place(1);
  ASSERT_TRUE(p);
  EXPECT_EQ(7, p->id);
  EXPECT_EQ(8, slots_.nextId);
  EXPECT_STREQ("Tamsk", p->name);
  EXPECT_EQ(-1, p->teamIndex);
  EXPECT_EQ(0, p->helper);
  // The character's life of 900 at 150 percent: 900 x 150 / 100 = 1350. The reset also fills the
  // current life up to it.
  EXPECT_EQ(1350, p->lifeMax);
  EXPECT_EQ(1350, p->life);
  EXPECT_EQ(2500, *p->powerMax);
  EXPECT_FLOAT_EQ(1.1f, p->attackMul);
  // The multiplier is 100 divided by 95, about 1.053, and not 0.95.
  EXPECT_FLOAT_EQ(100.0f / 95.0f, p->defenceMul);
  EXPECT_EQ(55, p->hitVars.recoverTime);
  EXPECT_FLOAT_EQ(0.7f, p->hitVars.yAccel);
  EXPECT_FLOAT_EQ(-9.0f, p->hitVars.fallYVel);
  EXPECT_EQ(PLAYER_HITTABLE_ALL, p->hittable[1]);
  // The entries are indexed by slot number, and slotCount itself is a valid slot, so the last one
  // has to be reset too.
  EXPECT_EQ(-1, p->lastHitSerial[slots_.slotCount]);
  EXPECT_EQ(STATETYPE_S, p->stateType);
  EXPECT_EQ(1, p->ctrl);
  EXPECT_EQ(-1, p->trans);
  EXPECT_EQ(256, p->palFX.mulG);
  EXPECT_EQ(&def_->cmds, p->cmds);
  // Own palette records over the character's shared pixels, twice.
  ASSERT_TRUE(p->ownSprites && p->ownSprites2);
  EXPECT_EQ(def_->sprites, p->ownSprites->source);
  EXPECT_EQ(def_->sprites, p->ownSprites2->source);
  // The palette records are different objects while the pixel pointer compared next is the same: a
  // player's colours can change without touching the character, and the pixels are not duplicated.
  EXPECT_NE(SprSetFindCharPalette(def_->sprites, 1), SprSetFindCharPalette(p->ownSprites, 1));
  EXPECT_EQ(SprSetFindSprite(def_->sprites, 0, 0)->data, SprSetFindSprite(p->ownSprites, 0, 0)->data);
  EXPECT_EQ(0, p->invalidAction);
  EXPECT_TRUE(AnimPlayerAction(p->anim));

  // Variables below the persist indexes (50 and 30) are cleared, the rest kept.
  p->var[49] = p->var[50] = 5;
  p->fvar[29] = p->fvar[30] = 2.5f;
  p->sysvar[4] = 9;
  // The values sit on both sides of each limit: 49 and 29 are the last indexes to be cleared, 50
  // and 30 the first to be kept.
  PlayerReset(p);
  EXPECT_EQ(0, p->var[49]);
  EXPECT_EQ(5, p->var[50]);
  EXPECT_EQ(0.0f, p->fvar[29]);
  EXPECT_EQ(2.5f, p->fvar[30]);
  EXPECT_EQ(0, p->sysvar[4]);

  // Without a character the call builds a helper record, which gets no second sprite copy. It is
  // not put in the slot table, so TearDown would not find it and the test frees it itself.
  Player *h = PlayerCreate(&slots_, nullptr);
  ASSERT_TRUE(h);
  EXPECT_EQ(1, h->helper);
  EXPECT_EQ(nullptr, h->ownSprites2);
  PlayerFree(h);
}

// A failed create leaves nothing behind: the sprite copies it had made are
// given back to the character's set.
TEST_F(PlayerTest, FailedCreateFreesWhatItBuilt) {
  // The count is taken before either attempt and compared once at the end, so a copy left over
  // from either of the two failures would show.
  const int copies = def_->sprites->copies;
  slots_.hooks.projArrayCreate = [](int, AnimSet *, SpriteSet *) -> ProjArray * { return nullptr; };
  EXPECT_FALSE(PlayerCreate(&slots_, def_));
  EXPECT_STREQ("Can't create projectile array.", ErrorTextGet());
  // The first hook has to be removed again, or creation would stop at the projectile array and not
  // reach the later step that fails next.
  slots_.hooks.projArrayCreate = nullptr;
  slots_.hooks.aiEnableLearning = [](Player *) { return 0; };
  EXPECT_FALSE(PlayerCreate(&slots_, def_));
  EXPECT_STREQ("Can't create state controller.", ErrorTextGet());
  EXPECT_EQ(copies, def_->sprites->copies);
}

// Each step: (slot, flag) -> lowest, highest, count.
TEST_F(PlayerTest, SetActiveKeepsLowestAndHighest) {
  // Slot 5 is left without a player, so that activating an empty slot can be tried below.
  for (int s : {1, 2, 3, 4, 6}) ASSERT_TRUE(Place(s));
  struct Step {
    int slot, flag, lowest, highest, count;
  } steps[] = {
      {2, 1, 2, 2, 1},  {4, 1, 2, 4, 2},  {1, 1, 1, 4, 3},  {6, 1, 1, 6, 4},   {6, 1, 1, 6, 4},
      {1, 0, 2, 6, 3},  {4, 0, 2, 6, 2},  {2, 0, 6, 6, 1},  {3, 1, 3, 6, 2},   {6, 0, 3, 3, 1},
      {3, 0, 0, -1, 0}, {3, 0, 0, -1, 0}, {5, 1, 0, -1, 0}, {99, 1, 0, -1, 0},
  };
  // The steps build on each other. After 2, 4, 1 and 6 are switched on, the second 6 must not
  // count twice; switching off 1 moves the lowest up to 2, and switching off 6 while 3 is on moves
  // the highest down to 3. With nobody active the range is 0 to -1, so a loop over it runs zero
  // times. The empty slot 5 and the slot 99 outside the table change nothing.
  for (const Step &s : steps) {
    SCOPED_TRACE(::testing::Message() << "slot " << s.slot << " flag " << s.flag);
    PlayerSetActive(&slots_, s.slot, s.flag);
    EXPECT_EQ(s.lowest, slots_.lowestActive);
    EXPECT_EQ(s.highest, slots_.highestActive);
    EXPECT_EQ(s.count, slots_.activeCount);
  }
  EXPECT_EQ(0, PlayerIsActive(nullptr));
}

TEST_F(PlayerTest, SetLife) {
  // Life is held between 0 and the maximum of 900. The lower limit is 1 under noKO and for a
  // helper of type 0, while a helper of type 1 can reach 0.
  struct Case {
    int roundState, roundTime, noKO, helper, helperType, value, life;
  } cases[] = {
      {2, 0, 0, 0, 0, -5, 0},     {2, 0, 0, 0, 0, 99999, 900}, {2, 0, 0, 0, 0, 450, 450},
      {2, 0, 1, 0, 0, 0, 1},      {2, 0, 1, 0, 0, -3, 1},      {2, 0, 0, 1, 0, -3, 1},
      {2, 0, 0, 1, 1, -3, 0},     {3, 10, 0, 0, 0, 100, 900},  {3, 9, 0, 0, 0, 100, 100},
      {4, 50, 0, 0, 0, 100, 100},
  };
  // In round state 3 life can change only while the state's time is below this: at 9 the value 100
  // is taken, at 10 life stays at 900. State 4 takes it even at time 50.
  slots_.overHitTime = 10;
  Player *p = Place(1);
  ASSERT_TRUE(p);
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << "value " << k.value << " round " << k.roundState);
    // Each case starts from full life again; the round and helper fields are set afterwards.
    PlayerReset(p);
    slots_.roundState = k.roundState;
    slots_.roundStateTime = k.roundTime;
    slots_.noKO = k.noKO;
    p->helper = k.helper;
    p->helperType = k.helperType;
    PlayerSetLife(p, k.value);
    EXPECT_EQ(k.life, p->life);
  }
  p->helper = 0;
}

// One recorded hook call. Kind 1 is winIconRecord with winner, loser and attribute; kind 2 is
// winIconSet with icon kind, side and attribute.
struct WinCall {
  int kind, a, b, c;
};
std::vector<WinCall> gWinCalls;

TEST_F(PlayerTest, KnockOutTellsTheRoundFlow) {
  slots_.hooks.winIconRecord = [](int w, int l, int attr) { gWinCalls.push_back({1, w, l, attr}); };
  slots_.hooks.winIconSet = [](int kind, int side, int attr) { gWinCalls.push_back({2, kind, side, attr}); };
  Player *p1 = Place(1), *p2 = Place(2);
  ASSERT_TRUE(p1 && p2);
  // The lambdas capture nothing, so the calls go into a global that outlives the test and has to
  // be emptied first.
  gWinCalls.clear();
  // Nobody hit p1, so the other side gets its icon directly through winIconSet. The knock-out of
  // p2 has an attacker and goes through winIconRecord with the slots 1 and 2 and the attacker's
  // attribute.
  PlayerSetLife(p1, 0);
  p2->hitVars.attacker = p1;
  p2->hitVars.attr = 0x21;
  PlayerSetLife(p2, -4);
  // Once the round is over, setting p1 to 0 again tells nobody, which is why just two calls are
  // expected.
  slots_.roundState = ROUND_STATE_OVER;
  PlayerSetLife(p1, 0);
  ASSERT_EQ(2u, gWinCalls.size());
  EXPECT_EQ(2, gWinCalls[0].kind);
  EXPECT_EQ(6, gWinCalls[0].a);
  EXPECT_EQ(2, gWinCalls[0].b);
  EXPECT_EQ(1, gWinCalls[1].kind);
  EXPECT_EQ(1, gWinCalls[1].a);
  EXPECT_EQ(2, gWinCalls[1].b);
  EXPECT_EQ(0x21, gWinCalls[1].c);
}

TEST_F(PlayerTest, PowerIsSharedBySide) {
  Player *p1 = Place(1), *p3 = Place(3), *p2 = Place(2);
  ASSERT_TRUE(p1 && p3 && p2);
  // Slots 1 and 3 are on the same side. Power set through p3 is stored in the ownPower of p1, and
  // the power pointers of both lead there; p2 on the other side keeps its own.
  PlayerSetPower(p3, 1200);
  EXPECT_EQ(1200, p1->ownPower);
  EXPECT_EQ(1200, *p1->power);
  EXPECT_EQ(0, *p2->power);
  // The shared value is held between 0 and powerMax: 9000 becomes 2500, and -1 becomes 0.
  PlayerSetPower(p1, 9000);
  EXPECT_EQ(2500, *p3->power);
  PlayerSetPower(p3, -1);
  EXPECT_EQ(0, *p1->power);
  // After the fight the setter leaves power alone, so the 700 is dropped and the 0 from before
  // remains.
  for (int state : {ROUND_STATE_OVER, ROUND_STATE_END}) {
    slots_.roundState = state;
    PlayerSetPower(p1, 700);
    EXPECT_EQ(0, *p3->power);
  }
}

TEST_F(PlayerTest, AILevelRamp) {
  struct Case {
    int mode, team, match, wins, difficulty;
    // The ramp is start, start offset, end, end offset. In arcade mode the position is the match
    // number less one: with {2, 0, 4, 4} match 4 is at 3, halfway, so difficulty 4 gains 2 and
    // becomes 6. Results are held to 1 to 8: 7 + 4 gives 8, and 2 - 5 gives 1. With no AI mode the
    // difficulty comes back as it is, even 11.
    PlayerAIRamp ramp;
    int level;
  } cases[] = {
      {AI_MODE_ARCADE, 0, 1, 0, 4, {2, 0, 4, 4}, 4},   {AI_MODE_ARCADE, 0, 3, 0, 4, {2, 0, 4, 4}, 4},
      {AI_MODE_ARCADE, 0, 4, 0, 4, {2, 0, 4, 4}, 6},   {AI_MODE_ARCADE, 0, 5, 0, 4, {2, 0, 4, 4}, 8},
      {AI_MODE_ARCADE, 0, 20, 0, 7, {2, 0, 4, 4}, 8},  {AI_MODE_ARCADE, 0, 1, 0, 2, {2, -5, 4, 4}, 1},
      {AI_MODE_ARCADE, 0, 3, 0, 4, {2, 1, 2, 3}, 5},  // start = end: m <= s
      {AI_MODE_ARCADE, 0, 4, 0, 4, {2, 1, 2, 3}, 7},  // start = end: m >= e
      {AI_MODE_ARCADE, 0, 4, 0, 4, {5, 1, 3, 3}, 5},  // start past end: only the start offset
      {AI_MODE_ARCADE, 1, 4, 0, 4, {2, 0, 4, 4}, 2},  // a team opponent uses the team ramp
      {AI_MODE_SURVIVAL, 0, 1, 3, 7, {0, 0, 6, 2}, 5}, {AI_MODE_NONE, 0, 9, 0, 11, {0, 9, 1, 9}, 11},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(::testing::Message() << "mode " << k.mode << " match " << k.match);
    slots_.aiMode = k.mode;
    slots_.opponentIsTeam = k.team;
    slots_.matchNumber = k.match;
    slots_.survivalWins = k.wins;
    slots_.difficulty = k.difficulty;
    slots_.aiRamps[AI_RAMP_ARCADE] = k.ramp;
    // The offset is -2 at both ends, so a team opponent lowers difficulty 4 to 2 whatever the
    // match number.
    slots_.aiRamps[AI_RAMP_TEAM] = PlayerAIRamp{0, -2, 0, -2};
    slots_.aiRamps[AI_RAMP_SURVIVAL] = k.ramp;
    EXPECT_EQ(k.level, PlayerAILevel(&slots_));
  }
}

TEST_F(PlayerTest, ChangeState) {
  Player *p = Place(1);
  ASSERT_TRUE(p);
  p->stateTime = 40;
  // State 0 needs no lookup; the others are looked up and warned about.
  EXPECT_EQ(1, PlayerChangeState(p, 0));
  // The return value 0 reports that the state does not exist, but the change still takes place:
  // the number, the previous number and the time are all updated as for a valid state.
  EXPECT_EQ(0, PlayerChangeState(p, 123));
  EXPECT_EQ(123, p->stateno);
  EXPECT_EQ(0, p->prevStateno);
  EXPECT_EQ(0, p->stateTime);
  EXPECT_NE(std::string::npos,
            Clip().find("Player Tamsk (0) in state 123: changed to invalid state 123 (from state 0)"));
}

TEST_F(PlayerTest, AnimationSetters) {
  Player *p = Place(1);
  ASSERT_TRUE(p);
  // Eight steps are enough to leave the first element, so the restart below can be seen in the
  // index going back from 1 to 0.
  for (int i = 0; i < 8; i++) AnimPlayerStep(p->anim);
  EXPECT_EQ(1, p->anim->elementIndex);
  PlayerChangeAnim(p, 0);  // the action already playing starts again
  EXPECT_EQ(0, p->anim->elementIndex);
  EXPECT_EQ(0, p->anim->actionTime);

  // An action that does not exist only sets the flag. The animation player still has an action, so
  // code that reads it does not meet a null.
  PlayerChangeAnim(p, 77);
  EXPECT_EQ(1, p->invalidAction);
  EXPECT_TRUE(AnimPlayerAction(p->anim));
  // Element numbers are counted from 1 while elementIndex starts at 0, so element 2 gives index 1.
  // A valid change also clears the flag that action 77 had set.
  PlayerChangeAnimElem(p, 200, 2);
  EXPECT_EQ(0, p->invalidAction);
  EXPECT_EQ(1, p->anim->elementIndex);
  PlayerChangeAnimElem(p, 200, 5);
  EXPECT_EQ(1, p->invalidAction);
  // The change goes through even outside a custom state: ownerAnims is set and the misuse is only
  // reported in the clipboard.
  PlayerChangeAnim2(p, 0);
  EXPECT_EQ(1, p->ownerAnims);
  std::string clip = Clip();
  for (const char *w : {"Changed to invalid action 77", "Changed to invalid animelem 5 within action 200",
                        "used Anim2 outside of custom state"})
    EXPECT_NE(std::string::npos, clip.find(w)) << w;
}

TEST_F(PlayerTest, AutoTurn) {
  Player *p = Place(1), *e = Place(2);
  ASSERT_TRUE(p && e);
  // The enemy is now behind the player, who stands at 0 facing right, so a turn is due as soon as
  // control and the assert allow it.
  e->x = -50.0f;
  p->ctrl = 0;
  PlayerAutoTurn(p, e);
  EXPECT_EQ(1, p->facing);  // no control while fighting
  p->ctrl = 1;
  p->asserts[ASSERT_NOAUTOTURN] = 1;
  PlayerAutoTurn(p, e);
  EXPECT_EQ(1, p->facing);
  p->asserts[ASSERT_NOAUTOTURN] = 0;
  PlayerAutoTurn(p, e);
  EXPECT_EQ(-1, p->facing);
  // The input keeps its own form of the facing: 1 for left and 0 for right, next to the player's
  // -1 and 1. Both have to change together, as the checks after PlayerTurn show.
  EXPECT_EQ(1, p->input.facing);
  // The automatic turn also starts action 5.
  EXPECT_EQ(AnimSetFindAction(def_->anims, 5), AnimPlayerAction(p->anim));
  PlayerAutoTurn(p, e);  // facing the enemy now
  EXPECT_EQ(-1, p->facing);
  // PlayerTurn flips the facing without looking for an enemy: the player now faces right, away
  // from the one at -50.
  PlayerTurn(p);
  EXPECT_EQ(1, p->facing);
  EXPECT_EQ(0, p->input.facing);
}

TEST_F(PlayerTest, CheckRequiredListsEightAndMore) {
  Player *p = Place(1);
  ASSERT_TRUE(p);
  // The result is 0 because something is missing. Each of the two lists stops after eight entries
  // and adds "(more)".
  EXPECT_EQ(0, PlayerCheckRequired(p));
  EXPECT_EQ(
      "Tamsk (0) missing required sprites:"
      "5001,0, 5002,0, 5000,10, 5001,10, 5002,10, 5000,20, 5001,20, 5002,20 "
      "(more)Tamsk (0) missing required animation actions:10, 11, 12, 20, 21, 40, 41, 42 (more)",
      Clip());
}

TEST_F(PlayerTest, V101ResetRestoresTheChosenPalette) {
  CharDef *def = LoadTestChar(true);
  ASSERT_TRUE(def) << ErrorTextGet();
  // This player is not in the slot table and its character is not the shared one, so the test has
  // to free both, the player first because its sprite sets refer to the character's.
  Player *p = PlayerCreate(&slots_, def);
  ASSERT_TRUE(p);
  // palNo counts from 0, so 1 selects the character's palette 2. The reset copies those colours
  // into palette 1 of both of the player's own sprite sets.
  p->palNo = 1;
  PlayerReset(p);
  Palette *own = SprSetFindCharPalette(p->ownSprites, 1);
  Palette *chosen = SprSetFindCharPalette(def->sprites, 2);
  ASSERT_TRUE(own && chosen);
  EXPECT_EQ(chosen->colours, own->colours);
  EXPECT_EQ(chosen->colours, SprSetFindCharPalette(p->ownSprites2, 1)->colours);
  PlayerFree(p);
  CharFreeDef(def);
}

}  // namespace
