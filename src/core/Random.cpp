/*
 * Keeps two Park-Miller streams apart, so drawing from one leaves the other's sequence alone. They
 * meet only in RandSeedMatch, which steps the program stream and, given seed 0, takes the match
 * seed from it.
 */
#include "core/Random.h"

#include "platform/Timer.h"

static RandStream programStream = {1, 1, RAND_MODULUS, RAND_MULTIPLIER};
static RandStream matchStream = {1, 1, RAND_MODULUS, RAND_MULTIPLIER};
static int matchSeeded = 0;
static int64_t (*timeSource)(void) = TimerWallSeconds;

RandStream *RandProgramStream(void) { return &programStream; }
RandStream *RandMatchStream(void) { return &matchStream; }
int RandMatchSeeded(void) { return matchSeeded; }
void RandMatchClearSeeded(void) { matchSeeded = 0; }

void RandSetTimeSource(int64_t (*fn)(void)) { timeSource = fn ? fn : TimerWallSeconds; }

void RandStreamSeed(RandStream *s, int64_t seed) {
  // 0 would stay 0 forever and the modulus would repeat it; every source is clamped.
  if (seed <= 0 || seed >= RAND_MODULUS) seed = 1;
  s->seed = seed;
  s->state = seed;
  s->modulus = RAND_MODULUS;
  s->multiplier = RAND_MULTIPLIER;
}

int RandStreamNext(RandStream *s) {
  // State stays below 2^31 and the multiplier is 16807, so the 64-bit product cannot overflow.
  // From state 1 the first two results are 16807 and 282475249.
  s->state = (s->state * (int64_t)s->multiplier) % s->modulus;
  return (int)s->state;
}

void RandSeedProgram(int seed) {
  int64_t value = seed;
  if (value == 0) value = timeSource();
  RandStreamSeed(&programStream, value);
}

int RandSeedMatch(int seed) {
  // Stepped even when a seed is given, so the program stream advances equally either way.
  RandStreamNext(&programStream);
  int64_t value = seed;
  if (value == 0) value = (programStream.state + 1) % RAND_MODULUS;
  RandStreamSeed(&matchStream, value);
  matchSeeded = 1;
  return (int)value;
}

int RandNext(void) { return RandStreamNext(&matchStream); }

int RandNextProgram(void) { return RandStreamNext(&programStream); }
