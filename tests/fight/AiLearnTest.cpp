// The computer players' learning: the learned-AI file against files packed by
// Python's struct, the blend, the observation of moves and the safe save.
#include "fight/AiLearn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cfloat>
#include <cstring>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "core/Containers.h"
#include "core/Log.h"
#include "graphics/Anim.h"
#include "graphics/scene/AnimPlayer.h"
#include "support/RunCommand.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// Registered while globals are initialised, which is before the tests run, as GoogleTest requires.
// GoogleTest owns the object and deletes it.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_ailearn"));

// A file that cannot be opened gives an empty string and no error, so a caller that depends on the
// contents has to check them.
std::string Slurp(const std::string &path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The temporary stream closes at the end of the statement, so the bytes are written out before the
// next call reads the file. Old contents are replaced.
void Put(const std::string &path, const std::string &bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

// good.ai, clamp.ai and full.ai, made once by the Python writer.
void MakeFixtures() {
  // The flag is set after the writer has succeeded, so a failed run is tried again by the next
  // test. The ASSERT leaves just this function; the calling test goes on and fails at its own
  // load.
  static bool made = false;
  if (made) return;
  CommandResult r = RunCommand(std::string("python3 ") + TOVAK_SOURCE_DIR + "/tests/fight/ai_fixtures.py .");
  ASSERT_EQ(0, r.exitCode) << r.out;
  made = true;
}

// Frees the tables on each way out of a test, including a failed ASSERT, which returns early.
struct Tables {
  AiLearnTables t{};
  ~Tables() { AiFreeTables(&t); }
};

// The pointer leads into the table itself and is null for a state that is not stored. The second
// key is 0 throughout this file.
const AiLearnRecord *Rec(SlotTable *table, int stateno) {
  return (const AiLearnRecord *)SlotTableGet(stateno, 0, table);
}

// Takes its arguments in the field order of AiStat. The bounds must match exactly, mean and
// deviation within float rounding.
void ExpectStat(const AiStat &s, float mean, int lo, int hi, float dev) {
  EXPECT_FLOAT_EQ(mean, s.mean);
  EXPECT_EQ(lo, s.min);
  EXPECT_EQ(hi, s.max);
  EXPECT_FLOAT_EQ(dev, s.dev);
}

TEST(AiLoadHints, ReadsAFilePackedByPython) {
  MakeFixtures();
  Tables a;
  ASSERT_EQ(1, AiLoadHints("good.ai", &a.t)) << ErrorTextGet();
  ASSERT_EQ(2, a.t.ground->count);
  ASSERT_EQ(1, a.t.air->count);

  const AiLearnRecord *punch = Rec(a.t.ground, 200);
  ASSERT_TRUE(punch);
  EXPECT_EQ(punch, SlotTableFirst(a.t.ground));  // file order is table order
  EXPECT_EQ(2, punch->entryCount);
  EXPECT_EQ(20, punch->entries[1].stateno);
  EXPECT_EQ(1, punch->entries[1].ctrl);
  EXPECT_EQ(1, punch->stateType);
  EXPECT_EQ(3, punch->cmds[0]);
  EXPECT_EQ(7, punch->cmds[1]);
  EXPECT_EQ(-1, punch->cmds[2]);
  ExpectStat(punch->firstAttack.forward, 12.5f, 12, 13, 1.5f);
  ExpectStat(punch->lastAttack[2].ticks, 9.0f, 8, 10, 0.75f);
  // The three places stand for how the move met the opponent: 0 for no contact, 1 for guarded, 2
  // for hit. This move has data for the hit and none for the miss.
  EXPECT_TRUE(AiTripleIsEmpty(&punch->lastAttack[0]));
  ExpectStat(punch->attackReach.right, 55.0f, 50, 60, 2.5f);
  EXPECT_TRUE(AiBoxIsEmpty(&punch->hurtExtent));
  EXPECT_EQ(0x13, punch->hitFlags);
  EXPECT_EQ(7, punch->guardFlags);
  EXPECT_EQ(0x1001, punch->attr);
  ExpectStat(punch->damage, 57.0f, 50, 64, 3.25f);
  EXPECT_FLOAT_EQ(18.0f, punch->ctrlRegained[0].ticks.mean);
  ExpectStat(punch->moveOver[1].ticks, 25.0f, 24, 26, 0.5f);

  ASSERT_TRUE(Rec(a.t.ground, 400));
  EXPECT_EQ(2, Rec(a.t.ground, 400)->stateType);
  const AiLearnRecord *kick = Rec(a.t.air, 600);
  ASSERT_TRUE(kick);
  EXPECT_EQ(0x10, kick->reversalAttr);
  EXPECT_EQ(-1, kick->cmds[0]);

  // The boxes of the base states are kept apart from the move records and are fetched by index.
  AiBox walk;
  AiLearnedBoxGet(&a.t, 1, &walk);
  ExpectStat(walk.left, -21.0f, -21, -21, 0.0f);
  ExpectStat(walk.right, 21.0f, 21, 21, 0.0f);
}

// The used count and the command list's end come from the file and index
// the record's arrays: both are kept inside them.
TEST(AiLoadHints, KeepsTheEntryCountAndCommandListInsideTheRecord) {
  MakeFixtures();
  Tables a;
  ASSERT_EQ(1, AiLoadHints("clamp.ai", &a.t)) << ErrorTextGet();
  const AiLearnRecord *r = Rec(a.t.ground, 210);
  ASSERT_TRUE(r);
  EXPECT_EQ(AI_ENTRY_SLOTS, r->entryCount);
  // The last slot is kept for the -1, so a full list holds AI_CMD_SLOTS - 1 commands. Without that
  // end the copy below would run past the array.
  EXPECT_EQ(5, r->cmds[AI_CMD_SLOTS - 2]);
  EXPECT_EQ(-1, r->cmds[AI_CMD_SLOTS - 1]);
  int list[AI_CMD_SLOTS];
  IntListCopy(r->cmds, list);
  EXPECT_EQ(0, IntListAppend(list, 6));  // nine commands: full
}

TEST(AiSaveHints, WritesBackTheSameBytes) {
  MakeFixtures();
  Tables a, b;
  ASSERT_EQ(1, AiLoadHints("good.ai", &a.t)) << ErrorTextGet();
  ASSERT_EQ(1, AiSaveHints("once.ai", &a.t)) << ErrorTextGet();
  ASSERT_EQ(1, AiLoadHints("once.ai", &b.t)) << ErrorTextGet();
  ASSERT_EQ(1, AiSaveHints("twice.ai", &b.t)) << ErrorTextGet();
  // The first comparison ties the writer to the bytes Python packed, the second shows that another
  // load and save changes nothing more.
  EXPECT_EQ(0, system("cmp good.ai once.ai"));
  EXPECT_EQ(0, system("cmp once.ai twice.ai"));
}

TEST(AiLoadHints, RefusesBadFiles) {
  MakeFixtures();
  const std::string good = Slurp("good.ai");
  // Slurp gives an empty string for a missing file, and the cases below cut and patch beyond the
  // 64-byte header.
  ASSERT_GT(good.size(), 64u);
  struct Case {
    const char *name;
    std::string bytes;
    const char *message;
  };
  // Overwrites as many bytes as b holds in a copy of the good file, so size and later offsets stay
  // the same. Numbers are stored low byte first: \xdb\x07 at 16 is 0x07db, the year 2011, and \x1c
  // at 19 is day 28. The version needs an explicit length because its zero bytes would end a C
  // string.
  auto with = [&](size_t at, const std::string &b) { return std::string(good).replace(at, b.size(), b); };
  const Case cases[] = {
      {"short header", good.substr(0, 40), "Error reading file header"},
      {"signature", with(0, "TarvonelAIC"), "Not an AI file"},
      {"version", with(12, std::string("\x01\x01\0\0", 4)), "Incorrect AI version"},
      {"date", with(19, "\x1c"), "Different TOVAK version for AI hints: 2010.06.28"},
      {"year", with(16, std::string("\xdb\x07", 2)), "Different TOVAK version for AI hints: 2011.06.29"},
      {"cut in a record", good.substr(0, 64 + 4 + 600), "Error reading AI file: it ends early"},
      {"no learned block", good.substr(0, good.size() - 10), "Error reading AI file: it ends early"},
      {"negative count", with(64, "\xff\xff\xff\xff"), "Error reading AI file: a negative record count"},
      {"81 ground moves", Slurp("full.ai"), "Out of AI learning space"},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    Put("bad.ai", k.bytes);
    Tables a;
    // Without this, the message of the case before could satisfy the comparison below.
    ErrorTextClear();
    EXPECT_EQ(0, AiLoadHints("bad.ai", &a.t));
    EXPECT_STREQ(k.message, ErrorTextGet());
  }
  Tables a;
  // A missing file returns 0 like a bad one but leaves the error text alone, which lets a caller
  // tell a character with nothing learned yet from a damaged file.
  ErrorTextSet("untouched");
  EXPECT_EQ(0, AiLoadHints("missing.ai", &a.t));
  EXPECT_STREQ("untouched", ErrorTextGet());
  EXPECT_TRUE(a.t.ground && a.t.air);  // empty tables to learn into
}

// A save that cannot complete leaves the old file as it was and no temporary
// file behind.
TEST(AiSaveHints, AFailedSaveKeepsTheOldFile) {
  MakeFixtures();
  Tables a;
  ASSERT_EQ(1, AiLoadHints("good.ai", &a.t));
  const std::string old = "the old learned data";

  mkdir("ro", 0755);
  Put("ro/x.ai", old);
  // The mode is on the file, not on its directory. Renaming a new file over it would still work,
  // so the refusal has to come from looking at the file itself.
  chmod("ro/x.ai", 0444);
  EXPECT_EQ(0, AiSaveHints("ro/x.ai", &a.t));
  EXPECT_EQ(old, Slurp("ro/x.ai"));
  EXPECT_NE(std::string::npos, Slurp("tovak.log").find("AI info not saved: ro/x.ai is read-only"));

  // A disk that fills up: the write fails past 1,000 bytes.
  mkdir("full", 0755);
  Put("full/x.ai", old);
  // The limit goes into a child process because a lowered hard limit cannot normally be raised
  // again and would also hold for the files of later tests.
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    // By default this signal ends the process at the limit. Ignored, it lets the write fail with
    // an error, which is the case to test.
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {1000, 1000};
    setrlimit(RLIMIT_FSIZE, &lim);
    // _exit skips the exit handlers and test teardown inherited from the parent. The child reports
    // 0 when the save returned failure, as it should.
    _exit(AiSaveHints("full/x.ai", &a.t) == 0 ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(pid, waitpid(pid, &status, 0));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(0, WEXITSTATUS(status)) << "the save reported success";
  EXPECT_EQ(old, Slurp("full/x.ai"));
  // One entry means that just x.ai is left, with no temporary file beside it.
  EXPECT_EQ(0, system("test $(ls full | wc -l) -eq 1"));

  // Without tables there is nothing to write, and the save reports failure.
  AiLearnTables none{};
  EXPECT_EQ(0, AiSaveHints("none.ai", &none));
}

TEST(AiMerge, BlendsStatistics) {
  struct Case {
    // The new mean is 95% old and 5% new: 10 and 20 give 9.5 + 1 = 10.5. The deviation moves the
    // same way towards the whole part of the distance from the old mean: 2.0 with a distance of 10
    // gives 1.9 + 0.5 = 2.4. Minimum and maximum widen to cover both sides.
    AiStat d, s;
    AiStat want;
  } cases[] = {
      {{10.0f, 5, 5, 0.0f}, {20.0f, 3, 30, 0.0f}, {10.5f, 3, 30, 0.5f}},
      {{20.0f, 1, 9, 2.0f}, {10.0f, 4, 4, 0.0f}, {19.5f, 1, 9, 2.4f}},
      {{4.0f, 4, 4, 2.0f}, {3.9f, 3, 4, 0.0f}, {3.995f, 3, 4, 1.9f}},  // |trunc(-0.1)| is 0
  };
  for (const Case &k : cases) {
    AiStat d = k.d;
    AiStatBlend(&d, &k.s);
    ExpectStat(d, k.want.mean, k.want.min, k.want.max, k.want.dev);
  }
}

// A record that holds nothing yet. Zeroed triples already count as empty, but the command list
// needs its -1 and the boxes their empty value before they can be widened or merged.
AiLearnRecord NewRecord(int stateno) {
  AiLearnRecord r{};
  r.stateno = stateno;
  r.stateType = STATETYPE_S;
  r.cmds[0] = -1;
  AiBoxSetEmpty(&r.attackReach);
  AiBoxSetEmpty(&r.hurtExtent);
  return r;
}

TEST(AiMerge, MergesRecordsPartByPart) {
  AiLearnRecord d = NewRecord(200), s = NewRecord(200);
  d.entries[0] = {0, 1, 0, 1};
  d.entryCount = 1;
  s.entries[0] = {0, 1, 0, 1};
  s.entries[1] = {20, 1, 0, 1};
  s.entryCount = 2;
  // The lists differ in length as well, so the merge has to bring its own end: afterwards the 8 of
  // the source is followed by -1, with no 4 left over.
  d.cmds[0] = 3, d.cmds[1] = 4, d.cmds[2] = -1;
  s.cmds[0] = 8, s.cmds[1] = 9, s.cmds[2] = -1;
  AiTripleSet(&d.lastAttack[2], 10, 30, 0);  // s has no hit triple
  AiTripleSet(&s.lastAttack[1], 12, 20, 0);
  AiTripleSet(&d.lastAttack[1], 10, 20, 0);
  AiTripleSet(&s.moveOver[0], 30, 0, 0);
  AiBoxWiden(&s.attackReach, 10, -60, 40, -20);
  AiBoxWiden(&d.hurtExtent, -20, -80, 20, 0);
  AiBoxWiden(&s.hurtExtent, -40, -80, 20, 0);
  d.hitFlags = 3, s.hitFlags = 5;
  d.guardFlags = s.guardFlags = 2;
  d.attr = 0x1001, s.attr = 0;
  d.reversalAttr = 0x10, s.reversalAttr = 0x20;

  // The last argument picks the contact kind whose ending is merged. With 1, moveOver[0] of the
  // source is left out; the later call with -1 takes in every kind.
  AiMergeRecord(&d, &s, 1);
  EXPECT_EQ(2, d.entryCount);
  EXPECT_EQ(20, d.entries[1].stateno);
  EXPECT_EQ(8, d.cmds[0]);
  EXPECT_EQ(-1, d.cmds[1]);
  EXPECT_FLOAT_EQ(10.0f, d.lastAttack[2].ticks.mean);  // an empty source changes nothing
  // 10 * 0.95 + 12 * 0.05 = 10.1.
  EXPECT_FLOAT_EQ(10.1f, d.lastAttack[1].ticks.mean);
  EXPECT_TRUE(AiTripleIsEmpty(&d.moveOver[0]));      // another kind than the one merged
  EXPECT_FLOAT_EQ(40.0f, d.attackReach.right.mean);  // an empty box takes the source whole
  // -20 * 0.95 - 40 * 0.05 = -21.
  EXPECT_FLOAT_EQ(-21.0f, d.hurtExtent.left.mean);
  // Flags that disagree, 3 against 5, become -1. Equal flags stay as they are, and a source of 0,
  // as with attr below, does not disturb a known value.
  EXPECT_EQ(-1, d.hitFlags);
  EXPECT_EQ(2, d.guardFlags);
  EXPECT_EQ(0x1001, d.attr);
  EXPECT_EQ(-1, d.reversalAttr);

  AiMergeRecord(&d, &s, -1);
  EXPECT_FLOAT_EQ(30.0f, d.moveOver[0].ticks.mean);

  AiLearnRecord many = NewRecord(200);
  for (int i = 0; i < AI_ENTRY_SLOTS; i++) many.entries[i] = {100 + i, 1, 0, 1};
  many.entryCount = AI_ENTRY_SLOTS;
  // The source fills its whole entry list, so the merge has to stop at the size of the array.
  AiMergeRecord(&d, &many, -1);
  EXPECT_EQ(AI_ENTRY_SLOTS, d.entryCount);
  EXPECT_EQ(129, d.entries[AI_ENTRY_SLOTS - 1].stateno);
}

// ---- observation ----------------------------------------------------------

// A player record with just what the learner reads, and two animation frames.
struct Watched {
  std::unique_ptr<Player> p = std::make_unique<Player>();
  AnimPlayer anim{};
  AnimElement idle{}, strike{};
  // The idle frame has just a body box; the strike adds an attack box and a body that leans 10
  // further forward. Learning is checked with EXPECT because ASSERT cannot be used in a
  // constructor.
  Watched() {
    idle.clsn2 = ClsnListCreate(1);
    ClsnListAdd(idle.clsn2, -15, -70, 15, 0);
    strike.clsn1 = ClsnListCreate(1);
    ClsnListAdd(strike.clsn1, 10, -60, 40, -40);
    strike.clsn2 = ClsnListCreate(1);
    ClsnListAdd(strike.clsn2, -15, -70, 25, 0);
    p->anim = &anim;
    anim.element = &idle;
    p->facing = 1;
    EXPECT_EQ(1, AiEnableLearning(p.get()));
  }
  ~Watched() {
    // The learner's data goes first, while the player that holds it and the frames it watched
    // still exist.
    AiFreePlayer(p.get());
    ClsnListRelease(idle.clsn2);
    ClsnListRelease(strike.clsn1);
    ClsnListRelease(strike.clsn2);
  }
  SlotTable *Ground() { return p->ai->tables.ground; }

  // A move: the command starts it, the strike shows on its second tick, control
  // comes back after `recovery` more ticks, then it is over.
  void Move(int stateno, int stateType, int contact, int recovery, float step) {
    Player *q = p.get();
    // The state before the move and the commands that led to it must be in place before
    // AiObserveMoveStart, since they end up in the record as its entry and command list.
    q->ai->prevState = {0, STATETYPE_S, MOVETYPE_I, 1};
    q->ai->moveCmds[0] = 4, q->ai->moveCmds[1] = -1;
    q->stateno = stateno, q->stateType = stateType, q->moveType = MOVETYPE_A, q->ctrl = 0;
    q->x = 100.0f, q->y = 0.0f, q->moveContact = 0;
    AiObserveMoveStart(q);
    AiObserveTick(q, 1);
    // The step moves the player before the strike shows, so distances are measured from where the
    // move began and not from where the player stands now.
    q->x += step;
    anim.element = &strike;
    q->hitDef.active = 1, q->hitDef.serial++, q->hitDef.damageHit = 30;
    q->hitDef.hitFlags = 0x13, q->hitDef.attr = 0x1001;
    AiObserveTick(q, 1);
    // Contact is reported one tick after the strike appears: 0 for none, 1 for guarded, 2 for hit.
    q->moveContact = contact;
    AiObserveTick(q, 1);
    q->hitDef.active = 0;
    anim.element = &idle;
    // Counting observed ticks from 0, the strike shows on 1 and contact comes on 2. A recovery of
    // 2 then takes ticks 3 and 4, control returns on 5 and the move is over on 6.
    for (int i = 0; i < recovery; i++) AiObserveTick(q, 1);
    q->ctrl = 1;
    AiObserveTick(q, 1);
    q->moveType = MOVETYPE_I;
    AiObserveTick(q, 1);
  }
};

TEST(AiObserve, LearnsAMoveFromItsTicks) {
  Watched w;
  w.Move(200, STATETYPE_S, 2, 2, 10.0f);
  EXPECT_EQ(AI_OBSERVE_NONE, w.p->ai->obs.state);
  EXPECT_EQ(nullptr, w.p->ai->current);
  const AiLearnRecord *r = Rec(w.Ground(), 200);
  ASSERT_TRUE(r);
  EXPECT_EQ(1, r->entryCount);
  EXPECT_EQ(0, r->entries[0].stateno);
  EXPECT_EQ(4, r->cmds[0]);
  EXPECT_EQ(-1, r->cmds[1]);
  ExpectStat(r->firstAttack.ticks, 1.0f, 1, 1, 0.0f);
  ExpectStat(r->firstAttack.forward, 10.0f, 10, 10, 0.0f);
  EXPECT_FLOAT_EQ(2.0f, r->lastAttack[2].ticks.mean);  // the hit came on the attack's second tick
  EXPECT_FLOAT_EQ(5.0f, r->ctrlRegained[2].ticks.mean);
  EXPECT_FLOAT_EQ(6.0f, r->moveOver[2].ticks.mean);
  EXPECT_TRUE(AiTripleIsEmpty(&r->moveOver[0]));
  EXPECT_FLOAT_EQ(20.0f, r->attackReach.left.mean);  // 10 in front of a player 10 ahead of the start
  EXPECT_FLOAT_EQ(50.0f, r->attackReach.right.mean);
  EXPECT_FLOAT_EQ(-60.0f, r->attackReach.top.mean);
  // Idle covers -15 to 15 at the start, the strike's body -5 to 35 after the step of 10. The
  // extent joins both.
  EXPECT_FLOAT_EQ(-15.0f, r->hurtExtent.left.mean);
  EXPECT_FLOAT_EQ(35.0f, r->hurtExtent.right.mean);
  EXPECT_FLOAT_EQ(30.0f, r->damage.mean);
  EXPECT_EQ(0x13, r->hitFlags);

  // Seen again, guarded and a tick slower to recover: blended into the same record.
  w.Move(200, STATETYPE_S, 1, 3, 10.0f);
  EXPECT_EQ(1, w.Ground()->count);
  // Fetched again after the second move, so the checks read what the table holds now.
  r = Rec(w.Ground(), 200);
  // The extra tick of recovery moves the end from 6 to 7. The guarded kind had no data before, so
  // 7 is taken as it is and not blended.
  EXPECT_FLOAT_EQ(7.0f, r->moveOver[1].ticks.mean);  // a new kind is taken whole
  EXPECT_FLOAT_EQ(6.0f, r->moveOver[2].ticks.mean);
  EXPECT_FLOAT_EQ(30.0f, r->damage.mean);

  // The base-state box grew from the idle frames of state 0.
  w.p->stateno = 0;
  // This box is relative to the player: it reads 15 on the right although x is 110 by now.
  AiObserveTick(w.p.get(), 1);
  AiBox stand;
  AiLearnedBoxGet(&w.p->ai->tables, 0, &stand);
  EXPECT_FLOAT_EQ(-70.0f, stand.top.mean);
  EXPECT_FLOAT_EQ(15.0f, stand.right.mean);
}

TEST(AiObserve, AFullTableDropsNewMovesAndStillBlendsKnownOnes) {
  Watched w;
  for (int i = 0; i < AI_GROUND_RECORDS; i++) {
    // The table keeps its own copy, so a record local to the loop can be inserted and looked up
    // later.
    AiLearnRecord r = NewRecord(1000 + i);
    AiTripleSet(&r.firstAttack, 9, 0, 0);
    ASSERT_LE(0, SlotTableInsert(w.Ground(), &r, r.stateno, 0));
  }
  w.Move(200, STATETYPE_S, 0, 1, 0.0f);  // the 81st
  EXPECT_EQ(AI_GROUND_RECORDS, w.Ground()->count);
  EXPECT_FALSE(Rec(w.Ground(), 200));

  // State 1005 is among the records inserted above. It was stored as standing and is now seen
  // crouching, yet it is found, as both share the ground table. Its first attack goes from 9 to
  // 8.55 + 0.05 = 8.6.
  w.Move(1005, STATETYPE_C, 0, 1, 0.0f);
  EXPECT_FLOAT_EQ(9.0f * 0.95f + 1.0f * 0.05f, Rec(w.Ground(), 1005)->firstAttack.ticks.mean);

  // Lying down: watched, stored nowhere.
  w.Move(5080, STATETYPE_L, 0, 1, 0.0f);
  EXPECT_EQ(AI_GROUND_RECORDS, w.Ground()->count);
  EXPECT_EQ(0, w.p->ai->tables.air->count);
}

// With empty bytes no file is written, though the definition still names tamsk.ai. The caller gets
// a null pointer if loading fails and otherwise frees the character.
CharDef *LoadTamsk(const std::string &aiBytes) {
  TestCharFiles c = TestCharDefault();
  EXPECT_TRUE(c.Replace(kTestCharDef, "[Files]\n", "[Files]\nai = tamsk.ai\n"));
  if (!aiBytes.empty()) c.Set("tamsk.ai", aiBytes);
  // Clears the directory first, since an earlier test may have saved a tamsk.ai there that the
  // case without a file would then load.
  EXPECT_EQ(0, system("rm -rf chars/tamsk"));
  EXPECT_TRUE(TestCharWrite(c, "chars/tamsk"));
  CharLoadSettings g{};
  g.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  return CharLoad(&g, "chars/tamsk", kTestCharDef);
}

// The character's knowledge goes into each new player, stays across rounds,
// and comes back into the character when the player goes.
TEST(AiPlayer, TablesTravelBetweenCharacterAndPlayer) {
  MakeFixtures();
  // The learned file is read while the character loads, so this has to be installed before
  // LoadTamsk. The player hooks below likewise come before PlayerCreate.
  AiLearnInstallCharLoader();
  CharDef *def = LoadTamsk(Slurp("good.ai"));
  ASSERT_TRUE(def) << ErrorTextGet();
  PlayerSlots slots{};
  ASSERT_TRUE(PlayerSlotsInit(&slots, 2));
  AiLearnInstallHooks(&slots.hooks);
  Player *p = PlayerCreate(&slots, def);
  ASSERT_TRUE(p) << ErrorTextGet();
  ASSERT_TRUE(p->ai);
  EXPECT_EQ(1, p->ai->learning);
  EXPECT_EQ(-1, p->ai->firedProjId);
  EXPECT_EQ(2, p->ai->tables.ground->count);
  EXPECT_NE(Rec(def->ai.ground, 200), Rec(p->ai->tables.ground, 200));  // a copy of its own

  AiLearnRecord r = NewRecord(300);
  ASSERT_LE(0, SlotTableInsert(p->ai->tables.ground, &r, 300, 0));
  // Puts a value in each of two per-round fields so that the reset has something to clear, while
  // the record just added has to survive it.
  p->ai->firedProjId = 0;
  p->ai->tickCmds[0] = 5;
  PlayerReset(p);
  EXPECT_EQ(-1, p->ai->firedProjId);
  EXPECT_EQ(-1, p->ai->tickCmds[0]);
  EXPECT_EQ(3, p->ai->tables.ground->count);

  // Freeing the player merges its tables into the character, which is why the character must still
  // exist here and is freed last. State 300, learned by the player alone, now shows up in def.
  PlayerFree(p);
  EXPECT_EQ(3, def->ai.ground->count);
  EXPECT_TRUE(Rec(def->ai.ground, 300));
  ASSERT_EQ(1, AiSaveHints("chars/tamsk/tamsk.ai", &def->ai)) << ErrorTextGet();
  Tables back;
  ASSERT_EQ(1, AiLoadHints("chars/tamsk/tamsk.ai", &back.t));
  EXPECT_EQ(3, back.t.ground->count);
  PlayerSlotsFree(&slots);
  CharFreeDef(def);
}

// ---- character loading ----------------------------------------------------

TEST(AiLoadHints, ReadWhenACharacterLoads) {
  MakeFixtures();
  AiLearnInstallCharLoader();
  const std::string good = Slurp("good.ai");
  struct Case {
    const char *name;
    const char *contents;  // NULL: no file
    // -1 leaves the tables unchecked.
    int groundCount;
    // An emptied name keeps a file that holds something else from being overwritten by a later
    // save.
    const char *aiFile;  // "" : never saved
  } cases[] = {
      {"learned file", "good", 2, "tamsk.ai"},
      {"no file yet", nullptr, 0, "tamsk.ai"},
      {"not learned data", "plain words", -1, ""},
  };
  for (const Case &k : cases) {
    SCOPED_TRACE(k.name);
    std::string bytes = !k.contents ? "" : std::string(k.contents) == "good" ? good : k.contents;
    CharDef *d = LoadTamsk(bytes);
    // The character must load in each case: unusable learned data costs it the knowledge, not the
    // load.
    ASSERT_TRUE(d) << ErrorTextGet();
    EXPECT_STREQ(k.aiFile, d->aiFile);
    if (k.groundCount >= 0) {
      ASSERT_TRUE(d->ai.ground);
      EXPECT_EQ(k.groundCount, d->ai.ground->count);
    }
    CharFreeDef(d);
  }
}

}  // namespace
