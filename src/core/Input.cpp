/*
 * Turns SDL events into queued codes and a table of held keys, all kept in one static state.
 * EventPump hands each event to the keyboard or joystick handler, which records the raw state,
 * queues a code and calls a callback. KeyStateInstall hooks those callbacks so that changes also
 * pass through the remap table into the key state and its own event ring. Install after
 * KeyboardInit, which clears the keyboard callback.
 */
#include "core/Input.h"

#include <cstring>
#include <new>

#include "core/Containers.h"
#include "core/Log.h"
#include "core/Video.h"

namespace {

// A ring of 256 ints that drops its oldest entry when full (holds 255).
enum { RING_SIZE = 256 };
struct CodeRing {
  int items[RING_SIZE];
  int read;
  int write;
};

void RingPush(CodeRing *r, int value) {
  // One slot stays empty so that read == write can only mean an empty ring; the 256th unread value
  // pushes read past the oldest.
  r->items[r->write] = value;
  r->write = (r->write + 1) % RING_SIZE;
  if (r->write == r->read) r->read = (r->read + 1) % RING_SIZE;
}

// Returns 0 when empty, so 0 cannot be told apart from a queued code of 0.
int RingPop(CodeRing *r) {
  if (r->read == r->write) return 0;
  int value = r->items[r->read];
  r->read = (r->read + 1) % RING_SIZE;
  return value;
}

void RingClear(CodeRing *r) { r->read = r->write = 0; }

// Numbers axes, hats and buttons of one stick in a single run from 1. With 2 axes and 1 hat, the
// axes take 1 to 4, the hat 5 to 8, and the first real button is 9.
struct Stick {
  SDL_Joystick *handle;
  int buttons;     // virtual button count (at most 32)
  int hatBase;     // 2 * axes: the number before the first hat button
  int buttonBase;  // 2 * axes + 4 * hats: the number before the first button
};

struct InputState {
  unsigned char raw[513];
  int paused;
  int quit;
  CodeRing keyboardRing;
  CodeRing joystickRing;
  IntRing keyEventRing;  // items NULL until KeyStateInstall
  // Bit 1 is set by the keyboard and bit 2 by a joystick, so a code fed by both stays down until
  // both let go.
  unsigned char keyState[KEY_CODE_COUNT];
  // Owned array indexed by source code; NULL means codes pass through unchanged.
  int *remap;
  unsigned char joyButtons[JOY_MAX_STICKS][JOY_MAX_BUTTONS];
  Stick sticks[JOY_MAX_STICKS];
  int stickCount;
  int keyboardActive;
  int joystickActive;
  void (*keyboardCallback)(int symbol, int down);
  void (*joystickCallback)(int code, int held);
  void (*focusCallback)(int gained);
  int keyRepeat;
};

InputState in = {};
InputKeys keyTables = {};

// Does no range check; callers must pass a code inside the table.
int RemapCode(int code) { return in.remap ? in.remap[code] : code; }

// Queues a key code whose state byte turned zero or non-zero.
void KeyStateChange(int code, int bit, int down) {
  if (code <= KEY_NOTHING || code >= KEY_CODE_COUNT) return;
  unsigned char before = in.keyState[code];
  if (down)
    in.keyState[code] |= (unsigned char)bit;
  else
    in.keyState[code] &= (unsigned char)~bit;
  unsigned char after = in.keyState[code];
  // Only the first press and last release count: keyboard down 0 to 1 queues, joystick down 1 to 3
  // and keyboard up 3 to 2 do not, joystick up 2 to 0 queues the release.
  if ((before != 0) == (after != 0)) return;
  // The state byte is already updated here; only the event is dropped.
  if (!in.keyEventRing.items || (!in.keyboardActive && !in.joystickActive)) return;
  IntRingPush(&in.keyEventRing, code + (after ? 0 : KEY_RELEASE));
}

void KeyStateOnKeyboard(int symbol, int down) {
  if (symbol <= 0 || symbol > KEY_SYMBOL_MAX) return;
  KeyStateChange(RemapCode(symbol), 1, down);
}

void KeyStateOnJoystick(int index, int held) {
  if (index < 0 || index >= KEY_NONE - KEY_JOY_BASE) return;
  KeyStateChange(RemapCode(KEY_JOY_BASE + index), 2, held);
}

void JoyButtonSet(int stick, int n, int held) {
  // Sticks with many axes or hats reach past 31: those numbers have no code.
  if (n < 1 || n >= JOY_MAX_BUTTONS) return;
  held = held ? 1 : 0;
  // Repeated reports of the same state stop here, so each callback and queued code marks a real
  // change.
  if (in.joyButtons[stick][n] == held) return;
  // Stick 1, button 3 gives 35; KeyStateRefresh splits it again with i / 32 and i % 32.
  int index = 32 * stick + n;
  if (in.joystickCallback) in.joystickCallback(index, held);
  JoystickPush(index + (held ? 0 : JOY_RELEASE));
  in.joyButtons[stick][n] = (unsigned char)held;
}

void StickSetLayout(int s, SDL_Joystick *handle, int axes, int hats, int buttons) {
  Stick *st = &in.sticks[s];
  st->handle = handle;
  st->hatBase = 2 * axes;
  st->buttonBase = 2 * axes + 4 * hats;
  int count = st->buttonBase + buttons;
  st->buttons = count > JOY_MAX_BUTTONS ? JOY_MAX_BUTTONS : count;
}

}  // namespace

InputKeys *InputKeysGet(void) { return &keyTables; }

int InputPauseFlag(void) { return in.paused; }
void InputSetPauseFlag(int paused) { in.paused = paused; }
int InputQuitFlag(void) { return in.quit; }
void InputSetQuitFlag(int quit) { in.quit = quit; }
void InputSetKeyRepeatFlag(int on) { in.keyRepeat = on; }
void InputSetFocusCallback(void (*fn)(int gained)) { in.focusCallback = fn; }

int InputRawKeyDown(int symbol) {
  if (symbol < 0 || symbol > 512) return 0;
  return in.raw[symbol];
}

// Drains the SDL queue completely before returning. Quit is only flagged, for the caller to test
// with InputQuitFlag.
void EventPump(void) {
  SDL_Event ev;
  while (SDL_PollEvent(&ev)) {
    switch (ev.type) {
      case SDL_ACTIVEEVENT:
        // The state field is a mask; mouse or minimise changes without the input focus bit are
        // ignored.
        if (ev.active.state & SDL_APPINPUTFOCUS) {
          int full = (VideoGet()->modeFlags & VIDEO_FLAG_FULLSCREEN) != 0;
          SDL_ShowCursor(ev.active.gain && full ? SDL_DISABLE : SDL_ENABLE);
          if (in.focusCallback) in.focusCallback(ev.active.gain ? 1 : 0);
        }
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP:
        KeyboardOnEvent((int)ev.key.keysym.sym, ev.type == SDL_KEYDOWN);
        break;
      case SDL_JOYAXISMOTION:
      case SDL_JOYHATMOTION:
      case SDL_JOYBUTTONDOWN:
      case SDL_JOYBUTTONUP:
        JoystickOnEvent(&ev);
        break;
      case SDL_QUIT:
        in.quit = 1;
        break;
      case SDL_VIDEORESIZE:
        VideoResize(ev.resize.w, ev.resize.h);
        break;
      default:
        break;
    }
  }
}

int KeyboardInit(void) {
  if (in.keyboardActive) return 0;
  memset(in.raw, 0, sizeof in.raw);
  in.keyboardCallback = nullptr;
  // The repeat flag is read only here, so it must be set before KeyboardInit to have an effect.
  if (!in.keyRepeat) SDL_EnableKeyRepeat(0, 0);
  RingClear(&in.keyboardRing);
  in.keyboardActive = 1;
  return 1;
}

void KeyboardShutdown(void) {
  memset(in.raw, 0, sizeof in.raw);
  RingClear(&in.keyboardRing);
  in.keyboardActive = 0;
}

int KeyboardActive(void) { return in.keyboardActive; }

void KeyboardOnEvent(int symbol, int down) {
  if (symbol <= 0 || symbol > KEY_SYMBOL_MAX) return;
  // Only the press toggles; the release leaves the pause flag alone.
  if (down && symbol == KEY_PAUSE) in.paused = !in.paused;
  in.raw[symbol] = down ? 1 : 0;
  KeyboardPush(down ? symbol : symbol + KEYBOARD_RELEASE);
  if (in.keyboardCallback) in.keyboardCallback(symbol, down);
}

void KeyboardPush(int code) { RingPush(&in.keyboardRing, code); }

int KeyboardPop(void) {
  if (!in.keyboardActive) return 0;
  return RingPop(&in.keyboardRing);
}

void KeyboardFlush(void) { RingClear(&in.keyboardRing); }

// Clears held buttons and returns the virtual button count of the first stick that has one. That
// count doubles as the success value: 0 leaves the joystick side inactive.
static int JoystickActivate(void) {
  int result = 0;
  for (int s = 0; s < in.stickCount; s++) {
    if (in.sticks[s].buttons > 0) {
      result = in.sticks[s].buttons;
      break;
    }
  }
  memset(in.joyButtons, 0, sizeof in.joyButtons);
  in.joystickActive = result != 0;
  return result;
}

int JoystickInit(void) {
  if (!SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_InitSubSystem(SDL_INIT_JOYSTICK);
  int n = SDL_NumJoysticks();
  if (n > JOY_MAX_STICKS) n = JOY_MAX_STICKS;
  if (n <= 0) return 0;
  memset(in.sticks, 0, sizeof in.sticks);
  in.stickCount = n;
  for (int s = 0; s < n; s++) {
    SDL_Joystick *j = SDL_JoystickOpen(s);
    // A stick that fails to open keeps its zeroed entry and so counts no buttons.
    if (j) StickSetLayout(s, j, SDL_JoystickNumAxes(j), SDL_JoystickNumHats(j), SDL_JoystickNumButtons(j));
  }
  int result = JoystickActivate();
  // SDL queues joystick events only while this is enabled.
  if (result) SDL_JoystickEventState(SDL_ENABLE);
  return result;
}

// Registers a stick by its counts alone, with no SDL handle; JoystickShutdown skips closing such
// sticks.
int JoystickOpenLayout(int stick, int axes, int hats, int buttons) {
  if (stick < 0 || stick >= JOY_MAX_STICKS || axes < 0 || hats < 0 || buttons < 0) return 0;
  if (in.stickCount <= stick) in.stickCount = stick + 1;
  StickSetLayout(stick, nullptr, axes, hats, buttons);
  return JoystickActivate();
}

void JoystickShutdown(void) {
  if (!in.joystickActive) return;
  in.joystickCallback = nullptr;
  // Held buttons are dropped without release codes or callbacks.
  memset(in.joyButtons, 0, sizeof in.joyButtons);
  RingClear(&in.joystickRing);
  SDL_JoystickEventState(SDL_IGNORE);
  // Handles must be closed before the memset below erases them.
  for (int s = 0; s < in.stickCount; s++)
    if (in.sticks[s].handle) SDL_JoystickClose(in.sticks[s].handle);
  memset(in.sticks, 0, sizeof in.sticks);
  in.stickCount = 0;
  in.joystickActive = 0;
}

int JoystickActive(void) { return in.joystickActive; }

void JoystickOnEvent(const SDL_Event *event) {
  if (!in.joystickActive || !event) return;
  int s;
  switch (event->type) {
    case SDL_JOYHATMOTION: {
      s = event->jhat.which;
      if (s >= in.stickCount) return;
      static const int bits[4] = {SDL_HAT_UP, SDL_HAT_DOWN, SDL_HAT_LEFT, SDL_HAT_RIGHT};
      // A diagonal sets two bits and so holds two buttons. All four are reported every time, and
      // JoyButtonSet filters out the unchanged ones.
      for (int i = 0; i < 4; i++)
        JoyButtonSet(s, in.sticks[s].hatBase + 1 + i, (event->jhat.value & bits[i]) != 0);
      break;
    }
    case SDL_JOYAXISMOTION: {
      s = event->jaxis.which;
      if (s >= in.stickCount) return;
      int a = event->jaxis.axis;
      // Swaps the first two axes: axis 1 gets buttons 1 and 2, axis 0 gets 3 and 4. This gives the
      // up, down, left, right order the hats use.
      if (a == 0)
        a = 1;
      else if (a == 1)
        a = 0;
      int v = event->jaxis.value;
      // Values within the threshold, ends included, count as centred.
      int dir = v < -JOY_AXIS_THRESHOLD ? -1 : (v > JOY_AXIS_THRESHOLD ? 1 : 0);
      int neg = 2 * a + 1, pos = 2 * a + 2;
      // The opposite direction is released first, so a swing from one end to the other queues
      // release before press. The range test must precede the array read, since high axes pass the
      // last button.
      if (dir != -1 && neg < JOY_MAX_BUTTONS && in.joyButtons[s][neg]) JoyButtonSet(s, neg, 0);
      if (dir != 1 && pos < JOY_MAX_BUTTONS && in.joyButtons[s][pos]) JoyButtonSet(s, pos, 0);
      if (dir) JoyButtonSet(s, dir < 0 ? neg : pos, 1);
      break;
    }
    case SDL_JOYBUTTONDOWN:
    case SDL_JOYBUTTONUP:
      s = event->jbutton.which;
      if (s >= in.stickCount) return;
      // SDL counts buttons from 0 and this numbering from 1, hence the + 1.
      JoyButtonSet(s, in.sticks[s].buttonBase + 1 + event->jbutton.button, event->type == SDL_JOYBUTTONDOWN);
      break;
    default:
      LogPrintf("JoystickOnEvent: unexpected event type %i\n", (int)event->type);
      break;
  }
}

// Codes are discarded while no joystick is active, unlike KeyboardPush, which has no such test.
void JoystickPush(int code) {
  if (in.joystickActive) RingPush(&in.joystickRing, code);
}

int JoystickPending(void) { return in.joystickRing.read != in.joystickRing.write; }

int JoystickPop(void) {
  if (!in.joystickActive) return 0;
  return RingPop(&in.joystickRing);
}

void JoystickFlush(void) { RingClear(&in.joystickRing); }

// Refuses to replace a callback that is already set, so callers reinstalling must null both first.
// An existing event ring is kept and emptied.
int KeyStateInstall(void) {
  if (!in.keyEventRing.items && !IntRingInit(&in.keyEventRing, RING_SIZE)) return 0;
  if (in.keyboardCallback) return 0;
  in.keyboardCallback = KeyStateOnKeyboard;
  if (in.joystickCallback) return 0;
  in.joystickCallback = KeyStateOnJoystick;
  memset(in.keyState, 0, sizeof in.keyState);
  IntRingClear(&in.keyEventRing);
  // Picks up keys already held during a reinstall, without queueing events for them.
  KeyStateRefresh();
  return 1;
}

// Codes pass through unmapped afterwards, and the NULL ring items stop KeyStateChange from
// queueing.
void KeyStateUninstall(void) {
  in.keyboardCallback = nullptr;
  in.joystickCallback = nullptr;
  delete[] in.remap;
  in.remap = nullptr;
  IntRingFree(&in.keyEventRing);
}

void KeyStateRefresh(void) {
  memset(in.keyState, 0, sizeof in.keyState);
  for (int sym = 1; sym <= KEY_SYMBOL_MAX; sym++) {
    int code = RemapCode(sym);
    // ORs the bit in because several symbols may map to one code.
    if (in.raw[sym] && code > 0 && code < KEY_CODE_COUNT) in.keyState[code] |= 1;
  }
  for (int i = 0; i < KEY_NONE - KEY_JOY_BASE; i++) {
    int code = RemapCode(KEY_JOY_BASE + i);
    if (in.joyButtons[i / 32][i % 32] && code > 0 && code < KEY_CODE_COUNT) in.keyState[code] |= 2;
  }
}

int KeyEventPending(void) {
  if (!in.keyEventRing.items || (!in.keyboardActive && !in.joystickActive)) return 0;
  return in.keyEventRing.read != in.keyEventRing.write;
}

int KeyEventPop(void) {
  int code = 0;
  if (!in.keyboardActive && !in.joystickActive) return 0;
  return IntRingPop(&in.keyEventRing, &code) ? code : 0;
}

void KeyEventFlush(void) { IntRingClear(&in.keyEventRing); }

int KeyStateGet(int code) {
  if (code < 0 || code >= KEY_CODE_COUNT) return 0;
  return in.keyState[code];
}

// Builds a table from each configured key or joystick code to the default key of the same player
// and button, so later code sees only default keys. Sources nobody configured stay 0, which
// KeyStateRefresh skips.
int InputRemapKeys(void) {
  static const int order[11] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_A,    BUTTON_B,
                                BUTTON_C,  BUTTON_X,    BUTTON_Y,    BUTTON_Z,     BUTTON_START};
  int table[KEY_NONE] = {};
  // Keyboard sources go first, then joysticks; when two entries share a source, the later one
  // wins.
  for (int kind = 0; kind < 2; kind++) {
    for (int p = 0; p < 2; p++) {
      for (int i = 0; i < 11; i++) {
        int b = order[i];
        int source = kind == 0 ? KeyCodeFromConfig(keyTables.keys[p][b])
                               : JoyCodeFromConfig(keyTables.activeJoy[p][b]);
        if (source < 0 || source >= KEY_NONE) continue;
        table[source] = KeyCodeFromConfig(keyTables.defaultKeys[p][b]);
      }
    }
  }
  LogPrintf("Remapping keys...");
  if (!in.remap) {
    in.remap = new (std::nothrow) int[KEY_CODE_COUNT]();
    if (!in.remap) return 0;
  }
  // Fills only the first KEY_NONE entries; the rest keep the zeros from allocation.
  memcpy(in.remap, table, sizeof table);
  LogPrintf("OK\n");

  LogPrintf("Reinitializing input engine...");
  // KeyStateInstall fails while a callback is set, so both are unhooked first.
  in.keyboardCallback = nullptr;
  in.joystickCallback = nullptr;
  if (!KeyStateInstall()) return 0;
  LogPrintf("OK\n");
  return 1;
}

// Rebuilds the active joystick codes, then reopens the sticks and reinstalls the key state. The
// remap table is not rebuilt here; new codes reach it through InputRemapKeys.
void InputReinitPads(void) {
  InputKeys *k = &keyTables;
  for (int p = 0; p < 2; p++) {
    for (int b = 1; b <= BUTTON_SPARE; b++) k->activeJoy[p][b] = k->joyEnabled[p] ? k->joy[p][b] : 128;
    // Entry 0 keeps its earlier value when the player's joystick is disabled.
    if (k->joyEnabled[p]) k->activeJoy[p][0] = k->joy[p][0];
  }
  if (in.joystickActive) {
    LogPrintf("Deinitializing pads\n");
    // Must come before JoystickInit, which zeroes the stick entries without closing their handles.
    JoystickShutdown();
  }
  if ((k->joyEnabled[0] || k->joyEnabled[1]) && !k->noJoy) {
    LogPrintf("Initializing pads...");
    if (!JoystickInit()) {
      // A failed start turns the joystick off for both players, and the keyboard carries on.
      k->joyEnabled[0] = k->joyEnabled[1] = 0;
      LogPrintf("failed\n");
    } else {
      LogPrintf("OK\n");
    }
  }
  LogPrintf("Reinitializing input engine...");
  in.keyboardCallback = nullptr;
  in.joystickCallback = nullptr;
  if (!KeyStateInstall()) ErrExit("Can't init input");
  LogPrintf("OK\n");
}
