/*
 * Checks the parser of sectioned text files: cleaning lines, finding groups, looking up keys,
 * converting values and writing a file back with changed values. Lookups work inside the group
 * selected last, so a test first selects a group and then asks for keys, while a cursor within the
 * group drives the Next and Prev calls. A file read with keepRaw also holds its lines as they
 * stood, and the set calls edit those and the write calls save them. The configuration is found by
 * a relative path, so its tests change the working folder.
 */
#include "core/StrUtil.h"
#include "core/TxtParse.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "core/Log.h"
#include "core/Stream.h"
#include "support/TempWorkDir.h"

namespace fs = std::filesystem;

namespace {

// Reads text through a memory stream, as zipped characters are read.
struct Parsed {
  std::string data;
  TxtParseFile *f = nullptr;
  // The stream is closed as soon as the text is read, so the lines have to belong to f and not to
  // the stream. Tests check f for null themselves, and the destructor may pass null on, which
  // TxtParseClose accepts.
  explicit Parsed(const std::string &text, int keepRaw = 0) : data(text) {
    MFstream *s = MFstreamOpenMem(&data[0], (int)data.size());
    f = TxtParseRead(s, keepRaw);
    MFstreamClose(s);
  }
  ~Parsed() { TxtParseClose(f); }
  // A copy would hold the same f and close it a second time.
  Parsed(const Parsed &) = delete;
  Parsed &operator=(const Parsed &) = delete;
};

// Null gets a text of its own, so that a missing key and an empty value compare as different and
// std::string is never built from null.
std::string Str(const char *s) { return s ? std::string(s) : std::string("<null>"); }

struct TempDir {
  TempFolder folder{"tovak_txt"};
  fs::path path{folder.Path()};
};

std::string ReadFile(const fs::path &p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void WriteFile(const fs::path &p, const std::string &s) {
  std::ofstream out(p, std::ios::binary);
  out << s;
}

}  // namespace

TEST(TxtParseRead, CleansLinesAndIndexesGroups) {
  Parsed p(
      "\xEF\xBB\xBF[Info]\r\n"
      "  name = \"Vessa; Lind\"  \r\n"
      "\t; only a comment\r\n"
      "\r\n"
      "   \t \r\n"
      "author=Someone Else   ; trailing comment\r\n"
      "[Data]\r\n"
      "life = 1000\r\n");
  ASSERT_NE(p.f, nullptr);
  // Eight lines become five: the byte order mark, outer blanks and comments are cut, and a line
  // with nothing left takes no place. The groups array holds the line index of each header, here 0
  // and 3.
  ASSERT_EQ(p.f->lineCount, 5);
  EXPECT_STREQ(p.f->lines[0], "[Info]");
  EXPECT_STREQ(p.f->lines[1], "name = \"Vessa");  // quotes do not protect ';'
  EXPECT_STREQ(p.f->lines[2], "author=Someone Else");
  EXPECT_STREQ(p.f->lines[3], "[Data]");
  ASSERT_EQ(p.f->groupCount, 2);
  EXPECT_EQ(p.f->groups[0], 0);
  EXPECT_EQ(p.f->groups[1], 3);
  EXPECT_GE(TxtParseFindGroup(p.f, "info"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "name")), "\"Vessa");
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "AUTHOR")), "Someone Else");
  EXPECT_EQ(TxtParseGetValue(p.f, "life"), nullptr);  // other group
  int off = TxtParseFindGroup(p.f, "Data");
  ASSERT_GE(off, 0);
  // The find call returns an offset into the text, that of the line after the header, so 0 is a
  // valid result and only a negative one means not found.
  EXPECT_EQ(p.f->text + off, p.f->lines[4]);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "life")), "1000");
  // The end mark follows the last line.
  EXPECT_STREQ(p.f->lines[4] + strlen(p.f->lines[4]) + 1, "[TPEnd]");
}

TEST(TxtParseRead, LongLinesAreCutAndTheBlockHoldsThem) {
  // A dozen over-long lines, the last without a newline: each cut adds a
  // terminator the stream does not have (the sanitizer build checks the block).
  std::string text;
  for (int i = 0; i < 12; i++) {
    text += std::string(5000, (char)('a' + i));
    if (i < 11) text += '\n';
  }
  Parsed p(text);
  ASSERT_NE(p.f, nullptr);
  // A kept line has at most 4095 characters, so each run of 5000 becomes two lines, 4095 + 905.
  ASSERT_EQ(p.f->lineCount, 24);
  for (int i = 0; i < 12; i++) {
    EXPECT_EQ(strlen(p.f->lines[2 * i]), 4095u);
    EXPECT_EQ(strlen(p.f->lines[2 * i + 1]), 905u);
    EXPECT_EQ(p.f->lines[2 * i + 1][0], 'a' + i);
  }
  // Many short lines cut one character past the limit.
  std::string cuts;
  for (int i = 0; i < 300; i++) cuts += std::string(4096, 'x') + "\n";
  Parsed q(cuts);
  ASSERT_NE(q.f, nullptr);
  // Each line of 4096 leaves one 'x' over, which becomes a line of its own: 300 * 2 = 600.
  EXPECT_EQ(q.f->lineCount, 600);
  EXPECT_STREQ(q.f->lines[599], "x");
}

TEST(TxtParseRead, EmptyAndHeaderOnlyFiles) {
  Parsed empty("");
  ASSERT_NE(empty.f, nullptr);
  EXPECT_EQ(empty.f->lineCount, 0);
  EXPECT_EQ(TxtParseGetValue(empty.f, "x"), nullptr);
  EXPECT_EQ(TxtParseNextGroup(empty.f), nullptr);
  EXPECT_EQ(TxtParseFirstLine(empty.f), nullptr);

  Parsed last("a = 1\n[Last]");
  ASSERT_NE(last.f, nullptr);
  // Lines in front of the first header are seen before any selection.
  EXPECT_EQ(Str(TxtParseGetValue(last.f, "a")), "1");
  // No line follows the last header, so the offset points at the end mark and groupEnd is set at
  // once.
  int off = TxtParseFindGroup(last.f, "last");
  EXPECT_EQ(std::string(last.f->text + off), "[TPEnd]");
  EXPECT_EQ(last.f->groupEnd, 1);
  EXPECT_EQ(TxtParseGetValue(last.f, "a"), nullptr);
  EXPECT_EQ(TxtParseFirstLine(last.f), nullptr);
}

TEST(TxtParseKeys, MatchByKeyAndSeparator) {
  Parsed p(
      "[G]\n"
      "life2 = 5\n"
      "life = 7\n"
      "life = 9\n"
      "alone\n"
      "empty   =\n"
      "bare value here\n"
      "spaced  =   a  b\n"
      "x=1=2\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "G"), 0);
  // The key must match as a whole word: "life" passes over "life2 = 5" and takes 7, and "lif"
  // finds nothing. The value starts behind the first '=' and the blanks after it, so "x" gives
  // "1=2" and the blanks inside "a  b" stay.
  struct Case {
    const char *key;
    const char *value;  // nullptr: not found
  } cases[] = {
      {"life", "7"},                                             // after life2, and the first of two
      {"LIFE2", "5"},     {"lif", nullptr}, {"alone", nullptr},  // key alone: no separator
      {"empty", ""},      {"bare", ""},                          // no '=': the empty value
      {"spaced", "a  b"}, {"x", "1=2"},     {"missing", nullptr},
  };
  for (const Case &c : cases) {
    const char *v = TxtParseGetValue(p.f, c.key);
    EXPECT_EQ(Str(v), Str(c.value)) << c.key;
  }
  EXPECT_EQ(TxtParseFindKeyLine(p.f, "life"), 2);
  EXPECT_EQ(TxtParseFindKeyLine(p.f, "nothing"), -1);
}

TEST(TxtParseKeys, RepeatedKeysAndGroupEnd) {
  Parsed p(
      "[Cmd]\n"
      "name = a\n"
      "other = 0\n"
      "name = b\n"
      "[Next]\n"
      "name = c\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "cmd"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "name")), "a");
  EXPECT_EQ(p.f->groupEnd, 0);
  // A miss leaves the cursor, so another key is still found from there.
  EXPECT_EQ(TxtParseFindNextValue(p.f, "absent"), nullptr);
  EXPECT_EQ(p.f->groupEnd, 0);
  EXPECT_EQ(Str(TxtParseFindNextValue(p.f, "other")), "0");
  // The hit on "other" moved the cursor past its line, so the next "name" is b and not a.
  EXPECT_EQ(Str(TxtParseFindNextValue(p.f, "name")), "b");
  EXPECT_EQ(p.f->groupEnd, 1);  // the next line is a header
  EXPECT_EQ(TxtParseFindNextValue(p.f, "name"), nullptr);
  // A key on the file's very last line is still found from the cursor.
  ASSERT_GE(TxtParseFindGroup(p.f, "Next"), 0);
  EXPECT_EQ(Str(TxtParseFindNextValue(p.f, "name")), "c");
  EXPECT_EQ(TxtParseFindNextValue(p.f, "name"), nullptr);
}

TEST(TxtParseGroups, PrefixRuleExactMatchAndFirstWins) {
  // The prefix is fixed when a file is read, so the code has to be set before the first two are
  // parsed and cleared before the third. With "ja", a search for Info prefers [ja.Info] and falls
  // back to [Info], while the exact search ignores the prefix.
  SetLanguageCode("ja");
  Parsed both("[Info]\nname = plain\n[ja.Info]\nname = local\n");
  Parsed plain("[Info]\nname = plain\n");
  SetLanguageCode(NULL);
  Parsed after("[Info]\nname = plain\n[ja.Info]\nname = local\n");

  EXPECT_STREQ(both.f->prefix, "ja");
  ASSERT_GE(TxtParseFindGroup(both.f, "info"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(both.f, "name")), "local");
  ASSERT_GE(TxtParseFindGroupExact("Info", both.f), 0);
  EXPECT_EQ(Str(TxtParseGetValue(both.f, "name")), "plain");
  ASSERT_GE(TxtParseFindGroup(plain.f, "Info"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(plain.f, "name")), "plain");
  // A file read after the prefix was cleared has none.
  ASSERT_GE(TxtParseFindGroup(after.f, "Info"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(after.f, "name")), "plain");

  Parsed p("[Infos]\nk = 0\n[Info]\nk = 1\n[INFO]\nk = 2\n[Info] ]\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "Info"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "k")), "1");  // "[Info]" is not the start of "[Infos]"
  // groupNo is one more than the index of the selected group, and so the index at which a walk
  // goes on: the first [Info] has index 1.
  EXPECT_EQ(p.f->groupNo, 2);
  EXPECT_EQ(TxtParseFindGroup(p.f, "Inf"), -1);
  EXPECT_EQ(p.f->groupNo, 2);  // a failed search keeps the selection
  EXPECT_EQ(TxtParseFindGroup(p.f, std::string(400, 'x').c_str()), -1);
}

TEST(TxtParseGroups, WalkCountAndSelect) {
  Parsed p(
      "[Statedef 0]\ntype = S\n"
      "[State 0, 1]\ntype = Null\n"
      "[StateDef 20]\n"
      "[Statedefinition]\n");
  // Headers are counted by their start, ignoring case. The blank in "statedef " leaves out
  // [Statedefinition], and the empty text fits all four.
  EXPECT_EQ(TxtParseCountGroups(p.f, "statedef "), 2);
  EXPECT_EQ(TxtParseCountGroups(p.f, "statedef"), 3);
  EXPECT_EQ(TxtParseCountGroups(p.f, ""), 4);
  // The header's text may also end first: "Statedef 0]" is used up before the longer search text,
  // and that still counts as a match.
  EXPECT_EQ(TxtParseCountGroups(p.f, "Statedef 0] and more"), 1);

  const char *want[] = {"[Statedef 0]", "[State 0, 1]", "[StateDef 20]", "[Statedefinition]"};
  for (const char *w : want) EXPECT_EQ(Str(TxtParseNextGroup(p.f)), w);
  // After the last header groupNo stays at the number of groups, so further calls keep returning
  // null and do not start over.
  EXPECT_EQ(TxtParseNextGroup(p.f), nullptr);
  EXPECT_EQ(p.f->groupNo, 4);
  EXPECT_EQ(TxtParseNextGroup(p.f), nullptr);

  EXPECT_EQ(TxtParseSelectGroup(p.f, -1), -1);
  EXPECT_EQ(TxtParseSelectGroup(p.f, 4), -1);
  ASSERT_GE(TxtParseSelectGroup(p.f, 1), 0);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "type")), "Null");
  EXPECT_EQ(Str(TxtParseNextGroup(p.f)), "[StateDef 20]");  // continues after the selection
}

TEST(TxtParseLines, WalkBackAndSplit) {
  Parsed p(
      "[Begin Action 0]\n"
      "Clsn2: 1\n"
      "key=value with = sign\n"
      "k   =   v\n"
      "noequals here\n"
      "=orphan\n"
      "[Begin Action 1]\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "Begin Action 0"), 0);
  EXPECT_EQ(Str(TxtParseFirstLine(p.f)), "Clsn2: 1");
  EXPECT_EQ(Str(TxtParseNextLine(p.f)), "key=value with = sign");
  // Back one: the line before the new cursor; the next read repeats.
  EXPECT_EQ(Str(TxtParsePrevLine(p.f)), "Clsn2: 1");
  EXPECT_EQ(Str(TxtParseNextLine(p.f)), "key=value with = sign");

  TxtParseRewindGroup(p.f);
  EXPECT_EQ(TxtParsePrevLine(p.f), nullptr);  // at the group's first line
  // The split call is given no sizes. It cuts each part to 255 characters, so both buffers need
  // 256 bytes.
  char key[256], value[256];
  // A line that does not split is used up all the same: the call returns 0 and the next one goes
  // on behind it. So 0 does not mean the end of the group, which groupEnd tells.
  EXPECT_EQ(TxtParseNextKeyValue(p.f, key, value), 0);  // "Clsn2:" has no '='
  ASSERT_EQ(TxtParseNextKeyValue(p.f, key, value), 1);
  EXPECT_STREQ(key, "key");
  EXPECT_STREQ(value, "value with = sign");
  ASSERT_EQ(TxtParseNextKeyValue(p.f, key, value), 1);
  EXPECT_STREQ(key, "k");
  EXPECT_STREQ(value, "v");
  EXPECT_EQ(TxtParseNextKeyValue(p.f, key, value), 0);
  EXPECT_EQ(TxtParseNextKeyValue(p.f, key, value), 0);  // no key
  EXPECT_EQ(p.f->groupEnd, 1);
  EXPECT_EQ(TxtParseNextLine(p.f), nullptr);
  EXPECT_EQ(TxtParseNextKeyValue(p.f, key, value), 0);

  std::string longLine = "[G]\n" + std::string(300, 'k') + " = " + std::string(300, 'v') + "\n";
  Parsed l(longLine);
  ASSERT_GE(TxtParseFindGroup(l.f, "G"), 0);
  ASSERT_EQ(TxtParseNextKeyValue(l.f, key, value), 1);
  EXPECT_EQ(strlen(key), 255u);
  EXPECT_EQ(strlen(value), 255u);
}

TEST(TxtParseValues, UnquotingCopies) {
  Parsed p(
      "[S]\n"
      "q = \"say \\\"hi\\\"\\n\\t\\\\ \\x end\"\n"
      "plain = \"open only\n"
      "lone = \"\n"
      "tail = \"ab\\\"\n"
      "raw = \"quoted\"\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "S"), 0);
  struct Case {
    const char *key, *want;
  } cases[] = {
      {"q", "say \"hi\"\n\t\\  end"},  // unknown escape \x dropped
      {"plain", "\"open only"},        // not enclosed: unchanged
      {"lone", "\""},
      {"tail", "ab"},  // backslash before the closing quote ends the text
      {"raw", "quoted"},
  };
  for (const Case &c : cases) {
    // The text is a heap copy that the caller frees. A missing key gives null, which free accepts.
    char *s = TxtParseGetString(c.key, p.f);
    EXPECT_EQ(Str(s), c.want) << c.key;
    free(s);
  }
  EXPECT_EQ(TxtParseGetString("none", p.f), nullptr);

  char buf[8];
  ASSERT_EQ(TxtParseGetStringBuf("raw", p.f, buf, sizeof buf), 1);
  EXPECT_STREQ(buf, "\"quoted");  // raw and cut to size - 1
  EXPECT_EQ(TxtParseGetStringBuf("none", p.f, buf, sizeof buf), 0);

  char dst[32];
  ASSERT_EQ(TxtGetParamCopy(p.f, "raw", 31, dst), 1);
  EXPECT_STREQ(dst, "quoted");
  // The cut comes before the unquoting: the first three raw characters are no longer enclosed in
  // quotes, so the opening quote stays. The limit leaves out the terminator, hence 31 for a buffer
  // of 32.
  ASSERT_EQ(TxtGetParamCopy(p.f, "raw", 3, dst), 1);
  EXPECT_STREQ(dst, "\"qu");
  ErrorTextClear();
  // A missing parameter also leaves a message in the shared error text, which was cleared first so
  // that the message can only come from this call.
  EXPECT_EQ(TxtGetParamCopy(p.f, "spritefile", 31, dst), 0);
  EXPECT_STREQ(ErrorTextGet(), "Cannot find parameter: spritefile");
}

TEST(TxtParseValues, TypedGetters) {
  Parsed p(
      "[N]\n"
      "i = 42abc\n"
      "neg = -7\n"
      "word = abc\n"
      "f = 2.5e1\n"
      "d = 0.125\n"
      "pair = 10,20\n"
      "one = 10\n"
      "comma = 10,\n"
      "empty =\n");
  ASSERT_GE(TxtParseFindGroup(p.f, "N"), 0);
  int i = 99;
  EXPECT_EQ(TxtParseGetInt("i", p.f, &i), 1);
  EXPECT_EQ(i, 42);
  // The plain getter reports whether the key exists, not whether its value is a number: this
  // stores 0 and returns 1. The Def forms return 0 in both cases and store the default.
  EXPECT_EQ(TxtParseGetInt("word", p.f, &i), 1);
  EXPECT_EQ(i, 0);
  i = 99;
  // A missing key leaves the target alone, so a caller can put its own default there beforehand.
  EXPECT_EQ(TxtParseGetInt("none", p.f, &i), 0);
  EXPECT_EQ(i, 99);
  EXPECT_EQ(TxtParseGetIntDef("neg", p.f, &i, 5), 1);
  EXPECT_EQ(i, -7);
  EXPECT_EQ(TxtParseGetIntDef("word", p.f, &i, 5), 0);
  EXPECT_EQ(i, 5);
  EXPECT_EQ(TxtParseGetIntDef("none", p.f, &i, 6), 0);
  EXPECT_EQ(i, 6);
  float f = 0;
  EXPECT_EQ(TxtParseGetFloat("f", p.f, &f), 1);
  EXPECT_FLOAT_EQ(f, 25.0f);
  double d = 0;
  EXPECT_EQ(TxtParseGetDoubleDef(1.5, "d", p.f, &d), 1);
  EXPECT_DOUBLE_EQ(d, 0.125);
  EXPECT_EQ(TxtParseGetDoubleDef(1.5, "word", p.f, &d), 0);
  EXPECT_DOUBLE_EQ(d, 1.5);

  // A comma with nothing behind it takes one off the count, so "10," stores 10 and still gives 0.
  // The first number becomes -1 when there is none, but the second is written only when it is
  // read: -99 marks it as untouched.
  struct Case {
    const char *key;
    int result, first, second;
  } pairs[] = {
      {"pair", 2, 10, 20},   {"one", 1, 10, -99},  {"comma", 0, 10, -99},
      {"empty", 0, -1, -99}, {"none", 0, -1, -99},
  };
  for (const Case &c : pairs) {
    int a = 0, b = -99;
    EXPECT_EQ(TxtGetIntPairDefault(&a, &b, p.f, c.key), c.result) << c.key;
    EXPECT_EQ(a, c.first) << c.key;
    EXPECT_EQ(b, c.second) << c.key;
  }
}

TEST(TxtParseScan, SumOfConversions) {
  // The result is a sum: 1 for each value read, 0 where no number stands and -1 where the text has
  // ended. So "1," gives 1 - 1 = 0, while "1" stops at the missing comma with 1, and "5 6 7" gives
  // 2 although three values are stored. Empty text gives 0, but blanks alone give -1. The result
  // is therefore not a plain count.
  struct Case {
    const char *text, *fmt;
    int result;
  } cases[] = {
      {"1,2", "%i,%i", 2},         {"1, 2", "%i,%i", 2},    {"1", "%i,%i", 1},   {"1 , 2", "%i,%i", 1},
      {"1,", "%i,%i", 0},          {"", "%i,%i", 0},        {"1,2", "", 0},      {"x,2", "%i,%i", 0},
      {"   ", "%i", -1},           {"1 , 2", "%i , %i", 2}, {"1,x", "%i,%i", 1}, {"0x1f,010", "%i,%i", 2},
      {"5 6 7", "%d %d %d %d", 2},  // 1 + 1 + 1 - 1
  };
  for (const Case &c : cases) {
    int a = 0, b = 0, x = 0, y = 0;
    EXPECT_EQ(TxtParseScanValues(c.text, c.fmt, &a, &b, &x, &y), c.result) << '"' << c.text << "\" " << c.fmt;
  }
  int a = 0, b = 0;
  TxtParseScanValues("0x1f,010", "%i,%i", &a, &b);
  // %i takes the base from the prefix: 0x1f is 31, and 010 is octal, so 8.
  EXPECT_EQ(a, 31);
  EXPECT_EQ(b, 8);

  float f;
  double d;
  // The scan stops a word at 255 characters whatever the text holds, so a target of %s needs 256
  // bytes.
  char word[256], ch;
  unsigned u, o, x;
  long l;
  EXPECT_EQ(TxtParseScanValues("1.5, 2.25e1,  name, z", "%f, %lf, %s %c", &f, &d, word, &ch), 4);
  EXPECT_FLOAT_EQ(f, 1.5f);
  EXPECT_DOUBLE_EQ(d, 22.5);
  EXPECT_STREQ(word, "name,");  // a word runs to the next blank
  EXPECT_EQ(ch, 'z');
  EXPECT_EQ(TxtParseScanValues("7 17 ff -3", "%u %o %x %ld", &u, &o, &x, &l), 4);
  EXPECT_EQ(u, 7u);
  EXPECT_EQ(o, 15u);
  EXPECT_EQ(x, 255u);
  EXPECT_EQ(l, -3);
  EXPECT_EQ(TxtParseScanValues(" q", "%c", &ch), 1);
  EXPECT_EQ(ch, ' ');  // %c skips no blanks
  std::string big(1000, 'w');
  EXPECT_EQ(TxtParseScanValues(big.c_str(), "%s", word), 1);
  EXPECT_EQ(strlen(word), 255u);
}

TEST(TxtParseFile, SharedCopiesCloseOnce) {
  Parsed p("[A]\nk = 1\n");
  TxtParseFile *copy = (TxtParseFile *)malloc(sizeof *copy);
  // The copy has a cursor and selection of its own but shares the text and lines. Whoever copies
  // must raise the shared count, because each close lowers it by one; otherwise the first close
  // would release what the other still uses. The struct comes from malloc because it is handed
  // over to TxtParseClose, and the test does not free it itself.
  memcpy(copy, p.f, sizeof *copy);
  (*p.f->shared)++;
  ASSERT_GE(TxtParseFindGroup(copy, "A"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(copy, "k")), "1");
  TxtParseClose(copy);
  EXPECT_EQ(*p.f->shared, 1);
  ASSERT_GE(TxtParseFindGroup(p.f, "A"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "k")), "1");
  TxtParseClose(nullptr);
}

TEST(TxtParseRewrite, SetValueKeepsKeyTextAndCommentColumn) {
  Parsed p(
      "; Video settings\n"
      "[Video]\n"
      "  Width =   640   ; screen width\n"
      "Height=480\r\n"
      "Depth = 16;bits\n"
      "Mode\t=\tgl ; x = y\n"
      "nothing here ; a=b\n"
      "[Other]\n"
      "Width = 1\n",
      1);
  ASSERT_NE(p.f->raw, nullptr);
  ASSERT_GE(TxtParseFindGroup(p.f, "Video"), 0);
  struct Case {
    const char *key, *value;
    int result, rawLine;
    const char *want;
  } cases[] = {
      {"width", "800", 1, 2, "  Width =   800   ; screen width"},
      {"width", "1234567890123", 1, 2, "  Width =   1234567890123; screen width"},
      {"height", "600", 1, 3, "Height=600\r"},
      {"depth", "32", 1, 4, "Depth = 32;bits"},
      {"mode", "software", 1, 5, "Mode\t=\tsoftware; x = y"},
      {"nothing", "5", -1, 6, "nothing here ; a=b"},  // the '=' is in the comment
      {"absent", "5", 0, -1, nullptr},
  };
  // The rows build on one another. A new value keeps the comment in its column as long as it fits:
  // 800 is as wide as 640. The 13 digits of the second row use up the three blanks and push the
  // comment to the right.
  for (const Case &c : cases) {
    EXPECT_EQ(TxtParseSetValue(p.f, c.key, "%s", c.value), c.result) << c.key;
    if (c.rawLine >= 0) {
      EXPECT_EQ(Str(p.f->raw->lines[c.rawLine]), c.want) << c.key;
    }
  }
  // The comment column is the one the line has now.
  EXPECT_EQ(TxtParseSetValue(p.f, "width", "%d", 320), 1);
  // The 3 digits are followed by 10 blanks, as the comment now stands where the 13 digits had
  // pushed it.
  EXPECT_EQ(Str(p.f->raw->lines[2]), "  Width =   320          ; screen width");
  // The kept lines still answer with the value that was read.
  EXPECT_EQ(Str(TxtParseGetValue(p.f, "width")), "640");
  EXPECT_EQ(Str(p.f->raw->lines[8]), "Width = 1");  // other group untouched

  // A long comment stays whole behind the new value.
  const std::string comment = "; " + std::string(3000, 'c') + " end";
  Parsed longLine("[Config]\nFirstRun = 1   " + comment + "\n", 1);
  ASSERT_GE(TxtParseFindGroup(longLine.f, "Config"), 0);
  EXPECT_EQ(TxtParseSetValue(longLine.f, "FirstRun", "%d", 0), 1);
  EXPECT_EQ(Str(longLine.f->raw->lines[1]), "FirstRun = 0   " + comment);

  // Without keepRaw there are no raw lines to edit or save, so setting gives -1 and writing gives
  // 0.
  Parsed noRaw("[Video]\nWidth = 640\n");
  ASSERT_GE(TxtParseFindGroup(noRaw.f, "Video"), 0);
  EXPECT_EQ(TxtParseSetValue(noRaw.f, "width", "%d", 1), -1);
  EXPECT_EQ(TxtParseWriteFile(noRaw.f, "/tmp/never_written.cfg"), 0);
}

TEST(TxtParseRewrite, WriteConfigKeepsEveryLineAndReplacesAtomically) {
  TempDir dir;
  fs::create_directory(dir.path / "Data");
  const std::string original =
      "\xEF\xBB\xBF; Tovak configuration\n"
      "\n"
      "[Config]\n"
      "GameWidth  = 320   ; game area\n"
      "Language = \"en\"\n"
      "\r\n"
      "[Options]\n"
      "Difficulty = 4 ;1-8\n" +
      std::string(5000, 'x') + "\n" + "Life = 100";
  WriteFile(dir.path / "Data" / "Tovak.CFG", original);
  // This mode shows whether the rewrite carries the old file's permissions over; a new file would
  // otherwise get its mode from the umask.
  fs::permissions(dir.path / "Data" / "Tovak.CFG", fs::perms(0640));
  fs::path cwd = fs::current_path();
  // The configuration calls take no path and look below the working folder, ignoring case. The old
  // folder is restored at the end, since this one is removed with dir and later tests would be
  // left in a deleted folder.
  fs::current_path(dir.path);

  TxtParseFile *f = TxtParseOpenConfig();
  ASSERT_NE(f, nullptr);
  ASSERT_GE(TxtParseFindGroup(f, "options"), 0);
  EXPECT_EQ(TxtParseSetValue(f, "Difficulty", "%d", 8), 1);
  EXPECT_EQ(TxtParseSetValue(f, "life", "%d", 150), 1);
  EXPECT_EQ(TxtParseWriteConfig(f), 1);
  // Besides the two set lines, only a newline after the last line is new. The byte order mark, the
  // blank lines, the '\r' and the line of 5000 characters, which the parser cuts for lookups, come
  // back whole.
  std::string want = original;
  want.replace(want.find("Difficulty = 4 ;"), 16, "Difficulty = 8 ;");
  want.replace(want.find("Life = 100"), 10, "Life = 150\n");
  EXPECT_EQ(ReadFile(dir.path / "Data" / "Tovak.CFG"), want);
  EXPECT_EQ(fs::status(dir.path / "Data" / "Tovak.CFG").permissions() & fs::perms::all, fs::perms(0640));
  int files = 0;
  for (auto &e : fs::directory_iterator(dir.path / "Data")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);  // no temporary file left

  // A write that fails half way (file size limit) keeps the old file.
  pid_t pid = fork();
  // The limit is set in a child, because an ordinary process cannot raise a hard limit again and
  // later tests would keep it. With SIGXFSZ ignored, a write past 64 bytes returns an error and
  // does not kill the process. Leaving through _exit skips destructors and exit handlers, so the
  // child does not delete the folder the parent still uses.
  if (pid == 0) {
    signal(SIGXFSZ, SIG_IGN);
    struct rlimit lim = {64, 64};
    setrlimit(RLIMIT_FSIZE, &lim);
    TxtParseSetValue(f, "life", "%d", 1);
    _exit(TxtParseWriteConfig(f) == 0 ? 0 : 1);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(ReadFile(dir.path / "Data" / "Tovak.CFG"), want);
  files = 0;
  for (auto &e : fs::directory_iterator(dir.path / "Data")) files += e.is_regular_file();
  EXPECT_EQ(files, 1);

  // No folder to write into: failure, nothing created.
  fs::remove_all(dir.path / "Data");
  EXPECT_EQ(TxtParseWriteConfig(f), 0);
  EXPECT_FALSE(fs::exists(dir.path / "Data"));
  TxtParseClose(f);
  EXPECT_EQ(TxtParseOpenConfig(), nullptr);
  fs::current_path(cwd);
}

// A NUL byte inside a line ends neither the line nor what is written back:
// the next line keeps its own key, and every line not set returns byte for byte.
TEST(TxtParseRewrite, NulBytesInLinesSurviveTheRewrite) {
  TempDir dir;
  fs::create_directory(dir.path / "data");
  // The explicit lengths, 26 and 3, keep the NUL bytes; built from a plain C string, the text
  // would stop at the first one.
  const std::string original = std::string("[Config]\nName = a\0b ; c\0d\n", 26) + "FirstRun = 1\n" +
                               std::string("\0\0\n", 3) + "Width = 2\n";
  WriteFile(dir.path / "data" / "tovak.cfg", original);
  fs::path cwd = fs::current_path();
  fs::current_path(dir.path);
  TxtParseFile *f = TxtParseOpenConfig();
  // The folder is entered only around the open and the write, so a failing ASSERT in between does
  // not leave later tests in it.
  fs::current_path(cwd);
  ASSERT_NE(f, nullptr);
  ASSERT_GE(TxtParseFindGroup(f, "Config"), 0);
  // For lookups the NUL ends the value, while the raw line keeps the rest, as the comparison with
  // the written file shows.
  EXPECT_EQ(Str(TxtParseGetValue(f, "Name")), "a");
  EXPECT_EQ(Str(TxtParseGetValue(f, "Width")), "2");
  EXPECT_EQ(TxtParseSetValue(f, "FirstRun", "%d", 0), 1);
  fs::current_path(dir.path);
  EXPECT_EQ(TxtParseWriteConfig(f), 1);
  fs::current_path(cwd);
  TxtParseClose(f);
  std::string want = original;
  want.replace(want.find("FirstRun = 1"), 12, "FirstRun = 0");
  EXPECT_EQ(ReadFile(dir.path / "data" / "tovak.cfg"), want);

  // A memory stream reads the same lines.
  Parsed mem(original);
  ASSERT_GE(TxtParseFindGroup(mem.f, "Config"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(mem.f, "FirstRun")), "1");
  EXPECT_EQ(Str(TxtParseGetValue(mem.f, "Width")), "2");
}

TEST(TxtParseRead, OpensFilesThroughTheResolver) {
  TempDir dir;
  fs::create_directories(dir.path / "chars" / "hero");
  WriteFile(dir.path / "chars" / "hero" / "hero.def", "[Files]\ncmd = hero.cmd\n");
  // Backslashes and letters in the wrong case must still lead to chars/hero/hero.def on a file
  // system that tells case apart.
  std::string name = dir.path.string() + "/Chars\\Hero\\HERO.def";
  TxtParseFile *f = TxtParseOpen(name.c_str());
  ASSERT_NE(f, nullptr);
  ASSERT_GE(TxtParseFindGroup(f, "files"), 0);
  EXPECT_EQ(Str(TxtParseGetValue(f, "cmd")), "hero.cmd");
  TxtParseClose(f);
  EXPECT_EQ(TxtParseOpen((dir.path / "missing.def").c_str()), nullptr);
}
