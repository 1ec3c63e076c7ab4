/*
 * Plays the options screen with queued key presses and checks the option values, the configuration
 * file and the log afterwards. A test sets the values it needs, feeds a list of keys and calls
 * OptionsRun(), which returns once the keys have led out of the screen. The cursor starts on the
 * first row in every run, so a row is reached by pressing Down as many times as its index. Menus
 * and dialogs opened on the way need their own closing key in the list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SampleScreens.h"
#include "core/Input.h"
#include "frontend/TitleScreen.h"

namespace {

const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameDir("tovak_options"));

class OptionsScreenTest : public SampleScreens {
 protected:
  // The option shown on a main-menu row.
  int *Value(int row) {
    OptionValues *o = &gv->options;
    // The order must match the rows on screen, because the tests use the same number here and as
    // the count of Down presses. Only rows 0 to 6 are valid.
    int *const rows[7] = {&o->difficulty, &o->life,      &o->time,     &o->gameSpeed,
                          &o->volume[0],  &o->volume[1], &o->volume[2]};
    return rows[row];
  }
  static std::vector<SDLKey> Down(int n) { return std::vector<SDLKey>(n, SDLK_DOWN); }
  // Adds the Escape that leaves the main menu; without a key that leaves, OptionsRun() would not
  // get to its end.
  static void Run(std::vector<SDLKey> keys) {
    keys.push_back(SDLK_ESCAPE);
    Feed(keys);
    OptionsRun();
  }
};

// Time goes 20, 40, 60, 80, 99, -1: a step of 20 from 80 would give 100, so it stops at 99, and
// the next is -1. Life moves by 10 between 30 and 300, difficulty stays within 1 to 8, and volume
// runs past 0 and 100 by one step, to -1 and 101. At either end a further press changes nothing.
TEST_F(OptionsScreenTest, LeftAndRightStepEachValueWithinItsRange) {
  struct Case {
    int row, from;
    SDLKey key;
    int to;
  } cases[] = {
      {2, 99, SDLK_RIGHT, -1},   {2, -1, SDLK_LEFT, 99},  {2, 20, SDLK_LEFT, 20},    {2, 80, SDLK_RIGHT, 99},
      {2, 99, SDLK_LEFT, 80},    {2, -1, SDLK_RIGHT, -1}, {2, 40, SDLK_RIGHT, 60},   {4, 0, SDLK_LEFT, -1},
      {5, 100, SDLK_RIGHT, 101}, {6, -1, SDLK_LEFT, -1},  {0, 8, SDLK_RIGHT, 8},     {0, 1, SDLK_LEFT, 1},
      {1, 300, SDLK_RIGHT, 300}, {1, 30, SDLK_LEFT, 30},  {1, 100, SDLK_RIGHT, 110}, {3, -9, SDLK_LEFT, -9},
      {3, 0, SDLK_RIGHT, 1},
  };
  for (const Case &c : cases) {
    *Value(c.row) = c.from;
    std::vector<SDLKey> keys = Down(c.row);
    keys.push_back(c.key);
    Run(keys);
    EXPECT_EQ(c.to, *Value(c.row)) << "row " << c.row << " from " << c.from;
  }
}

TEST_F(OptionsScreenTest, UpFromTheFirstRowWrapsToReturn) {
  gv->options.difficulty = 5;
  // The last Right must stay unread: if the screen were still open on the first row, it would
  // raise the difficulty to 6.
  Feed({SDLK_UP, SDLK_RETURN, SDLK_RIGHT});  // Return on "Return to Main Menu" leaves at once
  OptionsRun();
  EXPECT_EQ(5, gv->options.difficulty);
}

TEST_F(OptionsScreenTest, SaveKeepsEveryCommentAndLoadBringsTheValuesBack) {
  std::vector<SDLKey> keys = {SDLK_RIGHT, SDLK_RIGHT};                    // Difficulty 6
  for (SDLKey k : {SDLK_DOWN, SDLK_DOWN, SDLK_RIGHT}) keys.push_back(k);  // Time None
  // Seven more from row 2 lead to row 9, the same row that Down(9) reaches for loading.
  for (SDLKey k : Down(7)) keys.push_back(k);
  for (SDLKey k : {SDLK_RIGHT, SDLK_RETURN, SDLK_RETURN}) keys.push_back(k);  // Save, close the dialog
  Run(keys);

  // The expected file is the shipped one with just two lines changed, so any lost comment or
  // altered line shows up as a difference.
  std::string expected = FrontendTestDir::Read(TOVAK_SOURCE_DIR "/game/data/tovak.cfg");
  for (const auto &[from, to] : {std::pair<std::string, std::string>{"Difficulty = 4\n", "Difficulty = 6\n"},
                                 {"Time = 99\n", "Time = -1\n"}}) {
    const size_t at = expected.find(from);
    ASSERT_NE(std::string::npos, at) << from;
    expected.replace(at, from.size(), to);
  }
  FrontendTestDir::Write("expected.cfg", expected);
  // diff exits with 0 only when both files are identical.
  EXPECT_EQ(0, system("diff expected.cfg data/tovak.cfg"));

  // Both values are changed in memory first, so only a real load can bring back 6 and -1.
  gv->options.difficulty = 1;
  gv->options.time = 60;
  keys = Down(9);
  for (SDLKey k : {SDLK_LEFT, SDLK_RETURN, SDLK_RETURN}) keys.push_back(k);  // Load, close the dialog
  Run(keys);
  EXPECT_EQ(6, gv->options.difficulty);
  EXPECT_EQ(-1, gv->options.time);
}

// The dialog opens on No. Right moves to Yes, but Escape still answers No, and only Return on Yes
// restores difficulty 4 and life 100.
TEST_F(OptionsScreenTest, DefaultValuesAskFirst) {
  gv->options.difficulty = 7;
  gv->options.life = 200;
  std::vector<SDLKey> keys = Down(10);
  for (SDLKey k : {SDLK_RETURN, SDLK_RIGHT, SDLK_ESCAPE}) keys.push_back(k);  // Yes, then Escape answers No
  Run(keys);
  EXPECT_EQ(7, gv->options.difficulty);
  keys = Down(10);
  for (SDLKey k : {SDLK_RETURN, SDLK_RIGHT, SDLK_LEFT, SDLK_RETURN}) keys.push_back(k);  // No
  Run(keys);
  EXPECT_EQ(7, gv->options.difficulty);
  keys = Down(10);
  for (SDLKey k : {SDLK_RETURN, SDLK_RIGHT, SDLK_RETURN}) keys.push_back(k);  // Yes
  Run(keys);
  EXPECT_EQ(4, gv->options.difficulty);
  EXPECT_EQ(100, gv->options.life);
}

TEST_F(OptionsScreenTest, TeamModeMenu) {
  OptionValues *o = &gv->options;
  o->team1VS2Life = 290;
  o->teamLoseOnKO = 2;  // "Control AI": shown, not chosen here
  // The first Right goes from 290 to 300 and the second stays at that limit. On the next row,
  // Right takes the value 2 to 1. The Escape here closes the team menu, and Run() adds the one for
  // the main menu.
  Run({SDLK_F2, SDLK_RIGHT, SDLK_RIGHT, SDLK_DOWN, SDLK_RIGHT, SDLK_ESCAPE});
  EXPECT_EQ(300, o->team1VS2Life);
  EXPECT_EQ(1, o->teamLoseOnKO);
  Run({SDLK_F2, SDLK_DOWN, SDLK_LEFT, SDLK_LEFT, SDLK_ESCAPE});
  EXPECT_EQ(0, o->teamLoseOnKO);
  Run({SDLK_F2, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE});
  EXPECT_EQ(200, o->team1VS2Life);
  EXPECT_EQ(0, o->teamLoseOnKO);
}

TEST_F(OptionsScreenTest, EachPlayerMovesItsOwnColumnOfTheInputMenu) {
  const InputKeys *k = InputKeysGet();
  int *type = gv->options.joystickType;
  type[0] = 0;
  type[1] = 22;
  // player 1: down to "Joystick", right; player 2 (k and l): the same, then left
  Run({SDLK_F1, SDLK_DOWN, SDLK_RIGHT, SDLK_k, SDLK_l, SDLK_j, SDLK_l, SDLK_ESCAPE});
  EXPECT_EQ(1, type[0]);
  EXPECT_EQ(1, type[1]) << "left disables, right enables only a disabled stick";
  EXPECT_EQ(1, k->joyEnabled[0]);
  EXPECT_EQ(1, k->joyEnabled[1]);
  // "Default Values" disables the type; the enabled flag follows only at the next change
  Run({SDLK_F1, SDLK_DOWN, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE});
  EXPECT_EQ(0, type[0]);
  EXPECT_EQ(1, k->joyEnabled[0]);
  type[1] = 5;
  // Right on a stick that is already enabled must keep its type, here 5, and not reset it to 1.
  Run({SDLK_F1, SDLK_k, SDLK_l, SDLK_ESCAPE});
  EXPECT_EQ(5, type[1]);
}

TEST_F(OptionsScreenTest, KeyConfigOpensTheKeyScreenAndReturns) {
  const size_t at = LogMark();
  // the input menu, "Key Config"; the key screen's Escape; the input menu's and the main menu's Escape
  Feed({SDLK_F1, SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE, SDLK_ESCAPE});
  OptionsRun();
  const std::string log = LogSince(at);
  EXPECT_NE(std::string::npos, log.find("Config keys menu\nSetting up input\n")) << log;
  EXPECT_NE(std::string::npos, log.find("Return from config keys menu\n")) << log;
  // without an enabled joystick "Joystick Config" does nothing
  Feed({SDLK_F1, SDLK_DOWN, SDLK_DOWN, SDLK_RETURN, SDLK_ESCAPE, SDLK_ESCAPE});
  OptionsRun();
  // The log is still read from the first mark, so this covers both runs.
  EXPECT_EQ(std::string::npos, LogSince(at).find("Config pads menu")) << LogSince(at);
}

}  // namespace
