/*
 * Drives the key configuration screen with fed SDL events and compares the key and joystick tables
 * it leaves behind. Tests queue their input first and then call InputConfigRun, which takes one
 * event a frame and returns once the last one leaves the screen. The tables live in the record
 * from InputKeysGet and are indexed by button, while the screen goes in its own order, so kEntry
 * translates between the two. The last test checks the text shown for a stored value.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "SampleScreens.h"
#include "core/Input.h"
#include "core/KeyCodes.h"
#include "frontend/TitleLocal.h"
#include "frontend/TrainingMenu.h"

namespace {

const auto *kEnv = ::testing::AddGlobalTestEnvironment(new SampleGameDir("tovak_keys"));

// Entries in screen order: Up, Down, Left, Right, A .. Start.
const int kEntry[11] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_A,    BUTTON_B,
                        BUTTON_C,  BUTTON_X,    BUTTON_Y,    BUTTON_Z,     BUTTON_START};
// One row per player in screen order. The codes are ASCII, such as 119 for w and 13 for return,
// except 273 to 276, which are SDL 1.2's arrow keys.
const int kKeyboardDefaults[2][11] = {{273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13},
                                      {119, 115, 97, 100, 102, 103, 104, 114, 116, 121, 117}};
const std::vector<SDLKey> kElevenKeys = {SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_f,
                                         SDLK_g, SDLK_h, SDLK_i, SDLK_j, SDLK_k};

class InputConfigTest : public SampleScreens {
 protected:
  // A player's keyboard table in screen order.
  static std::vector<int> Keys(int p) {
    std::vector<int> out;
    for (int e : kEntry) out.push_back(InputKeysGet()->keys[p][e]);
    return out;
  }
  // The keys a case starts from. Both players' rows differ from kKeyboardDefaults, so a reset to
  // the defaults can be told from no change.
  static std::vector<int> Shipped(int p) {
    return p == 0 ? std::vector<int>{273, 274, 276, 275, 122, 120, 99, 97, 115, 100, 13}
                  : std::vector<int>{105, 107, 106, 108, 102, 103, 104, 114, 116, 121, 112};
  }
  // Takes the first list by value, so appending to it leaves the caller's list alone.
  static std::vector<SDLKey> Then(std::vector<SDLKey> a, const std::vector<SDLKey> &b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

TEST_F(InputConfigTest, RowsAndColumns) {
  const std::vector<int> defaults1(kKeyboardDefaults[0], kKeyboardDefaults[0] + 11);
  const std::vector<int> defaults2(kKeyboardDefaults[1], kKeyboardDefaults[1] + 11);
  const std::vector<int> abc = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k'};
  // From row 0, down goes to 12 and up to 13, so three ups come back to 0, where return assigns
  // all eleven keys in turn. Right moves to player 2's column, and F2 starts player 2's assignment
  // directly.
  struct Case {
    std::vector<SDLKey> keys;  // the screen leaves on the last
    std::vector<int> p1, p2;
  } cases[] = {
      {{SDLK_UP, SDLK_RETURN}, Shipped(0), Shipped(1)},                       // up from 0 is Exit
      {{SDLK_DOWN, SDLK_DOWN, SDLK_RETURN}, Shipped(0), Shipped(1)},          // 0 -> 12 -> 13
      {{SDLK_UP, SDLK_UP, SDLK_RETURN, SDLK_ESCAPE}, defaults1, Shipped(1)},  // 0 -> 13 -> 12: Default
      {{SDLK_DOWN, SDLK_RIGHT, SDLK_RETURN, SDLK_ESCAPE}, Shipped(0), defaults2},
      {{SDLK_F4, SDLK_F3, SDLK_ESCAPE}, defaults1, defaults2},
      {Then({SDLK_UP, SDLK_UP, SDLK_UP, SDLK_RETURN}, Then(kElevenKeys, {SDLK_ESCAPE})), abc, Shipped(1)},
      {Then({SDLK_F2}, Then(kElevenKeys, {SDLK_ESCAPE})), Shipped(0), abc},
  };
  for (const Case &c : cases) {
    InputKeys *k = InputKeysGet();
    // The tables outlive a run of the screen, so both players go back to the shipped keys before
    // each case.
    for (int p = 0; p < 2; p++)
      for (int i = 0; i < 11; i++) k->keys[p][kEntry[i]] = Shipped(p)[i];
    Feed(c.keys);
    // The second argument is the frame count to start from: the case with three ups, return,
    // eleven keys and escape feeds 16 keys and returns 116.
    EXPECT_EQ(100 + (int)c.keys.size(), InputConfigRun(0, 100)) << "one frame a key";
    EXPECT_EQ(c.p1, Keys(0)) << c.keys.size();
    EXPECT_EQ(c.p2, Keys(1)) << c.keys.size();
  }
}

TEST_F(InputConfigTest, AssignmentsWriteEachScreenEntryToItsConfigEntry) {
  Feed(Then({SDLK_RETURN}, Then(kElevenKeys, {SDLK_ESCAPE})));
  InputConfigRun(0, 0);
  // Entries 0 and 12 are not on the screen, so they are compared with themselves. The keys arrive
  // in screen order, which puts b (Down) in entry 3 and d (Right) in entry 2.
  const int *keys = InputKeysGet()->keys[0];
  // Up is Jump (1), Down Crouch (3), Left 4, Right 2, then A .. Start
  const int want[13] = {keys[0], 'a', 'd', 'b', 'c', 'e', 'f', 'g', 'h', 'i', 'j', 'k', keys[12]};
  EXPECT_EQ(0, memcmp(want, keys, sizeof want));
}

TEST_F(InputConfigTest, EscapeDuringAnAssignmentRestoresThatPlayersEleven) {
  // player 1 assigns three, player 2 interrupts with F2 and assigns two, then Escape restores player 2
  Feed({SDLK_RETURN, SDLK_a, SDLK_b, SDLK_c, SDLK_F2, SDLK_x, SDLK_y, SDLK_ESCAPE, SDLK_ESCAPE});
  InputConfigRun(0, 0);
  std::vector<int> p1 = Shipped(0);
  p1[0] = 'a', p1[1] = 'b', p1[2] = 'c';
  EXPECT_EQ(p1, Keys(0)) << "F2 leaves player 1's entries so far";
  EXPECT_EQ(Shipped(1), Keys(1));
  // The restore goes back to the start of this assignment, not to the shipped keys: a, b and c
  // stay from the first run, while d and e give way to 275 and 122 again.
  Feed({SDLK_RETURN, SDLK_a, SDLK_b, SDLK_c, SDLK_d, SDLK_e, SDLK_ESCAPE, SDLK_ESCAPE});
  InputConfigRun(0, 0);
  EXPECT_EQ(p1, Keys(0)) << "all eleven come back, also those reassigned";
}

TEST_F(InputConfigTest, SpaceDisablesAndReturnIsAKeyWhileAssigning) {
  // Return opens the assignment, then space, return and the nine keys a to i fill the eleven
  // entries, so i lands in the last.
  std::vector<SDLKey> keys = {SDLK_RETURN, SDLK_SPACE, SDLK_RETURN};
  keys.insert(keys.end(), kElevenKeys.begin(), kElevenKeys.begin() + 9);
  keys.push_back(SDLK_ESCAPE);
  Feed(keys);
  InputConfigRun(0, 0);
  const std::vector<int> got = Keys(0);
  EXPECT_EQ(KEYCONFIG_UNSET_KEY, got[0]);
  EXPECT_EQ(SDLK_RETURN, got[1]);
  EXPECT_EQ('i', got[10]);
}

TEST_F(InputConfigTest, JoystickFormTakesButtonsAndCopiesOnlyEnabledPlayersActiveTables) {
  ASSERT_GT(JoystickOpenLayout(0, 0, 0, 16), 0);
  ASSERT_GT(JoystickOpenLayout(1, 0, 0, 16), 0);
  InputKeys *k = InputKeysGet();
  k->joyEnabled[0] = 1;
  k->joyEnabled[1] = 0;
  // 99 is a mark: if the disabled player's active table were copied, it would be overwritten.
  for (int b = 0; b < 13; b++) k->activeJoy[1][b] = 99;
  std::deque<SDL_Event> &fed = FedEvents();
  fed.push_back(KeyEvent(SDLK_RETURN, true));
  fed.push_back(JoyButtonEvent(1, 4, true));  // virtual button 5 of the second stick: 37
  fed.push_back(KeyEvent(SDLK_a, true));      // keys are not stored in this form
  fed.push_back(KeyEvent(SDLK_SPACE, true));  // but the space key disables
  for (int b = 0; b < 9; b++) fed.push_back(JoyButtonEvent(0, b, true));
  fed.push_back(KeyEvent(SDLK_ESCAPE, true));
  InputConfigRun(1, 0);
  // A stick's buttons count from 1 and each stick adds 32, so button 4 of stick 1 is 4 + 1 + 32 =
  // 37. The key a uses up no entry, which is why button 0 of the first stick lands in the third.
  const int want[11] = {37, KEYCONFIG_UNSET_BUTTON, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (int i = 0; i < 11; i++) EXPECT_EQ(want[i], k->joy[0][kEntry[i]]) << i;
  EXPECT_EQ(0, memcmp(k->joy[0], k->activeJoy[0], sizeof k->joy[0]));
  for (int b = 0; b < 13; b++) EXPECT_EQ(99, k->activeJoy[1][b]) << "player 2's stick is disabled";
  JoystickShutdown();
}

// SDL names keys once its video is up.
TEST_F(InputConfigTest, EntriesReadAsNamesOrStickButtons) {
  // Form 0 is the keyboard and 1 the joystick. A joystick value splits by 32 into a letter and a
  // number: 107 is 3 x 32 + 11, the fourth stick's D-11. 128 is the first value past four sticks
  // and reads as unused.
  struct Case {
    int form, value;
    const char *text;
  } cases[] = {
      {0, 512, "Not used"}, {0, 13, "return"}, {0, 97, "a"},        {0, 400, ""},   {0, -3, ""},
      {1, 128, "Not used"}, {1, 37, "B-05"},   {1, 3 + 32, "B-03"}, {1, 5, "A-05"}, {1, 96 + 11, "D-11"},
  };
  for (const Case &c : cases) {
    char out[64];
    InputConfigEntryText(c.form, c.value, out, sizeof out);
    EXPECT_STREQ(c.text, out) << c.form << " " << c.value;
  }
}

}  // namespace
