// What the front end's screen loops share: key handling and the frame's end.
#pragma once

struct GameVars;
struct MotifSound;
struct BGMSpec;
struct BGSet;

enum {
  SCREEN_BITS_LEFT = 1 << 3,
  SCREEN_BITS_RIGHT = 1 << 1,
  SCREEN_BITS_CONFIRM = 0x7F0  // a, b, c, x, y, z and Start
};

// One poll of a screen loop: pumps the events, takes Alt+Enter, and pops one key code (returned) and one
// pending joystick code (*joyCode, 0 for none).
int ScreenPollKeys(int *joyCode);
// 1 when the key or joystick code is a press rather than a release or nothing.
int ScreenIsPress(int keyCode, int joyCode);
// Empties the keyboard, joystick and key-event rings and rebuilds the key state.
void ScreenResetKeys(void);
// The menu bits of a press of either player's buttons (keyboard first), the
// player 0 or 1 in *player; 0 for none.
int ScreenPressedButton(int keyCode, int joyCode, int *player);
// Starts a screen's music when the music system runs and req names a file; a failure is logged
// and the screen goes on without music.
void ScreenPlayMusic(const BGMSpec *req, const char *screen);
// A drawn frame's start: the fade multiplier (0..256) on the global colour effect, the screen cleared to
// colour 0 and, with a background, its back layers drawn at rest.
void ScreenFrameBegin(int mul, BGSet *bg);
// One frame's end: waits for the frame, presents it when drawn, publishes the effect.
void ScreenFrameEnd(GameVars *gv, int drawn);
// Plays a screen-pack sound at volume 100; nothing for group -1 or without sound.
void ScreenPlaySound(const MotifSound *snd);
// The multiplier of a fade: frame x 256 / fadeIn, then from fadeOutStart (-1 none) down to 0.
int ScreenFadeMul(int frame, int fadeIn, int fadeOutStart, int fadeOut);
