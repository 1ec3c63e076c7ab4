// State definitions: files of statedef groups -> the table's states, their
// entry settings and controllers, or the error chain.
#include <gtest/gtest.h>

#include <cfloat>
#include <fstream>
#include <sstream>
#include <string>

#include "characters/CharDef.h"
#include "characters/script/HitDef.h"
#include "characters/script/Projectile.h"
#include "characters/script/SCtrl.h"
#include "characters/script/StateDef.h"
#include "core/Containers.h"
#include "core/Log.h"
#include "core/TxtParse.h"
#include "support/StateText.h"

namespace {

// Loads state files from text and checks the table of states they produce or the chain of messages
// a failure leaves. Loaded parses the text, runs StateDefLoadFile, copies the error text and owns
// the table until it goes out of scope; Append reads a further file into that same table. The
// tests look a state up by number and read its settings and its slot table of controllers. A
// failed load leaves the table null, so it must be checked before State is called.
struct Loaded {
  explicit Loaded(const std::string &text, int version = CHAR_VERSION_1_0) {
    StateTextDefInit(&def, version);
    TxtParseFile *f = StateTextParse(text);
    // Cleared after the text is parsed, so that error holds only what the loader itself reports.
    ErrorTextClear();
    table = StateDefLoadFile(f, &def);
    error = ErrorTextGet();
    // The parsed file is closed while the table lives on, so states must not keep pointers into
    // its text.
    TxtParseClose(f);
  }
  // Also runs after a failed load, so StateDefFreeTable has to accept null.
  ~Loaded() { StateDefFreeTable(table); }
  // Returns the loader's result and replaces error. The table stays with this object when the
  // append fails.
  int Append(const std::string &text) {
    TxtParseFile *f = StateTextParse(text);
    ErrorTextClear();
    int ok = StateDefAppendFile(f, table, &def);
    error = ErrorTextGet();
    TxtParseClose(f);
    return ok;
  }
  // States are keyed by number with a second key of 0; the result is null when there is no such
  // state.
  StateDef *State(int n) const { return (StateDef *)SlotTableGet(n, 0, table->states); }
  CharDef def{};
  StateDefTable *table = nullptr;
  std::string error;
};

const char kNull[] = "type = Null\ntrigger1 = 1\n";

TEST(StateDef, EntrySettings) {
  Loaded l(
      std::string("[Statedef 200]\ntype = A\nmovetype = H\nphysics = U\njuggle = 3\nsprpriority = 2\n"
                  "velset = 4\nctrl = 1\nanim = 210\npoweradd = 25\nhitdefpersist = 1\n[State 200, 1]\n") +
      kNull + "[Statedef 0]\n[State 0, 1]\n" + kNull + "[State 0, 2]\n" + kNull);
  ASSERT_TRUE(l.table) << l.error;
  StateDef *s = l.State(200);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->type, 3);
  EXPECT_EQ(s->movetype, 2);
  // U is stored as -1, apart from the 0 that an omitted physics gets in state 0 below.
  EXPECT_EQ(s->physics, -1);
  EXPECT_EQ(StateTextValue(&s->juggle), "i3");
  EXPECT_EQ(s->sprPriorityGiven, 1);
  EXPECT_EQ(StateTextValue(&s->velsetX), "f4");
  // velset = 4 names only x, so y keeps the -FLT_MAX mark for not given.
  EXPECT_EQ(StateTextValue(&s->velsetY), "f-3.40282e+38");
  EXPECT_EQ(StateTextValue(&s->ctrl), "i1");
  EXPECT_EQ(StateTextValue(&s->anim), "i210");
  EXPECT_EQ(StateTextValue(&s->poweradd), "i25");
  EXPECT_EQ(StateTextValue(&s->hitdefpersist), "i1");
  s = l.State(0);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->controllers->count, 2);
  EXPECT_EQ(s->type, 1);
  EXPECT_EQ(s->movetype, 0);
  EXPECT_EQ(s->physics, 0);
  // Sprite priority has a separate flag for being given, while juggle and ctrl use -1 and the
  // velocities use -FLT_MAX.
  EXPECT_EQ(s->sprPriorityGiven, 0);
  EXPECT_EQ(StateTextValue(&s->juggle), "i-1");
  EXPECT_EQ(StateTextValue(&s->ctrl), "i-1");
  EXPECT_EQ(StateTextValue(&s->velsetX), "f-3.40282e+38");
}

TEST(StateDef, NegativeStatesReadNoKeys) {
  // In an ordinary state the type Q and the open bracket would both be errors. The load succeeds
  // here because a negative state's keys are not read at all.
  Loaded l(std::string("[Statedef -2]\ntype = Q\nctrl = (\n[State -2, 1]\n") + kNull);
  ASSERT_TRUE(l.table) << l.error;
  StateDef *s = l.State(-2);
  // Not the 1 that an ordinary state gets when it omits type.
  EXPECT_EQ(s->type, 0);
  EXPECT_EQ(s->ctrl.count, 0);
}

TEST(StateDef, ControllerIndexesAndGroups) {
  Loaded l(std::string("[Statedef 5]\n[State 5, 7]\n") + kNull + "[State 5, label]\n" + kNull +
           "[State 5]\n" + kNull + "[Other]\nx = 1\n[State 5, 9]\n" + kNull);
  ASSERT_TRUE(l.table) << l.error;
  SlotTable *c = l.State(5)->controllers;
  EXPECT_EQ(c->count, 3);  // the group after [Other] belongs to no state
  // The index comes from the header: 7 as written, 0 for a label that is no number, and -1 when
  // there is no comma part.
  EXPECT_GE(SlotTableFind(c, SCTRL_NONE, 7), 0);
  EXPECT_GE(SlotTableFind(c, SCTRL_NONE, 0), 0);
  EXPECT_GE(SlotTableFind(c, SCTRL_NONE, -1), 0);
}

TEST(StateDef, ErrorChains) {
  const struct {
    std::string text;
    // The innermost message comes first and each level adds a line: the controller, then its
    // [State] header, then its [Statedef]. A leading newline means that the inner step failed
    // without a message of its own. The velset row with three numbers fails under 1.0 but loads
    // under the older version, hence its empty error.
    const char *error;
    int version;
  } cases[] = {
      {"[State 0, 1]\n" + std::string(kNull), "Need at least one statedef", CHAR_VERSION_1_0},
      {"[Statedef 3]\ntype = S\n", "Need at least one state controller\nError in [Statedef 3]",
       CHAR_VERSION_1_0},
      {"[Statedef 3]\ntype = W\n[State 3, 1]\n" + std::string(kNull),
       "State type \"W\" not valid\nError in [Statedef 3]", CHAR_VERSION_1_0},
      {"[Statedef 3]\nmovetype = W\n[State 3, 1]\n" + std::string(kNull),
       "State movetype \"W\" not valid\nError in [Statedef 3]", CHAR_VERSION_1_0},
      {"[Statedef 3]\nphysics = W\n[State 3, 1]\n" + std::string(kNull),
       "State physics \"W\" not valid\nError in [Statedef 3]", CHAR_VERSION_1_0},
      {"[Statedef 3]\n[State 3, a]\ntype = Bogus\ntrigger1 = 1\n",
       "Not a valid elem type: bogus\nError parsing [State 3, a]\nError in [Statedef 3]", CHAR_VERSION_1_0},
      {"[Statedef 3]\n[State 3, a]\ntype = Null\ntrigger1 = 1\ntrigger2 = (\n",
       "\nError parsing trigger2, 1\nError parsing [State 3, a]\nError in [Statedef 3]", CHAR_VERSION_1_0},
      {"[Statedef 3]\nvelset = 1, 2, 3\n[State 3, 1]\n" + std::string(kNull), "\nError in [Statedef 3]",
       CHAR_VERSION_1_0},
      {"[Statedef 3]\nvelset = 1, 2, 3\n[State 3, 1]\n" + std::string(kNull), "", 0x00090000},
      {"[Statedef 3]\n[State 3, 1]\ntype = VarRangeSet\ntrigger1 = 1\n",
       "VarRangeSet value not specified.\nError parsing [State 3, 1]\nError in [Statedef 3]",
       CHAR_VERSION_1_0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    Loaded l(c.text, c.version);
    // An empty expected error stands for a successful load.
    EXPECT_EQ(l.table != nullptr, !*c.error);
    EXPECT_EQ(l.error, c.error);
  }
}

TEST(StateDef, FirstDefinitionInLoadOrderWins) {
  Loaded l(std::string("[Statedef 10]\nanim = 1\n[State 10, 1]\n") + kNull);
  ASSERT_TRUE(l.table);
  ASSERT_TRUE(l.Append(std::string("[Statedef 10]\nanim = 2\n[State 10, 1]\n") + kNull +
                       "[Statedef 11]\n[State 11, 1]\n" + kNull));
  // The repeated state 10 is stored as well, making 10, 10 and 11. The lookup returns the earlier
  // one, so files loaded first take precedence.
  EXPECT_EQ(l.table->states->count, 3);
  EXPECT_EQ(StateTextValue(&l.State(10)->anim), "i1");
  EXPECT_TRUE(l.State(11));
  // An appended file with no statedef fails silently, whereas a first load reports that it needs
  // at least one.
  EXPECT_FALSE(l.Append("[Other]\n"));
  EXPECT_EQ(l.error, "");
  EXPECT_FALSE(l.Append("[Statedef 12]\n[State 12, 1]\ntype = Nope\ntrigger1 = 1\n"));
  EXPECT_EQ(l.error, "Not a valid elem type: nope\nError parsing [State 12, 1]\nError in [Statedef 12]");
}

TEST(StateDef, EveryControllerWithEveryKey) {
  // Built from the source directory, so the working directory does not matter. A file that cannot
  // be opened gives empty text, and the load check below then fails.
  std::ifstream in(std::string(TOVAK_SOURCE_DIR) + "/tests/characters/script/fixtures/every_controller.st");
  std::stringstream ss;
  ss << in.rdbuf();
  Loaded l(ss.str());
  ASSERT_TRUE(l.table) << l.error << " / " << LibErrorTextGet();
  StateDef *s = l.State(100);
  ASSERT_TRUE(s);
  EXPECT_EQ(s->controllers->count, SCTRL_NAME_COUNT);
  int seen[600] = {};
  for (void *r = SlotTableFirst(s->controllers); r; r = SlotTableNext(s->controllers)) {
    SCtrlElem *c = (SCtrlElem *)r;
    // Guards the index into seen on the next line.
    ASSERT_TRUE(c->type >= 0 && c->type < 600);
    seen[c->type]++;
    EXPECT_EQ(c->groupCount, 2);
    EXPECT_EQ(c->triggers->count, 4);
    EXPECT_EQ(c->persistent, 0);
    EXPECT_EQ(c->ignoreHitPause, 1);
  }
  // Every name once: the codes shared by several names count them all.
  for (const SCtrlNameInfo &n : SCtrlNames) {
    int names = 0;
    // Counts the names that share this code; the fixture holds one controller per name, so the
    // code must have been seen that many times.
    for (const SCtrlNameInfo &m : SCtrlNames) names += m.code == n.code;
    EXPECT_EQ(seen[n.code], names) << n.name;
  }
  // A sample of what the blocks hold.
  int proj = SlotTableFind(s->controllers, SCTRL_PROJECTILE, 39);
  ASSERT_GE(proj, 0);
  // The element does not carry the block's type, so the cast must agree with the type code used in
  // the lookup. Here 39 is the controller index from the fixture's header.
  ProjectileParams *pb = (ProjectileParams *)((SCtrlElem *)SlotTableAt(s->controllers, proj))->block;
  ASSERT_TRUE(pb->afterImage);
  EXPECT_EQ(pb->hit.attr, 1 | 2 | 8);
  EXPECT_EQ(pb->hit.airAnimType, HIT_ANIM_UP);
  int rev = SlotTableFind(s->controllers, SCTRL_REVERSALDEF, 24);
  ASSERT_GE(rev, 0);
  // A ReversalDef keeps its data in the HitDef block. 7 is the SCA mask and 56 adds the bits 8, 16
  // and 32, 63 in all.
  EXPECT_EQ(((HitDefParams *)((SCtrlElem *)SlotTableAt(s->controllers, rev))->block)->reversalAttr, 7 | 56);
}

}  // namespace
