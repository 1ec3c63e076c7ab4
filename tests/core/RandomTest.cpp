/*
 * Checks the two seeded number streams, one for the program and one for the match, against known
 * values of the generator that multiplies its state by 16807 modulo 2^31 - 1. The streams and the
 * replaceable clock are shared by the tests, so each test seeds before it looks at a stream, and
 * one that sets a clock puts null back.
 */
#include <gtest/gtest.h>

#include "core/Random.h"

namespace {

int64_t zeroTime(void) { return 0; }
int64_t bigTime(void) { return 5000000000LL; }

TEST(Random, MatchStreamSequenceFromSeedOne) {
  RandSeedMatch(1);
  EXPECT_EQ(RandNext(), 16807);
  EXPECT_EQ(RandNext(), 282475249);
  EXPECT_EQ(RandNext(), 1622650073);
  EXPECT_TRUE(RandMatchSeeded());
}

TEST(Random, MatchSeedDerivesFromProgramStream) {
  RandSeedProgram(1);
  // A match seed of 0 is replaced by one drawn from the program stream: its next state, 16807,
  // plus 1.
  EXPECT_EQ(RandSeedMatch(0), 16808);
  EXPECT_EQ(RandMatchStream()->seed, 16808);
  EXPECT_EQ(RandProgramStream()->state, 16807);
  // The program stream goes on from where the match seeding left it.
  EXPECT_EQ(RandNextProgram(), 282475249);
}

TEST(Random, SeedsOutsideTheRangeBecomeOne) {
  struct Case {
    int seed;
    int64_t (*clock)(void);
  } cases[] = {
      {2147483647, nullptr},
      {0, zeroTime},
      {-5, nullptr},
      {0, bigTime},
  };
  for (const Case &c : cases) {
    RandSetTimeSource(c.clock);
    RandSeedProgram(c.seed);
    EXPECT_EQ(RandProgramStream()->seed, 1) << c.seed;
    EXPECT_EQ(RandProgramStream()->state, 1) << c.seed;
  }
  RandSetTimeSource(nullptr);

  // The program stream's next state is 2^31 - 2, so the derived seed is 0.
  RandSeedProgram(739806647);
  EXPECT_EQ(RandSeedMatch(0), 0);
  EXPECT_EQ(RandMatchStream()->seed, 1);
  EXPECT_EQ(RandSeedMatch(-7), -7);
  EXPECT_EQ(RandMatchStream()->state, 1);
}

TEST(Random, ClockSeedIsUsedWhenInRange) {
  RandSetTimeSource([]() -> int64_t { return 1766100000; });
  RandSeedProgram(0);
  EXPECT_EQ(RandProgramStream()->seed, 1766100000);
  RandSetTimeSource(nullptr);
}

}  // namespace
