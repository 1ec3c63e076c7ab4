// Lookups over a small world of players built in code.
#include <gtest/gtest.h>

#include "characters/PlayerLookup.h"
#include "support/TrigWorld.h"

namespace {

// Player at 0 facing right on side 1; enemies on side 2 at body distances
// 10, 5 and 7 (no widths, so body distance is the x distance).
TEST(PlayerLookup, NearestEnemyTakesTheSmallestBodyDistance) {
  TrigWorld w;
  CharDef *d = w.Def("Orrin");
  Player *me = w.Add(1, d, 1, 0.0f);
  Player *far = w.Add(2, d, 2, 10.0f, -1);
  Player *near = w.Add(4, d, 2, -5.0f);
  // The last argument is the helper type. A helper of type 1 counts as an enemy here, so at x 7 it
  // lies between the other two, at 5 and 10.
  Player *mid = w.AddHelper(5, far, 1, 1);
  mid->x = 7.0f;
  EXPECT_EQ(PlayerNearestEnemy(me), near);

  near->stateno = 5150;  // lying down past its first tick
  near->stateTime = 3;
  EXPECT_EQ(PlayerNearestEnemy(me), mid);
  // Only the first tick of state 5150 leaves the player in the search: with stateTime 0 the
  // distance 5 beats 7 again, while with stateTime 3 it was passed over.
  near->stateTime = 0;
  EXPECT_EQ(PlayerNearestEnemy(me), near);

  mid->helperType = 0;  // a normal helper is never the nearest enemy
  near->stateTime = 3;
  EXPECT_EQ(PlayerNearestEnemy(me), far);

  // While attacking, the targets are searched first.
  me->moveType = MOVETYPE_A;
  // The near player is made eligible again below, so by distance alone 5 would beat 10. Getting
  // the far one shows that a target wins over a closer enemy while attacking.
  w.Target(me, far, 4);
  near->stateTime = 0;
  EXPECT_EQ(PlayerNearestEnemy(me), far);
}

TEST(PlayerLookup, NearAndFarOpponentTies) {
  TrigWorld w;
  CharDef *d = w.Def("Orrin");
  Player *me = w.Add(1, d, 1, 0.0f);
  Player *a = w.Add(2, d, 2, 30.0f);
  EXPECT_EQ(PlayerOpponentNearFar(me, 0), a);
  // With a single opponent there is a nearest but no farther one, so index 1 gives null instead of
  // the same player twice.
  EXPECT_EQ(PlayerOpponentNearFar(me, 1), nullptr);
  Player *b = w.Add(4, d, 2, -30.0f);
  EXPECT_EQ(PlayerOpponentNearFar(me, 0), b);  // a tie: the slot-4 player is nearer
  EXPECT_EQ(PlayerOpponentNearFar(me, 1), a);  // and the slot-2 player farther
  // Distances are now 20 and 30, so the order comes from the distance and no longer from the tie
  // rule. Index 2 is past both opponents and gives null.
  b->x = -20.0f;
  EXPECT_EQ(PlayerOpponentNearFar(me, 0), b);
  EXPECT_EQ(PlayerOpponentNearFar(me, 1), a);
  EXPECT_EQ(PlayerOpponentNearFar(me, 2), nullptr);
}

TEST(PlayerLookup, PartnersEnemiesHelpersAndIds) {
  TrigWorld w;
  CharDef *d = w.Def("Orrin");
  Player *p1 = w.Add(1, d, 1, 0.0f);
  Player *p2 = w.Add(2, d, 2, 50.0f);
  Player *p3 = w.Add(3, d, 1, 10.0f);
  // Two helpers of p1 share the id 7, and the one with id 8 is spawned by a helper, so its parent
  // is h1 while its root is p1. The helper counts and searches below go by root.
  Player *h1 = w.AddHelper(5, p1, 7);
  Player *h2 = w.AddHelper(6, h1, 8);
  Player *h3 = w.AddHelper(7, p1, 7);
  EXPECT_EQ(PlayerPartnerByIndex(p1, 0), p3);
  EXPECT_EQ(PlayerPartnerByIndex(h1, 0), p3);  // neither itself nor its root
  EXPECT_EQ(PlayerNumPartners(p1), 1);
  EXPECT_EQ(PlayerEnemyByIndex(p1, 0), p2);
  EXPECT_EQ(PlayerEnemyByIndex(p1, 1), nullptr);
  // The two main players of side 1 count; the three helpers of p1 do not.
  EXPECT_EQ(PlayerNumEnemies(p2), 2);
  EXPECT_EQ(PlayerById(&w.slots, h2->id), h2);
  EXPECT_EQ(PlayerById(&w.slots, 999), nullptr);
  // Id 0 stands for any id and counts all three helpers, while id 7 matches h1 and h3 only.
  EXPECT_EQ(TrigNumHelper(p1, 0), 3);
  EXPECT_EQ(TrigNumHelper(p1, 7), 2);
  EXPECT_EQ(TrigNumHelper(h2, 0), 3);  // a helper counts every helper of its root, itself included
  EXPECT_EQ(TrigHelperById(p1, 8), h2);
  // Of the two helpers with id 7 the one in the lower slot is returned. Once slot 5 is inactive
  // the search passes over it and finds slot 7.
  EXPECT_EQ(TrigHelperById(p1, 7), h1);
  PlayerSetActive(&w.slots, 5, 0);
  EXPECT_EQ(TrigHelperById(p1, 7), h3);
  EXPECT_EQ(TrigNumHelper(p1, 9), 0);
}

TEST(PlayerLookup, TargetsByHitId) {
  TrigWorld w;
  CharDef *d = w.Def("Orrin");
  Player *me = w.Add(1, d, 1, 0.0f);
  Player *a = w.Add(2, d, 2, 10.0f);
  Player *b = w.Add(4, d, 2, 20.0f);
  w.Target(me, a, 3);
  w.Target(me, b, 5);
  EXPECT_EQ(TargetFind(me->targets, b)->target, b);
  EXPECT_EQ(TargetFind(me->targets, me), nullptr);
  EXPECT_EQ(TargetFindById(me->targets, 5)->target, b);
  // An id of -1 matches any target: the find returns the one added first, and the count below
  // includes both.
  EXPECT_EQ(TargetFindById(me->targets, -1)->target, a);
  EXPECT_EQ(TargetCountById(me->targets, -1), 2);
  EXPECT_EQ(TargetCountById(me->targets, 3), 1);
  EXPECT_EQ(TargetCountById(me->targets, 9), 0);
}

TEST(PlayerLookup, DamageScale) {
  // The wanted values are the products rounded up: 0.3 gives 1, 2.5 gives 3 and -0.3 gives 0. A
  // small positive damage therefore still costs a point unless the multiplier is 0.
  struct Case {
    int amount;
    float mul;
    int want;
  } cases[] = {{1, 0.3f, 1}, {1, 0.0f, 0}, {-1, 0.3f, 0}, {5, 0.5f, 3}, {10, 1.5f, 15}, {0, 2.0f, 0}};
  Player p{};
  for (const Case &c : cases) {
    p.attackMul = c.mul;
    EXPECT_EQ(DamageScale(&p, c.amount), c.want) << c.amount << " x " << c.mul;
  }
}

TEST(PlayerLookup, BodyDistanceAndAttackReach) {
  TrigWorld w;
  // The scale of 2 doubles the character's own units: ground front 8 becomes 16 game units, ground
  // back 5 becomes 10 and air front 3 becomes 6.
  CharDef *d = w.Def("Orrin", 2.0f);
  d->constants.groundFront = 8;
  d->constants.groundBack = 5;
  d->constants.airFront = 3;
  Player *a = w.Add(1, d, 1, 0.0f);
  Player *b = w.Add(2, d, 2, 100.0f, -1);
  // a's front at 16, b faces a: its front at 100 - 16.
  EXPECT_FLOAT_EQ(PlayerFrontDistTo(a, b), 68.0f);
  b->facing = 1;  // a now stands behind b: b's back at 100 - 10
  EXPECT_FLOAT_EQ(PlayerFrontDistTo(a, b), 74.0f);
  // In the air the air width counts for a, 6 in place of 16, so the gap is 100 - 10 - 6 = 84.
  a->stateType = STATETYPE_A;
  EXPECT_FLOAT_EQ(PlayerFrontDistTo(a, b), 84.0f);
  // The x distance ignores widths and is signed along the facing of the first player: b faces
  // right and a is 100 behind it.
  EXPECT_FLOAT_EQ(PlayerXDistTo(b, a), -100.0f);

  a->hitDef.guardDist = 60;  // 120 game units at scale 2
  EXPECT_EQ(PlayerAttackReaches(a, b), 0);
  // The distance alone is not enough: b at 100 is within 120, but the attack reaches it only once
  // a has the attacking move type.
  a->moveType = MOVETYPE_A;
  EXPECT_EQ(PlayerAttackReaches(a, b), 1);
  EXPECT_EQ(PlayerInGuardDist(b), 1);
  EXPECT_EQ(PlayerInGuardDist(a), 0);
  // The limit is exclusive and measured between positions, not bodies: exactly 120 is out of
  // reach. The case after it puts b one unit behind a, where the distance is small but the attack
  // faces away.
  b->x = 120.0f;
  EXPECT_EQ(PlayerAttackReaches(a, b), 0);
  b->x = -1.0f;
  EXPECT_EQ(PlayerAttackReaches(a, b), 0);
}

TEST(PlayerLookup, AffectTeamForTheSecondSide) {
  // In these cases affectTeam acts like two bits: 1 gives a yes for side 2 only, 2 for side 1
  // only, 3 for both, and 0 gives none for side 1.
  struct Case {
    int affect, side, want;
  } cases[] = {{1, 1, 0}, {1, 2, 1}, {2, 1, 1}, {2, 2, 0}, {3, 1, 1}, {3, 2, 1}, {0, 1, 0}};
  LiveHitDef hd{};
  for (const Case &c : cases) {
    hd.affectTeam = c.affect;
    EXPECT_EQ(HitAffectTeamSide2(&hd, c.side), c.want) << c.affect << " " << c.side;
  }
}

TEST(PlayerLookup, UnitsFollowTheCustomStateOwner) {
  TrigWorld w;
  Player *a = w.Add(1, w.Def("Orrin", 2.0f), 1, 0.0f);
  Player *b = w.Add(2, w.Def("Vesk", 0.5f), 2, 0.0f);
  EXPECT_FLOAT_EQ(GameToPlayerUnits(a, 10.0f), 5.0f);
  EXPECT_FLOAT_EQ(PlayerToGameUnits(a, 10.0f), 20.0f);
  StateDefTable borrowed{};
  a->owner.states = &borrowed;
  // With borrowed states the scale comes from the player in ownerSlot, 0.5 here, so 10 / 0.5 = 20.
  // With ownerSlot -1 the player's own scale of 2 is used again, even though the borrowed table is
  // still set.
  a->owner.ownerSlot = b->slot;
  EXPECT_FLOAT_EQ(GameToPlayerUnits(a, 10.0f), 20.0f);
  a->owner.ownerSlot = -1;
  EXPECT_FLOAT_EQ(GameToPlayerUnits(a, 10.0f), 5.0f);
  EXPECT_FLOAT_EQ(ScreenScaleWidth(&w.slots, 160.0f), 320.0f);
}

TEST(PlayerLookup, ScreenEdgesAndAnUnsetDrawScale) {
  TrigWorld w;
  Player *p = w.Add(1, w.Def("Orrin"), 1, 0.0f);
  w.view.cameraX = 100.0f;
  w.view.stageScreenLeft = 15;
  w.view.stageScreenRight = 25;
  PlayerScreenEdges(p);
  EXPECT_EQ(p->screenLeft, 100 + 15 - 320);
  EXPECT_EQ(p->screenRight, 100 - 25 + 320);
  // The stage margin is divided by the draw scale: 15 / 0.5 = 30, which moves the left edge from
  // -205 to -190. A scale of 0 below is treated as 1, since dividing by it would give no usable
  // edge.
  p->drawScale = 0.5f;
  PlayerScreenEdges(p);
  EXPECT_EQ(p->screenLeft, 100 + 30 - 320);
  p->drawScale = 0.0f;  // not placed on screen yet
  PlayerScreenEdges(p);
  EXPECT_EQ(p->screenLeft, 100 + 15 - 320);
  EXPECT_EQ(p->screenRight, 100 - 25 + 320);
  // This is 4 units inside the left edge at -205, close enough to count as near. At x 0 both
  // edges, -205 and 395, are far away.
  p->x = 100 + 15 - 320 + 4.0f;
  EXPECT_EQ(PlayerNearEdge(p), 1);
  p->x = 0.0f;
  EXPECT_EQ(PlayerNearEdge(p), 0);
  w.view.loopKind = 7;
  EXPECT_EQ(GameLoopIsResultScreen(&w.view), 1);
  // The view offset is multiplied by the stage scale before it is added to the camera: 100 + 4 x
  // 1.5 = 106.
  w.view.viewOffsetX = 4;
  w.view.stageScale = 1.5f;
  EXPECT_FLOAT_EQ(CameraViewX(&w.view), 106.0f);
}

}  // namespace
