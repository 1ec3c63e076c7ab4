// The short screens of the match flow: the versus screen before a match, the
// victory screen after an arcade win and the continue screen after an arcade
// loss. Each runs its own 60-frame loop with fades through the global colour
// multiplier; their looks come from the screen pack's settings.
#pragma once

struct ElemDef;
struct SpriteSet;

// The timing of a screen with a fade-in, a length and a fade-out that a
// button can start early once the fade-in is over.
struct ScreenTiming {
  int time, fadeInTime, fadeOutTime;
  int frame;         // frames run so far
  int fadeOutStart;  // the frame the fade-out began; -1 none yet
};

// Starts the timing at frame 0 (negative times read as 0).
void ScreenTimingInit(ScreenTiming *t, int time, int fadeInTime, int fadeOutTime);
// The colour multiplier of the current frame, 0..256.
int ScreenTimingMul(const ScreenTiming *t);
// One frame: pressed is a button press this frame (ignored during the
// fade-in). Advances the frame -> 1 when the screen ends after it.
int ScreenTimingStep(ScreenTiming *t, int pressed);

// Writes format into out (size bytes, terminated) with its first "%i"
// replaced by number; everything else is copied as it stands.
void VsMatchTextFormat(const char *format, int number, char *out, int size);
// Draws a sprite or text element at (x, y) + its offset, all x scale; the
// sprite comes from sprites (the screen sprites when NULL). Nothing for a
// sprite that is missing.
void ScreenElemDraw(const ElemDef *def, SpriteSet *sprites, const char *text, float x, float y, float scale);

// 1 when the screen ran out or was skipped, 0 on Escape or quit.
int VsScreenRun(void);
// 1 when shown to the end, skipped or not shown at all; 0 on Escape or quit.
int VictoryScreenRun(void);
// 1 to continue, 0 to stop; Yes sets the continue flag of the game variables.
int ContinueScreenRun(void);
