/*
 * Feeds synthetic key and stick events into the input code and checks what its rings, key states
 * and input buffers give back. Keys enter through SDL's queue, to be read by EventPump, or
 * directly through KeyboardOnEvent; stick events go straight to JoystickOnEvent, so no device is
 * needed. The drain helpers then empty a ring into a vector for comparison. Key tables, rings and
 * key states are global, so the InputTest fixture rebuilds them before its tests, while the
 * InputBuf ring tests use a local buffer.
 */
#include <gtest/gtest.h>

#include <memory>

#include <unistd.h>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "core/Input.h"
#include "core/Log.h"
#include "support/TempWorkDir.h"

namespace {

// The remap and the pads write the status log: keep it in a folder of our own.
::testing::Environment *const tempFolder =
    ::testing::AddGlobalTestEnvironment(new TempWorkDirEnv("tovak_input"));

// The name is relative, so the current folder decides which log is read. A missing log gives an
// empty string.
std::string ReadLog(void) {
  std::ifstream f("tovak.log");
  std::stringstream s;
  s << f.rdbuf();
  return s.str();
}

// Starts at -1, which is neither gain value, so a callback that ran with 0 differs from one that
// never ran. It is a global because the captureless lambda in the test has to reach it.
int focusSeen = -1;

// The pending check ends the loop, not a zero value, so the popped codes need no reserved "empty"
// value.
std::vector<int> DrainKeyEvents(void) {
  std::vector<int> out;
  while (KeyEventPending()) out.push_back(KeyEventPop());
  return out;
}

std::vector<int> DrainJoystick(void) {
  std::vector<int> out;
  while (JoystickPending()) out.push_back(JoystickPop());
  return out;
}

// The event only waits in SDL's queue until EventPump runs. A failed ASSERT here leaves this
// helper, not the calling test.
void PushKey(int symbol, int down) {
  SDL_Event ev = {};
  ev.type = down ? SDL_KEYDOWN : SDL_KEYUP;
  ev.key.type = ev.type;
  ev.key.state = down ? SDL_PRESSED : SDL_RELEASED;
  ev.key.keysym.sym = (SDLKey)symbol;
  ASSERT_EQ(SDL_PushEvent(&ev), 0);
}

// Calls the handler directly, past SDL's queue. The value is narrowed to 16 bits, so keep it
// within -32768 to 32767.
void Axis(int stick, int axis, int value) {
  SDL_Event ev = {};
  ev.type = SDL_JOYAXISMOTION;
  ev.jaxis.which = (Uint8)stick;
  ev.jaxis.axis = (Uint8)axis;
  ev.jaxis.value = (Sint16)value;
  JoystickOnEvent(&ev);
}

void Button(int stick, int button, int down) {
  SDL_Event ev = {};
  ev.type = down ? SDL_JOYBUTTONDOWN : SDL_JOYBUTTONUP;
  ev.jbutton.which = (Uint8)stick;
  ev.jbutton.button = (Uint8)button;
  JoystickOnEvent(&ev);
}

// A hat event carries the whole position, not a change: a direction is let go by sending a mask
// without it.
void Hat(int stick, int value) {
  SDL_Event ev = {};
  ev.type = SDL_JOYHATMOTION;
  ev.jhat.which = (Uint8)stick;
  ev.jhat.value = (Uint8)value;
  JoystickOnEvent(&ev);
}

class InputTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // The last argument 0 keeps a driver already set in the environment; otherwise the dummy
    // driver lets the tests run without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 0);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
  }
  static void TearDownTestSuite() { SDL_Quit(); }

  void SetUp() override {
    // Every test starts from the start-up order: keyboard, defaults, key states.
    JoystickShutdown();
    // Taken down in the reverse of the set-up order below. Before the first test nothing has been
    // set up yet, so these calls must cope with that too.
    KeyStateUninstall();
    KeyboardShutdown();
    ASSERT_EQ(KeyboardInit(), 1);
    InputSetDefaultKeys();
    InputKeys *k = InputKeysGet();
    for (int p = 0; p < 2; p++) {
      for (int b = 0; b < 13; b++) {
        k->keys[p][b] = k->defaultKeys[p][b];
        // 128 is the pad value that JoyCodeFromConfig turns into KEY_NONE, so no button listens to
        // a stick until a test assigns one.
        k->activeJoy[p][b] = 128;
      }
    }
    ASSERT_EQ(KeyStateInstall(), 1);
    while (KeyboardPop()) {
    }
  }
};

// One key event has to show up in the raw key state, the key state table, the key event ring and
// the keyboard ring. The two rings mark a release with constants of their own.
TEST_F(InputTest, PushedKeyEventsReachTheRings) {
  PushKey(SDLK_LEFT, 1);
  EventPump();
  EXPECT_TRUE(InputRawKeyDown(SDLK_LEFT));
  EXPECT_EQ(KeyStateGet(SDLK_LEFT), 1);
  PushKey(SDLK_LEFT, 0);
  EventPump();
  EXPECT_FALSE(InputRawKeyDown(SDLK_LEFT));
  EXPECT_EQ(DrainKeyEvents(), (std::vector<int>{276, 276 + KEY_RELEASE}));
  EXPECT_EQ(KeyboardPop(), 276);
  EXPECT_EQ(KeyboardPop(), 276 + KEYBOARD_RELEASE);
  EXPECT_EQ(KeyboardPop(), 0);

  // Pause toggles on each press; closing the window sets the quit flag.
  int paused = InputPauseFlag();
  PushKey(SDLK_PAUSE, 1);
  PushKey(SDLK_PAUSE, 0);
  EventPump();
  EXPECT_EQ(InputPauseFlag(), !paused);
  SDL_Event quit = {};
  quit.type = SDL_QUIT;
  SDL_PushEvent(&quit);
  // Cleared after the push but before the pump, so the 1 read below can only come from EventPump
  // handling the event.
  InputSetQuitFlag(0);
  EventPump();
  EXPECT_EQ(InputQuitFlag(), 1);
  InputSetQuitFlag(0);

  // Focus changes reach the focus callback.
  InputSetFocusCallback([](int gained) { focusSeen = gained; });
  SDL_Event focus = {};
  focus.type = SDL_ACTIVEEVENT;
  focus.active.state = SDL_APPINPUTFOCUS;
  focus.active.gain = 0;
  SDL_PushEvent(&focus);
  EventPump();
  EXPECT_EQ(focusSeen, 0);
  InputSetFocusCallback(nullptr);
}

// A failed pad start must switch the player's joystick use off, yet still copy the pad layout of a
// player who wanted it: joy[0][5] = 5 arrives in activeJoy[0][5], while the second player, with
// joysticks off, stays at 128.
TEST_F(InputTest, ReinitPadsWithoutJoysticksTurnsJoystickUseOff) {
  if (SDL_Init(SDL_INIT_JOYSTICK) == 0 && SDL_NumJoysticks() > 0) GTEST_SKIP() << "a joystick is attached";
  InputKeys *k = InputKeysGet();
  for (int b = 0; b < 13; b++) k->joy[0][b] = b;
  k->joyEnabled[0] = 1;
  k->joyEnabled[1] = 0;
  k->noJoy = 0;
  InputReinitPads();
  EXPECT_EQ(k->joyEnabled[0], 0);
  EXPECT_EQ(k->activeJoy[0][5], 5);
  EXPECT_EQ(k->activeJoy[1][5], 128);
  EXPECT_EQ(k->activeJoy[1][12], 128);
  EXPECT_FALSE(JoystickActive());
  std::string log = ReadLog();
  EXPECT_NE(log.find("Initializing pads...failed\nReinitializing input engine...OK\n"), std::string::npos)
      << log;

  // Switched off on the command line: no attempt at all.
  k->joyEnabled[0] = 1;
  k->noJoy = 1;
  InputReinitPads();
  // A failed attempt would have set this to 0, as it did above, so the 1 shows that none was made.
  EXPECT_EQ(k->joyEnabled[0], 1);
  // SetUp assigns neither field itself, so they are put back by hand for the tests that follow.
  k->joyEnabled[0] = 0;
  k->noJoy = 0;
}

// 300 pushes into a ring that holds 255 lose the first 45, so the oldest value left is 46.
TEST_F(InputTest, RingsDropTheOldestAndHold255) {
  for (int i = 1; i <= 300; i++) KeyboardPush(i);
  std::vector<int> got;
  for (int c; (c = KeyboardPop()) != 0;) got.push_back(c);
  ASSERT_EQ(got.size(), 255u);
  EXPECT_EQ(got.front(), 46);
  EXPECT_EQ(got.back(), 300);
}

TEST_F(InputTest, RemapTranslatesConfiguredKeysToDefaults) {
  InputKeys *k = InputKeysGet();
  k->keys[0][BUTTON_LEFT] = 'j';
  k->keys[1][BUTTON_A] = 'j';          // the later entry wins: P2's A
  k->keys[0][BUTTON_B] = 0x200 | 'k';  // a release bit enters nothing
  ASSERT_EQ(InputRemapKeys(), 1);

  KeyboardOnEvent('j', 1);
  KeyboardOnEvent('j', 0);
  KeyboardOnEvent('k', 1);
  KeyboardOnEvent('q', 1);        // not configured: maps to nothing
  KeyboardOnEvent(SDLK_LEFT, 1);  // no longer configured for anything
  // 'j' comes out as 'f', the second player's default A, and not as the first player's Left. 'k',
  // 'q' and the left arrow add nothing.
  EXPECT_EQ(DrainKeyEvents(), (std::vector<int>{'f', 'f' + KEY_RELEASE}));
  KeyboardOnEvent('k', 0);
  KeyboardOnEvent('q', 0);
  KeyboardOnEvent(SDLK_LEFT, 0);

  // A key already down when the table changes is found by the refresh.
  KeyboardOnEvent('j', 1);
  // With A back on its default, 'j' stands only for the first player's Left, whose default code is
  // 276. The key is still down, so the remap must mark 276 as held without a new key event.
  k->keys[1][BUTTON_A] = 'f';
  ASSERT_EQ(InputRemapKeys(), 1);
  EXPECT_EQ(KeyStateGet(276), 1);
  KeyboardOnEvent('j', 0);
}

TEST_F(InputTest, KeyHeldOnKeyboardAndJoystickReleasesWhenBothLetGo) {
  // 2 axes give 4 numbers, the hat 4 and the buttons 8: 16 in all.
  ASSERT_EQ(JoystickOpenLayout(0, 2, 1, 8), 16);
  InputKeys *k = InputKeysGet();
  k->activeJoy[0][BUTTON_LEFT] = 3;  // axis 0 pushed left
  ASSERT_EQ(InputRemapKeys(), 1);

  KeyboardOnEvent(SDLK_LEFT, 1);
  Axis(0, 0, -20000);
  KeyboardOnEvent(SDLK_LEFT, 0);
  // The stick adds no second press, and letting go of the key reports no release while the stick
  // still holds the same code.
  EXPECT_EQ(DrainKeyEvents(), (std::vector<int>{276}));
  // The state tells the sources apart: 1 was seen for a key held on the keyboard, 2 is what
  // remains when only the stick holds it.
  EXPECT_EQ(KeyStateGet(276), 2);
  Axis(0, 0, 0);
  EXPECT_EQ(DrainKeyEvents(), (std::vector<int>{276 + KEY_RELEASE}));
}

TEST_F(InputTest, JoystickVirtualButtons) {
  ASSERT_EQ(JoystickOpenLayout(0, 2, 1, 8), 2 * 2 + 4 + 8);
  // Drop anything opening the stick may have queued, so the lists below hold only events made
  // here.
  DrainJoystick();

  // Axis 1 gives 1 and 2; a swing reports the release before the press.
  Axis(0, 1, -20000);
  Axis(0, 1, 20000);
  Axis(0, 1, 16000);  // exactly the threshold is centred
  EXPECT_EQ(DrainJoystick(), (std::vector<int>{1, 1 + JOY_RELEASE, 2, 2 + JOY_RELEASE}));
  Axis(0, 0, -16001);  // axis 0 gives 3 and 4
  Axis(0, 0, -30000);  // still held: nothing new
  Axis(0, 0, -16000);
  EXPECT_EQ(DrainJoystick(), (std::vector<int>{3, 3 + JOY_RELEASE}));

  // Hat buttons 5 up, 6 down, 7 left, 8 right; buttons from 9.
  Hat(0, SDL_HAT_UP | SDL_HAT_RIGHT);
  Hat(0, SDL_HAT_RIGHT);
  Hat(0, SDL_HAT_CENTERED);
  Button(0, 2, 1);
  // A repeated press of a held button is reported once. Button 2 has number 9 + 2 = 11.
  Button(0, 2, 1);
  Button(0, 2, 0);
  EXPECT_EQ(DrainJoystick(),
            (std::vector<int>{5, 8, 5 + JOY_RELEASE, 8 + JOY_RELEASE, 11, 11 + JOY_RELEASE}));

  // Events of a stick that is not there are ignored.
  Button(3, 0, 1);
  EXPECT_TRUE(DrainJoystick().empty());
}

TEST_F(InputTest, VirtualNumbersFrom32AreIgnored) {
  // 8 axes and 20 buttons: 36 numbers, 32 reported.
  EXPECT_EQ(JoystickOpenLayout(1, 8, 0, 20), 32);
  DrainJoystick();
  Button(1, 14, 1);  // 16 + 1 + 14 = 31
  Button(1, 15, 1);  // 32: ignored
  // Stick 1's numbers start at 32, so its 31 comes out as 63. A reported 32 would run into the
  // range of the next stick.
  EXPECT_EQ(DrainJoystick(), (std::vector<int>{32 + 31}));
  JoystickShutdown();

  // 17 axes: axis 16 gives 33 and 34, the hat 35 to 38; none reported.
  ASSERT_EQ(JoystickOpenLayout(0, 17, 1, 2), 32);
  Axis(0, 16, -20000);
  Axis(0, 16, 20000);
  Hat(0, SDL_HAT_UP);
  Button(0, 0, 1);
  EXPECT_TRUE(DrainJoystick().empty());
  Axis(0, 15, 20000);  // 32: ignored too
  // These axes give 2n + 1 and 2n + 2: axis 15 pushed to the positive side is 32 and drops out,
  // axis 14 is 30 and passes.
  Axis(0, 14, 20000);  // 30
  EXPECT_EQ(DrainJoystick(), (std::vector<int>{30}));
}

TEST(KeyCodes, ConfigValuesBecomeCodes) {
  // Bit 0x200 marks a release in a key setting. 512 is that bit with no key, so it means nothing,
  // just as 0 does.
  const int keys[][2] = {{0, KEY_NONE}, {512, KEY_NONE}, {97, 97}, {0x200 | 44, 44 + KEY_RELEASE}};
  for (const auto &c : keys) EXPECT_EQ(KeyCodeFromConfig(c[0]), c[1]) << c[0];
  // Pad settings use 0x100 as the release bit and 128 for "none", with or without that bit. Other
  // values move up by 512, as in 3 to 515, except that 0 stays 0.
  const int joys[][2] = {{128, KEY_NONE}, {0x180, KEY_NONE},          {0, 0},
                         {3, 515},        {0x103, 515 + KEY_RELEASE}, {32 + 5, 549}};
  for (const auto &c : joys) EXPECT_EQ(JoyCodeFromConfig(c[0]), c[1]) << c[0];
}

TEST(KeyCodes, LookupsAgainstPlayerKeys) {
  InputSetDefaultKeys();
  const int *p1 = InputKeysGet()->defaultKeys[0];
  const int *p2 = InputKeysGet()->defaultKeys[1];
  EXPECT_EQ(p1[BUTTON_UP], 273);
  EXPECT_EQ(p2[BUTTON_START], 117);

  // 0x15 is button 5 (A) plus 0x10 for the release.
  EXPECT_EQ(KeyToButton(44 + KEY_RELEASE, p1), 0x15);
  EXPECT_EQ(KeyToButton(276, p1), BUTTON_LEFT);
  EXPECT_EQ(KeyToButton('q', p1), 0);

  int player = -1;
  // The result is a mask with bit button - 1 set: A is button 5, so 1 << 4. The player index is
  // written only through the last argument.
  EXPECT_EQ(KeyFindPlayerButton(p1, p2, 'f', &player), 1 << 4);
  EXPECT_EQ(player, 1);
  EXPECT_EQ(KeyFindPlayerButton(p1, p2, 13, &player), 1 << 10);
  EXPECT_EQ(player, 0);
  EXPECT_EQ(KeyFindPlayerButton(p1, p2, 'q', &player), 0);

  EXPECT_TRUE(KeyIsAttackButton(p1, 39));
  EXPECT_FALSE(KeyIsAttackButton(p1, 13));
  EXPECT_TRUE(KeyIsAttackOrStartButton(p1, 13));
  EXPECT_FALSE(KeyIsAttackOrStartButton(p1, 273));
}

// A popped 0 means empty, which works because InputBufPush does not store 0.
std::vector<int> DrainBuf(InputBuf *b) {
  std::vector<int> out;
  for (int e; (e = InputBufPop(b)) != 0;) out.push_back(e);
  return out;
}

TEST(InputBufTest, RingKeeps29Events) {
  InputBuf b = {};
  // Values run through the buttons 1 to 12. Two of the 31 pushes are lost, so the oldest left is
  // from i = 2, which is 3.
  for (int i = 0; i < 31; i++) InputBufPush(&b, 1 + i % 12);
  std::vector<int> got = DrainBuf(&b);
  ASSERT_EQ(got.size(), 29u);
  EXPECT_EQ(got.front(), 1 + 2 % 12);

  // Nothing, a non-button, and anything while locked are not stored.
  b = InputBuf{};
  InputBufPush(&b, 0);
  InputBufPush(&b, 0x0D);
  InputBufPush(&b, 0x1F);
  b.locked = 1;
  InputBufPush(&b, 5);
  EXPECT_TRUE(DrainBuf(&b).empty());
  EXPECT_EQ(b.held[5], 0);
}

// When the facing changes, a held direction changes meaning between forward (2) and back (4), so
// the old one is released and the new one pressed. Events made this way carry 0x20, and releases
// 0x10 as well: 0x32 releases forward, 0x24 presses back.
TEST(InputBufTest, TurningSwapsForwardAndBack) {
  struct Case {
    int held2, held4, facing, locked;
    std::vector<int> events;
  } cases[] = {
      {1, 0, 0, 0, {0x32, 0x24}},                    // Right held, turning to face left: now back
      {0, 1, 1, 0, {0x34, 0x22}}, {1, 1, 0, 0, {}},  // both held: nothing
      {1, 0, 0, 1, {}},                              // locked: nothing
      {0, 0, 0, 0, {}},
  };
  for (const Case &c : cases) {
    InputBuf b = {};
    b.held[2] = c.held2;
    b.held[4] = c.held4;
    b.facing = c.facing;
    b.locked = c.locked;
    InputBufSetFacing(&b, !c.facing);
    EXPECT_EQ(b.facing, !c.facing);
    EXPECT_EQ(DrainBuf(&b), c.events) << c.held2 << c.held4 << c.facing << c.locked;
  }
  InputBuf b = {};
  b.held[2] = 1;
  InputBufSetFacing(&b, 0);  // no change: nothing
  EXPECT_TRUE(DrainBuf(&b).empty());
}

TEST_F(InputTest, PollBringsHeldStatesInLine) {
  const int *p1 = InputKeysGet()->defaultKeys[0];
  KeyboardOnEvent(SDLK_RIGHT, 1);
  KeyboardOnEvent(',', 1);
  InputBuf b = {};
  b.facing = 1;
  b.held[BUTTON_UP] = 1;
  // The poll compares the buffer's held flags with the real key states and queues an event for
  // each difference.
  InputBufPoll(&b, p1);
  // Up released, Right is back (4) while facing left, A pressed.
  EXPECT_EQ(DrainBuf(&b), (std::vector<int>{0x31, 0x24, 0x25}));
  EXPECT_EQ(b.held[4], 1);
  EXPECT_EQ(b.held[2], 0);
  InputBufClearHeld(&b);
  EXPECT_EQ(b.held[4] + b.held[5], 0);
  // Key states are global and outlive the local buffer, so the keys are let go here.
  KeyboardOnEvent(SDLK_RIGHT, 0);
  KeyboardOnEvent(',', 0);
}

}  // namespace
