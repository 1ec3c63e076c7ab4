// Collisions and hits: priorities of trades, the serial that refuses a repeat
// hit, chip damage through a guard, throws, the order of defenders, damage.
#include <gtest/gtest.h>

#include <vector>

#include "characters/PlayerFight.h"
#include "characters/PlayerLookup.h"
#include "characters/script/HitAttr.h"
#include "characters/script/HitDef.h"
#include "fight/Hit.h"
#include "support/HitWorld.h"

namespace {

// The recorders are plain functions and keep what they are told in globals. gIconCalls only counts
// up, so a test has to set it to 0 before each case.
int gIconKind, gIconSide, gIconCalls;
void RecordIcon(int kind, int side, int) {
  gIconKind = kind;
  gIconSide = side;
  gIconCalls++;
}

int gWinner, gLoser;
void RecordWin(int winnerSide, int loserSide, int) {
  gWinner = winnerSide;
  gLoser = loserSide;
}

std::vector<int> gStruck;
int RecordStruck(Player *p, const float *, const void *) {
  gStruck.push_back(p->slot);
  return 0;
}

// Tells a landed hit by the damage still waiting on the defender, so it works only if the fighter
// started with none and the hit carries some.
int Landed(const Player *defender) { return defender->hitVars.damage > 0; }

}  // namespace

TEST(Hit, TradesByPriority) {
  struct Case {
    int p1, type1, p2, type2;
    int p1Lands, p2Lands;
  } cases[] = {
      {4, HIT_PRIORITY_HIT, 4, HIT_PRIORITY_HIT, 1, 1},   {4, HIT_PRIORITY_HIT, 4, HIT_PRIORITY_MISS, 1, 0},
      {4, HIT_PRIORITY_MISS, 4, HIT_PRIORITY_MISS, 0, 0}, {4, HIT_PRIORITY_HIT, 4, HIT_PRIORITY_DODGE, 0, 0},
      {5, HIT_PRIORITY_DODGE, 4, HIT_PRIORITY_HIT, 1, 0}, {3, HIT_PRIORITY_HIT, 4, HIT_PRIORITY_HIT, 0, 1},
  };
  // The higher priority wins whatever its type: 5 as a dodge still lands against 4. At equal
  // priority the types decide: two hits trade, a hit beats a miss, and a hit against a dodge, or a
  // miss against a miss, lands on neither side.
  for (const Case &c : cases) {
    HitWorld w;
    ASSERT_TRUE(w.world.ok) << w.world.error;
    Player *a = w.Add(1, 0, 1, true), *b = w.Add(2, 30, -1, true);
    a->hitDef = HitWorldDef(1);
    b->hitDef = HitWorldDef(2);
    a->hitDef.priority = c.p1, a->hitDef.priorityType = c.type1;
    b->hitDef.priority = c.p2, b->hitDef.priorityType = c.type2;
    FightCollide(&w.world.slots);
    EXPECT_EQ(Landed(b), c.p1Lands) << c.p1 << "/" << c.type1 << " vs " << c.p2 << "/" << c.type2;
    EXPECT_EQ(Landed(a), c.p2Lands) << c.p1 << "/" << c.type1 << " vs " << c.p2 << "/" << c.type2;
  }
}

TEST(Hit, RepeatOfOneActivationRefusedBySerial) {
  HitWorld w;
  Player *a = w.Add(1, 0, 1, true), *d = w.Add(2, 30, -1);
  a->hitDef = HitWorldDef(7);
  FightCollide(&w.world.slots);
  ASSERT_EQ(d->hitVars.damage, 50);
  EXPECT_EQ(d->stateno, 5000);
  EXPECT_EQ(d->moveType, MOVETYPE_H);
  EXPECT_EQ(d->hitVars.attacker, a);
  EXPECT_EQ(a->moveContact, 2);
  EXPECT_EQ(a->pendingHitPauseTime, 10);
  // Nothing ticks between these calls, so the damage of accepted hits adds up on the defender: the
  // repeat with serial 7 leaves 50, and serial 8 brings 50 + 50 = 100.
  FightCollide(&w.world.slots);
  EXPECT_EQ(d->hitVars.damage, 50) << "the same activation hit twice";
  a->hitDef.serial = 8;  // a new activation of the same HitDef
  FightCollide(&w.world.slots);
  EXPECT_EQ(d->hitVars.damage, 100);
}

TEST(Hit, GuardOrChipKO) {
  struct Case {
    int guardDamage, guardKill, life;
    int guarded;
    int chipIcon;
    int pending;  // damage waiting for the defender's tick
  } cases[] = {{5, 1, 10, 1, 0, 5}, {20, 1, 10, 0, 1, 10}, {20, 0, 10, 1, 0, 9}};
  // With life 10, guard damage 5 is simply guarded. Guard damage 20 with guardKill breaks through:
  // it counts as a hit, sends the defender to state 5000, waits as 10, the whole life, and sets
  // the chip icon. Without guardKill the same 20 is cut to 9, so the guard holds and one life is
  // left.
  for (const Case &c : cases) {
    HitWorld w;
    w.world.slots.hooks.winIconSet = RecordIcon;
    gIconCalls = 0;
    Player *a = w.Add(1, 0, 1, true), *d = w.Add(2, 30, -1);
    a->hitDef = HitWorldDef(1);
    a->hitDef.damageGuard = c.guardDamage;
    a->hitDef.guardKill = c.guardKill;
    d->life = c.life;
    d->guarding = 1;
    FightCollide(&w.world.slots);
    SCOPED_TRACE(c.guardDamage);
    EXPECT_EQ(d->hitVars.guarded, c.guarded);
    EXPECT_EQ(d->stateno, c.guarded ? 150 : 5000);
    EXPECT_EQ(a->moveContact, c.guarded ? 1 : 2);
    EXPECT_EQ(d->hitVars.damage, c.pending);
    EXPECT_EQ(gIconCalls, c.chipIcon);
    if (c.chipIcon) {
      EXPECT_EQ(gIconKind, HIT_WIN_CHIP);
      EXPECT_EQ(gIconSide, 1);
      EXPECT_EQ(d->hitVars.fall, 1) << "a KO falls";
    }
  }
}

// A hit that knocks out records the win for the attacker's side.
TEST(Hit, KnockOutRecordsTheAttackersWin) {
  HitWorld w;
  w.world.slots.hooks.winIconRecord = RecordWin;
  gWinner = gLoser = 0;
  // The attacker is in slot 2 here, so the expected winner is side 2 and not simply the first
  // side. A life of 10 is below the definition's damage of 50, which makes the hit a KO.
  Player *a = w.Add(2, 0, 1, true), *d = w.Add(1, 30, -1);
  a->hitDef = HitWorldDef(1);
  a->hitDef.kill = 1;
  d->life = 10;
  FightCollide(&w.world.slots);
  ASSERT_TRUE(Landed(d));
  EXPECT_EQ(gWinner, 2);
  EXPECT_EQ(gLoser, 1);
}

TEST(Hit, ThrowMakesBothImmune) {
  HitWorld w;
  Player *a = w.Add(1, 0, 1, true), *d = w.Add(2, 30, -1);
  a->hitDef = HitWorldDef(1);
  a->hitDef.attr = HITATTR_S | HITATTR_NT;
  a->hitDef.p1PauseTime = 12;
  FightCollide(&w.world.slots);
  ASSERT_TRUE(Landed(d));
  // The pause of 12 plus one tick, for the thrower as well as the thrown.
  EXPECT_EQ(a->hitImmunity, 13);
  EXPECT_EQ(d->hitImmunity, 13);
  // With a new serial the repeat rule no longer refuses the hit, so only the immunity can keep the
  // damage unchanged.
  a->hitDef.serial = 2;
  int before = d->hitVars.damage;
  FightCollide(&w.world.slots);
  EXPECT_EQ(d->hitVars.damage, before) << "immune while the throw holds";
}

TEST(Hit, DefenderOrderAlternatesWithTheTick) {
  for (int tick : {1, 2}) {
    HitWorld w;
    w.world.fight.hooks[PLAYER_SEAM_EXPLOD_REMOVE_ON_GETHIT] = RecordStruck;
    Player *a = w.Add(2, 30, -1, true);
    w.Add(1, 0, 1);
    w.Add(3, 0, 1);
    a->hitDef = HitWorldDef(1);
    // The parity of the tick picks the direction: odd ticks go through the defenders upwards, 1
    // then 3, even ticks downwards, 3 then 1. Both stand at the same place, so distance plays no
    // part.
    w.world.view.gameTick = tick;
    gStruck.clear();
    FightCollide(&w.world.slots);
    EXPECT_EQ(gStruck, (tick & 1 ? std::vector<int>{1, 3} : std::vector<int>{3, 1})) << "tick " << tick;
  }
}

TEST(Hit, DamageWithoutKillLeavesOneLife) {
  struct Case {
    int life, damage, kill, absolute;
    float defence;
    int amount;     // HitDamageAmount
    int lifeAfter;  // HitDamageLife
  } cases[] = {
      {10, 50, 0, 0, 1.0f, 9, 1},    {10, 50, 1, 0, 1.0f, 50, 0},   {100, 1, 0, 0, 0.1f, 1, 99},
      {100, 30, 0, 0, 0.5f, 15, 85}, {100, 30, 0, 1, 0.5f, 15, 70}, {1, 5, 0, 0, 1.0f, 0, 1},
  };
  for (const Case &c : cases) {
    HitWorld w;
    Player *p = w.Add(1, 0, 1);
    p->life = c.life;
    p->defenceMul = c.defence;
    // Asked before HitDamageLife, which changes the life the amount depends on. Without kill, 50
    // against life 10 is cut to 9, and life 1 loses nothing. Defence scales the damage, but 1 *
    // 0.1 still costs 1. HitDamageAmount knows nothing of absolute: it gives 30 * 0.5 = 15 while
    // the life drops by the full 30, to 70.
    EXPECT_EQ(HitDamageAmount(p, c.damage, c.kill), c.amount) << c.life << " - " << c.damage;
    HitDamageLife(p, c.damage, c.kill, c.absolute);
    EXPECT_EQ(p->life, c.lifeAfter) << c.life << " - " << c.damage;
  }
}

TEST(Hit, FlagsByState) {
  struct Case {
    int stateType, moveType, guarding, fall;
    int flags;
    int allowed;
  } cases[] = {
      {STATETYPE_S, MOVETYPE_I, 0, 0, HITFLAG_H, 1},
      {STATETYPE_C, MOVETYPE_I, 0, 0, HITFLAG_H, 0},
      {STATETYPE_C, MOVETYPE_I, 0, 0, HITFLAG_L, 1},
      {STATETYPE_A, MOVETYPE_I, 0, 0, HITFLAG_A, 1},
      {STATETYPE_A, MOVETYPE_H, 0, 1, HITFLAG_A | HITFLAG_BASE, 0},
      {STATETYPE_A, MOVETYPE_H, 0, 1, HITFLAG_A | HITFLAG_F | HITFLAG_BASE, 1},
      {STATETYPE_S, MOVETYPE_H, 0, 0, HITFLAG_H, 0},
      {STATETYPE_S, MOVETYPE_H, 0, 0, HITFLAG_H | HITFLAG_PLUS | HITFLAG_BASE, 1},
      {STATETYPE_S, MOVETYPE_H, 1, 0, HITFLAG_H | HITFLAG_PLUS | HITFLAG_BASE, 0},
      {STATETYPE_S, MOVETYPE_I, 0, 0, HITFLAG_H | HITFLAG_PLUS, 0},
      {STATETYPE_L, MOVETYPE_H, 0, 0, HITFLAG_D | HITFLAG_BASE, 1},
      {STATETYPE_L, MOVETYPE_H, 0, 0, HITFLAG_H | HITFLAG_BASE, 0},
  };
  HitWorld w;
  Player *p = w.Add(1, 0, 1);
  // One fighter serves all rows, so each row writes all four fields; a field left out would keep
  // the value of the row before. The rows come in near pairs: a falling fighter is hit only with
  // HITFLAG_F, a lying one with HITFLAG_D, and HITFLAG_PLUS refuses a fighter who is idle or
  // guarding.
  for (const Case &c : cases) {
    p->stateType = c.stateType, p->moveType = c.moveType, p->guarding = c.guarding, p->hitVars.fall = c.fall;
    EXPECT_EQ(HitFlagTest(p, c.flags), c.allowed) << c.stateType << "/" << c.moveType << " flags " << c.flags;
  }
}

TEST(Hit, ReversalCatchesAnAttack) {
  HitWorld w;
  Player *r = w.Add(1, 0, 1, true), *a = w.Add(2, 30, -1, true);
  r->hitDef = HitWorldDef(1);
  // The mask has to match the attribute of the incoming attack. The attacker then gets contact 4
  // and loses its active HitDef, while the reverser gets contact 2, as for a hit of its own.
  r->hitDef.reversalAttr = HITATTR_S | HITATTR_NA;
  r->hitDef.p1State = -1;
  a->hitDef = HitWorldDef(2);
  FightCollide(&w.world.slots);
  EXPECT_EQ(a->moveContact, 4);
  EXPECT_EQ(a->hitDef.active, 0);
  EXPECT_EQ(r->moveContact, 2);
  EXPECT_EQ(r->hitVars.damage, 0) << "the caught attack never lands";
  EXPECT_EQ(a->hitImmunity, 11);
}

TEST(Hit, PushApartKeepsBodiesOutOfEachOther) {
  struct Case {
    float px, qx;
    float dist, mid;
  } cases[] = {{0, 12, 20, 6}, {0, 30, 30, 15}, {0, 4, 26, 2}, {0, 0, 30, 0}};
  for (const Case &c : cases) {
    HitWorld w;
    Player *p = w.Add(1, c.px, 1), *q = w.Add(2, c.qx, -1);
    p->constants.groundFront = q->constants.groundFront = 10;
    // Two fronts of 10 need 20 between them. At 12 apart, both move by 4 and end at -4 and 16; at
    // 30 nothing moves. Deeper overlaps are pushed further than 20, to 26 from 4 and to 30 from 0.
    // The middle stays where it was, so both give way equally.
    PlayerPushApart(p, q);
    EXPECT_FLOAT_EQ(q->x - p->x, c.dist) << c.px << ", " << c.qx;
    EXPECT_FLOAT_EQ((p->x + q->x) / 2, c.mid) << c.px << ", " << c.qx;
  }
}

TEST(Hit, CustomStateTargetReturnsWhenDropped) {
  HitWorld w;
  Player *a = w.Add(1, 0, 1, true), *d = w.Add(2, 30, -1);
  a->hitDef = HitWorldDef(1);
  // The HitDef needs the owner of the attacker's states, because p2GetP1State makes the defender
  // run state 5020 from there. Dropping the target has to undo this: the owner goes back to -1 and
  // the defender falls into 5050.
  PlayerStateGetOwnerRes(a, &a->hitDef.owner);
  a->hitDef.p2GetP1State = 1;
  a->hitDef.p2State = 5020;
  a->hitDef.p2BindTime = 3;
  FightCollide(&w.world.slots);
  ASSERT_EQ(d->owner.ownerSlot, 1) << "runs the attacker's states";
  EXPECT_EQ(d->stateno, 5020);
  EXPECT_EQ(d->ctrl, 0);
  TargetEntry *t = TargetFind(a->targets, d);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->bindTime, 3);
  int prev = d->prevStateno;
  PlayerDropTargets(a, nullptr);
  EXPECT_EQ(TargetFind(a->targets, d), nullptr);
  EXPECT_EQ(d->owner.ownerSlot, -1);
  EXPECT_EQ(d->stateno, 5050);
  EXPECT_EQ(d->prevStateno, prev) << "the previous state is kept";
}

TEST(Hit, GetHitStateByStateType) {
  struct Case {
    int stateType;
    int groundType, airType;
    int ko;
    int registered, state;
    float velX, velY;  // the get-hit velocities, the attacker facing right
  } cases[] = {
      {STATETYPE_S, HIT_TYPE_HIGH, HIT_TYPE_HIGH, 0, 1, 5000, 4.0f, 0.0f},
      {STATETYPE_C, HIT_TYPE_LOW, HIT_TYPE_HIGH, 0, 1, 5010, 4.0f, 0.0f},
      {STATETYPE_S, HIT_TYPE_TRIP, HIT_TYPE_HIGH, 0, 1, 5070, 4.0f, 0.0f},
      {STATETYPE_A, HIT_TYPE_HIGH, HIT_TYPE_HIGH, 0, 1, 5020, 3.0f, -4.0f},
      {STATETYPE_L, HIT_TYPE_HIGH, HIT_TYPE_HIGH, 0, 1, 5080, 0.0f, 0.0f},
      {STATETYPE_S, HIT_TYPE_NONE, HIT_TYPE_HIGH, 0, 0, 0, 0.0f, 0.0f},
      {STATETYPE_A, HIT_TYPE_HIGH, HIT_TYPE_NONE, 0, 0, 0, 0.0f, 0.0f},
      // A KO: x x 0.66 + 2.5, y 0 - 2 and then at most -6.
      {STATETYPE_S, HIT_TYPE_HIGH, HIT_TYPE_HIGH, 1, 1, 5000, 4.0f * 0.66f + 2.5f, -6.0f},
      {STATETYPE_A, HIT_TYPE_HIGH, HIT_TYPE_HIGH, 1, 1, 5020, 5.5f, -6.0f},
  };
  for (const Case &c : cases) {
    HitWorld w;
    Player *a = w.Add(1, 0, 1, true), *d = w.Add(2, 30, -1);
    LiveHitDef h = HitWorldDef(1);
    h.groundType = c.groundType;
    h.airType = c.airType;
    d->stateType = c.stateType;
    SCOPED_TRACE(testing::Message() << "state type " << c.stateType << " ground " << c.groundType << " ko "
                                    << c.ko);
    EXPECT_EQ(HitApplyGetHit(nullptr, d, a, &h, a->x, a->y, a->facing, c.ko), c.registered);
    // A type of NONE for the defender's position, ground or air, refuses the hit; the state and
    // velocities in such a row are only fillers.
    if (!c.registered) continue;
    EXPECT_EQ(d->stateno, c.state);
    // For a KO on the ground this is 4 * 0.66 + 2.5 = 5.14, in the air 3 + 2.5 = 5.5 without the
    // factor. Upwards, 0 - 2 = -2 is raised to -6 on the ground, and -4 - 2 = -6 already meets the
    // limit in the air.
    EXPECT_FLOAT_EQ(d->hitVars.xVel, c.velX);
    EXPECT_FLOAT_EQ(d->hitVars.yVel, c.velY);
    EXPECT_EQ(d->hitVars.damage, c.ko ? d->life : 50);
  }
}
