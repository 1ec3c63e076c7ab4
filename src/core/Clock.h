// Game clock, frame pacing, frames-per-second meter and the Alt+Enter switch.
#pragma once

#include <cstdint>

struct ClockState {
  int useQpc;          // 1: high-resolution counter; 0: 1 ms timer
  int64_t frequency;   // counter units per second
  int64_t origin;      // counter value at ClockInit
  int unitsPerSecond;  // unit of ClockNow: 100 (hundredths of a second)
  int installed;
  int frameRate;        // rate of the loops
  int frameRateCopy;    // the game variables' copy
  int64_t framePeriod;  // counter units per frame
  int64_t frameOrigin;
  int64_t frameCount;  // frames finished since the last reset
  int resetCount;
  int fpsInterval;
  int fpsCounter;
  int64_t fpsLastSample;
  float fps;  // -1.0 until the first sample
};

// The game clock block: game tick and the pacing decision.
struct FramePacing {
  int gameTick;
  int frameSkip;  // -1 automatic, N: draw one frame in N + 1
  int skipCounter;
  int skipFlag;  // 1: the next frame is not drawn
  int speedup;   // debug speed-up: automatic pacing skips nothing
};

// Counter source; the default is the platform's monotonic clock.
struct ClockSource {
  int64_t (*now)(void);     // counter reading
  int64_t frequency;        // units per second (> 0)
  void (*sleepMs)(int ms);  // sleeps ms milliseconds
  int highResolution;       // reported as useQpc
};

ClockState *ClockGet(void);         // the process-wide clock state
FramePacing *FramePacingGet(void);  // the pacing block (frameSkip -1 at start)

// Replaces the counter source (NULL restores the monotonic clock); call before ClockInit.
void ClockSetSource(const ClockSource *source);
int ClockInit(void);         // chooses the counter, takes the origin, marks installed; 1
void ClockShutdown(void);    // marks the clock uninstalled
int64_t ClockCounter(void);  // counter units since ClockInit
int ClockNow(void);          // hundredths of a second since ClockInit

void FpsReset(void);    // interval 30, counter 0, fps -1.0, last sample now
float FpsUpdate(void);  // counts a frame; resamples every interval + 1 calls; fps

void FrameRateSet(int rate);        // both rate copies; period rounded to nearest unit; resets the timer
void FrameTimerReset(void);         // frameCount 0, origin now, resetCount + 1
int64_t FrameTimerElapsed(void);    // whole periods since the frame origin
int64_t FrameTimerRemaining(void);  // counter units until the current frame is due (< 0 late)
int FrameWait(void);                // waits until the frame is due; frames behind (>= 0)
int FrameEndPacing(void);           // counts the frame, decides the skip flag; frames behind
void FrameResetPacing(void);        // skip counter and flag 0; FrameTimerReset

// Alt+Enter (*key == 13 with an Alt key held) toggles full screen; on success *key = 0.
void ScreenHandleAltEnter(int *key);
// Told after a successful Alt+Enter switch (fullscreen 1/0); the music wiring sets it.
void ClockSetFullscreenHook(void (*fn)(int fullscreen));
