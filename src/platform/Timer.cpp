/*
 * Reads a monotonic clock in microseconds and the wall clock in seconds, and sleeps for whole
 * milliseconds.
 */
#include "platform/Timer.h"

#include <cerrno>
#include <ctime>

int64_t TimerNow(void) {
  struct timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (int64_t)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

void TimerSleepMs(int ms) {
  if (ms <= 0) return;
  struct timespec req;
  req.tv_sec = ms / 1000;
  // 1500 ms becomes 1 s and 500000000 ns, as tv_nsec must stay below one second.
  req.tv_nsec = (long)(ms % 1000) * 1000000L;
  // A signal cuts the sleep short; sleep the rest.
  while (nanosleep(&req, &req) == -1 && errno == EINTR) {
  }
}

int64_t TimerWallSeconds(void) { return (int64_t)time(nullptr); }
