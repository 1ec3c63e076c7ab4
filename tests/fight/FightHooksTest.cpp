// Controllers run through the executor reach the fight behind the seams once
// FightInstallHooks filled them: explods in the fight list, sounds on the
// effects channels (SDL's dummy audio driver), the round's values in the
// triggers, and the rest of the seams' effects.
#include <gtest/gtest.h>

#include <SDL.h>
#include <SDL_mixer.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "audio/Sound.h"
#include "audio/SoundFile.h"
#include "characters/Helper.h"
#include "characters/PlayerLookup.h"
#include "characters/PlayerTick.h"
#include "characters/Team.h"
#include "characters/script/SCtrlSeams.h"
#include "characters/script/StateRun.h"
#include "core/Containers.h"
#include "core/TxtParse.h"
#include "fight/Elem.h"
#include "fight/FightContext.h"
#include "fight/FightHooks.h"
#include "fight/FightScreen.h"
#include "fight/Lifebar.h"
#include "fight/Proj.h"
#include "fight/Round.h"
#include "fight/Stage.h"
#include "graphics/Anim.h"
#include "graphics/scene/DrawList.h"
#include "support/AnimBGFixtures.h"
#include "support/ExecWorld.h"
#include "support/TempWorkDir.h"

namespace {

// One state whose controllers run on the state times their triggers name.
std::string Controllers(const std::string &body) { return "[Statedef 0]\n" + body; }

// Ten seconds of a steady level, so the sound still plays when it is checked.
Mix_Chunk *LongChunk() {
  // Four bytes make one frame of 16-bit stereo, so this is 44100 frames a second for ten seconds,
  // or 882000 samples in the loop below.
  const Uint32 bytes = 44100 * 4 * 10;
  Sint16 *pcm = (Sint16 *)malloc(bytes);
  for (Uint32 i = 0; i < bytes / 2; ++i) pcm[i] = 9000;
  // The chunk refers to this buffer instead of copying it, so pcm must not be freed here.
  return Mix_QuickLoad_RAW((Uint8 *)pcm, bytes);
}

// Makes a set with a single sound. Using a different group for each set lets a test tell from the
// number alone which set a sound came from.
SoundSet *SetOf(int group, int number) {
  SoundSet *set = SoundSetNew(1);
  SoundSetAdd(set, group, number, LongChunk());
  return set;
}

// The owner's channel record when it plays, else NULL.
const SoundChannel *PlayingChannelOf(int owner) {
  // The playing check comes first, so the channel lookup runs just for an owner that has a
  // channel.
  if (SndIdIsPlaying(owner) != 1) return nullptr;
  return SndChanGet(SndChanFindId(owner));
}

// Channels holding a playing mixer channel.
int Playing() {
  // Counts over the whole mixer whatever the owner, which also catches sounds started without a
  // player's channel.
  int n = 0;
  for (int m = 0; m < SoundMixerChannelCount(); ++m) n += Mix_Playing(m) != 0;
  return n;
}

// A running fight around an ExecWorld: the fight screen with its lists, fight
// effects (action 5 of 30 ticks, 120 for dust), sounds, the round flow and
// the team sides, and the sound device on the dummy driver.
struct FightWorld {
  // The flow and the context hold pointers into the other members, so a FightWorld has to stay
  // where it was built. The ExecWorld is declared first and so destroyed last, after the members
  // that point into it.
  ExecWorld w;
  FightContext ctx{};
  FightScreen fs{};
  RoundBlock round{};
  RoundFlow flow{};
  TeamSides teams{};
  AnimObjectList *animObjects = AnimObjectListCreate();
  bool soundOpen = false;

  explicit FightWorld(const std::string &states) : w(states) {
    TxtParseFile *f = FixtureParseText(
        "[Begin Action 5]\n0,0, 0,0, 10\n0,0, 0,0, 10\n0,0, 0,0, 10\n[Begin Action 120]\n0,0, 0,0, 6\n");
    fs.fxAnims = AnimParseActions(f);
    TxtParseClose(f);
    fs.fxScale = 1.0f;
    fs.explods = ElemListNew(8, nullptr);
    fs.sysElems = ElemListNew(4, nullptr);
    ctx.screen = &fs;
    ctx.round = &round;
    ctx.gameWidth = 320;
    ctx.gameHeight = 240;
    ctx.screenScale = 1;
    ctx.animObjects = animObjects;
    ctx.players = &w.slots;
    // The context and the round flow are set globally, so one FightWorld can be current at a time.
    // The destructor clears both while the members they point to still exist.
    FightContextSet(&ctx);
    round.roundNo = 1;
    flow.round = &round;
    flow.teams = &teams;
    flow.players = &w.slots;
    RoundFlowSet(&flow);
    // At 100 % the character leaves a controller's volumescale as it is: 50 stays 50.
    w.def.volumeScale = 100;
    FightInstallHooks(&w.slots, &w.fight, &teams, &flow, nullptr);
    // The computer player's learning is not tested here: nothing to merge into the definition.
    w.slots.hooks.aiEnableLearning = nullptr;
    w.slots.hooks.aiMergeIntoChar = nullptr;
  }
  // Global pointers and seams are reset before the lists they could reach are freed. The sound
  // sets exist only if OpenSound succeeded; they are freed before the mixer closes, and SDL is
  // shut down last.
  ~FightWorld() {
    FightContextSet(nullptr);
    RoundFlowSet(nullptr);
    SCtrlSeamReset();
    ElemListFree(fs.explods);
    ElemListFree(fs.sysElems);
    AnimSetFree(fs.fxAnims);
    AnimObjectListFree(animObjects);
    if (soundOpen) {
      SoundSetFree(fs.sounds);
      SoundSetFree(fs.commonSounds);
      SoundSetFree(w.def.sounds);
      SoundShutdown();
      SoundConfigure(nullptr);
      SDL_Quit();
    }
  }
  // The device with own sound (1,0), common sound (2,0) and fight-screen sound (3,0).
  bool OpenSound() {
    if (SDL_Init(SDL_INIT_AUDIO) != 0) return false;
    const SoundSettings settings = {1, 1, 160, 0, 320, w.slots.slotCount};
    SoundConfigure(&settings);
    SndSetVolume(100);
    const SoundInitParams p = {8, 44100, SND_RESAMPLE_SDL, 0};
    if (!SoundInit(16, 2, 10, &p)) return false;
    // Set once the device is really open, since the destructor takes it as the sign that there are
    // sound sets to free and a device to close.
    soundOpen = true;
    w.def.sounds = SetOf(1, 0);
    fs.commonSounds = SetOf(2, 0);
    fs.sounds = SetOf(3, 0);
    return true;
  }
  // Runs p's state at state time t.
  void RunAt(Player *p, int t) {
    // Writing the state time directly lets a test jump to the tick that a "time = n" trigger names
    // without playing the ticks between. Controllers with "trigger1 = 1" run on each call.
    p->stateTime = t;
    PlayerStateRun(p);
  }
};

// Follows one explod from creation to removal over state times 0, 1 and 2. Controllers run in the
// order they are written, so the VarSet already sees the explod made just before it.
TEST(FightHooks, ExplodModifyExplodAndRemoveExplodWorkOnTheFightList) {
  FightWorld f(Controllers(
      "[State 0, e]\ntype = Explod\ntrigger1 = time = 0\nanim = F5\nid = 7\npos = 10, 20\nvel = 1, 0\n"
      "postype = left\nbindtime = -1\n"
      "[State 0, m]\ntype = ModifyExplod\ntrigger1 = time = 1\nid = 7\nscale = 2, 3\n"
      "[State 0, n]\ntype = VarSet\ntrigger1 = 1\nv = 0\nvalue = numexplod(7) * 10 + numexplod\n"
      "[State 0, r]\ntype = RemoveExplod\ntrigger1 = time = 2\nid = 7\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  Player *p = f.w.Add(1, 0, 1);
  f.RunAt(p, 0);
  ASSERT_EQ(f.fs.explods->count, 1);
  const Elem *e = &f.fs.explods->slots[0];
  EXPECT_EQ(e->id, 7);
  EXPECT_EQ(e->ownerId, p->id);
  EXPECT_EQ(e->bindOffsetX, 10);
  EXPECT_EQ(e->bindOffsetY, 20);
  EXPECT_EQ(e->removeTime, 30);  // the action's length
  // One explod with id 7 and one in all: 1 x 10 + 1.
  EXPECT_EQ(p->var[0], 11);
  f.RunAt(p, 1);
  EXPECT_FLOAT_EQ(e->scaleX, 2);
  EXPECT_FLOAT_EQ(e->scaleY, 3);
  EXPECT_FLOAT_EQ(e->velX, 1);  // not named by the modify: kept
  f.RunAt(p, 2);
  EXPECT_EQ(f.fs.explods->count, 0);
  EXPECT_EQ(f.w.warnings.Text(), "");
}

// The explod with id 1 lands in slot 0 and is marked for removal on a hit; id 2 lands in slot 1
// and is bound for good until ExplodBindTime gives it 5 ticks. The hit must take the first and
// leave the second.
TEST(FightHooks, GetHitRemovalBindTimeAndTheHelpersUnlink) {
  FightWorld f(
      Controllers("[State 0, e]\ntype = Explod\ntrigger1 = time = 0\nanim = F5\nid = 1\nremoveongethit = 1\n"
                  "[State 0, k]\ntype = Explod\ntrigger1 = time = 0\nanim = F5\nid = 2\nbindtime = -1\n"
                  "[State 0, b]\ntype = ExplodBindTime\ntrigger1 = time = 1\nid = 2\ntime = 5\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  Player *p = f.w.Add(1, 0, 1);
  f.RunAt(p, 0);
  ASSERT_EQ(f.fs.explods->count, 2);
  f.RunAt(p, 1);
  EXPECT_EQ(f.fs.explods->slots[1].bindTime, 5);
  PlayerSeamCall(p, PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT, nullptr);
  EXPECT_EQ(f.fs.explods->count, 1);
  EXPECT_FALSE(f.fs.explods->slots[0].active);
  EXPECT_EQ(f.fs.explods->slots[1].bindX, &p->screenX);
  // A bound element reads its position straight from the player's screenX. Unlinking clears these
  // pointers but keeps the element, so it no longer depends on the player's memory.
  PlayerSeamCall(p, PLAYER_SEAM_ELEM_UNLINK, nullptr);
  EXPECT_EQ(f.fs.explods->slots[1].bindX, nullptr);
  EXPECT_EQ(f.fs.explods->slots[1].bindY, nullptr);
}

// The teams and the round flow clear things away through hook tables of their own. Calling those
// hooks directly shows that they act on the same explod list and projectiles the controllers
// filled.
TEST(FightHooks, TeamsAndRoundFlowReachTheExplodsAndProjectiles) {
  FightWorld f(
      Controllers("[State 0, e]\ntype = Explod\ntrigger1 = 1\nanim = F5\n"
                  "[State 0, p]\ntype = Projectile\ntrigger1 = 1\nprojid = 4\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  // Set before Add, so the capacity is in place when the player is created.
  f.w.slots.projectileCapacity = 2;
  Player *p = f.w.Add(1, 0, 1);
  f.RunAt(p, 0);
  ASSERT_EQ(f.fs.explods->count, 1);
  ASSERT_EQ(ProjCountID(p->projectiles, 4), 1);
  ASSERT_NE(f.teams.hooks.explodRemoveById, nullptr);
  f.teams.hooks.explodRemoveById(p->id + 1, -1);  // another owner's: kept
  EXPECT_EQ(f.fs.explods->count, 1);
  // An id of -1 takes all of this owner's explods, whatever their ids.
  f.teams.hooks.explodRemoveById(p->id, -1);
  EXPECT_EQ(f.fs.explods->count, 0);
  ASSERT_NE(f.flow.hooks.projRemoveAll, nullptr);
  f.flow.hooks.projRemoveAll(p);
  EXPECT_EQ(ProjCountID(p->projectiles, 4), 0);
  EXPECT_EQ(f.flow.hooks.helperRemove, &HelperRemove);
  EXPECT_EQ(f.teams.hooks.helperRemove, &HelperRemove);
  const int sound[2] = {3, 0};
  EXPECT_EQ(FightScreenSound(sound), -1);  // the device is closed: nothing plays
}

TEST(FightHooks, PlayersKeepToTheStagesBoundsAndRoamWithoutAStage) {
  FightWorld f(Controllers("[State 0, n]\ntype = Null\ntrigger1 = 1\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  Player *p = f.w.Add(1, 0, 1);
  p->x = 500;
  PlayerClampToStage(p);
  EXPECT_FLOAT_EQ(p->x, 500);  // no stage: nothing limits it
  Stage stage{};
  // leftBound and rightBound limit the players; the similarly named boundLeft and boundRight are
  // the camera's limits. Setting the wrong pair here would leave the player unclamped.
  stage.settings.leftBound = -120;
  stage.settings.rightBound = 130;
  f.ctx.stage = &stage;
  PlayerClampToStage(p);
  EXPECT_FLOAT_EQ(p->x, 130);
  p->x = -500;
  PlayerClampToStage(p);
  EXPECT_FLOAT_EQ(p->x, -120);
  // The stage is a local that is destroyed before f, so the context must let go of it first.
  f.ctx.stage = nullptr;
}

// One run of the state fires four controllers, and each leaves its mark in a different place: the
// explod list, the game animations, the combo counter and the team's saved values.
TEST(FightHooks, DustGameAnimationsSparksCombosAndQuotes) {
  FightWorld f(
      Controllers("[State 0, d]\ntype = MakeDust\ntrigger1 = 1\npos = 0, 0\nspacing = 1\n"
                  "[State 0, g]\ntype = GameMakeAnim\ntrigger1 = 1\nvalue = 5\nunder = 1\n"
                  "[State 0, h]\ntype = HitAdd\ntrigger1 = 1\nvalue = 3\n"
                  "[State 0, q]\ntype = VictoryQuote\ntrigger1 = 1\nvalue = 4\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  Player *p = f.w.Add(1, 0, 1);
  // With entry 1 and member 0 the quote has to land in saved[1][0], so mixing up the two indices
  // would show.
  p->teamEntry = 1;
  p->teamMember = 0;
  f.RunAt(p, 0);
  ASSERT_EQ(f.fs.explods->count, 1);  // the dust
  // The length of action 120, the dust, is 6 ticks.
  EXPECT_EQ(f.fs.explods->slots[0].removeTime, 6);
  EXPECT_EQ(f.fs.explods->slots[0].world, 1);
  ASSERT_NE(SlotTableAt(f.animObjects->objects, 0), nullptr);
  EXPECT_EQ(f.animObjects->objects->headers[0].key1, 2);  // under the players
  EXPECT_EQ(f.ctx.combo[0].total, 3);
  EXPECT_EQ(f.teams.sides[0].saved[1][0].quote, 4);
  // The arguments start with the action and the screen position. The dust still holds slot 0, so
  // the spark goes into slot 1.
  EXPECT_GE(PlayerSeamCall(p, PLAYER_SEAM_SPARK_SPAWN, nullptr, 5, 40, 50, 1, 1, 0), 1);
  const Elem *spark = &f.fs.explods->slots[1];
  EXPECT_TRUE(spark->active);
  EXPECT_EQ(spark->flip, 1);
  EXPECT_FLOAT_EQ(spark->x, 40);
}

// The VarSet packs seven yes-or-no triggers into var(0), one bit each, so a single number shows
// which were true. A time-over win by side 2 that also ends the match gives side 1 8 + 64 = 72 and
// side 2 1 + 4 + 32 + 64 = 101.
TEST(FightHooks, TriggersReadTheRoundTheTeamsAndTheMatch) {
  FightWorld f(Controllers(
      "[State 0, v]\ntype = VarSet\ntrigger1 = 1\nv = 0\n"
      "value = win + 2 * winko + 4 * wintime + 8 * lose + 16 * drawgame + 32 * winperfect + 64 * matchover\n"
      "[State 0, r]\ntype = VarSet\ntrigger1 = 1\nv = 1\nvalue = roundno\n"
      "[State 0, t]\ntype = VarSet\ntrigger1 = 1\nv = 2\nvalue = (teammode = turns) + 2 * (teammode = "
      "simul)\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  Player *p1 = f.w.Add(1, 0, 1);
  Player *p2 = f.w.Add(2, 50, -1);
  // Two entries on side 2 make its team mode turns, which gives 1 in var(2); side 1 has one entry
  // of mode simul, which gives 2.
  f.teams.sides[1].entryCount = 2;
  f.teams.sides[0].entryCount = 1;
  f.teams.sides[0].entries[0].mode = TEAM_MODE_SIMUL;
  // Static, so that the lambda can read it without capturing anything.
  static int matchWinner;
  f.flow.hooks.matchGetResult = [] { return matchWinner; };
  const struct Case {
    int winner, endKind, matchWinner, p1Life;
    int p1, p2;  // var(0) of each side
  } cases[] = {
      {0, ROUND_END_NONE, 0, 1000, 0, 0},  {1, ROUND_END_KO, 0, 1000, 1 + 2 + 32, 8},
      {1, ROUND_END_KO, 0, 400, 1 + 2, 8}, {2, ROUND_END_TIMEOVER, 2, 1000, 8 + 64, 1 + 4 + 32 + 64},
      {0, ROUND_END_DKO, 0, 1000, 16, 16},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.winner * 10 + c.endKind);
    f.round.winner = c.winner;
    f.round.endKind = c.endKind;
    f.round.roundNo = 3;
    matchWinner = c.matchWinner;
    // Life decides the perfect win: the same knockout counts winperfect's 32 at a life of 1000 and
    // not at 400.
    p1->life = c.p1Life;
    f.RunAt(p1, 1);
    f.RunAt(p2, 1);
    EXPECT_EQ(p1->var[0], c.p1);
    EXPECT_EQ(p2->var[0], c.p2);
    EXPECT_EQ(p1->var[1], 3);
    EXPECT_EQ(p1->var[2], 2);
    EXPECT_EQ(p2->var[2], 1);
  }
}

// The sounds last ten seconds, far longer than the test, so a channel falls silent here because a
// controller stopped it and not because its sound ran out.
TEST(FightHooks, SoundControllersReachTheChannels) {
  FightWorld f(Controllers(
      "[State 0, a]\ntype = PlaySnd\ntrigger1 = time = 0\nvalue = S1, 0\nchannel = 2\nvolumescale = 50\n"
      "[State 0, b]\ntype = PlaySnd\ntrigger1 = time = 1\nvalue = S1, 0\nchannel = 2\nlowpriority = 1\n"
      "volumescale = 80\n"
      "[State 0, p]\ntype = SndPan\ntrigger1 = time = 1\nchannel = 2\nabspan = -200\n"
      "[State 0, c]\ntype = PlaySnd\ntrigger1 = time = 2\nvalue = F2, 0\n"
      "[State 0, s]\ntype = StopSnd\ntrigger1 = time = 3\nchannel = 2\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  if (!f.OpenSound()) GTEST_SKIP() << "no dummy audio device: " << SDL_GetError();
  Player *p = f.w.Add(1, 0, 1);
  // The owner id is made from the controller's channel number and the player's slot, so the
  // channel is looked up by it and not by a mixer channel number.
  const int owner = SndPlayerChannel(2, p->slot);
  f.RunAt(p, 0);
  const SoundChannel *c = PlayingChannelOf(owner);
  ASSERT_NE(c, nullptr);
  EXPECT_DOUBLE_EQ(c->volume, 50);  // volumescale x the character's 100 %
  f.RunAt(p, 1);
  // Had the second PlaySnd replaced the sound, the volume would now be 80.
  EXPECT_DOUBLE_EQ(c->volume, 50);  // low priority: the playing sound stays
  f.RunAt(p, 2);
  EXPECT_EQ(Playing(), 2);  // the common sound on a free channel
  f.RunAt(p, 3);
  EXPECT_EQ(SndIdIsPlaying(owner), 0);
  // StopSnd names channel 2, so the common sound started at time 2 plays on.
  EXPECT_EQ(Playing(), 1);
  EXPECT_EQ(f.w.warnings.Text(), "");
}

// Starts sounds by three routes, the hit-sound seam, the round flow's hook and the life bar, and
// counts the busy mixer channels after each. Because the sounds are long, the count goes up by one
// for each that starts and stays put for each that does not.
TEST(FightHooks, HitRoundAndPowerLevelSoundsPlay) {
  FightWorld f(Controllers("[State 0, n]\ntype = Null\ntrigger1 = 1\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  if (!f.OpenSound()) GTEST_SKIP() << "no dummy audio device: " << SDL_GetError();
  Player *p = f.w.Add(1, 0, 1);
  // A hit sound from the common sounds and one of the character's.
  PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, 2, 0, 1, 160, 100);
  // The arguments are group, number, whether the sound is a common one, screen x and volume; the 0
  // in third place picks the character's own set.
  PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, 1, 0, 0, 0, 100);
  EXPECT_EQ(Playing(), 2);
  PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, 9, 9, 1, 160, 100);  // no such sound
  EXPECT_EQ(Playing(), 2);
  // The round flow's announcement and the life bar's power level, from the fight-screen sounds.
  ASSERT_NE(f.flow.hooks.playSound, nullptr);
  const int announce[2] = {3, 0};
  f.flow.hooks.playSound(announce);
  EXPECT_EQ(Playing(), 3);
  // The first index is the power level reached, so this is the sound for level 1.
  f.fs.powerLevelSnd[1][0] = 3;
  f.fs.powerLevelSnd[1][1] = 0;
  int power = 1000;
  // The player holds its power through a pointer, so changing the local variable changes the power
  // the life bar sees.
  p->power = &power;
  p->lastPowerLevel = 0;
  LifebarPowerTick(p);
  // A power of 1000 is level 1, up from the 0 stored before, and a rise plays that level's sound.
  EXPECT_EQ(p->lastPowerLevel, 1);
  EXPECT_EQ(Playing(), 4);
  power = 0;
  LifebarPowerTick(p);  // a fall plays nothing
  EXPECT_EQ(Playing(), 4);
  // SND_OWNER_NONE stops all four sounds, whoever started them.
  SndStopId(SND_OWNER_NONE);
  EXPECT_EQ(Playing(), 0);
}

// The projectile stands at 100 facing left with a guard distance of 50. A defender at 51 is 49
// away and reached, one at 50 is exactly 50 away and not, and one at 110 is behind it.
TEST(FightHooks, AFlyingProjectileReachesWithinItsGuardDistance) {
  FightWorld f(Controllers("[State 0, n]\ntype = Null\ntrigger1 = 1\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  f.w.slots.projectileCapacity = 2;
  Player *defender = f.w.Add(1, 70, 1);
  // At 300 the attacker is at least 190 from each place the defender takes, well over 50, so the
  // cases turn on the projectile's own position.
  Player *attacker = f.w.Add(2, 300, -1);
  ASSERT_NE(attacker->projectiles, nullptr);
  Projectile rec{};
  rec.state = PROJ_STATE_FLYING;
  rec.x = 100;
  rec.facing = -1;
  rec.hitDef.guardDist = 50;
  int slot = ProjCreate(attacker->projectiles, attacker, &rec, 0);
  ASSERT_GE(slot, 0);
  const struct {
    float defenderX;
    int state, reaches;
  } cases[] = {{70, PROJ_STATE_FLYING, 1},
               {51, PROJ_STATE_FLYING, 1},
               {50, PROJ_STATE_FLYING, 0},
               {110, PROJ_STATE_FLYING, 0},
               {70, PROJ_STATE_HIT, 0}};
  for (const auto &c : cases) {
    defender->x = c.defenderX;
    // The state is changed in the stored projectile, since the last case needs the same position
    // as the first with a projectile that has already hit.
    ProjAt(attacker->projectiles, slot)->state = c.state;
    EXPECT_EQ(PlayerAttackReaches(attacker, defender), c.reaches) << c.defenderX << " " << c.state;
  }
}

TEST(FightHooks, TheLastProjectileIdIsTheStoredOnes) {
  FightWorld f(Controllers("[State 0, p]\ntype = Projectile\ntrigger1 = 1\nprojid = -3\n"));
  ASSERT_TRUE(f.w.ok) << f.w.error;
  f.w.slots.projectileCapacity = 2;
  Player *p = f.w.Add(1, 0, 1);
  // Starts at 7 so that the 0 expected below must have been written by this run.
  p->lastProjId = 7;
  f.RunAt(p, 0);
  // The negative id is stored as 0 and reported with a warning; the projectile is still created.
  EXPECT_EQ(ProjCountID(p->projectiles, 0), 1);
  EXPECT_EQ(p->lastProjId, 0);  // the stored id after the check, not -3 again
  EXPECT_NE(f.w.warnings.Text().find("negative projectile ID"), std::string::npos);
}

}  // namespace

namespace {

// Every "key = group,number" sound reference in a file: after a PlaySnd's
// "value", its hitsound and guardsound, and each fight-screen "*.snd" key but
// the file names.
std::vector<std::pair<int, int>> SoundRefs(const std::string &path, bool fightScreen) {
  std::ifstream in(path);
  std::vector<std::pair<int, int>> refs;
  std::string line;
  bool playSnd = false;
  while (std::getline(in, line)) {
    std::string lower = line;
    for (char &ch : lower) ch = (char)tolower((unsigned char)ch);
    // Remembers the kind of the latest controller, because other controllers also have a "value".
    // The type line must start the line and come before the value it covers.
    if (lower.rfind("type", 0) == 0) playSnd = lower.find("playsnd") != std::string::npos;
    size_t eq = lower.find('=');
    if (eq == std::string::npos) continue;
    // The key is the text before the equals sign without trailing blanks, so "value   = 1,0" gives
    // "value".
    std::string key = lower.substr(0, lower.find_last_not_of(" \t", eq - 1) + 1);
    int g = 0, n = 0;
    bool wanted = fightScreen ? key.size() > 4 && key.compare(key.size() - 4, 4, ".snd") == 0
                              : (playSnd && key == "value") || key == "hitsound" || key == "guardsound";
    // Both numbers must parse. A file name fails here, and so does a value with a letter in front
    // of its group, such as "S1, 0".
    if (wanted && sscanf(lower.c_str() + eq + 1, " %d , %d", &g, &n) == 2) refs.push_back({g, n});
  }
  return refs;
}

// Ties the sample game's text files to its sound files: renumbering a sound on one side alone
// makes this fail and prints the group and number that no longer match.
TEST(FightHooks, TheSampleGamesSoundFilesHoldWhatItsStatesAndFightScreenPlay) {
  const SoundSettings settings = {1, 1, 160, 0, 320, 12};
  ASSERT_EQ(SDL_Init(SDL_INIT_AUDIO), 0);
  SoundConfigure(&settings);
  const SoundInitParams params = {8, 44100, SND_RESAMPLE_SDL, 0};
  if (!SoundInit(16, 2, 10, &params)) GTEST_SKIP() << "no dummy audio device";
  SoundSet *own = SoundLoadFile(TOVAK_SOURCE_DIR "/game/chars/talvi/talvi.snd");
  SoundSet *common = SoundLoadFile(TOVAK_SOURCE_DIR "/game/data/common.snd");
  SoundSet *screen = SoundLoadFile(TOVAK_SOURCE_DIR "/game/data/fight.snd");
  ASSERT_NE(own, nullptr);
  ASSERT_NE(common, nullptr);
  ASSERT_NE(screen, nullptr);
  auto states = SoundRefs(TOVAK_SOURCE_DIR "/game/chars/talvi/talvi.st", false);
  auto fight = SoundRefs(TOVAK_SOURCE_DIR "/game/data/fight.def", true);
  // Without these minimums a reader that found no references at all would let the loops below pass
  // without checking anything.
  EXPECT_GT(states.size(), 10u);
  EXPECT_GT(fight.size(), 5u);
  // PlaySnd values are the character's own sounds, hit and guard sounds the common ones.
  for (auto [g, n] : states)
    EXPECT_TRUE(SoundSetFind(own, g, n) || SoundSetFind(common, g, n)) << g << "," << n;
  for (auto [g, n] : fight) EXPECT_NE(SoundSetFind(screen, g, n), nullptr) << g << "," << n;
  // The sets are freed while the sound device is still open.
  SoundSetFree(own);
  SoundSetFree(common);
  SoundSetFree(screen);
  SoundShutdown();
  SoundConfigure(nullptr);
  SDL_Quit();
}

}  // namespace

namespace {

// Plays a common sound through the hit-sound seam at screen x on SDL's disk
// driver and returns sox's RMS of the left and right channels written.
void CaptureHitSound(const std::string &dir, float screenX, double *left, double *right) {
  // SDL reads these variables when its audio starts, so they have to be set before OpenSound. The
  // disk driver then writes the mixed samples to the raw file instead of playing them.
  const std::string raw = dir + "/out.raw";
  setenv("SDL_AUDIODRIVER", "disk", 1);
  setenv("SDL_DISKAUDIOFILE", raw.c_str(), 1);
  setenv("SDL_DISKAUDIODELAY", "1", 1);
  {
    FightWorld f(Controllers("[State 0, n]\ntype = Null\ntrigger1 = 1\n"));
    ASSERT_TRUE(f.w.ok) << f.w.error;
    ASSERT_TRUE(f.OpenSound());
    // Changes a copy of the settings in use, after OpenSound has put its own in place and before
    // the sound that is to be panned starts.
    SoundSettings narrow = *SoundSettingsGet();
    narrow.panningWidth = 30;  // a short ramp: a sound at either edge pans fully
    SoundConfigure(&narrow);
    Player *p = f.w.Add(1, 0, 1);
    ASSERT_GE(PlayerSeamCall(p, PLAYER_SEAM_SND_PLAY_AT, nullptr, 2, 0, 1, screenX, 100), 0);
    // Mixing runs on its own thread, so the test has to wait for some of the sound to reach the
    // file. The block then ends and closes the device, so the file is complete before sox reads
    // it.
    SDL_Delay(300);
  }
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  for (int side = 1; side <= 2; ++side) {
    // Raw samples have no header, so the command spells out the format the device was opened with.
    // "remix" picks one channel, 1 for left and 2 for right, and stat prints to the error stream,
    // hence the redirection into grep.
    const std::string cmd = "sox -t raw -r 44100 -e signed-integer -b 16 -c 2 -L " + raw + " -n remix " +
                            std::to_string(side) + " stat 2>&1 | grep 'RMS     amplitude'";
    FILE *pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    char line[256] = "";
    ASSERT_NE(fgets(line, sizeof line, pipe), nullptr);
    pclose(pipe);
    // The figure follows the colon on sox's line, and atof skips the blanks before it.
    const char *colon = strchr(line, ':');
    ASSERT_NE(colon, nullptr);
    *(side == 1 ? left : right) = atof(colon + 1);
  }
}

// Screen x counts from the left edge; the pan from the screen's centre.
TEST(FightHooks, AHitSoundPansByItsPlaceOnTheScreen) {
  TempWorkDir dir("tovak_hitpan");
  ASSERT_FALSE(dir.Path().empty());
  const struct {
    float screenX;
    bool leftSilent;
  } cases[] = {{0, false}, {319, true}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.screenX);
    // A failed assertion in CaptureHitSound returns from that function alone; the -1 left here
    // then fails the checks below instead of passing for silence.
    double left = -1, right = -1;
    CaptureHitSound(dir.Path(), c.screenX, &left, &right);
    // The sample level of 9000 is about 0.27 of full scale, so 0.01 is far below a sounding
    // channel while still ruling out silence.
    EXPECT_GT(c.leftSilent ? right : left, 0.01);
    // The far side must be exactly zero: at either edge the pan is complete, so nothing leaks into
    // the other channel.
    EXPECT_EQ(c.leftSilent ? left : right, 0.0);
  }
}

}  // namespace
