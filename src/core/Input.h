// Keyboard and joystick input: raw key states, the keyboard, joystick and key
// event rings, the shared key state table with its remap, and InputBuf.
#pragma once

#include <SDL.h>

#include "core/KeyCodes.h"

// A player's ring of button events with the held states and the facing flag.
struct InputBuf {
  int ring[INPUTBUF_RING];
  int held[BUTTON_COUNT];  // buttons 0 .. 12, 1 while held
  int readPos;
  int writePos;
  int locked;  // nothing is pushed while set
  int facing;  // 1 while facing left: Left and Right exchange meaning
};
// The layout is fixed: 47 ints in this order.
static_assert(sizeof(InputBuf) == 47 * sizeof(int), "InputBuf is 47 ints");

// The key tables: configured keys (13 ints, entries 1 .. 11 used) and the
// default keys that game logic compares against.
struct InputKeys {
  int keys[2][13];         // [P1 Keys], [P2 Keys]; 512 unset
  int joy[2][13];          // [P1 Joystick], [P2 Joystick]; 128 unset
  int activeJoy[2][13];    // what the remap reads: joy, or all unset when disabled
  int defaultKeys[2][13];  // the two player key arrays (InputSetDefaultKeys)
  int joyEnabled[2];       // joystick use of each player
  int noJoy;               // "-nojoy" on the command line
};

InputKeys *InputKeysGet(void);  // the process-wide key tables

// Events and devices.
void EventPump(void);      // drains SDL's queue and dispatches every event
int InputPauseFlag(void);  // toggled by every Pause press
void InputSetPauseFlag(int paused);
int InputQuitFlag(void);  // set when the window is closed
void InputSetQuitFlag(int quit);
int InputRawKeyDown(int symbol);     // 1 while the keyboard key is down
void InputSetKeyRepeatFlag(int on);  // set by menus that switch SDL key repeat on
void InputSetFocusCallback(void (*fn)(int gained));

int KeyboardInit(void);       // 1; 0 when already active
void KeyboardShutdown(void);  // clears raw states and the ring; marks inactive
int KeyboardActive(void);
void KeyboardOnEvent(int symbol, int down);
void KeyboardPush(int code);
int KeyboardPop(void);     // oldest entry; 0 when empty or inactive
void KeyboardFlush(void);  // empties the keyboard ring

int JoystickInit(void);  // virtual button count of the first usable stick; 0 none
void JoystickShutdown(void);
// Registers stick's layout without a device (no SDL handle); the result as JoystickInit.
int JoystickOpenLayout(int stick, int axes, int hats, int buttons);
int JoystickActive(void);
void JoystickOnEvent(const SDL_Event *event);
void JoystickPush(int code);  // only while joysticks are active
int JoystickPending(void);
int JoystickPop(void);  // oldest entry; 0 when empty or inactive
void JoystickFlush(void);

int KeyStateInstall(void);  // 1; 0 on no memory or a callback already installed
void KeyStateUninstall(void);
void KeyStateRefresh(void);  // rebuilds the key state table from the raw states
int KeyEventPending(void);
int KeyEventPop(void);  // oldest key event; 0 when empty or no device active
void KeyEventFlush(void);
int KeyStateGet(int code);  // key state byte (bit 0 keyboard, bit 1 joystick); 0 out of range

// Configuration.
void InputSetDefaultKeys(void);  // default keys into both player key arrays
int InputRemapKeys(void);        // 1; 0 on no memory or reinstall failure
void InputReinitPads(void);      // after the joystick settings changed
int KeyCodeFromConfig(int value);
int JoyCodeFromConfig(int value);

// Lookups against a player key array (13 ints).
int KeyToButton(int code, const int *keys);  // button (+ 0x10 on release), 0 none
// Bit 1 << (b - 1) of the first matching button, player 0 or 1 in *playerOut; 0 none.
int KeyFindPlayerButton(const int *keys1, const int *keys2, int code, int *playerOut);
int KeyIsAttackButton(const int *keys, int code);
int KeyIsAttackOrStartButton(const int *keys, int code);

// InputBuf operations.
void InputBufPush(InputBuf *buf, int event);
int InputBufPop(InputBuf *buf);  // 0 when empty
void InputBufClearHeld(InputBuf *buf);
void InputBufPoll(InputBuf *buf, const int *keys);
void InputBufSetFacing(InputBuf *buf, int facing);
