// Trigger compiling: every name of the table, each family's forms and the
// compile errors with their exact texts.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>

#include "characters/CharDef.h"
#include "characters/script/Expr.h"
#include "characters/script/Trig.h"
#include "core/Log.h"
#include "support/TrigWorld.h"

namespace {

// A character with a command set holding "QCF_x" (label 2) and "hold_up" (label 5).
struct CompileFixture : ::testing::Test {
  CharDef def{};
  Cmd cmds[2]{};
  // The arrays are writable because the name table holds plain char pointers. "hold_up" with its
  // terminator fills all 8 bytes, so a longer name needs a larger array.
  char n0[8] = "QCF_x", n1[8] = "hold_up";
  char *names[2] = {n0, n1};
  void SetUp() override {
    def.version = CHAR_VERSION_1_0;
    def.coordMap.xScale = 1.0f;
    cmds[0].label = 2;
    cmds[1].label = 5;
    def.cmds.cmds = cmds;
    def.cmds.names = names;
    def.cmds.count = 2;
    // Both error texts outlive a single test, so they are emptied to keep an earlier message from
    // being taken for a new one.
    ErrorTextClear();
    LibErrorTextClear();
  }
  // The trigger node of text (its last token), or NULL when it fails; e keeps it.
  const TrigNode *Compile(const std::string &text, Expr *e) {
    if (!ExprCompile(text.c_str(), e, &def, nullptr, EXPR_WANT_ANY)) return nullptr;
    // Arguments come before the trigger that uses them, so the trigger is the last token. An
    // expression that compiles but ends in something else also gives nullptr here.
    if (e->count <= 0 || e->kinds[e->count - 1] != EXPR_KIND_TRIG) return nullptr;
    return e->tokens[e->count - 1].trig;
  }
};

TEST_F(CompileFixture, EveryNameCompilesWithItsCodeTypeAndArity) {
  int prevCode = -1;
  for (const TrigName &t : TrigNames) {
    // Equal codes are allowed, since several names may share one code; a code may just not fall
    // below the one before it.
    EXPECT_GE(t.code, prevCode) << t.name << ": rows stand in code order";
    prevCode = t.code;
    // Comparing addresses checks that the lookup lands on this very row, so a name that appeared
    // twice in the table would fail.
    EXPECT_EQ(TrigNameFind(t.name), &t) << t.name;
    Expr e{};
    std::string text = TrigSampleText(t);
    const TrigNode *n = Compile(text, &e);
    ASSERT_NE(n, nullptr) << text << ": " << ErrorTextGet() << LibErrorTextGet();
    EXPECT_EQ(n->code, t.code) << text;
    // For ifelse the node must say 0 whatever its table row says; for every other name the two
    // must agree.
    EXPECT_EQ(n->floatResult, t.code == TRIG_CODE_IFELSE ? 0 : t.floatResult) << text;
    // The count is one token for each argument plus the trigger itself, so a sample with one plain
    // argument gives 2.
    EXPECT_EQ(e.count, TrigFuncArity(n->code) + 1) << text;
    // A name with an optional argument has two codes: its own when written bare, and the one in
    // extra when written with parentheses, which then takes one argument.
    if (t.syntax == TRIG_SYNTAX_OPT_FUNC) {
      Expr f{};
      const TrigNode *m = Compile(std::string(t.name) + "(1)", &f);
      ASSERT_NE(m, nullptr) << t.name;
      EXPECT_EQ(m->code, t.extra);
      EXPECT_EQ(TrigFuncArity(m->code), 1);
      ExprFree(&f);
    }
    ExprFree(&e);
  }
  // The code for the form with an argument maps back to the plain name, and a code without a name
  // gives "?".
  EXPECT_STREQ(TrigCodeName(TRIG_CODE_ISHELPER_ID), "ishelper");
  EXPECT_STREQ(TrigCodeName(13), "?");
}

// The columns after text mirror fields of the trigger node. A value in parentheses becomes a token
// of its own, which is why "projhittime(3)" leaves every field but the code at 0.
struct FormCase {
  const char *text;
  int code, redir, compare, arg, arg2, extra, expected;
};

TEST_F(CompileFixture, FamilyForms) {
  // In "animelem = 4, = [2, 5)" the element is stored from zero, so extra is 3, and CO with 2 and
  // 5 describes a range closed on the left and open on the right. For timemod extra is the
  // divisor, and for projhit12 it is the 12, with expected holding the 1 after the first equals
  // sign. A projectile number too large for an int is held at INT_MAX. The attribute "A, SA, HP"
  // becomes the mask 4 | 16 | 2048.
  const FormCase cases[] = {
      {"animelem = 2", 2, 0, TRIG_CMP_EQ, 0, 0, 1, 0},
      {"AnimElem = 2, >= 3", 2, 0, TRIG_CMP_GE, 3, 0, 1, 0},
      {"animelem = 4, = [2, 5)", 2, 0, TRIG_CMP_CO, 2, 5, 3, 0},
      {"timemod = 4, 3", 7, 0, TRIG_CMP_EQ, 3, 0, 4, 0},
      {"timemod = 4, != -2", 7, 0, TRIG_CMP_NE, -2, 0, 4, 0},
      {"projhit12 = 1, = (2,5]", 62, 0, TRIG_CMP_OC, 2, 5, 12, 1},
      {"projcontact = 0", 64, 0, TRIG_CMP_EQ, 0, 0, 0, 0},
      {"projguarded3 = 1, < 4", 63, 0, TRIG_CMP_LT, 4, 0, 3, 1},
      {"projcontact99999999999 = 1", 64, 0, TRIG_CMP_EQ, 0, 0, INT_MAX, 1},
      {"projhittime(3)", 337, 0, 0, 0, 0, 0, 0},
      {"winKO", 109, 0, 0, 0, 0, 1, 0},
      {"winkos", 109, 0, 0, 0, 0, 1, 0},
      {"wintime", 109, 0, 0, 0, 0, 3, 0},
      {"win", 109, 0, 0, 0, 0, -1, 0},
      {"winperfect", 108, 0, 0, 0, 0, 0, 0},
      {"loseti", 110, 0, 0, 0, 0, 3, 0},
      {"statetype != a", 43, 0, TRIG_CMP_NE, 3, 0, 0, 0},
      {"p2movetype = H", 46, 0, TRIG_CMP_EQ, 2, 0, 0, 0},
      {"teammode = Turns", 121, 0, TRIG_CMP_EQ, 3, 0, 0, 0},
      {"command != \"hold_up\"", 20, 0, TRIG_CMP_NE, 5, 0, 0, 0},
      {"frontedgebodydist", 11, 0, 0, 0, 0, 1, 0},
      {"hitdefattr != A, SA, HP", 48, 0, TRIG_CMP_NE, 4 | 16 | 2048, 0, 0, 0},
      {"backedgedist", 12, 0, 0, 0, 0, 0, 0},
      {"pos y", 4, 0, 0, 1, 0, 0, 0},
      {"const(Size.Height)", 181, 0, 0, 17, 0, 0, 0},
      {"gethitvar(fall.envshake.ampl)", 180, 0, 0, 33, 0, 0, 0},
      {"stagevar(info.author) != \"Pell\"", 182, 0, TRIG_CMP_NE, 1, 0, 4, 0},
      {"parent, life", 15, TRIG_REDIR_PARENT, 0, 0, 0, 0, 0},
      {"root,var(3)", 343, TRIG_REDIR_ROOT, 0, 0, 0, 0, 0},
      {"helper(5), life", 15, TRIG_REDIR_HELPER, 0, 0, 0, 0, 0},
      {"target , id", 97, TRIG_REDIR_TARGET, 0, 0, 0, 0, 0},
      {"enemynear(1), stateno", 40, TRIG_REDIR_ENEMYNEAR, 0, 0, 0, 0, 0},
      {"playerid(var(2) + 1), ctrl", 47, TRIG_REDIR_PLAYERID, 0, 0, 0, 0, 0},
  };
  for (const FormCase &c : cases) {
    Expr e{};
    const TrigNode *n = Compile(c.text, &e);
    ASSERT_NE(n, nullptr) << c.text << ": " << ErrorTextGet() << LibErrorTextGet();
    EXPECT_EQ(n->code, c.code) << c.text;
    // A redirection is kept in the node beside the trigger it applies to, so "parent, life" has
    // the same code as plain "life" and differs in redirKind.
    EXPECT_EQ(n->redirKind, c.redir) << c.text;
    EXPECT_EQ(n->compare, c.compare) << c.text;
    EXPECT_EQ(n->arg, c.arg) << c.text;
    EXPECT_EQ(n->arg2, c.arg2) << c.text;
    EXPECT_EQ(n->extra, c.extra) << c.text;
    EXPECT_EQ(n->expected, c.expected) << c.text;
    ExprFree(&e);
  }
  Expr e{};
  const TrigNode *n = Compile("name = \"Orrin Vale\"", &e);
  ASSERT_NE(n, nullptr);
  EXPECT_STREQ((const char *)n->data, "Orrin Vale");
  ExprFree(&e);
  n = Compile("target, id", &e);
  ASSERT_NE(n, nullptr);
  // The redirection adds no token of its own. A count of -1 in redirArg means that it holds a
  // single value instead of a list of tokens.
  EXPECT_EQ(e.count, 1);
  EXPECT_EQ(n->redirArg.count, -1);
  EXPECT_EQ(n->redirArg.value.i, -1);  // target's default id
  ExprFree(&e);
}

// A NULL text leaves that message unchecked; the case still has to fail to compile.
struct ErrorCase {
  const char *text;
  const char *errorText;  // ErrorText, or NULL
  const char *libText;    // LibErrorText, or NULL
};

TEST_F(CompileFixture, CompileErrors) {
  // Command names are case sensitive: the set holds "QCF_x", so "qcf_x" is undefined and fills
  // both error texts. Several rows are near misses of valid forms, such as "wins" beside "winkos",
  // or "timemod = 4" without its second number.
  const ErrorCase cases[] = {
      {"lifee", "Invalid trigger: lifee", nullptr},
      {"animelem = 0", "Anim must be > 0", nullptr},
      {"animelem = x", nullptr, nullptr},
      {"timemod = 0, 0", nullptr, nullptr},
      {"timemod = 4", nullptr, nullptr},
      {"wins", "Invalid win trigger: wins", nullptr},
      {"losex", "Invalid lose trigger: losex", nullptr},
      {"statetype = Q", nullptr, nullptr},
      {"hitdefattr = SQ, NA", nullptr, nullptr},
      {"hitdefattr SC, NA", nullptr, nullptr},
      {"teammode = pairs", "Invalid TeamMode pairs in teammode = pairs", nullptr},
      {"name = Orrin", nullptr, "String trigger needs to be in the form trig = \"string value\"."},
      {"const(data.lives)", "Invalid cnstname data.lives in: const(data.lives)", nullptr},
      {"gethitvar(zoff)", "Invalid varname zoff in: gethitvar(zoff)", nullptr},
      {"stagevar(info.town) = \"a\"", "Invalid varname info.town in: stagevar(info.town) = \"a\"", nullptr},
      {"gethitvar damage", "Need to specify gethitvar(varname): gethitvar damage", nullptr},
      {"const(data.life", "Missing closing parenthesis: const(data.life", nullptr},
      {"command = \"qcf_x\"", "Undefined command label: \"qcf_x\".\nIf not misspelling in CNS, check CMD",
       "Couldn't parse command."},
      {"pos z", nullptr, nullptr},
      {"pos", nullptr, nullptr},
      {"var(1, 2)", nullptr, nullptr},
      {"log(2)", nullptr, nullptr},
      {"ifelse(1, 2)", nullptr, nullptr},
      {"cond(1, 2)", nullptr, nullptr},
      {"var", nullptr, nullptr},
      {"playerid, life", nullptr, nullptr},
      {"enemy(1) life", nullptr, nullptr},
      {"parent life", nullptr, nullptr},
      {"helper(1, 2), life", nullptr, nullptr},
  };
  for (const ErrorCase &c : cases) {
    // Without clearing, a message left by the previous row could satisfy this one.
    ErrorTextClear();
    LibErrorTextClear();
    ExprToken values[EXPR_MAX_TOKENS];
    uint8_t kinds[EXPR_MAX_TOKENS];
    const char *end = nullptr;
    // The trigger compiler is called directly with the test's own arrays, and 0 means that it
    // failed.
    EXPECT_EQ(TrigCompile(c.text, &def, values, kinds, EXPR_MAX_TOKENS, &end), 0) << c.text;
    // The texts are compared before the second compile below, which may write messages of its own.
    if (c.errorText) {
      EXPECT_STREQ(ErrorTextGet(), c.errorText) << c.text;
    }
    if (c.libText) {
      EXPECT_STREQ(LibErrorTextGet(), c.libText) << c.text;
    }
    Expr e{};
    // A bad trigger must fail the whole expression too, not just the direct call.
    EXPECT_EQ(ExprCompile(c.text, &e, &def, nullptr, EXPR_WANT_ANY), 0) << c.text;
  }
}

TEST_F(CompileFixture, VersionGates) {
  Expr e{};
  def.version = 0x00FF0000;  // a date version, below 1.0
  EXPECT_EQ(Compile("ailevel", &e), nullptr);
  EXPECT_STREQ(ErrorTextGet(), "Trigger not valid for tovakversion of character: ailevel");
  EXPECT_EQ(Compile("stagevar(info.name) = \"x\"", &e), nullptr);
  // For stagevar the message ends with the trigger name alone, not with the full text that was
  // compiled.
  EXPECT_STREQ(ErrorTextGet(), "Trigger not valid for tovakversion of character: stagevar");
  // "pos z" and "gethitvar(zoff)" are errors for the 1.0 character of the other tests, yet compile
  // for this older version. The axes count x, y, z from 0, so z is 2.
  const TrigNode *n = Compile("pos z", &e);
  ASSERT_NE(n, nullptr);
  EXPECT_EQ(n->arg, 2);
  ExprFree(&e);
  ASSERT_NE(Compile("gethitvar(zoff)", &e), nullptr);
  ExprFree(&e);
}

// Messages quoting content text are cut to the error text's size.
TEST_F(CompileFixture, LongTextsAreCutToTheErrorText) {
  std::string name(3000, 'q');
  Expr e{};
  EXPECT_EQ(Compile("const(" + name + ")", &e), nullptr);
  // The message fills the buffer up to its terminator, which shows that it was cut there and not
  // dropped.
  EXPECT_EQ(strlen(ErrorTextGet()), (size_t)ERROR_TEXT_SIZE - 1);
  EXPECT_EQ(Compile("teammode = " + name, &e), nullptr);
  // The 20 characters are the fixed words and the first three letters of the quoted text, so this
  // checks the start of the message and not its length.
  EXPECT_EQ(strncmp(ErrorTextGet(), "Invalid TeamMode qqq", 20), 0);
  EXPECT_EQ(Compile("command = \"" + name + "\"", &e), nullptr);
  EXPECT_EQ(strlen(ErrorTextGet()), (size_t)ERROR_TEXT_SIZE - 1);
}

TEST_F(CompileFixture, ParseCompareAndStageVarKinds) {
  // A bare number means equality. For ranges a and b are the two ends, and the two letters of the
  // compare kind tell whether each end is closed or open: "(1, 4)" is OO and "[-2,2]" is CC.
  struct Case {
    const char *text;
    int ok, compare, a, b;
  } cases[] = {
      {"3", 1, TRIG_CMP_EQ, 3, 0},
      {"-3", 1, TRIG_CMP_EQ, -3, 0},
      {">= 7", 1, TRIG_CMP_GE, 7, 0},
      {"<9", 1, TRIG_CMP_LT, 9, 0},
      {"!= 2", 1, TRIG_CMP_NE, 2, 0},
      {"= (1, 4)", 1, TRIG_CMP_OO, 1, 4},
      {"=[-2,2]", 1, TRIG_CMP_CC, -2, 2},
      {"! 2", 0, 0, 0, 0},
      {">", 0, 0, 0, 0},
      {"= [1, 4", 0, 0, 0, 0},
      {"x", 0, 0, 0, 0},
  };
  for (const auto &c : cases) {
    // The node starts zeroed for each row, so b is 0 wherever the text has one number.
    TrigNode n{};
    const char *end = nullptr;
    EXPECT_EQ(TrigParseCompare(c.text, &n, &end), c.ok) << c.text;
    if (!c.ok) continue;
    EXPECT_EQ(n.compare, c.compare) << c.text;
    EXPECT_EQ(n.arg, c.a) << c.text;
    EXPECT_EQ(n.arg2, c.b) << c.text;
    // The end pointer must reach the terminator, meaning that the whole text was consumed.
    EXPECT_EQ(*end, '\0') << c.text;
  }
  Expr e{};
  const TrigNode *n = Compile("stagevar(info.displayname) = \"Dunmere Quay\"", &e);
  ASSERT_NE(n, nullptr);
  // The flag is 1 for a stage variable compared with a string and 0 for a trigger such as life.
  EXPECT_EQ(TrigIsStringStageVar(n), 1);
  ExprFree(&e);
  n = Compile("life", &e);
  EXPECT_EQ(TrigIsStringStageVar(n), 0);
  ExprFree(&e);
}

TEST_F(CompileFixture, CopiesKeepStringsAndCondExpressions) {
  Expr e{}, copy{};
  // The expression nests on purpose: a string sits in a trigger inside cond, and a redirection
  // carries an argument, so a copy has to follow data held below the top tokens.
  ASSERT_EQ(ExprCompile("cond(var(1), name = \"Orrin\", 3) + helper(2), var(4)", &e, &def, nullptr, 0), 1);
  ExprCopy(&e, &copy);
  ASSERT_EQ(copy.count, e.count);
  for (int i = 0; i < e.count; i++) {
    // The trig member of a token is meaningful just when its kind says so; other tokens are
    // skipped.
    if (e.kinds[i] != EXPR_KIND_TRIG) continue;
    // Each copied trigger needs a node of its own. Both expressions are freed below, and a shared
    // node would be freed twice.
    EXPECT_NE(copy.tokens[i].trig, e.tokens[i].trig);
    EXPECT_EQ(copy.tokens[i].trig->code, e.tokens[i].trig->code);
  }
  ExprFree(&e);
  ExprFree(&copy);
}

}  // namespace
