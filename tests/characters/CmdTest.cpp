// Command files and command matching: loading with its defaults, labels and
// errors, command texts as element words, recording button events into the
// history, and commands matched from events fed one tick at a time.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "characters/CharDef.h"
#include "characters/Cmd.h"
#include "core/Input.h"
#include "core/Log.h"
#include "core/Stream.h"
#include "core/TxtParse.h"
#include "support/TempWorkDir.h"
#include "support/TestChar.h"

namespace {

// Checks the command code stage by stage, with the result of one stage feeding the next. Command
// text goes through Parse and LoadedSet and becomes elements and labels. Rig then turns a short
// script of button events into history entries and runs CommandsUpdate on each tick, so a test can
// ask which labels are set. In the expected values attack buttons are bits from 0x10 up (a is
// 0x10, x is 0x80) and directions are bits from 0x1000 up in the order U, F, D, B, so DF is
// 0x6000.
const ::testing::Environment *const kEnv =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_cmd"));

// The text is taken by value to give the stream a writable buffer that stays alive until the
// stream is closed. A stream that can't be opened gives a null result, which LoadedSet counts as a
// failed load.
TxtParseFile *Parse(std::string text) {
  MFstream *s = MFstreamOpenMem(text.data(), (int)text.size());
  TxtParseFile *f = s ? TxtParseRead(s, 0) : nullptr;
  MFstreamClose(s);
  return f;
}

// A loaded set that frees itself.
struct LoadedSet {
  CmdSet set{};
  int ok = 0;
  explicit LoadedSet(const std::string &text) {
    // The error text is shared by all loads, so it is cleared first; what a test reads afterwards
    // then belongs to this load.
    LibErrorTextClear();
    TxtParseFile *f = Parse(text);
    ok = f && CmdLoadSet(f, &set);
    TxtParseClose(f);
  }
  // Runs after a failed load too, where cmds may be null.
  ~LoadedSet() { CmdFreeSet(&set); }
};

// Further lines of the same section go into extra, each ending in a newline, so that another
// section can be appended to the result.
std::string Command(const std::string &name, const std::string &text, const std::string &extra = "") {
  return "[Command]\nname = \"" + name + "\"\ncommand = " + text + "\n" + extra;
}

// InputBuf button of a script symbol: U F D B a b c x y z s.
int ButtonOf(char c) {
  // The position plus 1 is the button number, so the order of the letters matters: U is 1, a is 5,
  // x is 8 and s is 11. That leaves 0 to mean an unknown symbol.
  static const std::string kSymbols = "UFDBabcxyzs";
  size_t i = kSymbols.find(c);
  return i == std::string::npos ? 0 : (int)i + 1;
}

// One player's input step as the fight tick runs it, one event a tick.
struct Rig {
  InputBuf buf{};
  InputHistory hist{};
  CmdBufferState state{};
  // Stays null in the recording test, which looks only at the history.
  const CmdSet *set = nullptr;
  int tick = 1;
  std::vector<int> fires = std::vector<int>(CMD_LABEL_COUNT);  // times each label was set

  // The order of the steps matters. Labels age before matching, so a command matched on this tick
  // keeps its full buffer time: with 3 it is still set two ticks later and gone on the third. The
  // event is recorded before CommandsUpdate, so its entry can complete a command on the same tick.
  void Step(int event) {
    if (event) InputBufPush(&buf, event);
    int ev = InputBufPop(&buf);
    hist.heldBits = InputStateToBits(&buf);
    for (uint8_t &r : state.remaining)
      if (r) r--;
    // A label that is still set from an earlier tick looks the same as one just matched. Comparing
    // lastMatch around the update tells them apart, and fires counts only the changes.
    int before[CMD_LABEL_COUNT];
    memcpy(before, state.lastMatch, sizeof before);
    InputRecordKey(ev, &hist, &buf, tick);
    CommandsUpdate(set, &state, &hist, tick, CMD_KIND_ORDINARY | CMD_KIND_RECOVERY);
    for (int l = 0; l < CMD_LABEL_COUNT; l++)
      if (state.lastMatch[l] != before[l]) fires[l]++;
    tick++;
  }
  // Tokens a tick each: "+F" press, "-F" release, "*x" a polled press, "." no
  // event, "5." five ticks without one.
  void Run(const std::string &script) {
    std::istringstream in(script);
    std::string t;
    while (in >> t) {
      // Waiting tokens are dealt with first because a lone "." has no second character to look up
      // as a button.
      if (t.back() == '.') {
        int n = t.size() > 1 ? atoi(t.c_str()) : 1;
        for (int i = 0; i < n; i++) Step(0);
        continue;
      }
      int b = ButtonOf(t[1]);
      ASSERT_NE(0, b) << t;
      Step(b + (t[0] == '-' ? INPUTBUF_RELEASE : 0) + (t[0] == '*' ? INPUTBUF_POLLED : 0));
    }
  }
  // The ring is empty when next equals oldest, so it holds at most INPUT_HISTORY_SIZE - 1 entries.
  // Adding the size keeps the difference from going negative once next has wrapped round behind
  // oldest.
  int Entries() const { return (hist.next - hist.oldest + INPUT_HISTORY_SIZE) % INPUT_HISTORY_SIZE; }
};

// Buffer times are brought into the range 1 to 30, so 50 gives 30 and -1 gives 1. A default
// command.time of 0 becomes 1, but a command's own time of -4 is kept as written. The name
// recovery gets label 0 and still uses up a number, which is why the b after it has label 2. A
// repeated name shares its first label, and names differing in case are separate.
TEST(CmdLoad, DefaultsLabelsAndLimits) {
  struct Case {
    std::string file;
    int time, bufferTime;  // of the last command
    int label, nextLabel;
  } cases[] = {
      {Command("a", "x"), 15, 1, 1, 2},
      {"[Defaults]\ncommand.time = 0\ncommand.buffer.time = 50\n" + Command("a", "x"), 1, 30, 1, 2},
      {"[Defaults]\ncommand.time = 9\n" + Command("a", "x", "time = -4\nbuffer.time = 50\n"), -4, 30, 1, 2},
      {Command("a", "x", "buffer.time = -1\n"), 15, 1, 1, 2},
      {Command("recovery", "x+y") + Command("b", "x"), 15, 1, 2, 3},
      {Command("a", "x") + Command("b", "y") + Command("a", "z"), 15, 1, 1, 3},
      {Command("a", "x") + Command("A", "y"), 15, 1, 2, 3},
  };
  for (const Case &c : cases) {
    LoadedSet s(c.file);
    ASSERT_TRUE(s.ok) << c.file << LibErrorTextGet();
    const Cmd &last = s.set.cmds[s.set.count - 1];
    EXPECT_EQ(c.time, last.time) << c.file;
    EXPECT_EQ(c.bufferTime, last.bufferTime) << c.file;
    EXPECT_EQ(c.label, last.label) << c.file;
    EXPECT_EQ(c.nextLabel, s.set.nextLabel) << c.file;
  }
  LoadedSet rec(Command("recovery", "x+y") + Command("a", "x"));
  EXPECT_EQ(0, rec.set.cmds[0].label);
  EXPECT_EQ(CMD_KIND_RECOVERY, rec.set.cmds[0].kind);
  EXPECT_EQ(CMD_KIND_ORDINARY, rec.set.cmds[1].kind);
}

// Names n0 to n126 take labels 1 to 127, and label 0 is kept for recovery, so the next new name
// has none left. The failed load must also leave no command array behind.
TEST(CmdLoad, LabelsRunOutAfter127Names) {
  std::string file;
  for (int i = 0; i < 127; i++) file += Command("n" + std::to_string(i), "x");
  LoadedSet fits(file);
  ASSERT_TRUE(fits.ok) << LibErrorTextGet();
  EXPECT_EQ(127, fits.set.cmds[126].label);
  LoadedSet over(file + Command("one-more", "x"));
  EXPECT_FALSE(over.ok);
  EXPECT_STREQ("Player has too many commands. Only 128 unique commands labels allowed.", LibErrorTextGet());
  EXPECT_EQ(nullptr, over.set.cmds);
  LoadedSet again(file + Command("n5", "y"));
  EXPECT_TRUE(again.ok) << "a repeated name takes no new label";
}

// Commands and elements are counted from 1 in the messages. An error inside the command text gets
// a second line naming the command, while errors about the name can give only its number. A single
// quotation mark doesn't count as a quoted name.
TEST(CmdLoad, ErrorTexts) {
  struct Case {
    std::string file, error;
  } cases[] = {
      {"[Defaults]\ncommand.time = 3\n", "Need at least 1 command"},
      {Command("a", "x") + "[Command]\ncommand = x\n", "Command 2 missing name parameter"},
      {"[Command]\nname = hop\ncommand = x\n", "Command 1 name not in quotes"},
      {"[Command]\nname = \"\ncommand = x\n", "Command 1 name not in quotes"},
      {"[Command]\nname = \"hop\"\n", "Command 1 \"hop\" missing command parameter"},
      {Command("hop", ""), "Empty command\nError in command: hop"},
      {Command("hop", "F, Q"), "Unknown symbol in element 2\nError in command: hop"},
  };
  for (const Case &c : cases) {
    LoadedSet s(c.file);
    EXPECT_FALSE(s.ok) << c.file;
    EXPECT_EQ(c.error, LibErrorTextGet()) << c.file;
  }
}

// The symbol c has no remap entry and keeps its own bit, which shows that the other three lines
// change only the buttons they name.
TEST(CmdLoad, RemapChangesWhatButtonSymbolsStandFor) {
  LoadedSet s("[Remap]\nx = y\na = q\nb = B\n" + Command("m", "x, a, b, c"));
  ASSERT_TRUE(s.ok) << LibErrorTextGet();
  const CmdElem *e = s.set.cmds[0].elements;
  EXPECT_EQ(0x100, e[0].key);  // x now means y
  EXPECT_EQ(1, e[1].key);      // an unknown button: never matches
  EXPECT_EQ(1, e[2].key);      // the letter compares with regard to case
  EXPECT_EQ(0x40, e[3].key);
}

// A repeated direction gets a strict release inserted between its two presses, and the second
// press becomes strict as well; a repeated attack button gets neither. A hold time is stored in
// units of four ticks from bit 22 up, so ~30F stores 30 / 4 = 7, and 70000 is capped at 1023,
// which fills the ten bits. One comma at the very end is allowed, but a blank after it counts as
// an empty element and fails.
TEST(CmdParse, ElementWords) {
  const int R = CMD_BIT_RELEASE, S = CMD_FLAG_STRICT;
  struct Case {
    const char *text;
    std::vector<CmdElem> elems;  // empty: the text fails
  } cases[] = {
      {"~D, DF, F, x", {{R | 0x4000, 0}, {0x6000, 0}, {0x2000, 0}, {0x80, 0}}},
      {"F, F", {{0x2000, 0}, {R | 0x2000, S}, {0x2000, S}}},
      {"a, a", {{0x10, 0}, {0x10, 0}}},
      {"~30F", {{(int)(R | 0x2000 | (7u << 22)), 0}}},
      {"~70000F", {{(int)(R | 0x2000 | (1023u << 22)), 0}}},
      {">~$+DB, UF, UB, U, B, N",
       {{R | CMD_BIT_CONTAINS | 0xC000, S},
        {0x3000, 0},
        {0x9000, 0},
        {0x1000, 0},
        {0x8000, 0},
        {CMD_BIT_NODIR, 0}}},
      {"/$F, /N, s+z",
       {{CMD_BIT_HOLD | CMD_BIT_CONTAINS | 0x2000, 0}, {CMD_BIT_HOLD | CMD_BIT_NODIR, 0}, {0x600, 0}}},
      {"x+y junk, c", {{0x180, 0}, {0x40, 0}}},
      {"F,", {{0x2000, 0}}},
      {"F, ", {}},
      {"", {}},
      {"   ", {}},
      {"a+", {}},
      {"f", {}},
      {"x, ,y", {}},
  };
  for (const Case &c : cases) {
    Cmd cmd{};
    int ok = CmdParseString(c.text, &cmd, nullptr);
    EXPECT_EQ(!c.elems.empty(), ok != 0) << c.text;
    // A failed parse is compared as zero elements, and ASSERT stops here on a wrong count so that
    // the loop can't index past the expected list.
    ASSERT_EQ((int)c.elems.size(), ok ? cmd.elementCount : 0) << c.text;
    for (int i = 0; i < cmd.elementCount; i++) {
      EXPECT_EQ(c.elems[i].key, cmd.elements[i].key) << c.text << " element " << i;
      EXPECT_EQ(c.elems[i].flags, cmd.elements[i].flags) << c.text << " element " << i;
    }
    free(cmd.elements);
  }
}

// The limit of 256 applies to the stored elements, not to the symbols written. 128 times F becomes
// 128 + 127 inserted releases = 255 and fits; 129 times F would need 129 + 128 = 257.
TEST(CmdParse, InsertedReleasesCountAgainstTheElementLimit) {
  auto repeat = [](const char *element, int n) {
    std::string t;
    for (int i = 0; i < n; i++) t += std::string(i ? "," : "") + element;
    return t;
  };
  struct Case {
    std::string text;
    int elements;  // 0: fails
  } cases[] = {
      {repeat("a", 256), 256}, {repeat("a", 257), 0}, {repeat("F", 128), 255}, {repeat("F", 129), 0}};
  for (const Case &c : cases) {
    Cmd cmd{};
    EXPECT_EQ(c.elements != 0, CmdParseString(c.text.c_str(), &cmd, nullptr) != 0) << c.elements;
    EXPECT_EQ(c.elements, cmd.elementCount);
    free(cmd.elements);
  }
}

// Attack presses wait until a tick brings no event, so that buttons pressed one after another can
// share an entry; "+a +b +c" therefore has no entry yet. Direction changes are written at once, as
// a release of the old direction followed by the new one. A release carries its holding time from
// the press itself: x goes down on tick 1, is entered on tick 2, and its release on tick 5 has
// duration 4.
TEST(CmdRecord, EntriesFromEvents) {
  struct Entry {
    int code, tick, duration;
  };
  const int R = CMD_BIT_RELEASE;
  struct Case {
    const char *script;
    std::vector<Entry> entries;
  } cases[] = {
      // Presses on consecutive ticks become one entry on the first tick without an event.
      {"+a +b .", {{0x30, 3, 0}}},
      {"+a +b +c", {}},
      {"+F +D", {{0x2000, 1, 0}, {R | 0x2000, 2, 0}, {0x6000, 2, 0}}},
      {"+F -F", {{0x2000, 1, 0}, {R | 0x2000, 2, 1}}},
      {"+F +D -F", {{0x2000, 1, 0}, {R | 0x2000, 2, 0}, {0x6000, 2, 0}, {R | 0x6000, 3, 2}, {0x4000, 3, 0}}},
      {"+x 3. -x", {{0x80, 2, 0}, {R | 0x80, 5, 4}}},
      {"*x .", {{CMD_BIT_POLLED | 0x80, 2, 0}}},
  };
  for (const Case &c : cases) {
    Rig rig;
    rig.Run(c.script);
    ASSERT_EQ((int)c.entries.size(), rig.Entries()) << c.script;
    for (int i = 0; i < rig.Entries(); i++) {
      int j = (rig.hist.oldest + i) % INPUT_HISTORY_SIZE;
      EXPECT_EQ(c.entries[i].code, rig.hist.codes[j]) << c.script << " entry " << i;
      EXPECT_EQ(c.entries[i].tick, rig.hist.ticks[j]) << c.script << " entry " << i;
      EXPECT_EQ(c.entries[i].duration, rig.hist.durations[j]) << c.script << " entry " << i;
    }
  }
  InputHistory h{};
  InputBuf buf{};
  // An event without a command bit is refused and leaves the tick without an entry.
  EXPECT_EQ(0, InputRecordKey(BUTTON_SPARE, &h, &buf, 1));
  EXPECT_EQ(0, InputCodeToBits(13));
}

// In "+D +F -D +x ." the ~D comes from rolling on to DF on tick 2, F follows on tick 3, and x is
// entered on tick 5, well inside the default 15 ticks. In the slow script ~D falls on tick 9 and x
// on tick 26, 17 ticks apart. ~30F needs only 7 * 4 = 28 ticks of holding because of the rounding
// in its stored time. Plain directions must match exactly, $ accepts extra ones, and a+b also
// matches an entry that holds c.
TEST(CmdMatch, CommandsFedTickByTick) {
  struct Case {
    const char *command, *script;
    bool active;  // the label holds after the last tick
  } cases[] = {
      {"~D, DF, F, x", "+D +F -D +x .", true},
      {"~D, DF, F, x", "+D 7. +F 7. -D 7. +x .", false},  // slower than 15 ticks
      {"~D, DF, F, x", "+D +F -D +y .", false},
      {"F, F", "+F 5.", false},
      {"F, F", "+F -F +F", true},
      {"F, F", "+F -F +a . +F", false},  // the repeat is strict
      {"~30F", "+F 26. -F", false},      // held 27 ticks
      {"~30F", "+F 27. -F", true},       // held 28 ticks
      {"~D, >F", "+D -D +F", true},
      {"~D, >F", "+D -D +a . +F", false},
      {"DF", "+D +F", true},
      {"DF", "+D +B +F", false},
      {"$DF", "+D +B +F", true},
      {"a+b", "+a +b +c .", true},
      {"a+b", "+a . +b .", false},
      {"x", "+x .", true},
      {"x", "*x .", false},  // a polled press is not a press
      {"~x", "*x . -x", true},
      {"/F", "+F", true},
      {"/F", "+F +D", false},
      {"/$F", "+F +D", true},
      {"/$F", "+F +D -F", false},
      {"/N", "+F -F", true},
      {"/N", "+F", false},
      {"/a", "+a . -a", false},
      {"/a", "+a .", true},
      {"F, /a", "+F +a .", true},
  };
  for (const Case &c : cases) {
    // Sequences keep their label long enough to be seen at the end; held
    // single elements hold only while they are held.
    bool held = c.command[0] == '/';
    LoadedSet s(Command("m", c.command, held ? "" : "buffer.time = 30\n"));
    ASSERT_TRUE(s.ok) << c.command;
    Rig rig;
    rig.set = &s.set;
    rig.Run(c.script);
    EXPECT_EQ(c.active, CmdLabelIsActive(&rig.state, 1) != 0) << c.command << " on " << c.script;
  }
}

// A later a doesn't count while the newest F before it has already been used; only a new F makes
// the second performance.
TEST(CmdMatch, OnePerformanceCountsOnce) {
  LoadedSet s(Command("m", "F, a", "buffer.time = 30\n"));
  ASSERT_TRUE(s.ok);
  Rig rig;
  rig.set = &s.set;
  rig.Run("+F +a . -a +a .");
  EXPECT_EQ(1, rig.fires[1]) << "the second a finds the same F";
  rig.Run("-F +F +a .");
  EXPECT_EQ(2, rig.fires[1]);
}

// An ordinary buffer time of 1 would run out on the next tick, so /F stays set only because it is
// matched again on each tick, even without an event. Letting go clears it on that same tick.
TEST(CmdMatch, HeldSingleElementsRefreshEveryTick) {
  LoadedSet s(Command("fwd", "/F") + Command("qcf", "~D, DF, F, x", "buffer.time = 3\n"));
  ASSERT_TRUE(s.ok);
  Rig rig;
  rig.set = &s.set;
  rig.Run("+F");
  for (int i = 0; i < 5; i++) {
    rig.Step(0);
    EXPECT_TRUE(CmdLabelIsActive(&rig.state, 1)) << i;
  }
  rig.Run("-F");
  EXPECT_FALSE(CmdLabelIsActive(&rig.state, 1));
  // A buffer time of 3 holds the label for three ticks.
  rig.Run("+D +F -D +x .");
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, 2));
  rig.Run("2.");
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, 2));
  rig.Run(".");
  EXPECT_FALSE(CmdLabelIsActive(&rig.state, 2));
}

// Each round adds a press and a release, 300 entries in all, so old ones are overwritten many
// times before the real command arrives. It must still be found across the wrap, and exactly once.
TEST(CmdMatch, RingWraps) {
  LoadedSet s(Command("qcf", "~D, DF, F, x"));
  ASSERT_TRUE(s.ok);
  Rig rig;
  rig.set = &s.set;
  for (int i = 0; i < 150; i++) rig.Run("+a . -a");
  EXPECT_EQ(INPUT_HISTORY_SIZE - 1, rig.Entries());
  rig.Run("+D +F -D +x .");
  EXPECT_EQ(1, rig.fires[1]);
  EXPECT_EQ(INPUT_HISTORY_SIZE - 1, rig.Entries());

  // More than a ring's worth of entries between two updates: the newest 127
  // are all examined.
  InputHistory h{};
  CmdBufferState st{};
  LoadedSet tap(Command("tap", "x"));
  // In a ring of 128 places 256 pushes bring next back to where it began, so an update that only
  // compared it with an unmoved cursor would see nothing new. The x is pushed last, as the newest
  // entry.
  for (int i = 0; i < 256; i++) InputHistoryPush(&h, i == 255 ? 0x80 : 0x10, i + 1, 0);
  CommandsUpdate(&tap.set, &st, &h, 257, CMD_KIND_ORDINARY);
  EXPECT_TRUE(CmdLabelIsActive(&st, 1));
  EXPECT_EQ(h.next, h.cursor);
}

// Both commands want the same x, so only the mask decides which label is set. History and state
// are fresh for each mask, so the first match can't leak into the second. The label of hit is 2
// because recovery used up number 1.
TEST(CmdMatch, KindMaskSelectsCommands) {
  LoadedSet s(Command("recovery", "x") + Command("hit", "x"));
  ASSERT_TRUE(s.ok);
  for (int mask : {CMD_KIND_ORDINARY, CMD_KIND_RECOVERY}) {
    InputHistory h{};
    CmdBufferState st{};
    InputHistoryPush(&h, 0x80, 5, 0);
    CommandsUpdate(&s.set, &st, &h, 5, mask);
    EXPECT_EQ(mask == CMD_KIND_RECOVERY, CmdLabelIsActive(&st, 0) != 0) << mask;
    EXPECT_EQ(mask == CMD_KIND_ORDINARY, CmdLabelIsActive(&st, 2) != 0) << mask;
  }
}

// Lookup needs the whole name in the same case and gives -1 otherwise. It stops working once the
// names are freed, while labels found earlier stay usable. CmdLabelIsActive goes by remaining
// alone and answers false for labels outside 0 to 127.
TEST(CmdLookup, LabelsByName) {
  LoadedSet s(Command("QCF_x", "x") + Command("recovery", "y") + Command("Hop", "z"));
  ASSERT_TRUE(s.ok);
  EXPECT_EQ(1, CmdFindLabel(&s.set, "QCF_x"));
  EXPECT_EQ(0, CmdFindLabel(&s.set, "recovery"));
  EXPECT_EQ(3, CmdFindLabel(&s.set, "Hop"));
  EXPECT_EQ(-1, CmdFindLabel(&s.set, "qcf_x"));
  EXPECT_EQ(-1, CmdFindLabel(&s.set, "QCF"));
  CmdFreeNames(&s.set);
  EXPECT_EQ(-1, CmdFindLabel(&s.set, "QCF_x"));
  CmdBufferState st{};
  st.remaining[127] = 1;
  EXPECT_TRUE(CmdLabelIsActive(&st, 127));
  EXPECT_FALSE(CmdLabelIsActive(&st, 128));
  EXPECT_FALSE(CmdLabelIsActive(&st, -1));
}

// The test character's commands, from key events through the first player's keys.
TEST(CmdChar, TestCharacterCommandsFromKeyEvents) {
  ASSERT_EQ(0, system("rm -rf chars/tamsk"));
  ASSERT_TRUE(TestCharWrite(TestCharDefault(), "chars/tamsk"));
  CharLoadSettings game{};
  game.gameCoord = CoordSpace{640.0f, 480.0f, 0.75f, 319.0f, 239.0f};
  std::unique_ptr<CharDef, void (*)(CharDef *)> def(CharLoad(&game, "chars/tamsk", kTestCharDef),
                                                    CharFreeDef);
  ASSERT_TRUE(def) << ErrorTextGet();
  const CmdSet &cmds = def->cmds;
  ASSERT_EQ(4, cmds.count);
  EXPECT_EQ(nullptr, cmds.names) << "freed once the states are compiled";
  // Four different names used numbers 1 to 4, one of them spent on recovery although its label is
  // 0.
  EXPECT_EQ(5, cmds.nextLabel);
  enum { TAP = 1, QCF_X = 2, HOLD_FWD = 3, RECOVERY = 0 };

  InputSetDefaultKeys();
  const int *keys = InputKeysGet()->defaultKeys[0];
  Rig rig;
  rig.set = &cmds;
  // Goes from a button to its key and back through KeyToButton, so the default key table is tested
  // along with the commands. A failed ASSERT leaves only this lambda, not the test.
  auto key = [&](int button, bool release) {
    int ev = KeyToButton(keys[button] + (release ? KEY_RELEASE : 0), keys);
    ASSERT_NE(0, ev);
    rig.Step(ev);
  };
  key(BUTTON_DOWN, false);
  key(BUTTON_RIGHT, false);
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, HOLD_FWD) == 0) << "down is held too";
  key(BUTTON_DOWN, true);
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, HOLD_FWD));
  key(BUTTON_X, false);
  rig.Step(0);
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, QCF_X));
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, TAP));
  EXPECT_FALSE(CmdLabelIsActive(&rig.state, RECOVERY));
  // x and y go down on consecutive ticks and share one entry on the empty tick after them, which
  // sets label 0. That entry also contains x, yet the earlier directions were already used, so
  // QCF_X stays at one performance.
  key(BUTTON_X, true);
  key(BUTTON_X, false);
  key(BUTTON_Y, false);
  rig.Step(0);
  EXPECT_TRUE(CmdLabelIsActive(&rig.state, RECOVERY));
  EXPECT_EQ(1, rig.fires[QCF_X]);
}

}  // namespace
