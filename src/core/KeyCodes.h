// The engine's one numbering of keys: keyboard symbols, joystick virtual
// buttons and "no key", plus the InputBuf buttons.
#pragma once

enum {
  KEY_NOTHING = 0,           // never queued
  KEY_SYMBOL_MAX = 511,      // 1 .. 511: SDL 1.2 key symbols
  KEY_JOY_BASE = 512,        // 512 + 32 * stick + n: virtual button n (1 .. 31)
  KEY_NONE = 640,            // an unset configuration entry
  KEY_CODE_COUNT = 641,      // key state table size (codes 0 .. 640)
  KEY_RELEASE = 0x1000,      // added for a release in the key event ring
  KEYBOARD_RELEASE = 0x200,  // added for a release in the keyboard ring
  JOY_RELEASE = 0x100,       // added for a release in the joystick ring
  JOY_MAX_STICKS = 4,
  JOY_MAX_BUTTONS = 32,  // virtual buttons numbered 32 or above are ignored
  JOY_AXIS_THRESHOLD = 16000,

  KEY_RETURN = 13,
  KEY_ESCAPE = 27,
  KEY_PAUSE = 19,
  KEY_F12 = 293,
  KEY_RALT = 307,
  KEY_LALT = 308
};

// Buttons of an InputBuf and the index into a KeyConfig. In an InputBuf, 2 is
// forward and 4 back.
enum InputButton {
  BUTTON_NONE = 0,
  BUTTON_UP = 1,     // Jump
  BUTTON_RIGHT = 2,  // forward in an InputBuf
  BUTTON_DOWN = 3,   // Crouch
  BUTTON_LEFT = 4,   // back in an InputBuf
  BUTTON_A = 5,
  BUTTON_B = 6,
  BUTTON_C = 7,
  BUTTON_X = 8,
  BUTTON_Y = 9,
  BUTTON_Z = 10,
  BUTTON_START = 11,
  BUTTON_SPARE = 12,
  BUTTON_COUNT = 13
};

extern const char *const InputButtonNames[BUTTON_COUNT];

enum {
  INPUTBUF_RELEASE = 0x10,  // added to a button for its release
  INPUTBUF_POLLED = 0x20,   // events made by polling and turning
  INPUTBUF_RING = 30
};
