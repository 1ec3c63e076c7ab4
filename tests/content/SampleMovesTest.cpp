// Every move of the sample fighter, performed from its command with a human's
// button presses tick by tick: the move's state starts, its attack box shows
// on the element that strikes and reaches an opponent standing at arm's
// length, and the fighter is back standing with control within the move.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/PlayerInput.h"
#include "characters/PlayerTick.h"
#include "characters/script/SCtrlSeams.h"
#include "content/ButtonScript.h"
#include "core/Containers.h"
#include "core/KeyCodes.h"
#include "core/Log.h"
#include "fight/Hit.h"
#include "fight/Proj.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/ExecWorld.h"

namespace {

CharDef *gDef = nullptr;

// What one tick left behind.
struct Shot {
  int state, ctrl, action, elem;  // elem 1-based
  bool clsn1;
  float x, y;
  int pPause;  // p is in hit pause
  int pPower;
  bool intro;  // the intro assertion held this tick
  int qState, qLife;
  int qGuarding;
  float qX, qY;
};

struct Trace {
  std::vector<Shot> t;
  int First(int state, int from = 0) const {
    for (int i = from; i < (int)t.size(); i++)
      if (t[i].state == state) return i;
    return -1;
  }
  // One line per tick for failure messages.
  std::string Text() const {
    std::ostringstream o;
    for (int i = 0; i < (int)t.size(); i++)
      o << i << ": state " << t[i].state << " ctrl " << t[i].ctrl << " action " << t[i].action << "/"
        << t[i].elem << (t[i].clsn1 ? " clsn1" : "") << " x " << t[i].x << " y " << t[i].y << " | q "
        << t[i].qState << " life " << t[i].qLife << (t[i].qGuarding ? " guarding" : "") << " x " << t[i].qX
        << " y " << t[i].qY << "\n";
    return o.str();
  }
  // First tick from `from` on in state with control.
  int WithCtrl(int state, int from) const {
    for (int i = from; i < (int)t.size(); i++)
      if (t[i].state == state && t[i].ctrl) return i;
    return -1;
  }
  int FirstAttackBox(int from) const {
    for (int i = from; i < (int)t.size(); i++)
      if (t[i].clsn1) return i;
    return -1;
  }
  // First tick the opponent has lost life.
  int FirstHit(int from = 0) const {
    for (int i = from; i < (int)t.size(); i++)
      if (t[i].qLife < 1000) return i;
    return -1;
  }
  int PauseTicks(int from, int to) const {
    int n = 0;
    for (int i = from; i < to && i < (int)t.size(); i++) n += t[i].pPause;
    return n;
  }
  // First tick from `from` on standing in state 0 with control.
  int Standing(int from) const {
    for (int i = from; i < (int)t.size(); i++)
      if (t[i].state == 0 && t[i].ctrl) return i;
    return -1;
  }
};

int ActionNumber(const Player *p) {
  const AnimPlayer *a = p->anim;
  if (!a || !a->anims || !a->anims->actions || !AnimPlayerAction(a)) return -1;
  return a->anims->actions->headers[a->actionSlot].key2;
}

int ActionTime(int action) {
  const AnimAction *a = gDef ? AnimSetFindAction(gDef->anims, action) : nullptr;
  return a ? a->totalTime : -1;
}

// Two copies of the fighter in a fight in miniature: p at 0 facing right, q
// facing it; the hit code and the projectile tables are the fight's own.
struct Duel {
  ExecWorld w{gDef, 2};
  Player *p = nullptr, *q = nullptr;
  std::vector<int> pHeld, qHeld;
  Trace trace;

  explicit Duel(float qx) {
    w.view.gameTick = 1;  // a fight's clock has run by the time anyone has control
    w.slots.projectileCapacity = 8;
    HitInstallHooks(&w.slots, &w.fight);
    p = w.Add(1, 0, 1, 0);
    q = w.Add(2, qx, -1, 0);
    if (!p || !q) return;
    p->playerPush = q->playerPush = 1;
    p->nearestEnemy = q;
    q->nearestEnemy = p;
  }
  // The fighter's scripts run without a warning, whatever the move.
  ~Duel() { EXPECT_EQ(w.warnings.Text(), ""); }
  // One tick in the fight's order: input, the assertions cleared, state machines (attackers first,
  // then the rest, then helpers that appeared), binds, animations, projectiles, the hit pause
  // count-down, collisions.
  void Tick(const std::vector<int> &pNow, const std::vector<int> &qNow) {
    ButtonScriptPress(&p->input, &pHeld, pNow);
    ButtonScriptPress(&q->input, &qHeld, qNow);
    PlayerSlots &s = w.slots;
    auto each = [&s](auto fn) {
      for (int i = 1; i <= s.slotCount; i++)
        if (PlayerIsActive(s.players[i])) fn(s.players[i]);
    };
    auto eachBack = [&s](auto fn) {
      for (int i = s.slotCount; i >= 1; i--)
        if (PlayerIsActive(s.players[i])) fn(s.players[i]);
    };
    each([](Player *o) { PlayerInputTick(o); });
    memset(w.fight.globalAsserts, 0, sizeof w.fight.globalAsserts);
    each([](Player *o) { memset(o->asserts, 0, sizeof o->asserts); });
    int now = w.view.gameTick;
    each([](Player *o) {
      if (o->moveType == MOVETYPE_A) PlayerTick(o);
    });
    do {
      w.fight.playersAppeared = 0;
      each([now](Player *o) {
        if (o->lastTick != now) PlayerTick(o);
      });
    } while (w.fight.playersAppeared);
    each([](Player *o) { PlayerBindTick(o); });
    each([](Player *o) {
      if (o->hitPauseTime <= 0 && o->anim) AnimPlayerStep(o->anim);
    });
    eachBack([](Player *o) {
      if (o->projectiles) ProjTick(o->projectiles);
    });
    eachBack([](Player *o) {
      if (o->hitPauseTime > 0) o->hitPauseTime--;
    });
    FightCollide(&s);
    w.view.gameTick++;
    const AnimElement *e = p->anim ? p->anim->element : nullptr;
    trace.t.push_back(Shot{p->stateno, p->ctrl, ActionNumber(p), p->anim ? p->anim->elementIndex + 1 : 0,
                           e && e->clsn1 && e->clsn1->count > 0, p->x, p->y, p->hitPauseTime > 0, *p->power,
                           w.fight.globalAsserts[GASSERT_INTRO] != 0, q->stateno, q->life, q->guarding, q->x,
                           q->y});
  }
  // Runs p's script (then nothing held) and q's for ticks in all.
  void Run(const std::string &pScript, int ticks, const std::string &qScript = "") {
    std::vector<std::vector<int>> ps = ButtonScript(pScript), qs = ButtonScript(qScript);
    for (int i = 0; i < ticks; i++)
      Tick(i < (int)ps.size() ? ps[i] : std::vector<int>{}, i < (int)qs.size() ? qs[i] : std::vector<int>{});
  }
};

class SampleMoves : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    // The common states are found from the game folder.
    ASSERT_EQ(chdir((std::string(TOVAK_SOURCE_DIR) + "/game").c_str()), 0);
    CharLoadSettings g{};
    g.gameCoord = CoordSpace{320.0f, 240.0f, 0.75f, 159.0f, 119.0f};
    gDef = CharLoad(&g, "chars/talvi", "talvi.def");
    ASSERT_EQ(chdir(cwd), 0);
    ASSERT_TRUE(gDef) << ErrorTextGet();
  }
  static void TearDownTestSuite() {
    CharFreeDef(gDef);
    gDef = nullptr;
  }
  void SetUp() override { ASSERT_TRUE(gDef); }
};

// An attack: the buttons from standing, the move's state (and action), the element that carries
// the attack box, and where the fighter settles with control once the move is over.
struct Attack {
  const char *name;
  const char *script;
  int state;
  int strikeElem;
  int settle;  // 0 standing, 11 still crouching (down held), 0 after a jump's landing
};

// Crouching attacks hold down throughout; jumping ones press on the way down, where they meet a
// standing opponent.
const Attack kAttacks[] = {
    {"standing light punch", ". x", 200, 2, 0},
    {"standing medium punch", ". y", 210, 2, 0},
    {"standing strong punch", ". z", 220, 2, 0},
    {"standing light kick", ". a", 230, 2, 0},
    {"standing medium kick", ". b", 240, 2, 0},
    {"standing strong kick", ". c", 250, 2, 0},
    {"crouching light punch", "D*4 D+x D*60", 400, 2, 11},
    {"crouching medium punch", "D*4 D+y D*60", 410, 2, 11},
    {"crouching strong punch", "D*4 D+z D*60", 420, 2, 11},
    {"crouching light kick", "D*4 D+a D*60", 430, 2, 11},
    {"crouching medium kick", "D*4 D+b D*60", 440, 2, 11},
    {"crouching strong kick", "D*4 D+c D*60", 450, 2, 11},
    {"jumping light punch", "U .*28 x", 600, 2, 0},
    {"jumping medium punch", "U .*28 y", 610, 2, 0},
    {"jumping strong punch", "U .*28 z", 620, 2, 0},
    {"jumping light kick", "U .*28 a", 630, 2, 0},
    {"jumping medium kick", "U .*28 b", 640, 2, 0},
    {"jumping strong kick", "U .*28 c", 650, 2, 0},
};

TEST_F(SampleMoves, EveryAttackStartsFromItsButtonStrikesAtArmsLengthAndEnds) {
  // A plain jump: the jumping attacks must not keep the fighter up longer than the jump.
  Duel jump(32);
  jump.Run("U", 120);
  const int jumpEnd = jump.trace.Standing(jump.trace.First(52));
  ASSERT_GT(jump.trace.First(52), 0);
  for (const Attack &a : kAttacks) {
    SCOPED_TRACE(a.name);
    Duel d(32);  // the bodies touch: as near as two fighters stand
    ASSERT_TRUE(d.p && d.q);
    d.Run(a.script, 150);
    const Trace &t = d.trace;
    int start = t.First(a.state);
    ASSERT_GE(start, 0) << t.Text();
    EXPECT_EQ(t.t[start].action, a.state);
    int strike = t.FirstAttackBox(start);
    ASSERT_GE(strike, 0) << "no attack box\n" << t.Text();
    EXPECT_EQ(t.t[strike].elem, a.strikeElem);
    int hit = t.FirstHit(start);
    EXPECT_GE(hit, strike) << "the attack box does not reach\n" << t.Text();
    int done = t.WithCtrl(a.settle, start);
    ASSERT_GT(done, start) << t.Text();
    if (a.state >= 600) {
      EXPECT_GT(t.First(52, start), start) << "lands";
      EXPECT_LE(done, jumpEnd + t.PauseTicks(start, done) + 1) << t.Text();
    } else {
      // The move's animation plus the hit pause it earned.
      EXPECT_LE(done - start, ActionTime(a.state) + t.PauseTicks(start, done) + 1) << t.Text();
    }
    if (a.settle == 11) {
      // Letting go of down stands the fighter up.
      int release = (int)ButtonScript(a.script).size();
      int up = t.Standing(release);
      EXPECT_GT(up, release);
      EXPECT_LE(up, release + ActionTime(12) + 2) << t.Text();
    }
  }
}

// Attacks that connect can be cut short by the next one: the chains of the command file.
TEST_F(SampleMoves, ConnectingAttacksChainIntoTheNext) {
  struct Chain {
    const char *script;
    int first, second;
  } chains[] = {
      {". x .*8 x", 200, 200},
      {". x .*8 y", 200, 210},
      {". x .*8 a", 200, 230},
      {". y .*10 z", 210, 220},
      {". a .*8 b", 230, 240},
      {". b .*10 c", 240, 250},
      {"D*4 D+x D*8 D+y D*20", 400, 410},
      {"D*4 D+y D*10 D+z D*20", 410, 420},
      {". x .*8 D DF F F+x", 200, 1000},
  };
  for (const Chain &c : chains) {
    SCOPED_TRACE(c.script);
    Duel d(32);
    d.Run(c.script, 60);
    const Trace &t = d.trace;
    int first = t.First(c.first);
    ASSERT_GE(first, 0) << t.Text();
    // The second attack starts where the first one's state ends, or restarts the first from its
    // opening element.
    int end = first + 1, struck = 0;
    while (end < (int)t.t.size() && t.t[end].state == c.first && !(struck && t.t[end].elem == 1)) {
      struck |= t.t[end].elem > 1;
      end++;
    }
    ASSERT_LT(end, (int)t.t.size());
    EXPECT_EQ(t.t[end].state, c.second) << "straight from the first attack\n" << t.Text();
    EXPECT_EQ(t.t[end].action, c.second);
    EXPECT_EQ(t.t[end].elem, 1);
  }
}

// The attacks that knock down: the opponent hits the ground, lies there, gets up and has control
// again.
TEST_F(SampleMoves, KnockdownsLieDownAndGetUp) {
  const char *knockdowns[] = {". z", ". c", "D*4 D+z D*20", "D*4 D+c D*20", "U .*28 z", "U .*28 c"};
  for (const char *script : knockdowns) {
    SCOPED_TRACE(script);
    Duel d(32);
    d.Run(script, 300);
    const Trace &t = d.trace;
    std::vector<int> path;
    for (const Shot &s : t.t)
      if (path.empty() || path.back() != s.qState) path.push_back(s.qState);
    auto at = [&path](int state) { return std::find(path.begin(), path.end(), state) - path.begin(); };
    std::ostringstream text;
    for (int s : path) text << " " << s;
    EXPECT_LT(at(5101), at(5110)) << "bounces, then lies down:" << text.str();
    EXPECT_LT(at(5110), at(5120)) << text.str();
    EXPECT_LT(at(5120), (long)path.size() - 1) << text.str();
    EXPECT_EQ(path.back(), 0) << text.str();
    EXPECT_EQ(d.q->ctrl, 1);
  }
}

TEST_F(SampleMoves, ThrowCatchesAnOpponentInReachAndTossesItDown) {
  // Forwards or back held while y is pressed; the fighter walks a step first.
  for (const char *script : {"F F+y F*4", "B B+y B*4"}) {
    SCOPED_TRACE(script);
    Duel d(32);
    ASSERT_TRUE(d.p && d.q);
    d.Run(script, 150);
    const Trace &t = d.trace;
    int grab = t.First(800);
    ASSERT_GE(grab, 0) << t.Text();
    int hold = t.First(810, grab);
    ASSERT_GT(hold, grab) << "the grab does not catch\n" << t.Text();
    int held = -1, tossed = -1, down = -1;
    for (int i = grab; i < (int)t.t.size(); i++) {
      if (held < 0 && t.t[i].qState == 820) held = i;
      if (tossed < 0 && t.t[i].qState == 821) tossed = i;
      if (down < 0 && (t.t[i].qState == 5100 || t.t[i].qState == 5101)) down = i;
    }
    EXPECT_GE(held, hold) << t.Text();
    EXPECT_GT(tossed, held);
    EXPECT_GT(down, tossed) << "the thrown opponent lands in the common states\n" << t.Text();
    EXPECT_EQ(t.t.back().qLife, 1000 - 90);
    int done = t.Standing(hold);
    ASSERT_GT(done, hold) << t.Text();
    EXPECT_LE(done - hold, ActionTime(810) + 1);
    EXPECT_NEAR(t.t[done].x, t.t[grab].x, 1.0f) << "the thrower keeps its ground";
  }
}

TEST_F(SampleMoves, ThrowNeedsTheOpponentInReach) {
  Duel d(90);
  d.Run("F F+y F", 60);
  EXPECT_LT(d.trace.First(800), 0) << "out of reach, the button is a standing punch";
  EXPECT_GE(d.trace.First(210), 0);
}

TEST_F(SampleMoves, GalePalmThrowsAnOrbThatFliesAndHits) {
  Duel d(150);
  d.Run("D DF F F+x", 150);
  const Trace &t = d.trace;
  int start = t.First(1000);
  ASSERT_GE(start, 0) << t.Text();
  ASSERT_TRUE(d.p->projectiles);
  int hit = t.FirstHit(start);
  ASSERT_GT(hit, start) << "the orb does not reach\n" << t.Text();
  EXPECT_EQ(t.t.back().qLife, 1000 - 70);
  EXPECT_EQ(ProjCount(d.p->projectiles), 0) << "the orb is gone after its hit";
  int done = t.Standing(start);
  ASSERT_GT(done, start);
  EXPECT_LE(done - start, ActionTime(1000) + 1);
}

TEST_F(SampleMoves, KiteCallSpawnsTheKiteIntoAReadyHelperRecordAndItStrikes) {
  Duel d(100);
  Player *record = d.w.slots.players[PLAYER_MAIN_SLOTS + 1];
  ASSERT_TRUE(record);
  d.Run("D DB B B+a", 8);
  int start = d.trace.First(1100);
  ASSERT_GE(start, 0) << d.trace.Text();
  for (int i = 0; i < 40 && !PlayerIsActive(record); i++) d.Run("", 1);
  EXPECT_EQ(d.w.slots.players[PLAYER_MAIN_SLOTS + 1], record) << "the record made in advance is used";
  ASSERT_TRUE(PlayerIsActive(record));
  EXPECT_EQ(d.p->anim->elementIndex + 1, 2) << "on the calling element";
  EXPECT_EQ(record->helperId, 1110);
  EXPECT_EQ(record->parent, d.p);
  EXPECT_EQ(record->stateno, 1110);
  EXPECT_LT(record->y, -60.0f) << "it circles above";
  d.Run("", 150);
  const Trace &t = d.trace;
  EXPECT_LE(t.Standing(start) - start, ActionTime(1100) + 1) << t.Text();
  EXPECT_EQ(t.t.back().qLife, 1000 - 45) << "the dive strikes";
  EXPECT_FALSE(PlayerIsActive(record)) << "it vanishes after its strike";
}

TEST_F(SampleMoves, PunchingBothWaysOutOfAFallRecovers) {
  // The uppercut lifts the opponent into a fall it may recover from; it keeps pressing x and y
  // together (the buffer takes one event a tick, so each press is held a few ticks).
  std::string mash;
  for (int i = 0; i < 20; i++) mash += " x+y*3 .*3";
  Duel d(32);
  d.Run(". z", 150, ".*12" + mash);
  const Trace &t = d.trace;
  int recover = -1;
  for (int i = 0; i < (int)t.t.size() && recover < 0; i++)
    if (t.t[i].qState == 5200 || t.t[i].qState == 5210) recover = i;
  ASSERT_GE(recover, 0) << t.Text();
  EXPECT_LT(t.t[recover].qY, 0.0f) << "in the air";
  EXPECT_EQ(t.t.back().qState, 0) << t.Text();
}

TEST_F(SampleMoves, TempestLanternPausesTrailsAndEndsInAnExplod) {
  SCtrlSeamReset();
  Duel d(32);
  PlayerSetPower(d.p, 1000);
  d.Run("D DF F D DF F F+x", 200);
  const Trace &t = d.trace;
  int start = t.First(3000);
  ASSERT_GE(start, 0) << t.Text();
  const SCtrlSeamLog *seams = SCtrlSeamGet();
  EXPECT_EQ(seams->pauseTime[1], 30) << "the SuperPause";
  ASSERT_GE(seams->afterImageSet, 1) << "the AfterImage";
  EXPECT_EQ(seams->lastAfterImage->time, 60);
  EXPECT_EQ(seams->lastAfterImage->length, 10);
  EXPECT_EQ(t.t[start].pPower, 0) << "the super takes the whole bar";
  int rush = t.First(3010, start), finish = t.First(3020, start);
  ASSERT_GT(rush, start);
  ASSERT_GT(finish, rush) << "the flurry connects\n" << t.Text();
  EXPECT_EQ(d.w.fight.seen[PLAYER_SEAM_EXPLOD_RUN].calls, 1) << "the lantern flare";
  EXPECT_LT(t.t.back().qLife, 1000 - 160);
  EXPECT_GT(t.Standing(finish), finish);
}

TEST_F(SampleMoves, TempestLanternNeedsAFullBar) {
  Duel d(32);
  PlayerSetPower(d.p, 999);
  d.Run("D DF F D DF F F+x", 60);
  EXPECT_LT(d.trace.First(3000), 0);
  EXPECT_GE(d.trace.First(1000), 0) << "the special move inside it fires instead";
}

TEST_F(SampleMoves, TauntIntroAndWinPose) {
  Duel taunt(100);
  taunt.Run("s", 120);
  int start = taunt.trace.First(195);
  ASSERT_GE(start, 0);
  EXPECT_EQ(taunt.trace.t[start].action, 195);
  EXPECT_LE(taunt.trace.Standing(start) - start, ActionTime(195) + 1);

  Duel intro(100);
  PlayerChangeState(intro.p, 190);
  intro.Run("", 200);
  const Trace &t = intro.trace;
  int end = t.First(0);
  EXPECT_EQ(end, ActionTime(190)) << t.Text();
  int held = 0;
  for (const Shot &s : t.t) held += s.intro;
  EXPECT_EQ(held, ActionTime(190)) << "the intro holds the round while it plays";

  Duel win(100);
  PlayerChangeState(win.p, 181);
  win.Run("", 300);
  EXPECT_EQ(win.p->stateno, 181) << "the win pose holds until the round ends";
  EXPECT_EQ(win.w.fight.seen[PLAYER_SEAM_VICTORY_QUOTE].calls, 1);
}

// Movement from the held directions: the states it passes through in order, the direction it travels
// (-1 back, 0 in place, 1 forwards) and whether it leaves the ground; each ends standing with control.
struct Movement {
  const char *name;
  const char *script;
  std::vector<int> states;
  int travel;
  bool airborne;
};

TEST_F(SampleMoves, WalkingCrouchingJumpingRunningAndHoppingEndStanding) {
  const Movement moves[] = {
      {"walk forwards", "F*20", {20, 0}, 1, false},      {"walk back", "B*20", {20, 0}, -1, false},
      {"crouch", "D*20", {10, 11, 12, 0}, 0, false},     {"jump up", "U", {40, 50, 52, 0}, 0, true},
      {"jump forwards", "UF", {40, 50, 52, 0}, 1, true}, {"jump back", "UB", {40, 50, 52, 0}, -1, true},
      {"run", "F . F*20", {100, 0}, 1, false},           {"hop back", "B . B", {105, 106, 0}, -1, true},
  };
  for (const Movement &m : moves) {
    SCOPED_TRACE(m.name);
    Duel d(200);
    d.Run(m.script, 100);
    const Trace &t = d.trace;
    int at = 0;
    for (int state : m.states) {
      int next = t.First(state, at);
      ASSERT_GE(next, at) << "no state " << state << "\n" << t.Text();
      at = next;
    }
    EXPECT_EQ(t.Standing(at), at) << "standing with control";
    float dx = t.t.back().x;
    EXPECT_EQ(dx > 1.0f ? 1 : dx < -1.0f ? -1 : 0, m.travel) << dx;
    float top = 0;
    for (const Shot &s : t.t) top = std::min(top, s.y);
    EXPECT_EQ(top < -10.0f, m.airborne) << top;
    EXPECT_FLOAT_EQ(t.t.back().y, 0.0f);
  }
}

// An attack against an opponent holding back (standing, crouching or in the air): guarded, or not
// when the guard is the wrong height for it.
TEST_F(SampleMoves, HoldingBackGuardsAttacksOfTheRightHeight) {
  struct Case {
    const char *name;
    const char *attack;  // p's buttons
    const char *guard;   // q's
    int guardHit;        // q's guard-hit state, or 0 when the attack gets through
  } cases[] = {
      {"standing guard, standing punch", ". x", "B*60", 150},
      {"crouching guard, standing punch", ". x", "DB*60", 152},
      {"crouching guard, crouching kick", "D*4 D+a D*30", "DB*60", 152},
      {"standing guard, low kick", "D*4 D+a D*30", "B*60", 0},
      {"standing guard, sweep", "D*4 D+c D*30", "B*60", 0},
      {"crouching guard, jumping kick", "U .*28 b", "DB*80", 0},
      {"air guard, standing punch", ".*4 x", "UB B*80", 154},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Duel d(32);
    d.Run(c.attack, 150, c.guard);
    const Trace &t = d.trace;
    int guarded = -1, hit = -1;
    for (int i = 0; i < (int)t.t.size(); i++) {
      if (guarded < 0 && t.t[i].qState >= 150 && t.t[i].qState <= 155) guarded = i;
      if (hit < 0 && t.t[i].qState >= 5000) hit = i;
    }
    if (c.guardHit) {
      ASSERT_GE(guarded, 0) << t.Text();
      EXPECT_EQ(t.t[guarded].qState, c.guardHit);
      EXPECT_TRUE(t.t[guarded].qGuarding);
      EXPECT_LT(hit, 0) << t.Text();
      EXPECT_EQ(t.t.back().qLife, 1000) << "light attacks do no damage through a guard";
      EXPECT_EQ(d.q->stateno, 0) << "the guard drops when back is let go";
    } else {
      EXPECT_LT(guarded, 0) << t.Text();
      EXPECT_GE(hit, 0) << t.Text();
    }
  }
}

}  // namespace
