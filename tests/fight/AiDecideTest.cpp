// Computer-player decisions: the message queue, a seeded run replaying the
// same presses, the transitions that levels and held buttons steer, the move
// planner, the box test behind counter moves, the commands a computer player
// performs and the training dummy's settings.
#include "fight/Ai.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "characters/PlayerFight.h"
#include "core/Containers.h"
#include "core/Random.h"
#include "fight/AiLearn.h"
#include "fight/FightContext.h"
#include "support/HitWorld.h"

namespace {

// FightContext takes its random source as a plain function without arguments, so the stream behind
// Draw has to live at file scope. Each AiWorld seeds it again.
RandStream gStream;
// Counts the numbers drawn since the last AiWorld was made, so a test can show that a decision
// used no chance.
int gDraws = 0;

int Draw() {
  gDraws++;
  return RandStreamNext(&gStream);
}

// HitWorld's boxed players with learning, the AI seams and a seeded match stream.
struct AiWorld {
  HitWorld hw;
  FightContext ctx{};
  // Stream, draw count and fight context are shared by the whole file, so two AiWorlds must not be
  // alive together: the second would reseed the stream of the first, and its destructor would
  // unset the context.
  AiWorld(int seed = 1) {
    AiLearnInstallHooks(&hw.world.slots.hooks);
    AiInstallSeams(&hw.world.fight);
    RandStreamSeed(&gStream, seed);
    gDraws = 0;
    ctx.random = Draw;
    FightContextSet(&ctx);
  }
  // The context is a member of this object, so it is unset here before its storage goes.
  ~AiWorld() { FightContextSet(nullptr); }
  PlayerSlots *Slots() { return &hw.world.slots; }
  // A human player gets level 4 and control as well; aiControlled is what tells the two apart.
  // Tests that need another level overwrite it after this call.
  Player *Add(int slot, float x, int facing, bool computer = true, bool attacking = false) {
    Player *p = hw.Add(slot, x, facing, attacking);
    if (p) {
      p->aiControlled = computer;
      p->aiLevel = 4;
      p->ctrl = 1;
    }
    return p;
  }
};

// Links the two directly, without a search by position, so each has its opponent before the first
// tick.
void Pair(Player *a, Player *b) {
  a->nearestEnemy = b;
  b->nearestEnemy = a;
}

// Pops until 0, the value that stands for an empty buffer. The held flags stay as they were, which
// is why tests can call HeldMask after draining.
std::vector<int> Drain(Player *p) {
  std::vector<int> out;
  for (int e; (e = InputBufPop(&p->input)) != 0;) out.push_back(e);
  return out;
}

// Bit b - 1 for every button 1 to 12 held.
int HeldMask(const Player *p) {
  int m = 0;
  for (int b = BUTTON_UP; b <= BUTTON_SPARE; b++)
    if (p->input.held[b]) m |= 1 << (b - 1);
  return m;
}

// The same numbering as HeldMask for a single button, so expected masks can be joined with |:
// button 1 gives 1, button 12 gives 2048. It needs a button of at least 1, since 0 would shift by
// -1.
int Bit(int b) { return 1 << (b - 1); }

AiDecision *D(Player *p) { return &p->ai->decide; }

// ---- messages ---------------------------------------------------------------

TEST(AiMessages, TenAMessagePlayerThenDroppedPeekTakeAndNone) {
  AiWorld w;
  // Three of the four must not receive the broadcast, each for its own reason: s is the sender,
  // human is not computer-controlled and off is deactivated below.
  Player *s = w.Add(1, 0, 1), *r = w.Add(2, 50, -1), *human = w.Add(3, 0, 1, false), *off = w.Add(4, 0, 1);
  PlayerSetActive(w.Slots(), 4, 0);
  // Keys alternate, so the odd values 101, 103, 105 and so on carry AI_MSG_MOVE_OVER. The first of
  // them sits in slot 1 of the receiver's queue.
  for (int i = 0; i < AI_MESSAGE_SLOTS; i++) EXPECT_EQ(1, AiBroadcastMessage(s, i % 2, 100 + i, 7));
  EXPECT_EQ(0, AiBroadcastMessage(s, AI_MSG_MOVE_OVER, 999, 0));  // the 11th finds no room
  EXPECT_EQ(AI_MESSAGE_SLOTS, D(r)->messageCount);
  EXPECT_EQ(0, D(s)->messageCount);
  EXPECT_EQ(0, D(human)->messageCount);
  EXPECT_EQ(0, D(off)->messageCount);

  AiMessage m;
  // Peeking leaves the message in place, so the take below gets 101 again. A null sender there
  // matches a message from whichever player sent it.
  ASSERT_EQ(1, AiPeekMessage(&m, s, r, AI_MSG_MOVE_OVER));
  EXPECT_EQ(s, m.sender);
  EXPECT_EQ(101, m.value);
  EXPECT_EQ(7, m.value2);
  ASSERT_EQ(1, AiTakeMessage(&m, nullptr, r, AI_MSG_MOVE_OVER));
  EXPECT_EQ(101, m.value);
  // Taking marks the slot as consumed and does not close the gap, so the messages behind it keep
  // their places.
  EXPECT_EQ(AI_MSG_CONSUMED, D(r)->messages[1].key);
  ASSERT_EQ(1, AiTakeMessage(&m, s, r, AI_MSG_MOVE_OVER));
  EXPECT_EQ(103, m.value);  // the consumed one is passed over

  // A search without a match still fills the result with a null sender, key -1 and zero values, so
  // nothing of the previous message is left in m.
  EXPECT_EQ(0, AiPeekMessage(&m, human, r, AI_MSG_MOVE_STARTED));
  EXPECT_EQ(nullptr, m.sender);
  EXPECT_EQ(-1, m.key);
  EXPECT_EQ(0, m.value);
  EXPECT_EQ(0, m.value2);

  AiTick(r);  // messages live one tick
  EXPECT_EQ(0, D(r)->messageCount);
}

TEST(AiMessages, MoveStartNamesItsTableAndMoveOverFollowsTheEnd) {
  struct Case {
    // value is the number of the state begun, and value2 is 1 for a standing or crouching move and
    // 2 for one in the air. A move from lying down is still announced, but with 0 for both.
    int stateType, stateno, value, value2;
  } cases[] = {{STATETYPE_S, 210, 210, 1},
               {STATETYPE_C, 400, 400, 1},
               {STATETYPE_A, 610, 610, 2},
               {STATETYPE_L, 5110, 0, 0}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.stateno);
    // A new world for each case starts with empty queues, which the final count of two messages
    // relies on.
    AiWorld w;
    Player *s = w.Add(1, 0, 1), *r = w.Add(2, 50, -1);
    s->stateType = k.stateType;
    s->stateno = k.stateno;
    s->moveType = MOVETYPE_A;
    s->ai->tickCmds[0] = 3;  // a command fired: a controller's state change starts a move
    PlayerSeamCall(s, PLAYER_SEAM_AI_ANNOUNCE, nullptr);
    AiMessage m;
    ASSERT_EQ(1, AiPeekMessage(&m, s, r, AI_MSG_MOVE_STARTED));
    EXPECT_EQ(k.value, m.value);
    EXPECT_EQ(k.value2, m.value2);
    EXPECT_EQ(1, D(s)->announced);

    AiNoticeMoveOver(s);  // still attacking
    EXPECT_EQ(0, AiPeekMessage(&m, s, r, AI_MSG_MOVE_OVER));
    s->moveType = MOVETYPE_I;
    AiNoticeMoveOver(s);
    ASSERT_EQ(1, AiPeekMessage(&m, s, r, AI_MSG_MOVE_OVER));
    EXPECT_EQ(-1, m.value);
    EXPECT_EQ(0, D(s)->announced);
    // announced is back at 0, so another call sends nothing: the queue holds one start and one
    // end.
    AiNoticeMoveOver(s);
    EXPECT_EQ(2, D(r)->messageCount);  // once per move
  }
}

// ---- the tick -------------------------------------------------------------------

// Two computer players at close range, 600 ticks: every event and command they make.
std::vector<int> Trace(int seed) {
  AiWorld w(seed);
  Player *a = w.Add(1, 100, 1), *b = w.Add(2, 150, -1);
  Pair(a, b);
  b->aiLevel = 7;
  std::vector<int> trace;
  for (int t = 0; t < 600; t++) {
    AiTickAll(w.Slots());
    for (Player *p : {a, b}) {
      // The numbers keep player and kind apart: event 5 of slot 2 is stored as 2005, its command 7
      // as 200007. The -1 after each tick makes the same press on another tick a different trace.
      for (int e : Drain(p)) trace.push_back(p->slot * 1000 + e);
      for (int i = 0; D(p)->cmds[i] != -1; i++) trace.push_back(p->slot * 100000 + D(p)->cmds[i]);
    }
    trace.push_back(-1);
  }
  return trace;
}

TEST(AiTick, TheSameSeedReplaysTheSamePresses) {
  std::vector<int> first = Trace(20261219), again = Trace(20261219), other = Trace(7);
  EXPECT_EQ(first, again);
  // Another seed must give another trace, or the equality above would also hold for decisions that
  // ignore the stream.
  EXPECT_NE(first, other);
  int attacks = 0;
  for (int e : first)
    if (e > 0 && e % 1000 >= BUTTON_A && e % 1000 <= BUTTON_Z) attacks++;
  EXPECT_GT(attacks, 0);  // at close range free play presses attack buttons
}

TEST(AiTick, ForwardAndBackHeldReleaseOneUpAndDownReleaseUp) {
  struct Case {
    int guarding, released;
  } cases[] = {{0, BUTTON_LEFT}, {1, BUTTON_RIGHT}};
  // Player a faces right, towards b. Without guarding, forward wins and Left is released; while
  // guarding, back wins and Right is released.
  for (const Case &k : cases) {
    SCOPED_TRACE(k.guarding);
    AiWorld w;
    Player *a = w.Add(1, 0, 1), *b = w.Add(2, 400, -1, false);
    Pair(a, b);
    a->aiLevel = AI_LEVEL_TOP;  // no free play by chance
    a->guarding = k.guarding;
    for (int btn : {BUTTON_UP, BUTTON_RIGHT, BUTTON_DOWN, BUTTON_LEFT}) InputBufPush(&a->input, btn);
    // Removes the four presses but leaves their held flags, so what comes out after the tick is
    // what the tick itself added.
    Drain(a);
    AiTick(a);
    // The order counts too: the horizontal pair is settled before the vertical one.
    EXPECT_EQ((std::vector<int>{k.released + INPUTBUF_RELEASE, (int)BUTTON_UP + INPUTBUF_RELEASE}), Drain(a));
    EXPECT_EQ(Bit(BUTTON_DOWN) | Bit(k.released == BUTTON_LEFT ? BUTTON_RIGHT : BUTTON_LEFT), HeldMask(a));
  }
}

TEST(AiTick, OutsideTheFightEveryHeldButtonUpToTwelveIsReleased) {
  AiWorld w;
  Player *a = w.Add(1, 0, 1), *b = w.Add(2, 100, -1);
  Pair(a, b);
  for (int btn = BUTTON_UP; btn <= BUTTON_SPARE; btn++) InputBufPush(&a->input, btn);
  Drain(a);
  // The round is over before the tick runs, so it lets go of the buttons in ascending order. The
  // draw count of 0 shows that this path leaves the stream where it was.
  w.Slots()->roundState = ROUND_STATE_OVER;
  AiTick(a);
  std::vector<int> expect;
  for (int btn = BUTTON_UP; btn <= BUTTON_SPARE; btn++) expect.push_back(btn + INPUTBUF_RELEASE);
  EXPECT_EQ(expect, Drain(a));
  EXPECT_EQ(0, HeldMask(a));
  EXPECT_EQ(0, gDraws);
}

TEST(AiChooseState, LevelNineNeverEntersFreePlayByChance) {
  struct Case {
    int level;
    bool freePlay;
  } cases[] = {{AI_LEVEL_TOP, false}, {1, true}};
  for (const Case &k : cases) {
    SCOPED_TRACE(k.level);
    AiWorld w;
    Player *a = w.Add(1, 0, 1), *b = w.Add(2, 40, -1);
    Pair(a, b);
    // AiChooseState is called directly here, without AiTick before it, so the test sets the target
    // itself.
    D(a)->target = b;
    bool entered = false;
    // Level 1 stops at its first entry into free play. For the top level 2000 misses could still
    // be luck, so the check on the draw count below adds that chance was not asked at all.
    for (int i = 0; i < 2000 && !entered; i++) {
      AiChooseState(a, k.level);
      entered = D(a)->state == AI_STATE_FREE_PLAY;
    }
    EXPECT_EQ(k.freePlay, entered);
    if (!k.freePlay) {
      EXPECT_EQ(0, gDraws);
    }
  }
}

// A learned move of the defender that lands before the attacker's move does: at
// level 9 the defence always answers with it.
TEST(AiChooseState, LevelNineDefenceAnswersWithACounterMove) {
  AiWorld w;
  Player *a = w.Add(1, 0, 1), *b = w.Add(2, 60, -1, true, true);
  Pair(a, b);
  AiLearnRecord counter{};
  counter.stateno = 230;
  counter.stateType = STATETYPE_S;
  counter.cmds[0] = 12;
  counter.cmds[1] = -1;
  // The timing that makes this a counter: its attack comes 3 ticks after its start. The watched
  // move attacks at tick 10 and has been known for 5, which leaves 5 ticks.
  AiTripleSet(&counter.firstAttack, 3, 0, 0);
  AiBoxSetEmpty(&counter.hurtExtent);
  // The box is emptied first, so that widening it by one rectangle gives exactly that rectangle: a
  // reach from 0 to 90, which covers an opponent standing 60 away.
  AiBoxSetEmpty(&counter.attackReach);
  AiBoxWiden(&counter.attackReach, 0, -70, 90, 0);
  // A negative result would mean that the record was not stored.
  ASSERT_LE(0, SlotTableInsert(a->ai->tables.ground, &counter, counter.stateno, 0));

  AiDecision *d = D(a);
  d->target = b;
  d->state = AI_STATE_DEFEND;
  d->stateTicks = 1;
  d->known = 1;
  d->knownTicks = 5;
  d->watched = b;
  AiBoxSetEmpty(&d->watchedMove.attackReach);
  AiTripleSet(&d->watchedMove.firstAttack, 10, 0, 0);

  EXPECT_EQ(1, AiChooseState(a, AI_LEVEL_TOP));
  EXPECT_EQ(AI_STATE_PERFORM, d->state);
  ASSERT_NE(nullptr, d->chosen);
  EXPECT_EQ(230, d->chosen->stateno);

  a->ctrl = 0;  // without control nothing counts as a counter
  EXPECT_EQ(0, AiCollectCounterMoves(a));
}

// ---- planning and boxes ----------------------------------------------------------

TEST(AiPlanMove, WalkJumpOrWalkToTheLaunchPoint) {
  struct Case {
    const char *name;
    float y, x, yaccel;
    AiWaypoint first, second;
  } cases[] = {
      {"on the ground: walk", 0, 200, 0.5f, {AI_WAYPOINT_WALK, 200, 0}, {}},
      {"within a jump", -30, 50, 0.5f, {AI_WAYPOINT_JUMP, 50, -30}, {}},
      // apex -64 above the target: launch at 300 - (-30 * 80) / -64
      {"far and low: launch by the apex",
       -30,
       300,
       0.5f,
       {AI_WAYPOINT_WALK, 263, 0},
       {AI_WAYPOINT_JUMP, 300, -30}},
      {"far and high: launch half a jump early",
       -100,
       300,
       0.5f,
       {AI_WAYPOINT_WALK, 260, 0},
       {AI_WAYPOINT_JUMP, 300, -100}},
      {"no vertical acceleration: jump at once", -30, 300, 0.0f, {AI_WAYPOINT_JUMP, 300, -30}, {}},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    AiWorld w;
    Player *a = w.Add(1, 0, 1);
    // With an acceleration of 0.5 this jump rises for 16 ticks to -64 and lands after 32, having
    // covered 80 at 2.5 a tick. So 50 is within a jump and 300 is not. The low target's launch
    // point, 300 - 37.5 = 262.5, is expected as 263; the high one lies above the apex and takes
    // half a jump, 300 - 40 = 260.
    a->constants.jumpY = -8.0f;
    a->constants.jumpFwdX = 2.5f;
    a->constants.jumpBackX = -2.5f;
    a->constants.yaccel = k.yaccel;
    // The height comes before the distance in this call.
    AiPlanMove(a, k.y, k.x);
    const AiWaypoint *wp = D(a)->waypoints;
    EXPECT_EQ(0, D(a)->waypoint);
    EXPECT_EQ(k.first.kind, wp[0].kind);
    EXPECT_EQ(k.first.x, wp[0].x);
    EXPECT_EQ(k.first.y, wp[0].y);
    EXPECT_EQ(k.second.kind, wp[1].kind);
    // Kind 0 ends the plan, so a second position is compared just where a second waypoint is
    // expected.
    if (k.second.kind) {
      EXPECT_EQ(k.second.x, wp[1].x);
      EXPECT_EQ(k.second.y, wp[1].y);
    }
  }
}

// The opponent holding Start calls the computer player over: it walks to 40
// short of the opponent and stops there.
TEST(AiStateMove, WalksToTheCallerAndStopsAtTheWaypoint) {
  AiWorld w;
  Player *a = w.Add(1, 0, 1), *b = w.Add(2, 200, -1, false);
  Pair(a, b);
  a->aiLevel = AI_LEVEL_TOP;
  InputBufPush(&b->input, BUTTON_START);
  AiTick(a);
  EXPECT_EQ(AI_STATE_MOVE, D(a)->state);
  EXPECT_EQ(AI_WAYPOINT_WALK, D(a)->waypoints[0].kind);
  // 200 - 40 = 160.
  EXPECT_EQ(160, D(a)->waypoints[0].x);
  EXPECT_EQ(Bit(BUTTON_RIGHT), HeldMask(a));
  // The call ends here, but the plan already made is carried on: the state is still the move after
  // the next tick.
  InputBufPush(&b->input, (int)BUTTON_START + INPUTBUF_RELEASE);
  // The test places the player by hand, since AiTick presses buttons and the step that would walk
  // on them is not run.
  a->x = 100;
  AiTick(a);
  EXPECT_EQ(AI_STATE_MOVE, D(a)->state);
  a->x = 159;  // within one of the waypoint
  AiTick(a);
  EXPECT_EQ(AI_STATE_NEUTRAL, D(a)->state);
  EXPECT_EQ(0, HeldMask(a));
}

TEST(AiAttackWouldHit, AttackBoxesOrTheLearnedReachAgainstTheBody) {
  AiWorld w;
  Player *att = w.Add(1, 0, 1, true, true), *def = w.Add(2, 45, -1);
  EXPECT_EQ(100, AiAttackWouldHit(def, att, nullptr));  // reach 0..40, body 35..55
  // The body now spans 90 to 110, out of reach of boxes ending at 40. The learned reach below goes
  // to 120 and meets it again.
  def->x = 100;
  EXPECT_EQ(0, AiAttackWouldHit(def, att, nullptr));
  AiLearnRecord longer{};
  AiBoxSetEmpty(&longer.attackReach);
  AiBoxWiden(&longer.attackReach, 0, -50, 120, -40);
  EXPECT_EQ(100, AiAttackWouldHit(def, att, &longer));
  att->facing = -1;  // the reach points away now
  EXPECT_EQ(0, AiAttackWouldHit(def, att, &longer));
}

// ---- commands ----------------------------------------------------------------------

TEST(AiCommands, PerformMoveIssuesTheRecordsCommandAndTheInputStepMarksIt) {
  AiWorld w;
  Player *a = w.Add(1, 0, 1), *b = w.Add(2, 100, -1);
  Pair(a, b);
  // d->chosen points at this local record, so it has to stay alive for as long as the decision is
  // used.
  AiLearnRecord r{};
  r.stateno = 200;
  r.entries[0] = AiEntry{0, STATETYPE_C, MOVETYPE_I, 1};
  r.entries[1] = AiEntry{20, STATETYPE_S, MOVETYPE_I, 1};
  r.entryCount = 2;
  r.cmds[0] = 7;
  r.cmds[1] = -1;
  AiDecision *d = D(a);
  d->target = b;
  d->chosen = &r;
  d->state = AI_STATE_PERFORM;
  a->stateType = STATETYPE_S;  // matches the second entry: no posture change
  EXPECT_EQ(0, AiStatePerformMove(a));
  EXPECT_EQ(1, d->issued);
  ASSERT_EQ(7, d->cmds[0]);
  IntListAppend(d->cmds, 127);
  IntListAppend(d->cmds, 200);  // no such label: skipped

  PlayerSeamCall(a, PLAYER_SEAM_AI_APPLY_CMDS, nullptr);
  EXPECT_EQ(1, a->cmdBuffer.remaining[7]);
  EXPECT_EQ(1, a->cmdBuffer.remaining[127]);
  // Linking root is all the setup this player gets, so the command it performs comes from a's
  // list.
  Player *helper = w.Slots()->players[5];
  helper->root = a;
  AiApplyCommands(helper);  // a helper of a computer player performs its root's commands
  EXPECT_EQ(1, helper->cmdBuffer.remaining[7]);

  // Clears the marks left by the call above, so that the 0 below shows that a player no longer
  // computer-controlled gets none.
  memset(a->cmdBuffer.remaining, 0, sizeof a->cmdBuffer.remaining);
  a->aiControlled = 0;
  AiApplyCommands(a);
  EXPECT_EQ(0, a->cmdBuffer.remaining[7]);

  // A crouching move from standing: crouch first, the command on the fifth tick at the latest.
  a->aiControlled = 1;
  // Now neither entry matches a standing player, so the move asks for a change of posture first.
  r.entries[1].stateType = STATETYPE_C;
  *d = AiDecision{};
  // Zeroing the decision leaves command 0 at the head of the list, not an empty list. The
  // terminator has to be written by hand.
  d->cmds[0] = -1;
  d->chosen = &r;
  d->state = AI_STATE_PERFORM;
  // Five calls with stateTicks 0 to 4 hold Down without giving the command. No state step runs, so
  // the player never gets to crouch and it is the time limit that issues the command on the next
  // call, at 5.
  for (int t = 0; t <= 4; t++, d->stateTicks++) AiStatePerformMove(a);
  EXPECT_TRUE(a->input.held[BUTTON_DOWN]);
  EXPECT_EQ(-1, d->cmds[0]);
  AiStatePerformMove(a);
  EXPECT_EQ(7, d->cmds[0]);
}

// ---- the training dummy ------------------------------------------------------------

TEST(AiTrainingDummy, GuardStanceAndDistanceBand) {
  struct Case {
    const char *name;
    // A distance of 0 sets no bound: with a minimum of 280 and a maximum of 0 the dummy stands at
    // 290. A successful auto guard replaces the stance of dummyMode, as the high attack shows,
    // where a crouching dummy holds just back.
    int guardMode, dummyMode, maxDist, minDist;
    bool enemyAttacks;
    int guardFlags;
    float gap;
    // Buttons are relative to facing. The dummy looks left, yet Right walks it towards the enemy
    // and Left is back, for guarding and for backing off.
    int held;  // HeldMask after one tick
  } cases[] = {
      {"auto guard, low attack", 1, 0, 0, 0, true, 8, 60, Bit(BUTTON_LEFT) | Bit(BUTTON_DOWN)},
      {"auto guard, high attack", 1, 1, 0, 0, true, 4, 60, Bit(BUTTON_LEFT)},
      {"no guard: the stance", 0, 0, 0, 0, true, 8, 60, 0},
      {"crouch", 0, 1, 0, 0, false, 0, 60, Bit(BUTTON_DOWN)},
      {"jump on the ground", 0, 2, 0, 0, false, 0, 60, Bit(BUTTON_UP)},
      {"far: too close backs off", 0, 0, 0, 280, false, 0, 100, Bit(BUTTON_LEFT)},
      {"far: far enough stands", 0, 0, 0, 280, false, 0, 290, 0},
      {"close: too far walks in", 0, 0, 50, 0, false, 0, 100, Bit(BUTTON_RIGHT)},
      {"medium: inside the band stands", 0, 0, 150, 100, false, 0, 120, 0},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    AiWorld w;
    w.hw.world.view.modeClass = 3;
    Player *enemy = w.Add(1, 0, 1, false, k.enemyAttacks), *dummy = w.Add(2, k.gap, -1);
    Pair(enemy, dummy);
    enemy->hitDef.guardDist = 200;
    enemy->hitDef.guardFlags = k.guardFlags;
    AiTrainingSettings &s = dummy->training;
    s.guardMode = k.guardMode;
    s.dummyMode = k.dummyMode;
    s.maxDistance = k.maxDist;
    s.minDistance = k.minDist;
    AiTick(dummy);
    EXPECT_EQ(k.held, HeldMask(dummy));
    EXPECT_EQ(0, gDraws);  // the dummy draws no random numbers
  }
}

TEST(AiTrainingDummy, ButtonJamTogglesEverySixthTick) {
  AiWorld w;
  w.hw.world.view.modeClass = 3;
  Player *enemy = w.Add(1, 0, 1, false), *dummy = w.Add(2, 80, -1);
  Pair(enemy, dummy);
  dummy->training.buttonJam = 7;  // Start
  std::vector<int> events;
  for (int t = 0; t < 13; t++) {
    AiTick(dummy);
    std::vector<int> e = Drain(dummy);
    // 0 stands for a tick without events. It cannot be mistaken for one, because Drain stops at 0
    // and does not store it.
    events.push_back(e.empty() ? 0 : e.back());
  }
  int S = BUTTON_START, R = S + INPUTBUF_RELEASE;
  // Start goes down on tick 0, up on tick 6 and down again on tick 12, so 13 ticks show one full
  // cycle and the start of the next.
  EXPECT_EQ((std::vector<int>{S, 0, 0, 0, 0, 0, R, 0, 0, 0, 0, 0, S}), events);
}

}  // namespace
