// Monotonic clock and sleep of the platform layer.
#pragma once

#include <cstdint>

enum { TIMER_FREQUENCY = 1000000 };  // TimerNow counts microseconds

int64_t TimerNow(void);          // microseconds on the monotonic clock (arbitrary origin)
void TimerSleepMs(int ms);       // sleeps at least ms milliseconds; ms <= 0 returns at once
int64_t TimerWallSeconds(void);  // wall-clock time in seconds since the epoch
