// Park-Miller random streams: the program stream and the match stream.
#pragma once

#include <cstdint>

enum { RAND_MODULUS = 2147483647, RAND_MULTIPLIER = 16807 };

struct RandStream {
  int64_t seed;
  int64_t state;
  int modulus;     // 2^31 - 1
  int multiplier;  // 16,807
};

RandStream *RandProgramStream(void);  // the program stream
RandStream *RandMatchStream(void);    // the match stream
int RandMatchSeeded(void);            // 1 once RandSeedMatch ran
void RandMatchClearSeeded(void);      // until the next RandSeedMatch

// Seeds a stream; values outside 1 .. 2^31 - 2 become 1.
void RandStreamSeed(RandStream *s, int64_t seed);
int RandStreamNext(RandStream *s);  // next state (1 .. 2^31 - 2)

void RandSeedProgram(int seed);  // 0 means the wall-clock time in seconds
int RandSeedMatch(int seed);     // 0 derives from the program stream; the seed before clamping
int RandNext(void);              // next value of the match stream
int RandNextProgram(void);       // next value of the program stream

// Wall-clock source of RandSeedProgram(0), in seconds (NULL restores the real clock).
void RandSetTimeSource(int64_t (*fn)(void));
