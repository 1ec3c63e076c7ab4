// Projectiles: leaving flight, the exit tick's double move, hit pause, end
// actions, counts, and projectiles against players and each other.
#include <gtest/gtest.h>

#include "characters/PlayerFight.h"
#include "characters/script/Expr.h"
#include "characters/script/HitAttr.h"
#include "characters/script/Projectile.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "fight/Hit.h"
#include "fight/Proj.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/AnimBGFixtures.h"
#include "support/HitWorld.h"
#include "support/StateText.h"

namespace {

// A projectile flying right at 2 a tick from x, with wide bounds.
Projectile Flying(float x, int id = 5) {
  // Fields not set here stay zero, among them the hit pause and age. Tests copy this base and
  // change the one or two fields they are about.
  Projectile q{};
  q.id = id;
  q.state = PROJ_STATE_FLYING;
  q.side = 1;
  q.priority = 1;
  q.hitAction = q.removeAction = q.cancelAction = HW_ACTION_END4;
  q.hitsLeft = 1;
  q.facing = 1;
  q.removeOnHit = 1;
  // A remove time of -1 sets no limit, while 0 ends the flight on the next tick.
  q.removeTime = -1;
  q.x = x;
  q.velX = 2.0f;
  q.velMulX = q.velMulY = 1.0f;
  q.edgeBound = 40;
  q.boundLeft = -1000, q.boundRight = 1000, q.boundTop = -1000, q.boundBottom = 1000;
  q.hitDef = HitWorldDef(-1);
  q.hitDef.attr = HITATTR_S | HITATTR_NP;
  q.scaleX = q.scaleY = 1.0f;
  q.pauseMoveTime = q.superMoveTime = -1;
  return q;
}

// Members are initialised in the order they are declared: the world first, then the owner added to
// it, then the owner's table. Reordering them would read a world or a player that does not exist
// yet.
struct ProjWorld {
  HitWorld w;
  Player *owner = w.Add(1, 0, 1);
  ProjArray *array = owner->projectiles;
  // Returns the slot for At, or -1 when the table is full.
  int Fire(const Projectile &q) { return ProjCreate(array, owner, &q, HW_ACTION_PROJ); }
  Projectile *At(int slot) { return ProjAt(array, slot); }
};

}  // namespace

// A flying projectile moves 2 a tick. With a remove time of 0 it leaves flight and moves again
// within the same tick, so it ends at 4.0 instead of 2.0. A remove time of 1 still survives the
// first tick.
TEST(Proj, RemoveTimeZeroLeavesFlightAndMovesTwice) {
  struct Case {
    int removeTime;
    int state;  // after one tick
    float x;
  } cases[] = {{0, PROJ_STATE_REMOVING, 4.0f}, {1, PROJ_STATE_FLYING, 2.0f}, {-1, PROJ_STATE_FLYING, 2.0f}};
  for (const Case &c : cases) {
    ProjWorld pw;
    ASSERT_NE(pw.array, nullptr);
    Projectile q = Flying(0);
    q.removeTime = c.removeTime;
    int slot = pw.Fire(q);
    ASSERT_GE(slot, 0);
    ProjTick(pw.array);
    ASSERT_NE(pw.At(slot), nullptr);
    EXPECT_EQ(pw.At(slot)->state, c.state) << "removetime " << c.removeTime;
    EXPECT_FLOAT_EQ(pw.At(slot)->x, c.x) << "removetime " << c.removeTime;
  }
}

// Being past a bound is not enough to end the flight: at 1001 with the right bound at 1000, a
// velocity of -2 brings it back and it stays, while +2 takes it out. The left bound mirrors this.
TEST(Proj, LeavesFlightOnlyWhenMovingOutward) {
  struct Case {
    float x, velX;
    int flying;
  } cases[] = {{1001, -2, 1}, {1001, 2, 0}, {-1001, 2, 1}, {-1001, -2, 0}};
  for (const Case &c : cases) {
    ProjWorld pw;
    pw.w.world.view.cameraX = c.x;  // keep it on the screen
    Projectile q = Flying(c.x);
    q.velX = c.velX;
    int slot = pw.Fire(q);
    ProjTick(pw.array);
    EXPECT_EQ(pw.At(slot)->state == PROJ_STATE_FLYING, c.flying) << c.x << " moving " << c.velX;
  }
}

// The pause of 3 counts down to 0 over three ticks in which position and age stand still but the
// animation's time reaches 3. The fourth tick is the first to move the projectile and age it.
TEST(Proj, HitPauseFreezesMotionNotAnimation) {
  ProjWorld pw;
  Projectile q = Flying(0);
  q.hitPause = 3;
  int slot = pw.Fire(q);
  Projectile *p = pw.At(slot);
  for (int i = 0; i < 3; i++) ProjTick(pw.array);
  EXPECT_FLOAT_EQ(p->x, 0.0f);
  EXPECT_EQ(p->age, 0);
  EXPECT_EQ(p->hitPause, 0);
  EXPECT_EQ(p->anim->actionTime, 3);
  ProjTick(pw.array);
  EXPECT_FLOAT_EQ(p->x, 2.0f);
  EXPECT_EQ(p->age, 1);
}

// Having no action, an endless one or a number the set lacks frees the slot on the exit tick
// itself. An action with an end keeps the projectile until it has played, here for four ticks.
TEST(Proj, EndActions) {
  struct Case {
    int action;
    int ticksPresent;  // ticks it stays after leaving flight, counting the exit tick
  } cases[] = {{-1, 0}, {HW_ACTION_ENDLESS, 0}, {HW_ACTION_END4, 4}, {999, 0}};
  for (const Case &c : cases) {
    ProjWorld pw;
    Projectile q = Flying(0);
    q.removeTime = 0;
    q.removeAction = c.action;
    q.remVelX = 0.5f;
    int slot = pw.Fire(q);
    int ticks = 0;
    // The cap stops a projectile that stays for good from hanging the test, and the count of 10
    // then fails the check.
    while (ticks < 10) {
      ProjTick(pw.array);
      if (!pw.At(slot)) break;
      ticks++;
    }
    EXPECT_EQ(ticks, c.ticksPresent) << "remanim " << c.action;
    EXPECT_EQ(ProjCount(pw.array), 0);
  }
}

// Of the four fired, the cancelled one drops out, which leaves two with id 5 and one with id 6.
TEST(Proj, CountsOnlyFlyingOnes) {
  ProjWorld pw;
  pw.Fire(Flying(0, 5));
  pw.Fire(Flying(0, 5));
  int other = pw.Fire(Flying(0, 6));
  pw.At(other)->state = PROJ_STATE_CANCELLED;
  pw.Fire(Flying(0, 6));
  EXPECT_EQ(ProjCount(pw.array), 3);
  EXPECT_EQ(ProjCountID(pw.array, 5), 2);
  EXPECT_EQ(ProjCountID(pw.array, 6), 1);
  EXPECT_EQ(ProjCountID(pw.array, 7), 0);
}

// The table has eight slots. A ninth projectile is refused with -1 and replaces none of the
// others.
TEST(Proj, FullTableRefusesANewOne) {
  ProjWorld pw;
  for (int i = 0; i < 8; i++) ASSERT_GE(pw.Fire(Flying(0)), 0);
  EXPECT_EQ(ProjFindFree(pw.array), -1);
  EXPECT_EQ(pw.Fire(Flying(0)), -1);
}

// Both projectiles sit on the defender at x 30. The first one's hit uses up the defender's turn,
// so the second keeps flying, and the table notes the kind and id of the contact for the triggers.
TEST(Proj, OneProjectileHitATick) {
  ProjWorld pw;
  Player *d = pw.w.Add(2, 30, -1);
  int s1 = pw.Fire(Flying(30)), s2 = pw.Fire(Flying(30));
  ProjScreenPos(pw.array);
  FightCollide(&pw.w.world.slots);
  EXPECT_EQ(d->hitVars.damage, 50) << "only the first hits";
  EXPECT_EQ(d->stateno, 5000);
  EXPECT_EQ(pw.At(s1)->state, PROJ_STATE_HIT);
  EXPECT_EQ(pw.At(s2)->state, PROJ_STATE_FLYING);
  EXPECT_EQ(pw.array->contactKind, PROJ_CONTACT_HIT);
  EXPECT_EQ(pw.array->contactId, 5);
}

// Two separate rules meet here. A side loses a hit when its priority is not above the other's, and
// loses a priority point when it is not below. For 3 against 2 the first keeps its 3 hits and
// drops to priority 2, while the second drops to 2 hits and keeps priority 2.
TEST(Proj, EqualPrioritiesBothLoseAHitAndAPoint) {
  struct Case {
    int p1, p2;
    int hits1, hits2, prio1, prio2;  // after the pass
  } cases[] = {{2, 2, 2, 2, 1, 1}, {3, 2, 3, 2, 2, 2}, {1, 2, 2, 3, 1, 1}};
  for (const Case &c : cases) {
    ProjWorld pw;
    Player *o2 = pw.w.Add(2, 60, -1);
    Projectile a = Flying(30), b = Flying(30);
    a.priority = c.p1, b.priority = c.p2;
    a.hitsLeft = b.hitsLeft = 3;
    b.side = 2;
    int sa = pw.Fire(a);
    // The opponent's projectile goes into its own table, since ProjVsProj takes two players and
    // compares what each has fired.
    int sb = ProjCreate(o2->projectiles, o2, &b, HW_ACTION_PROJ);
    ProjVsProj(pw.owner, o2);
    Projectile *qa = pw.At(sa), *qb = ProjAt(o2->projectiles, sb);
    EXPECT_EQ(qa->hitsLeft, c.hits1) << c.p1 << " vs " << c.p2;
    EXPECT_EQ(qb->hitsLeft, c.hits2) << c.p1 << " vs " << c.p2;
    EXPECT_EQ(qa->priority, c.prio1) << c.p1 << " vs " << c.p2;
    EXPECT_EQ(qb->priority, c.prio2) << c.p1 << " vs " << c.p2;
  }
}

TEST(Proj, ControllerFiresIntoTheOwnersTable) {
  ProjWorld pw;
  TxtParseFile *f = StateTextParse("[State 0, 1]\nprojid = 9\nprojanim = 300\nvelocity = 3, 0\n");
  ASSERT_NE(f, nullptr);
  TxtParseSelectGroup(f, 0);
  ProjectileParams b{};
  ASSERT_TRUE(SCtrlParseProjectile(&b, &pw.w.world.def, f)) << ErrorTextGet();
  TxtParseClose(f);
  int slot = SCtrlEvalProjectile(pw.owner, &b, nullptr, pw.owner);
  // The parameters are released before the checks, so the projectile must not depend on them once
  // it is fired.
  SCtrlFreeProjectile(&b);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(ProjCountID(pw.array, 9), 1);
  Projectile *q = pw.At(slot);
  ASSERT_NE(q->anim, nullptr);
  EXPECT_EQ(AnimPlayerAction(q->anim), AnimSetFindAction(pw.w.anims.set, HW_ACTION_PROJ));
  EXPECT_EQ(q->anim->actionTime, 0);
}

// A missing start action still yields a valid slot and plays the action at index 0. A missing
// remove action is treated differently: it ends the projectile at once, as EndActions shows.
TEST(Proj, MissingActionFallsBackToTheFirst) {
  ProjWorld pw;
  Projectile q = Flying(0);
  int slot = ProjCreate(pw.array, pw.owner, &q, 999);
  ASSERT_GE(slot, 0);
  EXPECT_EQ(AnimPlayerAction(pw.At(slot)->anim), AnimSetActionAt(pw.w.anims.set, 0));
}

// The contact is written by hand: id 5, a hit, 4 ticks ago. An id of 0 matches any projectile. The
// contact trigger accepts a hit too, while another id or another kind of contact gives -1.
TEST(Proj, TriggersReadTheTable) {
  ProjWorld pw;
  pw.Fire(Flying(0, 5));
  pw.Fire(Flying(0, 6));
  pw.array->contactId = 5;
  pw.array->contactKind = PROJ_CONTACT_HIT;
  pw.array->contactTime = 4;
  struct Case {
    const char *text;
    int value;
  } cases[] = {
      {"numproj", 2},           {"numprojid(6)", 1},    {"numprojid(7)", 0},        {"projhittime(5)", 4},
      {"projhittime(0)", 4},    {"projhittime(6)", -1}, {"projguardedtime(0)", -1}, {"projcontacttime(5)", 4},
      {"projcanceltime(0)", -1}};
  for (const Case &c : cases) {
    Expr e{};
    ASSERT_TRUE(ExprCompile(c.text, &e, &pw.w.world.def, nullptr, EXPR_WANT_ANY))
        << c.text << ": " << ErrorTextGet();
    EXPECT_EQ(ExprEvalInt(pw.owner, &e, 1), c.value) << c.text;
    ExprFree(&e);
  }
}

TEST(Proj, DebugBoxesCoverTheBoxesAtTheScreenPositionByScale) {
  ProjWorld pw;
  int slot = pw.Fire(Flying(0));
  ASSERT_GE(slot, 0);
  Projectile *q = pw.At(slot);
  AnimPlayerStep(q->anim);  // the first element with its boxes
  q->screenX = 50;
  q->screenY = 20;
  q->screenScale = 1;
  const struct {
    float scale;
    int edge;  // the last column drawn right of the position
  } cases[] = {{1, 5}, {2, 10}};
  // At scale 1 the box reaches column 55 and 57 is blank; at scale 2 it reaches 60 and 62 is
  // blank.
  for (const auto &c : cases) {
    FixtureTarget target(100, 40);
    target.Fill(0);
    ProjDrawDebug(pw.array, c.scale);
    EXPECT_NE(target.Pixel(50, 20), 0);
    EXPECT_NE(target.Pixel(50 + c.edge, 20), 0) << c.scale;
    EXPECT_EQ(target.Pixel(50 + c.edge + 2, 20), 0) << c.scale;
    q->state = 0;  // not shown
    target.Fill(0);
    ProjDrawDebug(pw.array, c.scale);
    EXPECT_EQ(target.Pixel(50, 20), 0);
    // Puts the state back, as the next case draws the same projectile.
    q->state = PROJ_STATE_FLYING;
  }
}
