/*
 * Runs the command line parser on short word lists and checks the record it fills. A helper turns
 * the words into an argument array and returns the record, which table-driven cases then test with
 * small predicates. Malformed lines end the process instead of returning, so they run as death
 * tests.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "FrontendTestDir.h"
#include "frontend/CmdLine.h"

namespace {

// Puts a program name in front as argument 0, before the pointers are taken, because the insertion
// moves the strings. The array has no closing null pointer, so the parser has to stop at the
// count. The record outlives words, so its text must not point into them.
CmdLineArgs Parse(std::vector<std::string> words) {
  words.insert(words.begin(), "tovak");
  std::vector<char *> argv;
  for (std::string &w : words) argv.push_back(&w[0]);
  CmdLineArgs args;
  CmdLineParse(&args, (int)argv.size(), argv.data());
  return args;
}

class CmdLineTest : public ::testing::Test {
 protected:
  FrontendTestDir dir_;  // the status log goes here
};

// The mark for an option not given differs by field: a constant of its own for rounds and speed, 0
// for AI level and seed, -1 for the per-player numbers.
TEST_F(CmdLineTest, EmptyCommandLineMeansNothingGiven) {
  CmdLineArgs a = Parse({});
  EXPECT_EQ(CMDLINE_ROUNDS_UNSET, a.rounds);
  EXPECT_EQ(CMDLINE_SPEED_UNSET, a.speed);
  EXPECT_EQ(0, a.aiLevel);
  EXPECT_EQ(0, a.seed);
  for (int n = 0; n < 4; ++n) {
    EXPECT_STREQ("", a.names[n]);
    EXPECT_EQ(-1, a.ai[n]);
    EXPECT_EQ(-1, a.color[n]);
    EXPECT_EQ(-1, a.life[n]);
    EXPECT_EQ(-1, a.power[n]);
  }
}

TEST_F(CmdLineTest, OptionsFillTheRecord) {
  struct Case {
    std::vector<std::string> words;
    std::function<bool(const CmdLineArgs &)> check;
  };
  // Colours are given from 1 and stored from 0, so 3 becomes 2 and 12 becomes 11, while 0 and 13
  // are out of range and leave -1. Other bad numbers differ: 0 rounds becomes 1, AI level 0
  // becomes 4, and speed 12 leaves the speed unset. A third plain name is dropped. Text that is
  // too long is cut to the buffer size less one for the closing zero.
  const Case cases[] = {
      {{"tarvo", "brant"},
       [](const CmdLineArgs &a) { return !strcmp(a.names[0], "tarvo") && !strcmp(a.names[1], "brant"); }},
      {{"tarvo"}, [](const CmdLineArgs &a) { return !strcmp(a.names[0], "tarvo") && a.names[1][0] == 0; }},
      {{"a", "b", "c"}, [](const CmdLineArgs &a) { return a.names[2][0] == 0 && !strcmp(a.names[1], "b"); }},
      {{"-p3", "qel"}, [](const CmdLineArgs &a) { return !strcmp(a.names[2], "qel") && a.names[0][0] == 0; }},
      {{"-p2.color", "3"}, [](const CmdLineArgs &a) { return a.color[1] == 2; }},
      {{"-p1.color", "12"}, [](const CmdLineArgs &a) { return a.color[0] == 11; }},
      {{"-p1.color", "0"}, [](const CmdLineArgs &a) { return a.color[0] == -1; }},
      {{"-p1.color", "13"}, [](const CmdLineArgs &a) { return a.color[0] == -1; }},
      {{"-p4.ai", "1"}, [](const CmdLineArgs &a) { return a.ai[3] == 1; }},
      {{"-p1.life", "500"}, [](const CmdLineArgs &a) { return a.life[0] == 500; }},
      {{"-p2.power", "3000"}, [](const CmdLineArgs &a) { return a.power[1] == 3000; }},
      {{"-rounds", "0"}, [](const CmdLineArgs &a) { return a.rounds == 1; }},
      {{"-rounds", "3"}, [](const CmdLineArgs &a) { return a.rounds == 3; }},
      {{"-speed", "12"}, [](const CmdLineArgs &a) { return a.speed == CMDLINE_SPEED_UNSET; }},
      {{"-speed", "-9"}, [](const CmdLineArgs &a) { return a.speed == -9; }},
      {{"-ailevel", "0"}, [](const CmdLineArgs &a) { return a.aiLevel == 4; }},
      {{"-ailevel", "9"}, [](const CmdLineArgs &a) { return a.aiLevel == 9; }},
      {{"-seed", "1234"}, [](const CmdLineArgs &a) { return a.seed == 1234; }},
      {{"-log", "match.txt"},
       [](const CmdLineArgs &a) { return a.logEnabled && !strcmp(a.logPath, "match.txt"); }},
      {{"-nosound", "-nomusic", "-nojoy"},
       [](const CmdLineArgs &a) { return a.noSound && a.noMusic && a.noJoy; }},
      {{"-r", "tarvo"}, [](const CmdLineArgs &a) { return !strcmp(a.motif, "tarvo"); }},
      {{"-rubric", "x/system.def"}, [](const CmdLineArgs &a) { return !strcmp(a.motif, "x/system.def"); }},
      {{"-s", "temple"}, [](const CmdLineArgs &a) { return !strcmp(a.stage, "temple"); }},
      {{"-stage", "temple"}, [](const CmdLineArgs &a) { return !strcmp(a.stage, "temple"); }},
      {{"-storyboard", "intro.def"}, [](const CmdLineArgs &a) { return !strcmp(a.storyboard, "intro.def"); }},
      {{"-speedtest"}, [](const CmdLineArgs &a) { return a.speedTest == 1; }},
      {{"-stresstest", "5"}, [](const CmdLineArgs &a) { return a.stressTest == 5; }},
      {{"-quiet", "tarvo"},
       [](const CmdLineArgs &a) { return !strcmp(a.names[0], "tarvo"); }},  // 'q' ignored, no value
      {{"-game", "-multi", "-test"}, [](const CmdLineArgs &a) { return a.names[0][0] == 0; }},
      {{std::string(100, 'n')},
       [](const CmdLineArgs &a) { return strlen(a.names[0]) == CMDLINE_NAME_SIZE - 1; }},
      {{"-log", std::string(600, 'l')},
       [](const CmdLineArgs &a) { return strlen(a.logPath) == CMDLINE_PATH_SIZE - 1; }},
  };
  for (const Case &c : cases) {
    std::string line;
    // Cuts each word to 20 characters so that the 600-character path doesn't flood a failure
    // message.
    for (const std::string &w : c.words) line += w.substr(0, 20) + " ";
    EXPECT_TRUE(c.check(Parse(c.words))) << line;
  }
}

TEST_F(CmdLineTest, MalformedCommandLinesShowTheHelp) {
  // Covers missing values, a player number above 4, unknown player fields and misspelt options. An
  // unknown word isn't always ignored: -quiet passes in the table above, but -nothing and -stages
  // end here.
  const std::vector<std::string> cases[] = {
      {"-h"},       {"-?"},        {"-help"},   {"-p5", "x"}, {"-p1.speed", "1"}, {"-p1x"},
      {"-log"},     {"-p1"},       {"-rounds"}, {"-rx", "a"}, {"-stages", "a"},   {"-nothing"},
      {"-ai", "3"}, {"-p1.color"}, {"-seed"},   {"-lo", "x"},
  };
  for (const auto &words : cases) {
    // The parse runs in a child process, so its exit doesn't stop the tests. Help counts as a
    // normal end, code 0, and the empty pattern accepts whatever is printed to the error stream.
    EXPECT_EXIT(Parse(words), ::testing::ExitedWithCode(0), "") << words[0];
  }
}

}  // namespace
