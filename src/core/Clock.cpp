/*
 * Turns a replaceable counter into game time, a frame-rate meter and frame pacing, and handles the
 * Alt+Enter screen switch. ClockInit takes the origin that readings are measured from, and
 * FrameRateSet derives the frame period. FrameWait then holds until the current frame is due and
 * FrameEndPacing counts it; both compare the periods elapsed with clk.frameCount. The state is
 * static, shared through ClockGet and FramePacingGet, and has no locking.
 */
#include "core/Clock.h"

#include "core/Input.h"
#include "core/KeyCodes.h"
#include "core/Video.h"
#include "platform/Timer.h"

static const ClockSource defaultSource = {TimerNow, TIMER_FREQUENCY, TimerSleepMs, 1};

static ClockSource source = defaultSource;
static ClockState clk = {};
static FramePacing pacing = {0, -1, 0, 0, 0};
static void (*fullscreenHook)(int fullscreen) = nullptr;

ClockState *ClockGet(void) { return &clk; }
FramePacing *FramePacingGet(void) { return &pacing; }

void ClockSetSource(const ClockSource *src) {
  // Starting from the default means that a source without now, or with a frequency of 0, falls
  // back to the platform timer.
  source = defaultSource;
  if (src && src->now && src->frequency > 0) {
    source = *src;
    if (!source.sleepMs) source.sleepMs = TimerSleepMs;
  }
}

int ClockInit(void) {
  clk.useQpc = source.highResolution ? 1 : 0;
  clk.frequency = source.frequency;
  clk.unitsPerSecond = 100;
  clk.fpsInterval = 10;
  clk.fpsCounter = 0;
  clk.fps = -1.0f;
  clk.origin = source.now();
  clk.installed = 1;
  // Comes after the origin is taken, since FrameRateSet restarts the frame timer from
  // ClockCounter; a rate set earlier is kept.
  if (clk.framePeriod <= 0) FrameRateSet(60);
  return 1;
}

void ClockShutdown(void) { clk.installed = 0; }

int64_t ClockCounter(void) { return source.now() - clk.origin; }

int ClockNow(void) {
  if (clk.frequency <= 0) return 0;
  // Multiplying first keeps the fraction: 1,500,000 units at 1 MHz give 150.
  return (int)(ClockCounter() * clk.unitsPerSecond / clk.frequency);
}

void FpsReset(void) {
  clk.fpsInterval = 30;
  clk.fpsCounter = 0;
  clk.fps = -1.0f;
  clk.fpsLastSample = ClockCounter();
}

float FpsUpdate(void) {
  // With an interval of 30, thirty calls count and the 31st samples, hence interval + 1; 31 frames
  // in 500,000 units at 1 MHz give 62.
  if (clk.fpsCounter >= clk.fpsInterval) {
    int64_t now = ClockCounter();
    int64_t span = now - clk.fpsLastSample;
    // Two samples in the same counter unit would divide by zero; keep the last value.
    if (span > 0) clk.fps = (float)((double)(clk.fpsInterval + 1) * (double)clk.frequency / (double)span);
    clk.fpsLastSample = now;
    clk.fpsCounter = 0;
  } else {
    clk.fpsCounter++;
  }
  return clk.fps;
}

void FrameRateSet(int rate) {
  if (clk.frequency <= 0) clk.frequency = source.frequency;
  // A rate from the options can be 0; one frame a second is the slowest sensible loop.
  if (rate < 1) rate = 1;
  clk.frameRate = rate;
  clk.frameRateCopy = rate;
  // The period rounded to the nearest unit: 16,667 on a 1 MHz counter at 60 a second.
  clk.framePeriod = (2 * clk.frequency + rate) / (2 * (int64_t)rate);
  if (clk.framePeriod < 1) clk.framePeriod = 1;
  FrameTimerReset();
}

void FrameTimerReset(void) {
  clk.frameCount = 0;
  clk.frameOrigin = ClockCounter();
  clk.resetCount++;
}

int64_t FrameTimerElapsed(void) {
  if (clk.framePeriod <= 0) return 0;
  return (ClockCounter() - clk.frameOrigin) / clk.framePeriod;
}

// Due times are counted from the origin, so one late frame does not shift the next ones.
int64_t FrameTimerRemaining(void) {
  return clk.frameOrigin + clk.frameCount * clk.framePeriod - ClockCounter();
}

static int FramesBehind(void) {
  int64_t behind = FrameTimerElapsed() - clk.frameCount;
  if (behind < 0) return 0;
  return behind > 0x7fffffff ? 0x7fffffff : (int)behind;
}

int FrameWait(void) {
  if (clk.frequency <= 0) return 0;
  int64_t ms = FrameTimerRemaining() * 1000 / clk.frequency;
  // Sleeps one millisecond short, because a sleep may overrun, and spins through the rest.
  if (ms > 2) source.sleepMs((int)(ms - 1));
  while (FrameTimerRemaining() > 0) {
  }
  return FramesBehind();
}

int FrameEndPacing(void) {
  clk.frameCount++;
  int behind = FramesBehind();
  pacing.skipFlag = 0;
  if (pacing.frameSkip != -1) {
    pacing.skipCounter++;
    // With frameSkip 2 the counter runs 1, 2, 0, and the frame at 0 is drawn.
    if (pacing.skipCounter > pacing.frameSkip) pacing.skipCounter = 0;
    pacing.skipFlag = pacing.skipCounter > 0;
  } else {
    pacing.skipCounter = 0;
    if (!pacing.speedup) {
      // More than 4 frames late, the debt is dropped; 2 to 4 frames late, one frame is skipped.
      if (behind > 4) {
        FrameTimerReset();
      } else if (behind >= 2) {
        pacing.skipCounter = 1;
        pacing.skipFlag = 1;
      }
    }
  }
  return behind;
}

void FrameResetPacing(void) {
  pacing.skipCounter = 0;
  pacing.skipFlag = 0;
  FrameTimerReset();
}

void ClockSetFullscreenHook(void (*fn)(int fullscreen)) { fullscreenHook = fn; }

void ScreenHandleAltEnter(int *key) {
  if (!key || *key != KEY_RETURN) return;
  if (!InputRawKeyDown(KEY_LALT) && !InputRawKeyDown(KEY_RALT)) return;
  VideoState *v = VideoGet();
  int fullscreen = (v->modeFlags & VIDEO_FLAG_FULLSCREEN) ? 0 : 1;
  if (!VideoChangeMode(fullscreen)) return;
  *key = 0;
  // The switch takes time that would otherwise count as late frames.
  FrameResetPacing();
  if (v->renderMode != RENDER_MODE_SOFTWARE) {
    v->textureRecreate = 1;
    if (fullscreenHook) fullscreenHook(fullscreen);
  }
}
