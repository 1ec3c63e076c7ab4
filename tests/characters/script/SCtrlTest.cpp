// The controller compiler: controller groups as text against the slots,
// trigger tables and error texts they compile to; every controller name;
// the shared parsers' accept and reject tables.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <sstream>
#include <string>

#include "characters/script/SCtrl.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "support/StateText.h"

namespace {

// Feeds controller text to the compiler and checks either what it stores or the error it leaves.
// StateTextCtrl compiles one group, and its parameters are read back as short strings, a kind
// letter followed by the constant. Further tests cover how triggers are grouped, the full list of
// controller names, and the parsers that controllers share. Those parsers fill Expr values owned
// by the caller, which the tests release with ExprFree.
struct GroupCase {
  const char *text;
  // The digit before = is the slot, counted from 1; a slot left out of the string is not checked.
  // f-3.40282e+38 is how -FLT_MAX prints, the mark for a float that was not given, as with
  // HitFallSet velocity = 2, which leaves y unset.
  const char *slots;  // "1=i5 4=f1.5"; NULL when the group must fail
  // An empty text on a failing row means that only the failure is checked, not the message.
  const char *error;  // ErrorText: exact when the group fails, else ""
  // The character version decides which controllers are accepted: VictoryQuote compiles under V10
  // and is refused under V09.
  int version;
};

const int V10 = CHAR_VERSION_1_0;
const int V09 = 0x00090000;

// Some stored values are derived. HitBy SCA gives the mask 7; NotHitBy SCA, NA stores the
// complement, 7 + 8 = 15 taken from 4095, which is 4080. The last slot of the HitBy pair is 0 for
// value and 1 for value2. For VarSet and VarAdd slot 3 is the bank: 0 var, 1 fvar, 3 sysvar. An
// fvar target turns value = 2 into f2. VarRandom range = 50 means 0 to 50. A Width that names edge
// ignores its bare value, so 5 and 10 give 5, 0, 0, 0.
const GroupCase kGroups[] = {
    {"type = ChangeState\ntrigger1 = 1\nvalue = 5", "1=i5 2=i-1 3=i-1", "", V10},
    {"type = CHANGESTATE\ntrigger1 = 1\nvalue = 5\nctrl = 1\nanim = 7", "1=i5 2=i1 3=i7", "", V10},
    {"type = changestate2\ntrigger1 = 1\nvalue = 5", nullptr, "Not a valid elem type: changestate2", V10},
    {"type = ChangeState\ntriggerall = 1\nvalue = 5", nullptr, "Need at least 1 trigger", V10},
    {"type = ChangeState\ntrigger1 = 1\ntrigger1 = (\nvalue = 5", nullptr, "\nError parsing trigger1, 2",
     V10},
    {"type = Null\ntrigger1 = 1\ntrigger2 = 1\ntrigger2 = 1\ntrigger2 = 1 +", nullptr,
     "\nError parsing trigger2, 3", V10},
    {"type = Null\ntriggerall = (\ntrigger1 = 1", nullptr, "\nError parsing triggerall", V10},
    {"type = ChangeState\ntrigger1 = 1", nullptr, "", V10},  // value is required
    {"type = VictoryQuote\ntrigger1 = 1", "1=i-1", "", V10},
    {"type = VictoryQuote\ntrigger1 = 1", nullptr,
     "Controller not valid for tovakversion of character: victoryquote", V09},
    {"type = HitBy\ntrigger1 = 1\nvalue = SCA", "1=i7 2=i1 3=i0", "", V10},
    {"type = NotHitBy\ntrigger1 = 1\nvalue2 = SCA, NA\ntime = 3", "1=i4080 2=i3 3=i1", "", V10},
    {"type = HitBy\ntrigger1 = 1\nvalue = Q", nullptr, "", V10},
    {"type = Width\ntrigger1 = 1\nvalue = 10", "1=i10 2=i0 3=i10 4=i0", "", V10},
    {"type = Width\ntrigger1 = 1\nedge = 5\nvalue = 10", "1=i5 2=i0 3=i0 4=i0", "", V10},
    {"type = VarSet\ntrigger1 = 1\nfvar(3) = 1.5", "1=f1.5 2=i3 3=i1", "", V10},
    {"type = VarSet\ntrigger1 = 1\nsysvar(1) = 2", "1=i2 2=i1 3=i3", "", V10},
    {"type = VarAdd\ntrigger1 = 1\nv = 4\nvalue = 9", "1=i9 2=i4 3=i0", "", V10},
    {"type = VarSet\ntrigger1 = 1\nfv = 4\nvalue = 2", "1=f2 2=i4 3=i1", "", V10},
    {"type = ParentVarSet\ntrigger1 = 1\nsysvar(1) = 2", nullptr, "", V10},
    {"type = VarRangeSet\ntrigger1 = 1\nfirst = 2", nullptr, "VarRangeSet value not specified.", V10},
    {"type = VarRangeSet\ntrigger1 = 1\nfvalue = 0.5", "1=i0 2=i39 3=f0.5 4=i1", "", V10},
    {"type = VarRangeSet\ntrigger1 = 1\nvalue = 3\nlast = 9", "1=i0 2=i9 3=i3 4=i0", "", V10},
    {"type = VarRandom\ntrigger1 = 1\nv = 2\nrange = 50", "1=i0 2=i2 3=i50", "", V10},
    {"type = VarRandom\ntrigger1 = 1\nv = 2\nrange = 5, 9", "1=i5 2=i2 3=i9", "", V10},
    {"type = Trans\ntrigger1 = 1\ntrans = Add1", "1=i3 2=i256 3=i128", "", V10},
    {"type = Trans\ntrigger1 = 1\ntrans = add1\nalpha = 100, 156", "1=i3 2=i100 3=i156", "", V10},
    {"type = Trans\ntrigger1 = 1\ntrans = shiny", nullptr, "Invalid trans type: shiny", V10},
    {"type = PosSet\ntrigger1 = 1\ny = 3", "1=i0 2=i1 3=i0 5=f3", "", V10},
    {"type = MakeDust\ntrigger1 = 1\npos2 = 1, 2", "3=i3 4=f1 5=f2 6=f1", "", V10},
    {"type = EnvColor\ntrigger1 = 1\nvalue = 1, 2", nullptr, "", V10},
    {"type = EnvColor\ntrigger1 = 1", "2=i1 3=i0 4=i255 5=i255 6=i255", "", V10},
    {"type = StopSnd\ntrigger1 = 1", nullptr, "Missing channel parameter", V10},
    {"type = SndPan\ntrigger1 = 1\nchannel = 2\nabspan = 5", "1=i2 2=i5 3=i1", "", V10},
    {"type = StateTypeSet\ntrigger1 = 1\nvalue = A\nmovetype = H", "1=i3 2=i2 3=i-1", "", V10},
    {"type = StateTypeSet\ntrigger1 = 1\nstatetype = Q", nullptr, "State type \"Q\" not valid", V10},
    {"type = AssertSpecial\ntrigger1 = 1\nflag = NoKO\nflag3 = invisible", "1=i2 2=i-1 3=i8 4=i0 6=i1", "",
     V10},
    {"type = AssertSpecial\ntrigger1 = 1\nflag2 = nowalk", nullptr, "AssertSpecial flag parameter missing",
     V10},
    {"type = AssertSpecial\ntrigger1 = 1\nflag = nowalk\nflag2 = dance", nullptr,
     "AssertSpecial flag2 \"dance\" not valid", V10},
    {"type = BindToTarget\ntrigger1 = 1\npos = 1, 2, Head", "1=i1 2=i2 3=i-1 4=f1 5=f2", "", V10},
    {"type = BindToTarget\ntrigger1 = 1\npos = 1, Head", nullptr, "", V10},
    {"type = BindToTarget\ntrigger1 = 1\npos = 1, 2, Knee", nullptr, "Invalid bind position: Knee", V10},
    {"type = AngleDraw\ntrigger1 = 1", "4=f-3.40282e+38 5=f1 6=f1", "", V10},
    {"type = HitFallSet\ntrigger1 = 1\nvelocity = 2", "1=i-1 4=f2 5=f-3.40282e+38", "", V10},
    {"type = ExplodBindTime\ntrigger1 = 1\nvalue = 4", "1=i-1 2=i4", "", V10},
    {"type = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d and %d\"\nparams = 1", nullptr, "", V10},
    {"type = DisplayToClipboard\ntrigger1 = 1\ntext = \"%d and %5.2f\"\nparams = 1, 2.5", "1=i1 2=f2.5", "",
     V10},
    {"type = AppendToClipboard\ntrigger1 = 1", nullptr, "Text not specified for appendtoclipboard.", V10},
    {"type = PalFX\ntrigger1 = 1\nmul = 256,256", nullptr, "", V10},
    {"type = HitDef\ntrigger1 = 1\nattr = Q", nullptr, "\nError parsing Hitdef", V10},
    {"type = ReversalDef\ntrigger1 = 1", nullptr,
     "Missing reversal.attr parameter\nError parsing Reversaldef", V10},
    {"type = ReversalDef\ntrigger1 = 1\nreversal.attr = Q", nullptr,
     "Invalid reversal.attr: Q\nError parsing Reversaldef", V10},
    {"type = Helper\ntrigger1 = 1\nhelpertype = ghost", nullptr,
     "Illegal helper type: ghost\nError parsing Helper", V10},
    {"type = Explod\ntrigger1 = 1\npostype = middle", nullptr, "Illegal postype: middle", V10},
};

TEST(SCtrl, GroupTable) {
  for (const GroupCase &c : kGroups) {
    SCOPED_TRACE(c.text);
    StateTextCtrl t(c.text, c.version);
    if (!c.slots) {
      EXPECT_FALSE(t.ok);
      // Rows with no message skip this check, since the compiler may still have left some text.
      if (*c.error) {
        EXPECT_EQ(t.error, c.error);
      }
      // A group that fails must leave no half-built controller in the table.
      EXPECT_EQ(t.table->count, 0);
      continue;
    }
    ASSERT_TRUE(t.ok) << t.error;
    std::istringstream want(c.slots);
    std::string item;
    while (want >> item) {
      // A single digit is read, which is enough for slots 1 to 6. The assertion below stops the
      // test before a bad digit can index outside params.
      int n = item[0] - '0';
      ASSERT_TRUE(n >= 1 && n <= 6);
      // substr(2) drops the slot and the equals sign, so 1=i5 is compared as i5.
      EXPECT_EQ(StateTextValue(&t.elem->params[n - 1]), item.substr(2)) << "slot " << n;
    }
  }
}

TEST(SCtrl, TriggerGroupsAndSettings) {
  {
    StateTextCtrl t("type = Null\ntrigger1 = 1\ntrigger3 = 1\ntriggerall = 2\ntriggerall = 3");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.elem->groupCount, 1);  // group 3 without group 2 is not read
    // Two triggerall lines plus one trigger1; the trigger3 line adds nothing.
    EXPECT_EQ(t.elem->triggers->count, 3);
    // triggerall expressions are filed under group -1 in the order written, so index 1 is the
    // second of them.
    EXPECT_EQ(StateTextValue((Expr *)SlotTableGet(-1, 1, t.elem->triggers)), "i3");
  }
  {
    // The trigger1 lines need not be adjacent: the 5 after trigger2 still becomes the second
    // expression of the first group.
    StateTextCtrl t("type = Null\ntrigger1 = 1\ntrigger2 = 7\ntrigger1 = 5\npersistent = 0");
    ASSERT_TRUE(t.ok);
    EXPECT_EQ(t.elem->groupCount, 2);
    EXPECT_EQ(StateTextValue((Expr *)SlotTableGet(0, 1, t.elem->triggers)), "i5");
    // Groups are keyed from 0, so trigger2 is found under 1.
    EXPECT_EQ(StateTextValue((Expr *)SlotTableGet(1, 0, t.elem->triggers)), "i7");
    EXPECT_EQ(t.elem->persistent, 0);
    EXPECT_EQ(t.elem->ignoreHitPause, 0);
    // The definition keeps its own running count of compiled triggers: 1, 7 and 5 make three.
    EXPECT_EQ(t.def.exprTriggerCount, 3);
  }
  {
    StateTextCtrl t("type = Null\ntrigger1 = 1\npersistent = abc\nignorehitpause = 1");
    ASSERT_TRUE(t.ok);
    // A word where a number is expected reads as 0. That is not the same as leaving the key out,
    // which gives 1, as the last block shows.
    EXPECT_EQ(t.elem->persistent, 0);
    EXPECT_EQ(t.elem->ignoreHitPause, 1);
    EXPECT_EQ(t.elem->type, SCTRL_NONE);
    // Inserted keyed (type code, controller index).
    EXPECT_EQ(SlotTableFind(t.table, SCTRL_NONE, 1), 0);
  }
  {
    StateTextCtrl t("type = Null\ntrigger1 = 1");
    EXPECT_EQ(t.elem->persistent, 1);
  }
}

// Enough keys for every controller's required ones.
std::string MinimalKeys(const char *name) {
  // Keys that a controller does not use are ignored, so one list can serve all names. A new
  // controller with another required key needs it added here.
  std::string keys =
      "v = 1\nchannel = 0\nstateno = 1\nflag = noko\ntext = \"x\"\nreversal.attr = SA\n"
      "statetype = S\ndest = 1,1\n";
  // EnvColor wants three numbers and refuses a shorter list, while the others get a single value.
  keys += strcmp(name, "envcolor") == 0 ? "value = 1,1,1\n" : "value = 1\n";
  return keys;
}

TEST(SCtrl, EveryNameCompiles) {
  // Adding or removing a name stops the build here, a reminder to revisit the expected number of
  // distinct codes below as well.
  static_assert(SCTRL_NAME_COUNT == 91, "91 names");
  int codes[600] = {};
  int distinct = 0;
  for (const SCtrlNameInfo &n : SCtrlNames) {
    SCOPED_TRACE(n.name);
    StateTextCtrl t(std::string("type = ") + n.name + "\ntrigger1 = 1\n" + MinimalKeys(n.name));
    ASSERT_TRUE(t.ok) << t.error;
    EXPECT_EQ(t.elem->type, n.code);
    // Keeps the code inside the 600 counters before it is used as an index; a larger code needs a
    // larger array.
    ASSERT_TRUE(n.code >= 0 && n.code < 600);
    // Only the first name to use a code raises distinct, so names that share a code count once.
    if (!codes[n.code]++) distinct++;
  }
  // 91 names on 87 codes: four of the names repeat a code that another name already has.
  EXPECT_EQ(distinct, 87);
}

// The format has one letter per value, i or f. The result is how many values were read, and end
// shows where reading stopped. With ii, the text 1, 2, 3 gives 2 and leaves the comma and the 3. A
// syntax error in the first value gives 0 and leaves the text whole. The i:, format stops before
// the comma, so the caller can read the word after it.
TEST(SCtrlParse, ParamList) {
  const struct {
    const char *text;
    const char *format;
    int count;
    const char *rest;
  } cases[] = {
      {"1, 2", "ii", 2, ""},     {"1", "ii", 1, ""},          {"1, 2, 3", "ii", 2, ", 3"},
      {"", "ii", 0, ""},         {"1,", "ii", 1, ""},         {"(1, 2", "ii", 0, "(1, 2"},
      {"4, h", "i:,", 1, ", h"}, {"1, 2.5, 3", "ifi", 3, ""}, {"1 x", "i", 0, "1 x"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // Zeroed because all three are freed below, although a short list fills fewer of them.
    Expr e[3] = {};
    const char *end = nullptr;
    EXPECT_EQ(SCtrlParseParamList(c.text, c.format, nullptr, &end, &e[0], &e[1], &e[2]), c.count);
    EXPECT_STREQ(end, c.rest);
    for (Expr &x : e) ExprFree(&x);
  }
}

TEST(SCtrlParse, PosTypeAssertSoundAndPairs) {
  const struct {
    const char *word;
    // Case is ignored and -1 marks an unknown or empty word. p3 is not unknown: it gets the same
    // code as p1.
    int code;
  } pos[] = {{"p1", 0},   {"P2", 5},    {"p3", 0}, {"Front", 1}, {"back", 2},
             {"left", 3}, {"RIGHT", 4}, {"x", -1}, {"", -1}};
  for (const auto &c : pos) EXPECT_EQ(SCtrlParsePosType(c.word), c.code) << c.word;

  int bit = -1, group = -1;
  EXPECT_TRUE(SCtrlParseAssertFlag("TimerFreeze", &bit, &group));
  EXPECT_EQ(bit, 7);
  EXPECT_EQ(group, SCTRL_ASSERT_GAME);
  EXPECT_TRUE(SCtrlParseAssertFlag("unguardable", &bit, &group));
  // The same bit as TimerFreeze but in the other group, so a bit means nothing without its group.
  EXPECT_EQ(bit, 7);
  EXPECT_EQ(group, SCTRL_ASSERT_PLAYER);
  // The whole word must match; beginning with a known flag is not enough.
  EXPECT_FALSE(SCtrlParseAssertFlag("noko2", &bit, &group));

  const struct {
    const char *text;
    int ok;
    // 1 after an F prefix, 0 after an s prefix, and left at the caller's -1 when there is no
    // prefix. It may be set even though the parse fails, as with the trailing x after F5, 2, so
    // the result has to be looked at first.
    int common;
    // A missing sound number becomes 0, so a lone 3 means group 3, number 0.
    const char *group, *number;
  } snd[] = {{"F5, 2", 1, 1, "i5", "i2"}, {"s7,1", 1, 0, "i7", "i1"}, {"3", 1, -1, "i3", "i0"},
             {"F5, 2 x", 0, 1, "", ""},   {"G5", 0, -1, "", ""},      {"5,2,1", 0, -1, "", ""}};
  for (const auto &c : snd) {
    SCOPED_TRACE(c.text);
    Expr g{}, n{};
    int common = -1;
    EXPECT_EQ(SCtrlParseSoundRef(c.text, &common, &g, &n, nullptr), c.ok);
    EXPECT_EQ(common, c.common);
    if (c.ok) {
      EXPECT_EQ(StateTextValue(&g), c.group);
      EXPECT_EQ(StateTextValue(&n), c.number);
    }
    ExprFree(&g);
    ExprFree(&n);
  }

  const struct {
    const char *text;
    int ok;
    // n in either place stores -FLT_MAX for none. A missing second value is different and becomes
    // the integer 0. The n must stand alone: nope is refused, and so is text after the pair.
    const char *a, *b;
  } pairs[] = {{"n, n", 1, "f-3.40282e+38", "f-3.40282e+38"},
               {"-4, 0", 1, "f-4", "f0"},
               {"N", 1, "f-3.40282e+38", "i0"},
               {"2, n x", 0, "", ""},
               {"nope, 1", 0, "", ""}};
  for (const auto &c : pairs) {
    SCOPED_TRACE(c.text);
    Expr a{}, b{};
    EXPECT_EQ(SCtrlParseFloatPairOrNone(&a, c.text, &b, nullptr), c.ok);
    if (c.ok) {
      EXPECT_EQ(StateTextValue(&a), c.a);
      EXPECT_EQ(StateTextValue(&b), c.b);
    }
    ExprFree(&a);
    ExprFree(&b);
  }
}

// The text must be one quoted string. Backslash escapes are decoded while parsing, but %% stays
// doubled because the formatter reads the text again later. A star is refused, since in printf it
// would take a width or precision from the arguments, and so is %s, because parameters are
// numbers.
TEST(ClipFmt, AcceptAndReject) {
  const struct {
    const char *text;
    int count;  // -1: rejected
    const char *error;
    const char *decoded;
  } cases[] = {
      {"\"life %d of %i\"", 2, "", "life %d of %i"},
      {"\"%5.2f%%\"", 1, "", "%5.2f%%"},
      {"\"%+-#8e\"", 1, "", "%+-#8e"},
      {"\"a\\tb\\n\\\"\\\\\"", 0, "", "a\tb\n\"\\"},
      {"\"%*d\"", -1, "Invalid format specifier in \"%*d\"", nullptr},
      {"\"%.*f\"", -1, "Invalid format specifier in \"%.*f\"", nullptr},
      {"\"%5%\"", -1, "Invalid format specifier in \"%5%\"", nullptr},
      {"\"%s\"", -1, "Invalid format specifier in \"%s\"", nullptr},
      {"\"%d%d%d%d%d%d%d\"", -1, "More than 6 parameters in \"%d%d%d%d%d%d%d\"", nullptr},
      {"no quote", -1, "Message text not quote-delimited.", nullptr},
      {"\"open", -1, "Message text not quote-delimited: \"open", nullptr},
      {"\"x\" y", -1, "Trailing non-delimited text detected: \"x\" y", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    // The error text is shared by all parses, so it is cleared to keep an earlier row's message
    // out of this one.
    ErrorTextClear();
    ClipFmt *f = ClipFmtParse(c.text);
    if (c.count < 0) {
      EXPECT_EQ(f, nullptr);
      EXPECT_STREQ(ErrorTextGet(), c.error);
      continue;
    }
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->count, c.count);
    EXPECT_STREQ(f->text, c.decoded);
    // The parse result belongs to the caller and is released with a single free.
    free(f);
  }
  ClipFmt *f = ClipFmtParse("\"at %5.2f now %i\"");
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(f->kinds[0], CLIPFMT_FLOAT);
  EXPECT_EQ(f->positions[0], 3);
  EXPECT_EQ(f->lengths[0], 5);
  EXPECT_EQ(f->kinds[1], CLIPFMT_INT);
  // Positions count characters of the decoded text. The first specifier starts at 3 and is 5 long,
  // ending at 8; the five characters of the word now and its spaces bring the second to 13.
  EXPECT_EQ(f->positions[1], 13);
  free(f);
}

}  // namespace
