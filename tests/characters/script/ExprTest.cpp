// The expression language: compiling and evaluating tables of texts against a
// player, the compile limits, the record operations and the fatal cases.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Player.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "support/TempWorkDir.h"

namespace {

::testing::Environment *const kWorkDir =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_expr"));

// Short texts are compiled with ExprCompile and evaluated against a hand-filled player, then the
// result type, value, token count and warnings are compared with tables. ExprTest gives each test
// a new player and clipboard and installs TestInfo and TestTick, so that warnings carry a known
// name, id, state and tick. The evaluation stack, the debug clipboard and the library error text
// live outside the fixture, so tests clear or check them around their use. The last tests cover
// faults that end the program, each run in a child process.
void TestInfo(const Player *p, WarnPlayerInfo *out) {
  out->name = p->name;
  out->id = p->id;
  out->state = p->stateno;
}

// A fixed tick lets a whole warning line be compared, as IntAndFloatViews does with its leading
// 42.
int TestTick(void) { return 42; }

// A player with a few known values, its warnings collected.
class ExprTest : public ::testing::Test {
 protected:
  void SetUp() override {
    player = std::make_unique<Player>();
    strcpy(player->name, "Vorn");
    player->id = 7;
    player->stateno = 200;
    // Expressions read this as time; the interval rows of kEvalCases are built round the value 10.
    player->stateTime = 10;
    player->ctrl = 1;
    // With 4 here and 5 in the next variable, "var(var(1) - 2)" reads var(2) and gives 5.
    player->var[1] = 4;
    player->var[2] = 5;
    player->fvar[1] = 0.25f;
    WarnPlayerSetInfoHook(TestInfo);
    WarnSetGameTickHook(TestTick);
    NewClipboard();
    LibErrorTextClear();
    ErrorTextClear();
  }
  void TearDown() override {
    // The global pointer is cleared before the clipboard is freed, so a late warning cannot write
    // into freed memory.
    DebugClipboardSet(nullptr);
    ClipboardFree(clipboard);
    WarnPlayerSetInfoHook(nullptr);
    WarnSetGameTickHook(nullptr);
  }
  // Swaps in an empty clipboard, so that Warnings() holds only what follows. On the first call the
  // old pointer is still null.
  void NewClipboard() {
    DebugClipboardSet(nullptr);
    ClipboardFree(clipboard);
    clipboard = ClipboardCreate(8);
    DebugClipboardSet(clipboard);
  }
  // Every line of the clipboard joined (warnings wrap at 76 characters).
  std::string Warnings() const {
    std::string all;
    // Joined with nothing in between, so that a search finds a message even where it was wrapped.
    for (int i = 0; i < ClipboardLineCount(clipboard); i++) all += ClipboardLine(clipboard, i);
    return all;
  }
  std::unique_ptr<Player> player;
  Clipboard *clipboard = nullptr;
};

// FAILS means the text does not compile. BOTTOM means it compiles but evaluates to no value, as
// after a division by zero, and that spreads: "1 / 0 + 5" is bottom too.
enum Outcome { FAILS, INT, FLOAT, BOTTOM };

struct EvalCase {
  const char *text;
  Outcome outcome;
  // A lone constant is kept inside the Expr and counts as -1. "-1" is such a constant while "- 1"
  // is a number and an operator, 2 tokens; after an operand the minus always subtracts, so "2 -1"
  // has 3.
  int tokens;           // compiled count: -1 inline; 0 = not checked
  // A double holds every 32-bit int exactly, so INT_MAX and INT_MIN survive the cast back.
  double value;         // the int or float result
  const char *warning;  // a text the warnings must hold, or "" for none
};

// Many rows are chosen so that another precedence would give another number. "2 ** 3 ** 2" is 64
// because powers group from the left; from the right it would be 512. "3 & 5 = 5" compares first,
// 3 & 1 = 1, where the other order gives 0. "6 | 1 ^ 3" is 6 | 2 = 6, not 7 ^ 3 = 4. In "var(1) :=
// 3 && 0" the assignment binds tighter, so the result is 0. "0 = [1 / 0, 3]" is 1 with a warning,
// because a bottom bound counts as 0.
const EvalCase kEvalCases[] = {
    // literals and unary minus
    {"1", INT, -1, 1, ""},
    {"1.5", FLOAT, -1, 1.5, ""},
    {".5", FLOAT, -1, 0.5, ""},
    {"-.5", FLOAT, -1, -0.5, ""},
    {"5.", FLOAT, -1, 5, ""},
    {"-1", INT, -1, -1, ""},
    {"- 1", INT, 2, -1, ""},
    {"--1", INT, 2, 1, ""},
    {"2-1", INT, 3, 1, ""},
    {"2 -1", INT, 3, 1, ""},
    {"2*-1", INT, 3, -2, ""},
    {"2147483648", INT, -1, INT_MAX, ""},
    {"-2147483649", INT, -1, INT_MIN, ""},
    {"!!3", INT, 3, 1, ""},
    {"-!0", INT, 3, -1, ""},
    {"!~-1", INT, 3, 1, ""},
    {"~-1", INT, 2, 0, ""},
    {"1 + ~2", INT, 0, -2, ""},
    {"~~5", INT, 0, 5, ""},
    {"-(1.5)", FLOAT, 2, -1.5, ""},
    // precedence and associativity
    {"2 ** 3 ** 2", INT, 5, 64, ""},
    {"2 + 3 * 4 - 6 / 2", INT, 0, 11, ""},
    {"(2 + 3) * 4", INT, 0, 20, ""},
    {"1 || 0 && 0", INT, 0, 1, ""},
    {"3 & 5 = 5", INT, 0, 1, ""},
    {"6 | 1 ^ 3", INT, 0, 6 | (1 ^ 3), ""},
    {"1 ^^ 1", INT, 0, 0, ""},
    {"2 >= 2 = 1", INT, 0, 1, ""},
    {"1 < 2 != 0", INT, 0, 1, ""},
    // powers
    {"0 ** 0", INT, 0, 1, ""},
    {"2 ** -1", FLOAT, 0, 0.5, ""},
    {"2 ** 31", INT, 0, INT_MAX, "int exponentiation clamped to INT_MAX"},
    {"-3 ** 21", INT, 0, INT_MIN, "int exponentiation clamped to INT_MIN"},
    {"-2 ** 31", INT, 0, INT_MIN, ""},
    {"-1 ** 0.5", BOTTOM, 0, 0, "Invalid exponentiation"},
    // division and remainder
    {"7 / 2", INT, 0, 3, ""},
    {"-7 / 2", INT, 0, -3, ""},
    {"-7 % 2", INT, 0, -1, ""},
    {"7.0 / 2", FLOAT, 0, 3.5, ""},
    {"-2147483648 / -1", INT, 0, INT_MIN, ""},
    {"-2147483648 % -1", INT, 0, 0, ""},
    {"2147483647 + 1", INT, 0, INT_MIN, ""},
    {"1 / 0", BOTTOM, 0, 0, "Divison by zero"},
    {"1.5 / 0", BOTTOM, 0, 0, "Divison by zero"},
    {"1 / 0 + 5", BOTTOM, 0, 0, "Divison by zero"},
    {"5 % 0", BOTTOM, 0, 0, "Modulus by zero"},
    {"!(1 / 0)", BOTTOM, 0, 0, "Divison by zero"},
    // mixed types
    {"1 + 0.5", FLOAT, 0, 1.5, ""},
    {"2 > 1.5", INT, 0, 1, ""},
    {"0.0 || 0", INT, 0, 0, ""},
    {"!0.0", INT, 0, 1, ""},
    // intervals (time is 10)
    {"time = [10,12]", INT, 0, 1, ""},
    {"time = (10,12)", INT, 0, 0, ""},
    {"time = (9,10]", INT, 0, 1, ""},
    {"time = [8,10)", INT, 0, 0, ""},
    {"time != [1,3]", INT, 0, 1, ""},
    {"time = [1 + 1, 5 * 2]", INT, 0, 1, ""},
    {"2.5 = (2,3)", INT, 0, 1, ""},
    {"(1 / 0) = [1,3]", BOTTOM, 0, 0, "Divison by zero"},
    {"0 = [1 / 0, 3]", INT, 0, 1, "Divison by zero"},
    {"(time = [1,3]) || ctrl", INT, 0, 1, ""},
    {"time = [1,3] && ctrl", FAILS, 0, 0, ""},
    {"time + [1,3]", FAILS, 0, 0, ""},
    // triggers of the player
    {"time % 5 = 0 && ctrl", INT, 7, 1, ""},
    {"var(2) * 2", INT, 0, 10, ""},
    {"var(var(1) - 2)", INT, 0, 5, ""},
    {"fvar(1) + 1", FLOAT, 0, 1.25, ""},
    {"var(59)", INT, 0, 0, ""},
    {"var(60)", BOTTOM, 0, 0, "var index out of range"},
    {"var(1.5)", INT, 0, 4, "trigger arg truncated to int"},
    {"parent, var(1)", BOTTOM, 0, 0, "has no parent"},
    // assignments
    {"var(1) := 3 && 0", INT, 5, 0, ""},
    {"var(59) := 1", INT, 0, 1, ""},
    {"var(60) := 1", INT, 0, 1, "Assignment to illegal variable ignored"},
    {"fvar(40) := 1", FLOAT, 0, 1, "Assignment to illegal variable ignored"},
    {"fvar(1) := 2", FLOAT, 0, 2, ""},
    {"fvar(1.9) := 2.5", FLOAT, 0, 2.5, ""},
    {"var(1) := 1 / 0", BOTTOM, 0, 0, "Divison by zero"},
    {"1 + var(1) := 3", FAILS, 0, 0, ""},
    {"parent, var(1) := 3", FAILS, 0, 0, ""},
    {"time := 3", FAILS, 0, 0, ""},
    {"3 := 3", FAILS, 0, 0, ""},
    // texts that do not compile
    {"1 == 2", FAILS, 0, 0, ""},
    {"1 + * 2", FAILS, 0, 0, ""},
    {"1 2", FAILS, 0, 0, ""},
    {"()", FAILS, 0, 0, ""},
    {"(1", FAILS, 0, 0, ""},
    {"1)", FAILS, 0, 0, ""},
    {"1, 2", FAILS, 0, 0, ""},
    {"1 : 2", FAILS, 0, 0, ""},
    {"1 $ 2", FAILS, 0, 0, ""},
    {"", FAILS, 0, 0, ""},
    {"2 (3)", FAILS, 0, 0, ""},
};

TEST_F(ExprTest, EvaluatesTable) {
  for (const EvalCase &c : kEvalCases) {
    SCOPED_TRACE(c.text);
    // Assignment rows change these three variables; restoring them keeps each row independent of
    // the ones before it.
    player->var[1] = 4;
    player->var[59] = 0;
    player->fvar[1] = 0.25f;
    NewClipboard();
    Expr e = {};
    int ok = ExprCompile(c.text, &e, nullptr, nullptr, EXPR_WANT_ANY);
    ASSERT_EQ(ok, c.outcome != FAILS);
    if (!ok) {
      // A failed compile leaves an empty expression, so there is nothing to free before going on.
      EXPECT_EQ(e.count, 0);
      continue;
    }
    if (c.tokens) {
      EXPECT_EQ(e.count, c.tokens);
    }
    // Unlikely starting values, so that an output the evaluation never wrote cannot pass for a
    // result.
    int i = INT_MIN + 7;
    float f = -123.0f;
    int r = ExprEval(player.get(), &e, &i, &f);
    // -1 is the empty stack. A value left behind would be picked up by a later evaluation.
    EXPECT_EQ(ExprStackTop(), -1);
    switch (c.outcome) {
      case INT:
        ASSERT_EQ(r, EXPR_EVAL_INT);
        EXPECT_EQ(i, (int)c.value);
        break;
      case FLOAT:
        ASSERT_EQ(r, EXPR_EVAL_FLOAT);
        EXPECT_FLOAT_EQ(f, (float)c.value);
        break;
      // Only BOTTOM gets here, since rows that fail to compile have already left the loop body.
      default:
        EXPECT_EQ(r, EXPR_EVAL_BOTTOM);
    }
    if (*c.warning) {
      EXPECT_NE(Warnings().find(c.warning), std::string::npos) << Warnings();
    } else {
      EXPECT_EQ(Warnings(), "");
    }
    ExprFree(&e);
  }
}

TEST_F(ExprTest, AssignmentsWriteTheVariables) {
  struct Case {
    const char *text;
    int var1, var2, var59;
    float fvar1, fvar2;
  };
  // The variables start at zero, so in the last row var(2) + 1 is 1 and the 9 lands in var(1). A
  // chained assignment passes its value on to the left, and an index out of range writes nothing.
  const Case cases[] = {
      {"var(1) := 3 && 0", 3, 0, 0, 0, 0},
      {"var(1) := var(2) := 3", 3, 3, 0, 0, 0},
      {"fvar(1) := fvar(2) := 3", 0, 0, 0, 3, 3},
      {"var(59) := 1", 0, 0, 1, 0, 0},
      {"var(60) := 1", 0, 0, 0, 0, 0},
      {"fvar(1) := 2", 0, 0, 0, 2, 0},
      {"var(1) := 1 / 0", 0, 0, 0, 0, 0},
      {"var(var(2) + 1) := 9", 9, 0, 0, 0, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    // Removes the 4, 5 and 0.25 that SetUp stored, so a nonzero value can only come from the
    // assignment.
    memset(player->var, 0, sizeof player->var);
    memset(player->fvar, 0, sizeof player->fvar);
    Expr e = {};
    ASSERT_TRUE(ExprCompile(c.text, &e, nullptr, nullptr, EXPR_WANT_ANY));
    // The result is ignored; the evaluation is run for what it writes.
    ExprEvalInt(player.get(), &e, 0);
    EXPECT_EQ(player->var[1], c.var1);
    EXPECT_EQ(player->var[2], c.var2);
    EXPECT_EQ(player->var[59], c.var59);
    EXPECT_FLOAT_EQ(player->fvar[1], c.fvar1);
    EXPECT_FLOAT_EQ(player->fvar[2], c.fvar2);
    ExprFree(&e);
  }
}

TEST_F(ExprTest, RedirectionReadsTheParent) {
  auto parent = std::make_unique<Player>();
  parent->id = 3;
  parent->var[4] = 77;
  // Differs from the player's own 10, so reading the wrong player's time would show.
  parent->stateTime = 99;
  player->helper = 1;
  player->parent = parent.get();
  // Redirection compares this id with the parent's current one; the pointer alone is not enough.
  player->parentId = 3;
  player->var[1] = 4;
  Expr e = {};
  // The index is the helper's own var(1); the value is the parent's var(4).
  ASSERT_TRUE(ExprCompile("parent, var(var(1)) + parent , time", &e, nullptr, nullptr, EXPR_WANT_ANY));
  // The helper's var(1) is 4, so the parent's var(4) = 77 is read. An index taken from the parent
  // would be 0 and the sum only 99.
  EXPECT_EQ(ExprEvalInt(player.get(), &e, 0), 77 + 99);
  // A parent that has gone (its id changed) is no parent.
  parent->id = 4;
  int i = 0;
  float f = 0;
  // Just the id has changed and the parent pointer is still valid, so it is the id check that
  // rejects it.
  EXPECT_EQ(ExprEval(player.get(), &e, &i, &f), EXPR_EVAL_BOTTOM);
  EXPECT_NE(Warnings().find("has no parent"), std::string::npos);
  EXPECT_EQ(ExprStackTop(), -1);
  ExprFree(&e);
}

// Texts of n tokens: "!" + 1 + 1 + ..., each extra "!" one more token.
std::string Tokens(int n) {
  // Numbers joined by "+" take an odd count of tokens, so one or two "!" make up the rest. For 128
  // that is 1 + 64 numbers + 63 operators, for 129 it is 2 + 64 + 63.
  std::string s = n % 2 ? "!!" : "!";
  int numbers = (n - (int)s.size() + 1) / 2;
  s += "1";
  for (int i = 1; i < numbers; i++) s += "+1";
  return s;
}

TEST_F(ExprTest, CompileLimits) {
  struct Case {
    std::string text;
    int ok;
    const char *message;  // LibErrorText after a failure ("" none)
  };
  const std::string nots64(64, '!'), nots65(65, '!');
  // The pairs sit on either side of a limit: 128 tokens pass and 129 do not, 64 waiting operators
  // or open brackets pass and 65 do not. The very long texts must fail cleanly instead of
  // exhausting the program's own stack. A null message means that only its length is checked.
  const Case cases[] = {
      {Tokens(128), 1, ""},
      {Tokens(129), 0, ""},
      {nots64 + "1", 1, ""},
      {nots65 + "1", 0, "Parser stack overflow error"},
      {std::string(64, '(') + "1" + std::string(64, ')'), 1, ""},
      {std::string(65, '(') + "1" + std::string(65, ')'), 0, ""},
      {std::string(100000, '('), 0, ""},
      {"1" + std::string(5000, '+') + "1", 0, ""},
      {"* 2", 0, "Malformed expression encountered: * 2"},
      {"1 !", 1, ""},
      {"nosuch + 1", 0, "Died parsing nosuch + 1"},
      {"var(1.5 +)", 0, "Died parsing var(1.5 +)"},
      {"1 + " + std::string(300, 'x'), 0, nullptr},
  };
  std::string deepVar;
  for (const Case &c : cases) {
    // Shortened because one of the texts is 100000 characters long.
    SCOPED_TRACE(c.text.substr(0, 80));
    LibErrorTextClear();
    Expr e = {};
    EXPECT_EQ(ExprCompile(c.text.c_str(), &e, nullptr, nullptr, EXPR_WANT_ANY), c.ok);
    if (c.message) {
      EXPECT_STREQ(LibErrorTextGet(), c.message);
    }
    // Holds for each row: a message quoting a long text is cut to fit the buffer with its
    // terminator.
    EXPECT_LT(strlen(LibErrorTextGet()), (size_t)LIB_ERROR_TEXT_SIZE);
    ExprFree(&e);
  }
  // Nesting through trigger arguments is bounded too.
  std::string nest = "1";
  // A trigger with its argument counts as one token, so the token limit is not what stops these 70
  // levels.
  for (int i = 0; i < 70; i++) nest = "var(" + nest + ")";
  Expr e = {};
  EXPECT_FALSE(ExprCompile(nest.c_str(), &e, nullptr, nullptr, EXPR_WANT_ANY));
}

TEST_F(ExprTest, WantedTypeAndEndPosition) {
  Expr e = {};
  ASSERT_TRUE(ExprCompile("3", &e, nullptr, nullptr, EXPR_WANT_FLOAT));
  // The int constant was converted while compiling and is still stored inline.
  EXPECT_EQ(e.count, -1);
  EXPECT_EQ(e.kind, EXPR_KIND_FLOAT);
  EXPECT_FLOAT_EQ(e.value.f, 3.0f);
  // There is no conversion the other way: a float constant is refused where an int is wanted.
  EXPECT_FALSE(ExprCompile("1.5", &e, nullptr, nullptr, EXPR_WANT_INT));
  EXPECT_STREQ(LibErrorTextGet(), "Expected int value and read float.");
  // Only a lone constant is checked.
  EXPECT_TRUE(ExprCompile("1.5 + 0", &e, nullptr, nullptr, EXPR_WANT_INT));
  ExprFree(&e);

  struct Case {
    const char *text;
    int stop;  // offset of the end position, -1 for a failure
  };
  // Offsets point at the first character that does not belong to the expression, past any spaces:
  // in "var(1) )" that is the second bracket, at 7. A comma inside brackets does not end an
  // expression, so those rows fail.
  const Case cases[] = {
      {"1 + 2, 3", 5}, {"(1, 2) , 4", -1}, {"time = (1, 2), 4", -1}, {"var(1) )", 7}, {"4]", 1}, {"7", 1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    const char *end = nullptr;
    // Passing an end pointer is what allows text after the expression. Without one, "1, 2" and
    // "1)" are errors in kEvalCases.
    int ok = ExprCompile(c.text, &e, nullptr, &end, EXPR_WANT_ANY);
    EXPECT_EQ(ok, c.stop >= 0);
    if (ok) {
      EXPECT_EQ(end - c.text, c.stop);
    }
    ExprFree(&e);
  }
  // The character being compiled counts its compiled expressions.
  auto def = std::make_unique<CharDef>();
  EXPECT_TRUE(ExprCompile("time + 1", &e, def.get(), nullptr, EXPR_WANT_ANY));
  EXPECT_TRUE(ExprCompile("2", &e, def.get(), nullptr, EXPR_WANT_ANY));
  EXPECT_FALSE(ExprCompile("2 +", &e, def.get(), nullptr, EXPR_WANT_ANY));
  // The compiled expression and the inline constant both count; the failed text does not.
  EXPECT_EQ(def->exprCount, 2);
  // A NULL text succeeds and leaves the expression as it was.
  ExprSetInt(&e, 5);
  EXPECT_TRUE(ExprCompile(nullptr, &e, nullptr, nullptr, EXPR_WANT_ANY));
  EXPECT_EQ(e.value.i, 5);
  EXPECT_EQ(ExprParse(nullptr, nullptr, nullptr, nullptr, 0, nullptr, 0), -1);
}

// Returns 1 for an int, copied to *f so that both types compare as floats, and 2 for anything
// else. A bottom also gives 2, so the caller must check the value as well.
int Value(Player *p, const Expr *e, float *f) {
  int i = 0;
  return ExprEval(p, e, &i, f) == EXPR_EVAL_INT ? (*f = (float)i, 1) : 2;
}

TEST_F(ExprTest, ScaleAndHalve) {
  struct Case {
    const char *text;
    int halve;  // 1 ExprHalve, 0 ExprScale by 1.5
    int kind;   // result: 1 int, 2 float
    float value;
  };
  // Halving keeps the type: 5 gives 2 and -5 gives -2, cut towards zero, and time + 1 = 11 gives
  // 5. Scaling turns an int into a float, 3 x 1.5 = 4.5. The empty text stands for a zeroed Expr,
  // which must stay int 0.
  const Case cases[] = {
      {"5", 1, 1, 2},    {"-5", 1, 1, -2},    {"3.0", 1, 2, 1.5f}, {"time + 1", 1, 1, 5},
      {"3", 0, 2, 4.5f}, {"3.0", 0, 2, 4.5f}, {"time", 0, 2, 15},  {"", 0, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.text);
    Expr e = {};
    if (*c.text) {
      ASSERT_TRUE(ExprCompile(c.text, &e, nullptr, nullptr, EXPR_WANT_ANY));
    }
    int before = e.count;
    if (c.halve)
      ExprHalve(&e);
    else
      ExprScale(&e, 1.5f);
    // A compiled list grows by a constant and an operator, while an inline constant is changed in
    // place and keeps its count of -1.
    if (before > 0) {
      EXPECT_EQ(e.count, before + 2);
    }
    float f = 0;
    EXPECT_EQ(Value(player.get(), &e, &f), c.kind);
    EXPECT_FLOAT_EQ(f, c.value);
    ExprFree(&e);
  }
}

TEST_F(ExprTest, CopiesOwnOrShareTheirNodes) {
  Expr src = {}, deep = {}, shallow = {};
  ASSERT_TRUE(ExprCompile("var(2) + parent, time + 1", &src, nullptr, nullptr, EXPR_WANT_ANY));
  ExprCopy(&src, &deep);
  // Copies the arrays but shares the trigger nodes with src. The copy must not go through
  // ExprFree, which would free those nodes a second time.
  ASSERT_TRUE(ExprCopyShallow(&src, &shallow));
  ASSERT_EQ(deep.count, src.count);
  for (int i = 0; i < src.count; i++) {
    ASSERT_EQ(deep.kinds[i], src.kinds[i]);
    if (src.kinds[i] != EXPR_KIND_TRIG) continue;
    // Separate nodes are what let the deep copy be used and freed after src is gone.
    EXPECT_NE(deep.tokens[i].trig, src.tokens[i].trig);
    EXPECT_EQ(deep.tokens[i].trig->code, src.tokens[i].trig->code);
    EXPECT_EQ(deep.tokens[i].trig->redirKind, src.tokens[i].trig->redirKind);
    EXPECT_EQ(shallow.tokens[i].trig, src.tokens[i].trig);
  }
  EXPECT_EQ(ExprEvalInt(player.get(), &deep, 0), ExprEvalInt(player.get(), &src, 0));
  ExprFree(&src);
  EXPECT_EQ(src.count, 0);
  // The deep copy lives on after its source is gone.
  int i = 0;
  float f = 0;
  // This player has no parent, so "parent, time" makes the result bottom. Getting that far means
  // the copy's own nodes can still be read.
  EXPECT_EQ(ExprEval(player.get(), &deep, &i, &f), EXPR_EVAL_BOTTOM);
  ExprFree(&deep);
  // The shallow copy's arrays are its own; its nodes were the source's.
  free(shallow.tokens);
  free(shallow.kinds);

  Expr inl = {};
  ExprSetFloat(&inl, 2.5f);
  // deep can be reused without another free, because ExprFree has emptied it and an inline
  // constant owns no memory.
  ExprCopy(&inl, &deep);
  EXPECT_EQ(deep.count, -1);
  EXPECT_FLOAT_EQ(ExprEvalFloat(player.get(), &deep), 2.5f);

  // A controller's trigger lines: a table of expressions freed at once.
  SlotTable *lines = SlotTableCreate(4, (int)sizeof(Expr));
  ASSERT_NE(lines, nullptr);
  for (const char *text : {"time > 1", "var(1) := 2", "3"}) {
    Expr e = {};
    ASSERT_TRUE(ExprCompile(text, &e, nullptr, nullptr, EXPR_WANT_ANY));
    // e is not freed in the loop: its arrays now belong to the table, and ExprTableFree releases
    // them.
    SlotTableInsert(lines, &e, 0, lines->count);
  }
  ExprTableFree(lines);
  ExprTableFree(nullptr);
}

TEST_F(ExprTest, Dumps) {
  struct Case {
    const char *text;
    const char *dump;
  };
  // A compiled expression is listed with operands before their operators: time, 1.5 and -2, then
  // the multiplication, then the addition.
  const Case cases[] = {
      {"", "<null>"},
      {"3", "3 (int)"},
      {"2.5", "2.500000 (float)"},
      {"time + 1.5 * -2", "\nData: 0,1.500000,-2,25,23,\nTypes: trig,float,int,oper,oper,"},
  };
  for (const Case &c : cases) {
    Expr e = {};
    if (*c.text) {
      ASSERT_TRUE(ExprCompile(c.text, &e, nullptr, nullptr, EXPR_WANT_ANY));
    }
    ExprDump(&e, player.get());
    // The dump is written to the library error text, replacing what was there.
    EXPECT_STREQ(LibErrorTextGet(), c.dump);
    ExprFree(&e);
  }
  // 128 tokens do not fit the error text: cut, terminated.
  Expr e = {};
  ASSERT_TRUE(ExprCompile(Tokens(128).c_str(), &e, nullptr, nullptr, EXPR_WANT_ANY));
  ExprDump(&e, player.get());
  EXPECT_EQ(strlen(LibErrorTextGet()), (size_t)LIB_ERROR_TEXT_SIZE - 1);
  ExprFree(&e);
}

TEST_F(ExprTest, IntAndFloatViews) {
  Expr e = {};
  ASSERT_TRUE(ExprCompile("fvar(1) + 1.5", &e, nullptr, nullptr, EXPR_WANT_ANY));
  // 0.25 + 1.5 = 1.75 is cut to 1. The last argument decides whether that loss is reported: 0
  // keeps quiet, 1 writes the warning checked below.
  EXPECT_EQ(ExprEvalInt(player.get(), &e, 0), 1);
  EXPECT_EQ(Warnings(), "");
  EXPECT_EQ(ExprEvalInt(player.get(), &e, 1), 1);
  EXPECT_EQ(Warnings(), "42 Warning: expression truncated to integer:player Vorn (7) in state 200: 1.750000");
  ASSERT_TRUE(ExprCompile("1 / 0", &e, nullptr, nullptr, EXPR_WANT_ANY));
  // A caller of the int or float view cannot tell a bottom from a real 0; only ExprEval reports
  // the difference.
  EXPECT_EQ(ExprEvalInt(player.get(), &e, 1), 0);
  EXPECT_FLOAT_EQ(ExprEvalFloat(player.get(), &e), 0.0f);
  ASSERT_TRUE(ExprCompile("var(2)", &e, nullptr, nullptr, EXPR_WANT_ANY));
  EXPECT_FLOAT_EQ(ExprEvalFloat(player.get(), &e), 5.0f);
  ExprFree(&e);
  EXPECT_EQ(ExprEvalInt(player.get(), &e, 1), 0);

  int out = 0;
  struct Pow {
    int base, exponent, status, value;
  };
  // Status 0 is an exact result, 1 a clamp to INT_MAX and -1 a clamp to INT_MIN. (-2) to the 31st
  // is exactly INT_MIN and so counts as exact, while the 33rd power has to be clamped.
  const Pow pows[] = {{0, 0, 0, 1},          {2, 30, 0, 1 << 30}, {2, 31, 1, INT_MAX}, {-2, 31, 0, INT_MIN},
                      {-2, 33, -1, INT_MIN}, {7, 0, 0, 1},        {-1, 99, 0, -1}};
  for (const Pow &p : pows) {
    EXPECT_EQ(ExprIntPow(p.base, p.exponent, &out), p.status) << p.base << "**" << p.exponent;
    EXPECT_EQ(out, p.value) << p.base << "**" << p.exponent;
  }
}

// The precache thread compiles while the main thread does: nothing shared.
TEST_F(ExprTest, CompilesOnTwoThreads) {
  // Each thread counts into its own variable, so the test adds no sharing of its own.
  auto work = [](int *failures) {
    for (int n = 0; n < 2000; n++) {
      Expr e = {};
      // The token count is checked too, because parses that mixed their state could still report
      // success with a wrong list.
      if (!ExprCompile("((var(1) + 2) * 3 = [1, 9]) || fvar(2) := 1.5", &e, nullptr, nullptr,
                       EXPR_WANT_ANY) ||
          e.count != 14)
        (*failures)++;
      ExprFree(&e);
    }
  };
  int a = 0, b = 0;
  std::thread t(work, &a);
  work(&b);
  // Both counters may be read only after the join.
  t.join();
  EXPECT_EQ(a + b, 0);
}

TEST_F(ExprTest, StackOperations) {
  ASSERT_EQ(ExprStackTop(), -1);
  // Values come off in reverse order: the int, the bottom, then the float.
  ExprStackPushFloat(-2.75f);
  ExprStackPushBottom();
  ExprStackPushInt(9);
  int i = 0;
  float f = 0;
  // 2 reports a value converted from the other type. The next pop returns 3 for a bottom, which
  // reads as 0.
  EXPECT_EQ(ExprStackPopFloat(&f), 2);
  EXPECT_FLOAT_EQ(f, 9.0f);
  EXPECT_EQ(ExprStackPopInt(player.get(), &i), 3);
  EXPECT_EQ(i, 0);
  EXPECT_EQ(ExprStackPopInt(player.get(), &i), 2);
  EXPECT_EQ(i, -2);
  EXPECT_NE(Warnings().find("trigger arg truncated to int"), std::string::npos);
  int32_t v;
  int tag;
  // The plain pop reports an empty stack with 0, whereas ExprStackPopInt ends the program, as the
  // last death test shows.
  EXPECT_EQ(ExprStackPop(&v, &tag), 0);
}

// ---- the program's own fatal cases ----

using ExprDeathTest = ExprTest;

// A text that does not compile makes this return normally, so the expected exit never happens and
// the death test fails instead of passing unnoticed.
void EvalText(Player *p, const char *text) {
  Expr e = {};
  if (!ExprCompile(text, &e, nullptr, nullptr, EXPR_WANT_ANY)) return;
  ExprEvalInt(p, &e, 0);
}

TEST_F(ExprDeathTest, TypeMismatchNamesTheOpcode) {
  // In this style the child runs the program again up to the tested statement instead of
  // continuing from a fork, so it does not depend on threads started earlier. GoogleTest restores
  // its flags after each test, which is why both death tests set it.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(EvalText(player.get(), "5 % 2.0"), ::testing::ExitedWithCode(1),
              "Error message: Type mismatch detected: 27\n\nLibrary error message: \nData: 5,2.000000,27,"
              "\nTypes: int,float,oper,");
  EXPECT_EXIT(EvalText(player.get(), "1.5 & 1"), ::testing::ExitedWithCode(1), "Type mismatch detected: 16");
  // An int variable refuses a float, while a float variable accepts an int: "fvar(1) := 2" is an
  // ordinary row in kEvalCases.
  EXPECT_EXIT(EvalText(player.get(), "var(1) := 2.5"), ::testing::ExitedWithCode(1),
              "Type mismatch detected: 20");
  EXPECT_EXIT(EvalText(player.get(), "~1.0"), ::testing::ExitedWithCode(1), "Type mismatch detected: 22");
}

TEST_F(ExprDeathTest, MalformedAndStackFaults) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // An operator without operands cannot be compiled; built by hand here.
  ExprToken tokens[2];
  // One operand followed by an addition that needs two, so evaluation runs short in the middle of
  // the list.
  uint8_t kinds[2] = {EXPR_KIND_INT, EXPR_KIND_OPER};
  tokens[0].i = 1;
  tokens[1].i = EXPR_OP_ADD;
  Expr bad = {};
  // The arrays are local to the test, so this Expr must not be given to ExprFree.
  bad.tokens = tokens;
  bad.kinds = kinds;
  bad.count = 2;
  EXPECT_EXIT(ExprEvalInt(player.get(), &bad, 0), ::testing::ExitedWithCode(1),
              "Library error message:   42: Fatal: Player Vorn \\(7\\) in state 200: malformed expression");
  Expr badKind = {};
  // Marks the value as an inline constant, which can only be an int or a float; a trigger kind
  // there has to be refused.
  badKind.count = -1;
  badKind.kind = EXPR_KIND_TRIG;
  EXPECT_EXIT(ExprEvalFloat(player.get(), &badKind), ::testing::ExitedWithCode(1), "malformed expression");
  EXPECT_EXIT(
      {
        int i;
        ExprStackPopInt(nullptr, &i);
      },
      ::testing::ExitedWithCode(1), "Fatal: Expression stack underflow\\.");
  // The bound is inclusive, so the loop pushes EXPR_STACK_SIZE + 1 values: the stack may be filled
  // completely and only the last push is fatal.
  EXPECT_EXIT(
      {
        for (int n = 0; n <= EXPR_STACK_SIZE; n++) ExprStackPushInt(n);
      },
      ::testing::ExitedWithCode(1), "Expression stack overflow\\.");
}

}  // namespace
