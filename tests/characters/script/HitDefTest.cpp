// Hit definitions: key text -> LiveHitDef for the defaults, the copied
// defaults, the pre-1.0 rules and the clamps; the activation's serials.
#include <gtest/gtest.h>

#include <cfloat>
#include <memory>
#include <string>

#include "characters/Player.h"
#include "characters/script/HitDef.h"
#include "characters/script/SCtrlSeams.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "support/StateText.h"

namespace {

// Drives a hit definition through its whole path: key text is parsed into a parameter block, the
// block is evaluated against a player, and the resulting LiveHitDef is compared field by field.
// Warnings raised by the evaluations pile up in the collector for the length of one test, as
// nothing here clears it.
class HitDefTest : public ::testing::Test {
 protected:
  // The definition is filled before the player points at it; the player keeps only a raw pointer
  // to this member.
  void SetUp() override {
    StateTextDefInit(&def);
    player = std::make_unique<Player>();
    player->def = &def;
    player->facing = 1;
    player->attackMul = 1.0f;  // as a reset player of attack 100 has it
    SCtrlSeamReset();
  }
  // Compiles keys as a hit definition (reversal: its attribute) and evaluates it.
  LiveHitDef Eval(const std::string &keys, int reversalAttr = 0) {
    // The keys need a group header in front of them, and group 0 must be selected before the
    // parser looks keys up.
    TxtParseFile *f = StateTextParse("[State 0, 1]\n" + keys + "\n");
    TxtParseSelectGroup(f, 0);
    HitDefParams b{};
    // Set before the parse, so that both parsing and evaluation see it. A nonzero value also
    // switches off the pre-1.0 pause time rule, as PauseTimesAndVersions shows.
    b.reversalAttr = reversalAttr;
    // EXPECT, since ASSERT cannot be used in a function that returns a value. A failed parse is
    // therefore recorded and the evaluation still runs.
    EXPECT_TRUE(SCtrlParseHitDef(f, &b, &def)) << keys << ": " << ErrorTextGet();
    // Evaluation works from the block alone, so the file can go first; the block has to live until
    // the evaluation is done.
    TxtParseClose(f);
    LiveHitDef h{};
    SCtrlEvalHitDef(&b, &h, player.get());
    SCtrlFreeHitDef(&b);
    return h;
  }
  std::string Warnings() const { return warnings.Text(); }
  CharDef def{};
  std::unique_ptr<Player> player;
  WarningCollector warnings;
};

TEST_F(HitDefTest, EmptyDefinitionDefaults) {
  LiveHitDef h = Eval("");
  EXPECT_EQ(h.affectTeam, HIT_TEAM_ENEMIES);
  EXPECT_EQ(h.attr, 0);
  // 62 is 2 + 4 + 8 + 16 + 32, the same bits that HitFlagParse returns for "MAF".
  EXPECT_EQ(h.hitFlags, 62);
  EXPECT_EQ(h.guardFlags, 0);
  EXPECT_EQ(h.priority, 4);
  EXPECT_EQ(h.priorityType, HIT_PRIORITY_HIT);
  EXPECT_EQ(h.groundType, HIT_TYPE_HIGH);
  EXPECT_EQ(h.airType, HIT_TYPE_HIGH);
  EXPECT_EQ(h.animType, HIT_ANIM_LIGHT);
  EXPECT_EQ(h.airAnimType, HIT_ANIM_LIGHT);
  EXPECT_EQ(h.fallAnimType, HIT_ANIM_BACK);
  EXPECT_EQ(h.groundVelX, 0.0f);
  EXPECT_EQ(h.guardVel, 0.0f);
  EXPECT_EQ(h.groundCornerPush, 0.0f);
  EXPECT_EQ(h.airGuardCornerPush, 0.0f);
  EXPECT_EQ(h.airHitTime, 20);
  EXPECT_EQ(h.downHitTime, 20);
  EXPECT_EQ(h.fallRecoverTime, 4);
  EXPECT_EQ(h.getPowerHit, 0);
  EXPECT_EQ(h.givePowerGuard, 0);
  EXPECT_EQ(h.hitSoundGroup, -1);
  EXPECT_EQ(h.hitSoundCommon, 1);
  EXPECT_EQ(h.spark, -2);
  EXPECT_EQ(h.guardSpark, -2);
  EXPECT_EQ(h.chainId, -1);
  EXPECT_EQ(h.kill, 1);
  EXPECT_EQ(h.hitOnce, 0);
  EXPECT_EQ(h.juggle, -1);
  // Left-out distances carry a marker instead of 0, because 0 is a distance that keys can ask for.
  EXPECT_EQ(h.minDistX, HIT_DIST_NOT_GIVEN);
  EXPECT_EQ(h.maxDistY, HIT_DIST_NOT_GIVEN);
  EXPECT_EQ(h.p1SprPriority, 1);
  EXPECT_EQ(h.guardDist, -1);
  EXPECT_FLOAT_EQ(h.fallYVel, -4.5f);
  // The lowest float marks a value that was not given, which keeps it apart from a real speed of
  // 0.
  EXPECT_EQ(h.fallXVel, -FLT_MAX);
  EXPECT_EQ(h.yaccel, -FLT_MAX);
  EXPECT_EQ(h.palFX.mulR, 256);
  EXPECT_FLOAT_EQ(h.envShake.freq, 60.0f);
  EXPECT_EQ(h.forceStand, 0);
  EXPECT_EQ(Warnings(), "");
}

// With damage 30 the attacker gets 30 x 3 = 90 and the target 30 x 2 = 60; the guarded values are
// half of those, 45 and 30. A given first value is halved in the same way, and in whole numbers: 7
// gives 3.
TEST_F(HitDefTest, PowerDefaultsFromDamage) {
  LiveHitDef h = Eval("damage = 30");
  EXPECT_EQ(h.getPowerHit, 90);
  EXPECT_EQ(h.getPowerGuard, 45);
  EXPECT_EQ(h.givePowerHit, 60);
  EXPECT_EQ(h.givePowerGuard, 30);
  EXPECT_EQ(Eval("getpower = 50").getPowerGuard, 25);
  EXPECT_EQ(Eval("getpower = 7").getPowerGuard, 3);
  EXPECT_EQ(Eval("givepower = 9, 4").givePowerGuard, 4);
}

TEST_F(HitDefTest, PauseTimesAndVersions) {
  LiveHitDef h = Eval("pausetime = 10, 12\nguard.pausetime = 5");
  EXPECT_EQ(h.p1PauseTime, 10);
  EXPECT_EQ(h.p2PauseTime, 12);
  EXPECT_EQ(h.guardP1PauseTime, 5);
  // Only the first guard value was given, so the second falls back to the 12 of pausetime.
  EXPECT_EQ(h.guardP2PauseTime, 12);
  // From here to the end of the test the character counts as pre-1.0. The attacker's own pause is
  // then one shorter, 10 to 9, but 0 stays 0 rather than going negative, and a reversal keeps its
  // 10.
  def.version = 0x00090000;
  EXPECT_EQ(Eval("pausetime = 10, 10").p1PauseTime, 9);
  EXPECT_EQ(Eval("pausetime = 0, 10").p1PauseTime, 0);
  EXPECT_EQ(Eval("pausetime = 10, 10", 7).p1PauseTime, 10);
  EXPECT_EQ(Eval("guard.pausetime = 4, 4").guardP1PauseTime, 3);
  // Pre-1.0 distances carry a third value; snap a fourth.
  h = Eval("mindist = 1, 2, 3\nsnap = 4, 5, 6, 7");
  // snap wins over mindist, so x is 4 and not 1. The bind time is read from the fourth value under
  // the old rules, where a 1.0 character has it third.
  EXPECT_EQ(h.minDistX, 4);
  EXPECT_EQ(h.p2BindTime, 7);
}

// snap fixes the target to one spot by setting the minimum and the maximum to the same point,
// which overrides both distance keys.
TEST_F(HitDefTest, SnapAndDistances) {
  LiveHitDef h = Eval("snap = 20, 0, 5\nmindist = 1, 1\nmaxdist = 2, 2");
  EXPECT_EQ(h.minDistX, 20);
  EXPECT_EQ(h.minDistY, 0);
  EXPECT_EQ(h.maxDistX, 20);
  EXPECT_EQ(h.maxDistY, 0);
  EXPECT_EQ(h.p2BindTime, 5);
  h = Eval("mindist = 1, 2\nmaxdist = 3");
  EXPECT_EQ(h.minDistY, 2);
  EXPECT_EQ(h.maxDistX, 3);
  // A second value left out stays unset; it is not copied from the first.
  EXPECT_EQ(h.maxDistY, HIT_DIST_NOT_GIVEN);
}

// Keys left out take their value from related keys, so a change to one source can move several
// fields at once.
TEST_F(HitDefTest, CopiedDefaults) {
  EXPECT_EQ(Eval("attr = SC, NT").hitOnce, 1);
  EXPECT_EQ(Eval("attr = SC, NA").hitOnce, 0);
  EXPECT_EQ(Eval("attr = A, NA\nground.velocity = -4, 0").groundCornerPush, 0.0f);
  // For a standing attack the corner pushes default to the ground x velocity times 1.3: -4 x 1.3 =
  // -5.2. The same velocity with an air attribute gives 0.
  LiveHitDef h = Eval("attr = S, NA\nground.velocity = -4, 0");
  for (float push :
       {h.groundCornerPush, h.airCornerPush, h.downCornerPush, h.guardCornerPush, h.airGuardCornerPush})
    EXPECT_FLOAT_EQ(push, -5.2f);
  EXPECT_FLOAT_EQ(h.guardVel, -4.0f);
  h = Eval("air.velocity = -2, -6\nground.slidetime = 7\nground.hittime = 9\nfall = 1\nanimtype = Up");
  EXPECT_FLOAT_EQ(h.downVelY, -6.0f);
  // The air guard velocity derives from air.velocity with a factor for each axis: x is -2 x 1.5 =
  // -3, y is -6 x 0.5 = -3.
  EXPECT_FLOAT_EQ(h.airGuardVelX, -3.0f);
  EXPECT_FLOAT_EQ(h.airGuardVelY, -3.0f);
  EXPECT_EQ(h.guardSlideTime, 7);
  // Neither control time was given; both end up with the 7 of ground.slidetime.
  EXPECT_EQ(h.guardCtrlTime, 7);
  EXPECT_EQ(h.airGuardCtrlTime, 7);
  EXPECT_EQ(h.guardHitTime, 9);
  EXPECT_EQ(h.airFall, 1);
  EXPECT_EQ(h.hitFlags, 62 | 1);
  // animtype passes down to the air type and on to the fall type; with no animation key at all the
  // fall type is HIT_ANIM_BACK.
  EXPECT_EQ(h.airAnimType, HIT_ANIM_UP);
  EXPECT_EQ(h.fallAnimType, HIT_ANIM_UP);
  h = Eval("ground.type = Low\nair.animtype = diagup\npriority = 5, Miss\nhitsound = S3, 4\nsparkno = S7");
  EXPECT_EQ(h.airType, HIT_TYPE_LOW);
  EXPECT_EQ(h.fallAnimType, HIT_ANIM_DIAGUP);
  EXPECT_EQ(h.priority, 5);
  EXPECT_EQ(h.priorityType, HIT_PRIORITY_MISS);
  // The S prefix picks the character's own sound and spark over the common ones.
  EXPECT_EQ(h.hitSoundCommon, 0);
  EXPECT_EQ(h.hitSoundNumber, 4);
  EXPECT_EQ(h.spark, 7);
  EXPECT_EQ(h.sparkOwn, 1);
}

TEST_F(HitDefTest, ForceStandFacingAndChains) {
  // forcestand defaults to 1 when the ground velocity has a y part, but an explicit 0 wins.
  EXPECT_EQ(Eval("ground.velocity = -3, -2").forceStand, 1);
  EXPECT_EQ(Eval("ground.velocity = n, n").forceStand, 1);
  EXPECT_EQ(Eval("ground.velocity = -3, -2\nforcestand = 0").forceStand, 0);
  LiveHitDef h = Eval("p1facing = -1\np1getp2facing = 2");
  // A nonzero p1getp2facing cancels the turn asked for by p1facing, and its value 2 is stored as
  // plain 1.
  EXPECT_EQ(h.p1Turn, 0);
  EXPECT_EQ(h.p1GetP2Facing, 1);
  EXPECT_EQ(Eval("p1facing = -1").p1Turn, 1);
  EXPECT_EQ(Eval("p2facing = 2").p2Facing, 0);
  EXPECT_NE(Warnings().find("Illegal p2facing parameter"), std::string::npos);
  h = Eval("chainid = 5\nnochainid = 5, 6");
  // Chaining from 5 while forbidding 5 contradicts itself, so the whole set is dropped, including
  // the harmless 6.
  EXPECT_EQ(h.chainId, -1);
  EXPECT_EQ(h.noChainId[0], -1);
  EXPECT_EQ(h.noChainId[1], -1);
  h = Eval("id = -3\nfall.recovertime = -1\np2stateno = 40");
  EXPECT_EQ(h.id, 0);
  EXPECT_EQ(h.fallRecoverTime, 4);
  EXPECT_EQ(h.p2GetP1State, 1);
  EXPECT_NE(Warnings().find("assigned negative hitID"), std::string::npos);
}

// Malformed text fails at compile time, whereas out-of-range numbers compile and are replaced
// during evaluation. The block is released after a failed parse too.
TEST_F(HitDefTest, CompileFailures) {
  const char *bad[] = {"attr = Q",
                       "affectteam = x",
                       "animtype = z",
                       "air.type = q",
                       "priority = 3, k",
                       "damage = 1, 2, 3",
                       "ground.velocity = 1, 2, 3",
                       "fall.animtype = w",
                       "hitsound = 1 2",
                       "palfx.mul = 1, 2"};
  for (const char *keys : bad) {
    TxtParseFile *f = StateTextParse(std::string("[State 0, 1]\n") + keys + "\n");
    TxtParseSelectGroup(f, 0);
    HitDefParams b{};
    EXPECT_FALSE(SCtrlParseHitDef(f, &b, &def)) << keys;
    SCtrlFreeHitDef(&b);
    TxtParseClose(f);
  }
}

// Activating on a player keeps the juggle and guard distance already there, even though the keys
// say 3 and -1. Each activation takes the next serial, 40 and then 41, and clears the reversed
// mark left by the previous one. One compiled block serves both activations and is freed after the
// last.
TEST_F(HitDefTest, ActivationKeepsStateValuesAndCountsSerials) {
  TxtParseFile *f = StateTextParse("[State 0, 1]\nair.juggle = 3\nguard.dist = -1\ndamage = 10\n");
  TxtParseSelectGroup(f, 0);
  HitDefParams b{};
  ASSERT_TRUE(SCtrlParseHitDef(f, &b, &def));
  TxtParseClose(f);
  SCtrlSeamGet()->nextHitSerial = 40;
  player->hitDef.juggle = 2;
  player->hitDef.guardDist = 70;
  SCtrlActivateHitDef(&b, player.get(), 0);
  EXPECT_EQ(player->hitDef.active, 1);
  EXPECT_EQ(player->hitDef.juggle, 2);
  EXPECT_EQ(player->hitDef.guardDist, 70);
  EXPECT_EQ(player->hitDef.damageHit, 10);
  EXPECT_EQ(player->hitDef.serial, 40);
  player->hitDef.hasReversed = 1;
  SCtrlActivateHitDef(&b, player.get(), 1);
  EXPECT_EQ(player->hitDef.serial, 41);
  EXPECT_EQ(player->hitDef.hasReversed, 0);
  SCtrlFreeHitDef(&b);
}

}  // namespace
