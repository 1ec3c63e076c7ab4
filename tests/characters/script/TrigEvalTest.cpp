// Trigger evaluation over a small world: redirections, relatives, values,
// own comparisons, the math functions and the controller trigger test.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/AnimBGFixtures.h"
#include "support/TrigWorld.h"

namespace {

// These short names keep the long case tables readable.
enum { INT = EXPR_EVAL_INT, FLT = EXPR_EVAL_FLOAT, BOT = EXPR_EVAL_BOTTOM };

// Orrin (scale 1) in slots 1 and 3 with a helper in slot 5, Vesk (scale
// 0.5) in slot 2; slot 1 has Vesk as a target hit by id 9.
struct EvalFixture : ::testing::Test {
  TrigWorld w;
  CharDef *orrin = w.Def("Orrin", 1.0f);
  CharDef *vesk = w.Def("Vesk", 0.5f);
  Player *p1 = nullptr, *p2 = nullptr, *p3 = nullptr, *h = nullptr;
  Cmd cmds[1]{};
  char cmdName[8] = "QCF_x";
  char *cmdNames[1] = {cmdName};
  void SetUp() override {
    orrin->constants.height = 60;
    vesk->constants.height = 125;
    cmds[0].label = 2;
    orrin->cmds.cmds = cmds;
    orrin->cmds.names = cmdNames;
    orrin->cmds.count = 1;
    // The arguments are slot, character, team side, x position and an optional facing. Slots 1 and
    // 3 are partners, and slot 2 is their opponent, facing left.
    p1 = w.Add(1, orrin, 1, 0.0f);
    p2 = w.Add(2, vesk, 2, 40.0f, -1);
    p3 = w.Add(3, orrin, 1, -20.0f);
    // The 3 is the helper's ID, which "helper(3)" looks for; the 5 is its slot.
    h = w.AddHelper(5, p1, 3, 1);
    h->x = 15.0f;
    h->life = 500;
    // The nearest enemies are set by hand, so a test that adds or moves players must update them
    // itself.
    p1->nearestEnemy = p2;
    p3->nearestEnemy = p2;
    p2->nearestEnemy = p1;
    w.Target(p1, p2, 9);
    p1->var[59] = 11;
    // This works with the next line for "parent, var(var(1))" on the helper. The inner var(1) is
    // read from the helper and gives 5, and the outer one reads var(5) of the parent, which is 77.
    p1->var[5] = 77;
    h->var[1] = 5;
    p1->stateTime = 7;
    p1->velX = 2.0f;
    p1->widthEdgeFront = 5;
    p1->hitVars.damage = 40;
    p1->hitVars.xVel = -3.0f;
    p2->stateno = 210;
    p2->moveType = MOVETYPE_A;
    p2->hitDef.attr = 1 | 8;  // S, NA
    p2->life = 640;
    // The buffer is indexed by command label, here 2, and not by the command's place in the set. A
    // value above 0 makes "command =" hold for it.
    p1->cmdBuffer.remaining[2] = 3;
    // The camera moves every screen-relative value: p1 at 0 has "pos x" of -10, and the edges of
    // the 640-wide view lie at -310 and 330. The front edge distance is therefore 330, or 325 once
    // the front width of 5 is taken off.
    w.view.cameraX = 10.0f;
    w.view.gameTick = 1234;
    w.view.stageName = "Dunmere";
    ErrorTextClear();
    LibErrorTextClear();
  }
  // Compiles text for p's character and evaluates it for p.
  int Eval(Player *p, const char *text, int *i, float *f) {
    Expr e{};
    // Compiling uses p's character even when the trigger is redirected, so command names are
    // looked up in the asking player's set.
    if (!ExprCompile(text, &e, p->def, nullptr, EXPR_WANT_ANY)) {
      ADD_FAILURE() << text << ": " << ErrorTextGet() << " / " << LibErrorTextGet();
      return -1;
    }
    // Evaluation works on a shared stack. Whatever the result, the top must return to this level,
    // or values would pile up from one expression to the next.
    int top = ExprStackTop();
    int r = ExprEval(p, &e, i, f);
    EXPECT_EQ(ExprStackTop(), top) << text;
    ExprFree(&e);
    return r;
  }
};

// The value is a double so that one column serves both kinds. It holds every int exactly,
// including INT_MIN + 3.
struct EvalCase {
  const char *text;
  int who;  // 1 p1, 2 p2, 5 the helper
  int kind;
  double value;
  const char *warning;  // a part of the warnings, "" for none
};

// Bottom is the result of an expression without a value, such as one aimed at a missing player. An
// illegal negative ID is milder: it is warned about, but "helper(-5), life" still finds the helper
// and gives 500.
TEST_F(EvalFixture, ValuesRedirectionsAndWarnings) {
  // Values taken across players are converted to the asking player's scale. The distance of 40
  // reads as 40 for p1 and as 40 / 0.5 = 80 for p2. Vesk's height of 125 reaches p1 as 62.5,
  // rounded to 63, and Orrin's 60 reaches p2 as 120. ifelse evaluates both branches, so a division
  // by zero in the unused one spoils the result, while cond evaluates the chosen branch alone. The
  // absolute value of INT_MIN stays INT_MIN, hence the sum INT_MIN + 3.
  const EvalCase cases[] = {
      {"var(59)", 1, INT, 11, ""},
      {"var(60)", 1, BOT, 0, "var index out of range"},
      {"sysfvar(5)", 1, BOT, 0, "sysfvar index out of range"},
      {"parent, life", 1, BOT, 0, "has no parent"},
      {"helper(-5), life", 1, INT, 500, "Illegal helper ID in retargeted trigger"},
      {"helper(3), ishelper(3)", 1, INT, 1, ""},
      {"helper(4), id", 1, BOT, 0, "has no helper 4"},
      {"helper(4), var(1)", 1, BOT, 0, "has no helper 4"},
      {"target(9), stateno", 1, INT, 210, ""},
      {"target(1), stateno", 1, BOT, 0, "has no target with hit ID 1"},
      {"target(-4), stateno", 1, INT, 210, "Illegal target ID in retargeted trigger"},
      {"partner, teamside", 1, INT, 1, ""},
      {"enemy(1), life", 1, BOT, 0, "has no 1-th enemy"},
      {"enemynear, stateno", 1, INT, 210, ""},
      {"enemynear(1), stateno", 1, BOT, 0, "has no 1-th nearest enemy"},
      {"playerid(2), life", 1, INT, 640, ""},
      {"playerid(77), life", 1, BOT, 0, "tried to access non-existent player with ID 77"},
      {"root, id", 5, INT, 1, ""},
      {"parent, var(var(1))", 5, INT, 77, ""},
      {"parentdist x", 5, FLT, -15, ""},
      {"rootdist y", 1, BOT, 0, ""},
      {"p2dist x", 1, FLT, 40, ""},
      {"p2dist x", 2, FLT, 80, ""},
      {"p2bodydist x < 30", 1, INT, 0, ""},
      {"p2life", 1, INT, 640, ""},
      {"p2stateno = [200,299]", 1, INT, 1, ""},
      {"p2movetype = A", 1, INT, 1, ""},
      {"statetype = S", 1, INT, 1, ""},
      {"enemy, hitdefattr = SC, NA, SA", 1, INT, 1, ""},
      {"enemy, hitdefattr = SC, HA", 1, INT, 0, ""},
      {"enemy, hitdefattr = A, NA", 1, INT, 0, ""},
      {"enemy, hitdefattr != SC, NA", 1, INT, 0, ""},
      {"hitdefattr = SCA, NA", 1, INT, 0, ""},
      {"statetype != S", 1, INT, 0, ""},
      {"const(size.height)", 1, INT, 60, ""},
      {"enemy, const(size.height)", 1, INT, 63, ""},
      {"enemy, const(size.height)", 2, INT, 120, ""},
      {"numenemy + numpartner * 10 + numhelper * 100", 1, INT, 111, ""},
      {"numhelper(3) + numhelper(4)", 1, INT, 1, ""},
      {"numtarget + numtarget(9) + numtarget(8)", 1, INT, 2, ""},
      {"numtarget(-3)", 1, INT, 1, "illegal target ID for numtarget"},
      {"ishelper + ishelper(3)", 1, INT, 0, ""},
      {"timemod = 4, 3", 1, INT, 1, ""},
      {"timemod = 4, 2", 1, INT, 0, ""},
      {"name = \"orrin\"", 1, INT, 1, ""},
      {"name != \"orrin\"", 1, INT, 0, ""},
      {"p2name = \"Vesk\"", 1, INT, 1, ""},
      {"p3name = \"Orrin\"", 1, INT, 1, ""},
      {"p4name = \"Vesk\"", 1, INT, 0, ""},
      {"authorname = \"NESSA QUILL\"", 1, INT, 1, ""},
      {"command = \"QCF_x\"", 1, INT, 1, ""},
      {"command != \"QCF_x\"", 1, INT, 0, ""},
      {"pos x", 1, FLT, -10, ""},
      {"vel x", 1, FLT, 2, ""},
      {"hitvel x", 1, FLT, -3, ""},
      {"gethitvar(damage)", 1, INT, 40, ""},
      {"frontedgedist", 1, INT, 330, ""},
      {"backedgedist", 1, INT, 310, ""},
      {"frontedgebodydist", 1, INT, 325, ""},
      {"backedgebodydist", 1, INT, 310, ""},
      {"stagevar(info.name) = \"dunmere\"", 1, INT, 1, ""},
      {"stagevar(info.author) = \"dunmere\"", 1, INT, 0, ""},
      {"gametime", 1, INT, 1234, ""},
      {"palno", 1, INT, 1, ""},
      {"gamewidth", 2, FLT, 1280, ""},
      {"const240p(160)", 1, FLT, 320, ""},
      {"const720p(640)", 1, FLT, 320, ""},
      {"random = [0, 999]", 1, INT, 1, ""},
      {"ifelse(1, 2, 1/0)", 1, BOT, 0, "Divison by zero"},
      {"ifelse(0, 2, 2.5)", 1, FLT, 2.5, ""},
      {"cond(1, 2, 1/0)", 1, INT, 2, ""},
      {"cond(0, 1/0, 2.5)", 1, FLT, 2.5, ""},
      {"cond(1/0, 1, 2)", 1, BOT, 0, "Divison by zero"},
      {"enemy, cond(life = 640, stateno, 0)", 1, INT, 210, ""},
      {"log(1, 5)", 1, BOT, 0, "took log with non-positive base or argument."},
      {"log(2, 0)", 1, BOT, 0, "took log with non-positive base or argument."},
      {"log(2, 8)", 1, FLT, 3, ""},
      {"ln(0)", 1, BOT, 0, "took ln of a non-positive number"},
      {"asin(2)", 1, BOT, 0, "asin argument out of range"},
      {"floor(-0.5)", 1, INT, -1, ""},
      {"ceil(-0.5)", 1, INT, 0, ""},
      {"floor(7)", 1, INT, 7, ""},
      {"floor(2147483647.0 * 4)", 1, INT, INT_MAX, "Floor() result clamped to INT_MAX"},
      {"ceil(-2147483647.0 * 4)", 1, INT, INT_MIN, "Ceil() result clamped to INT_MIN"},
      {"abs(-3) + abs(-2147483647 - 1)", 1, INT, (double)INT_MIN + 3, ""},
      {"abs(-2.5)", 1, FLT, 2.5, ""},
      {"sin(0) + cos(0)", 1, FLT, 1, ""},
      {"win", 1, BOT, 0, ""},
  };
  for (const EvalCase &c : cases) {
    Player *p = c.who == 1 ? p1 : c.who == 2 ? p2 : h;
    // Taking the warnings also empties them, so each row is judged on its own output.
    w.TakeWarnings();
    int i = 0;
    float f = 0.0f;
    int kind = Eval(p, c.text, &i, &f);
    EXPECT_EQ(kind, c.kind) << c.text;
    if (kind == INT) {
      EXPECT_EQ(i, (int)c.value) << c.text;
    } else if (kind == FLT) {
      EXPECT_FLOAT_EQ(f, (float)c.value) << c.text;
    }
    std::string warnings = w.TakeWarnings();
    // A named warning may be part of a longer text, but an empty one demands complete silence.
    // "rootdist y" on p1 and "win" show that bottom can come without a warning.
    if (*c.warning)
      EXPECT_NE(warnings.find(c.warning), std::string::npos) << c.text << ": " << warnings;
    else
      EXPECT_EQ(warnings, "") << c.text;
  }
}

// Every trigger evaluates to one value for a player, and through a
// redirection; the stack is back where it was each time.
TEST_F(EvalFixture, EveryTriggerEvaluates) {
  for (const TrigName &t : TrigNames) {
    std::string text = TrigSampleText(t);
    // Each sample runs plain, through a redirection that finds p2, and through one that finds
    // nobody because no helper has ID 7.
    for (const std::string &form : {text, "enemynear, " + text, "helper(7), " + text}) {
      int i = 0;
      float f = 0.0f;
      int kind = Eval(p1, form.c_str(), &i, &f);
      EXPECT_TRUE(kind == INT || kind == FLT || kind == BOT) << form;
      // A trigger marked as float must give a float whenever it gives a value at all; bottom
      // carries no number and is exempt.
      if (t.floatResult && kind != BOT) {
        EXPECT_EQ(kind, FLT) << form;
      }
    }
  }
  EXPECT_NE(w.TakeWarnings().find("has no helper 7"), std::string::npos);
}

TEST_F(EvalFixture, RelativesFollowTheGameType) {
  // A second opponent is needed here, since with slot 2 alone there is no p4 and "p4name" is
  // false.
  Player *p4 = w.Add(4, vesk, 2, -60.0f);
  int i = 0;
  float f = 0.0f;
  EXPECT_EQ(Eval(p1, "p4name = \"Vesk\" && p3name = \"Orrin\"", &i, &f), INT);
  EXPECT_EQ(i, 1);
  // p2 is the helper of slot 4: the other opponent is slot 2.
  Player *hv = w.AddHelper(6, p4, 1, 1);
  p1->nearestEnemy = hv;
  EXPECT_EQ(Eval(p1, "p4name = \"Vesk\"", &i, &f), INT);
  EXPECT_EQ(i, 1);
  // With this game type the relatives are gone even though nearestEnemy is still set. Reading a
  // value gives bottom, while the name comparisons give a plain 0.
  w.view.gameType = 1;
  EXPECT_EQ(Eval(p1, "p2life", &i, &f), BOT);
  EXPECT_EQ(Eval(p1, "p3name = \"Orrin\" || p4name = \"Vesk\"", &i, &f), INT);
  EXPECT_EQ(i, 0);
}

TEST_F(EvalFixture, AnimationTriggers) {
  // Elements of 3, 4, 5 and 2 ticks start at 0, 3, 7 and 12; total 14.
  TxtParseFile *file =
      FixtureParseText("[Begin Action 100]\n0,0, 0,0, 3\n0,1, 0,0, 4\n0,2, 0,0, 5\n0,3, 0,0, 2\n");
  ASSERT_NE(file, nullptr);
  AnimSet *set = AnimParseActions(file);
  ASSERT_NE(set, nullptr);
  orrin->anims = set;
  p1->anim = AnimPlayerCreate(set, nullptr);
  ASSERT_EQ(AnimPlayerSetAction(100, p1->anim), 1);
  // The steps column counts from the start of the animation, not from the row before. The player
  // never rewinds, so rows must stand in rising order of steps. After 6 steps element 2, which
  // began at 3, is 3 ticks old, and "animelemno(2)" looks ahead to tick 8, inside element 3. At 0
  // "animtime" is 0 - 14 = -14.
  struct Case {
    int steps;
    const char *text;
    int kind, value;
  } cases[] = {
      {0, "anim", INT, 100},
      {0, "animtime", INT, -14},
      {2, "animelem = 2", INT, 0},
      {3, "animelem = 2", INT, 1},
      {3, "animelem = 2, >= 3", INT, 0},
      {6, "animelem = 2, >= 3", INT, 1},
      {6, "animelemtime(2)", INT, 3},
      {6, "animelemno(0)", INT, 2},
      {6, "animelemno(2)", INT, 3},
      {6, "animelem = 9", BOT, 0},
      {6, "animelemtime(5)", BOT, 0},
      {6, "animexist(100) + selfanimexist(100) * 2 + animexist(5) * 4", INT, 3},
  };
  int stepped = 0;
  for (const auto &c : cases) {
    for (; stepped < c.steps; stepped++) AnimPlayerStep(p1->anim);
    int i = 0;
    float f = 0.0f;
    EXPECT_EQ(Eval(p1, c.text, &i, &f), c.kind) << c.text << " after " << c.steps;
    if (c.kind == INT) {
      EXPECT_EQ(i, c.value) << c.text << " after " << c.steps;
    }
  }
  // The animation player goes before the set it was created from, and both pointers are cleared so
  // that neither p1 nor the character is left holding freed memory at teardown.
  AnimPlayerFree(p1->anim);
  p1->anim = nullptr;
  orrin->anims = nullptr;
  AnimSetFree(set);
  TxtParseClose(file);
}

// Lines keyed (group, index); group -1 for "triggerall".
struct Lines {
  SlotTable *table = SlotTableCreate(8, sizeof(Expr));
  void Add(int group, int index, const char *text, CharDef *def) {
    Expr e{};
    // A failed assertion leaves this method alone, not the calling test, so the line is then
    // missing from the table. On success the expression is not freed here, because the destructor
    // frees the table's expressions.
    ASSERT_EQ(ExprCompile(text, &e, def, nullptr, EXPR_WANT_ANY), 1) << text;
    SlotTableInsert(table, &e, group, index);
  }
  ~Lines() { ExprTableFree(table); }
};

TEST_F(EvalFixture, ArrayTestShortCircuits) {
  {
    Lines l;
    // The assignments serve as probes: a variable changes exactly when its line is evaluated, and
    // the added 1 would reveal a second evaluation.
    l.Add(-1, 0, "var(10) := var(10) + 1", orrin);
    l.Add(0, 0, "var(11) := var(11) + 1", orrin);
    l.Add(0, 1, "0", orrin);
    l.Add(0, 2, "var(12) := 1", orrin);
    l.Add(1, 0, "var(13) := var(13) + 1", orrin);
    l.Add(2, 0, "var(14) := 1", orrin);
    // The second argument is the number of groups. The triggerall line passes, group 0 stops at
    // its "0", and group 1 holds and settles the test.
    EXPECT_EQ(TrigArrayTest(p1, 3, l.table), 1);
    EXPECT_EQ(p1->var[10], 1);
    EXPECT_EQ(p1->var[11], 1);
    EXPECT_EQ(p1->var[12], 0);  // its group was abandoned at the false line
    EXPECT_EQ(p1->var[13], 1);
    EXPECT_EQ(p1->var[14], 0);  // a group after the true one is not evaluated
  }
  {
    Lines l;
    l.Add(-1, 0, "0", orrin);
    l.Add(-1, 1, "var(20) := 1", orrin);
    l.Add(0, 0, "var(21) := 1", orrin);
    // A false triggerall line ends the test at once, before the next triggerall line and before
    // any group.
    EXPECT_EQ(TrigArrayTest(p1, 1, l.table), 0);
    EXPECT_EQ(p1->var[20], 0);
    EXPECT_EQ(p1->var[21], 0);
  }
  {
    Lines l;
    l.Add(0, 0, "parent, ctrl", orrin);  // bottom is false
    l.Add(1, 0, "2.5", orrin);
    // With one group the true line in group 1 lies outside the count and is not considered.
    // Raising the count to 2 includes it, and 2.5 counts as true because it is not zero.
    EXPECT_EQ(TrigArrayTest(p1, 1, l.table), 0);
    EXPECT_EQ(TrigArrayTest(p1, 2, l.table), 1);
  }
}

// "ailevel" reads 0 for a human and for the training dummy on its own
// behaviour; "command =" that holds tells the learner which command fired.
TEST_F(EvalFixture, AiLevelAndTheCommandNote) {
  // The stored level of 6 shows for a computer player, except in mode class 3 with control mode 0,
  // where the dummy reads 0.
  struct Case {
    int computer, modeClass, controlMode, level;
  } cases[] = {{0, 0, 0, 0}, {1, 0, 0, 6}, {1, 3, 0, 0}, {1, 3, 1, 6}};
  int i = 0;
  float f = 0;
  p1->aiLevel = 6;
  for (const Case &k : cases) {
    p1->aiControlled = k.computer;
    w.view.modeClass = k.modeClass;
    p1->training.controlMode = k.controlMode;
    ASSERT_EQ(Eval(p1, "ailevel", &i, &f), INT);
    EXPECT_EQ(i, k.level) << k.computer << " " << k.modeClass << " " << k.controlMode;
  }

  AiPlayerData ai{};
  // The list of commands ends at -1, so this makes it empty. A command that fires writes its label
  // there, here 2, and puts a new -1 behind it.
  ai.tickCmds[0] = -1;
  p1->ai = &ai;
  // The inequality is false here because the command is active, and it must leave the list
  // untouched.
  Eval(p1, "command != \"QCF_x\"", &i, &f);
  EXPECT_EQ(ai.tickCmds[0], -1);
  Eval(p1, "command = \"QCF_x\"", &i, &f);
  EXPECT_EQ(ai.tickCmds[0], 2);
  EXPECT_EQ(ai.tickCmds[1], -1);
  p1->cmdBuffer.remaining[2] = 0;
  Eval(p1, "command = \"QCF_x\"", &i, &f);  // not performed: nothing more
  EXPECT_EQ(ai.tickCmds[1], -1);
  // The data is a local variable, so the player must let go of it before the test returns.
  p1->ai = nullptr;
}

using EvalDeathFixture = EvalFixture;

TEST_F(EvalDeathFixture, GroupWithoutLineZeroIsFatal) {
  // In this style the child process starts the test program afresh and runs this test from its
  // beginning, instead of going on from a fork in the middle.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Lines l;
  // Group 1 has a line but group 0, which the count of 1 asks for, has none. That is treated as a
  // broken table and ends the program, not as a false group.
  l.Add(1, 0, "1", orrin);
  EXPECT_DEATH(TrigArrayTest(p1, 1, l.table), "TrigArrayTest bug");
}

}  // namespace
