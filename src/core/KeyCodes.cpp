/*
 * Turns configured key values into engine key codes, looks codes up in 13-int player key arrays,
 * and runs the event ring of an InputBuf. Polling compares the key state table with the buffer's
 * held flags and pushes an event for each difference, and popping hands events out oldest first. A
 * push changes ring and held flag together, because the next poll takes the flags as its
 * reference.
 */
#include "core/KeyCodes.h"

#include "core/Input.h"

// The configuration's key names, by button; 0 and the spare button have none.
const char *const InputButtonNames[BUTTON_COUNT] = {"",  "Jump", "Right", "Crouch", "Left",  "A", "B",
                                                    "C", "X",    "Y",     "Z",      "Start", ""};

// Unset entries become KEY_NONE whatever their release bit: 512 and 0 both give 640. A release
// entry moves its bit up, so 525 (512 + 13) gives 4109 (0x1000 + 13).
int KeyCodeFromConfig(int value) {
  int symbol = value & ~KEYBOARD_RELEASE;
  if (symbol == 0) return KEY_NONE;
  return symbol + ((value & KEYBOARD_RELEASE) ? KEY_RELEASE : 0);
}

// The 128 test comes before the sum so that an unset entry cannot carry a release bit. For
// example, 33 gives 545, button 1 of stick 1, and 289 gives 4641, its release.
int JoyCodeFromConfig(int value) {
  int n = value & ~JOY_RELEASE;
  if (n == 128) return KEY_NONE;
  if (n == 0) return KEY_NOTHING;
  return KEY_JOY_BASE + n + ((value & JOY_RELEASE) ? KEY_RELEASE : 0);
}

void InputSetDefaultKeys(void) {
  // Button order of the table: up, down, left, right, a, b, c, x, y, z, start.
  static const int order[11] = {BUTTON_UP, BUTTON_DOWN, BUTTON_LEFT, BUTTON_RIGHT, BUTTON_A,    BUTTON_B,
                                BUTTON_C,  BUTTON_X,    BUTTON_Y,    BUTTON_Z,     BUTTON_START};
  // Row p is player p and the columns follow order, so 276 in column 2 lands in defaultKeys[0][4].
  // Entries 0 and 12 are not written.
  static const int keys[2][11] = {
      {273, 274, 276, 275, 44, 46, 47, 108, 59, 39, 13},
      {119, 115, 97, 100, 102, 103, 104, 114, 116, 121, 117},
  };
  InputKeys *k = InputKeysGet();
  for (int p = 0; p < 2; p++)
    for (int i = 0; i < 11; i++) k->defaultKeys[p][order[i]] = keys[p][i];
}

// The release bit is stripped before the comparison and returned as 0x10: code 4109 with keys[11]
// = 13 gives 27. The lowest matching button wins when a key is assigned twice.
int KeyToButton(int code, const int *keys) {
  if (!keys) return 0;
  int release = code & KEY_RELEASE;
  int bare = code & ~KEY_RELEASE;
  for (int b = 1; b <= BUTTON_SPARE; b++)
    if (KeyCodeFromConfig(keys[b]) == bare) return b + (release ? INPUTBUF_RELEASE : 0);
  return 0;
}

// The code is compared whole, so a release does not match a plain entry. Player 0 is searched
// first, and playerOut stays untouched when nothing matches.
int KeyFindPlayerButton(const int *keys1, const int *keys2, int code, int *playerOut) {
  const int *players[2] = {keys1, keys2};
  for (int p = 0; p < 2; p++) {
    if (!players[p]) continue;
    for (int b = 1; b <= BUTTON_SPARE; b++) {
      if (KeyCodeFromConfig(players[p][b]) == code) {
        if (playerOut) *playerOut = p;
        return 1 << (b - 1);
      }
    }
  }
  return 0;
}

static int KeyMatchesRange(const int *keys, int code, int first, int last) {
  if (!keys) return 0;
  for (int b = first; b <= last; b++)
    if (KeyCodeFromConfig(keys[b]) == code) return 1;
  return 0;
}

int KeyIsAttackButton(const int *keys, int code) { return KeyMatchesRange(keys, code, BUTTON_A, BUTTON_Z); }

int KeyIsAttackOrStartButton(const int *keys, int code) {
  return KeyMatchesRange(keys, code, BUTTON_A, BUTTON_START);
}

void InputBufPush(InputBuf *buf, int event) {
  int button = event & 0x0F;
  // Low bits 13 .. 15 name no button: the held table has 13 entries.
  if (button == BUTTON_NONE || button > BUTTON_SPARE || buf->locked) return;
  buf->ring[buf->writePos] = event;
  buf->writePos = (buf->writePos + 1) % INPUTBUF_RING;
  // Equal positions mean empty, so a full ring gives up its oldest event and holds at most 29.
  if (buf->writePos == buf->readPos) buf->readPos = (buf->readPos + 1) % INPUTBUF_RING;
  buf->held[button] = (event & INPUTBUF_RELEASE) ? 0 : 1;
}

int InputBufPop(InputBuf *buf) {
  if (buf->readPos == buf->writePos) return 0;
  int event = buf->ring[buf->readPos];
  buf->readPos = (buf->readPos + 1) % INPUTBUF_RING;
  return event;
}

// Queues no releases, so a key that is still down is pushed as a new press by the next poll.
void InputBufClearHeld(InputBuf *buf) {
  for (int b = 1; b <= BUTTON_SPARE; b++) buf->held[b] = 0;
}

// Under the facing flag Left feeds button 2 (forward) and Right button 4.
static int FacingButton(const InputBuf *buf, int button) {
  if (!buf->facing) return button;
  if (button == BUTTON_LEFT) return BUTTON_RIGHT;
  if (button == BUTTON_RIGHT) return BUTTON_LEFT;
  return button;
}

void InputBufPoll(InputBuf *buf, const int *keys) {
  if (!keys) return;
  for (int i = 1; i <= BUTTON_SPARE; i++) {
    int b = FacingButton(buf, i);
    int held = buf->held[b] != 0;
    int down = KeyStateGet(KeyCodeFromConfig(keys[i])) != 0;
    // While the buffer is locked the push changes nothing, so the difference remains and is queued
    // by the first poll after unlocking.
    if (held != down) InputBufPush(buf, b + INPUTBUF_POLLED + (held ? INPUTBUF_RELEASE : 0));
  }
}

void InputBufSetFacing(InputBuf *buf, int facing) {
  facing = facing ? 1 : 0;
  if (facing == buf->facing) return;
  int fwd = buf->held[BUTTON_RIGHT], back = buf->held[BUTTON_LEFT];
  // With both directions held, the exchange would leave the same state, so no events are needed.
  if (!buf->locked && !(fwd && back)) {
    int first = buf->facing ? BUTTON_RIGHT : BUTTON_LEFT;
    int second = first == BUTTON_RIGHT ? BUTTON_LEFT : BUTTON_RIGHT;
    int from = 0;
    if (buf->held[first])
      from = first;
    else if (buf->held[second])
      from = second;
    if (from) {
      int to = from == BUTTON_RIGHT ? BUTTON_LEFT : BUTTON_RIGHT;
      // The held direction is handed over before the flag turns, so the next poll sees no change.
      // Turning left with button 2 held queues 50 (release of 2), then 36 (press of 4).
      InputBufPush(buf, from + INPUTBUF_POLLED + INPUTBUF_RELEASE);
      InputBufPush(buf, to + INPUTBUF_POLLED);
    }
  }
  buf->facing = facing;
}
